#include "common/TableHistory.h"

void TableHistory::begin()
{
    if (m_depth++ > 0)
        return;
    // A copy of every data cell: the texts are shared, not copied, so this
    // costs one reference per cell.
    const int columns = m_table.columnCount();
    m_before.clear();
    m_before.reserve(static_cast<std::size_t>(m_table.rowCount()) * static_cast<std::size_t>(columns));
    for (int row = 1; row < m_table.rowCount(); ++row) {
        for (int column = 1; column < columns; ++column)
            m_before.push_back(m_table.cell(row, column));
    }
}

void TableHistory::end()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    Changes changes;
    auto before = m_before.cbegin();
    for (int row = 1; row < m_table.rowCount(); ++row) {
        for (int column = 1; column < m_table.columnCount(); ++column, ++before) {
            const QString& now = m_table.cell(row, column);
            if (*before != now)
                changes.push_back({row, column, *before, now});
        }
    }
    m_before.clear();
    m_before.shrink_to_fit();
    if (changes.empty())
        return;
    m_redo.clear();
    m_undo.push_back(std::move(changes));
    if (m_undo.size() > Max_Steps)
        m_undo.erase(m_undo.begin());
}

TableHistory::Area TableHistory::apply(const Changes& changes, bool forward)
{
    Area area;
    for (const Change& change : changes) {
        m_table.setCell(change.row, change.column, forward ? change.after : change.before);
        area.include(change.row, change.column);
    }
    return area;
}

TableHistory::Area TableHistory::undo()
{
    // Not in the middle of a change: its snapshot would no longer hold.
    if (m_depth > 0 || m_undo.empty())
        return {};
    Changes changes = std::move(m_undo.back());
    m_undo.pop_back();
    const Area area = apply(changes, false);
    m_redo.push_back(std::move(changes));
    return area;
}

TableHistory::Area TableHistory::redo()
{
    if (m_depth > 0 || m_redo.empty())
        return {};
    Changes changes = std::move(m_redo.back());
    m_redo.pop_back();
    const Area area = apply(changes, true);
    m_undo.push_back(std::move(changes));
    return area;
}

void TableHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}
