/*
 * Holds the rule editors' grid as one row-major vector of texts and runs the row operations on it:
 * delete, insert, copy, paste, the jumps to filled rows and the Enter move. m_freshFrom and
 * m_freshMark describe a tail of rows known to be in the new-row state. setCell, copyDataCells and
 * setNewRow move that tail past each row they touch, and setNewRowsFrom uses it to clear only the
 * rows before it. Delete_Row and Insert_Row shift rows with copyDataCells and finish with
 * setNewRow, so the tail stays right without a rescan.
 */
#include "common/EditableTable.h"

#include <algorithm>
#include <utility>

// At least one row and one column are kept, so index(0, 0) exists even for a count of 0 or no
// columns.
EditableTable::EditableTable(int rowCount, std::vector<ColumnEditor> columns)
    : m_rowCount(std::max(rowCount, 1)), m_columns(std::move(columns))
{
    if (m_columns.empty())
        m_columns.emplace_back();
    // Whatever the caller passed for column 0 is replaced, since that column holds the row
    // numbers.
    m_columns.front() = ColumnEditor{EditorKind::Fixed, {}};
    m_columnCount = static_cast<int>(m_columns.size());
    m_cells.resize(static_cast<std::size_t>(m_rowCount) * static_cast<std::size_t>(m_columnCount));
    for (int row = 1; row < m_rowCount; ++row)
        m_cells[index(row, 0)] = QString::number(row);
    // The focus starts on the first data cell, as in a grid with a fixed row
    // and column.
    m_currentRow = std::min(1, m_rowCount - 1);
    m_currentColumn = std::min(1, m_columnCount - 1);
}

std::optional<QString> List_Entry_For(const ColumnEditor& column, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    // An exact match wins over one ignoring case: of "Ab" and "AB", typing "AB" picks "AB".
    // Otherwise the first entry in list order that matches ignoring case is used.
    if (column.entries.contains(text))
        return text;
    for (const QString& entry : column.entries) {
        if (entry.compare(text, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

QString List_Entries_Summary(const QStringList& entries)
{
    // Digits only, as the position and bit lists are written: "-1" or "+2"
    // would be no entry of a run.
    const auto wholeNumber = [](const QString& text) -> std::optional<long long> {
        // At most nine digits, so toLongLong cannot overflow and next + 1 stays exact.
        if (text.isEmpty() || text.size() > 9 ||
            !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        return text.toLongLong();
    };
    QStringList parts;
    for (qsizetype i = 0; i < entries.size();) {
        qsizetype end = i + 1;
        if (const std::optional<long long> first = wholeNumber(entries.at(i))) {
            long long next = *first + 1;
            // A run grows only while each entry is exactly one more than the one before:
            // "4","5","6","8" gives "4 … 6, 8"; a non-number or a repeated number ends it.
            while (end < entries.size() && wholeNumber(entries.at(end)) == next) {
                ++end;
                ++next;
            }
        }
        if (end - i >= 3) {
            parts.append(entries.at(i) + QStringLiteral(" \u2026 ") + entries.at(end - 1));
        } else {
            for (qsizetype k = i; k < end; ++k)
                parts.append(entries.at(k));
        }
        i = end;
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

// As rowInUse counts a cell.
bool holdsText(const QString& text)
{
    return !QStringView(text).trimmed().isEmpty();
}

} // namespace

int EditableTable::firstFilledRow(int column) const
{
    // Column 0, a column outside the table or a check-box column skips the text scan and goes
    // straight to the rows in use.
    const bool byText = isDataColumn(column) && editorKind(column) != EditorKind::CheckBox;
    if (byText) {
        for (int row = 1; row < m_rowCount; ++row) {
            if (holdsText(cell(row, column)))
                return row;
        }
    }
    for (int row = 1; row < m_rowCount; ++row) {
        if (rowInUse(row))
            return row;
    }
    return 1;
}

int EditableTable::lastFilledRow(int column) const
{
    const bool byText = isDataColumn(column) && editorKind(column) != EditorKind::CheckBox;
    if (byText) {
        for (int row = m_rowCount - 1; row >= 1; --row) {
            if (holdsText(cell(row, column)))
                return row;
        }
    }
    for (int row = m_rowCount - 1; row >= 1; --row) {
        if (rowInUse(row))
            return row;
    }
    return 1;
}

std::vector<QString> EditableTable::dataCells() const
{
    std::vector<QString> cells;
    cells.reserve(static_cast<std::size_t>(m_rowCount - 1) * static_cast<std::size_t>(m_columnCount - 1));
    for (int row = 1; row < m_rowCount; ++row) {
        for (int column = 1; column < m_columnCount; ++column)
            cells.push_back(m_cells[index(row, column)]);
    }
    return cells;
}

const QString& EditableTable::emptyText()
{
    // A static object, so the reference cell() returns for a cell outside the table stays valid
    // after the call.
    static const QString empty;
    return empty;
}

bool EditableTable::setCell(int row, int column, const QString& text)
{
    if (!isDataRow(row) || !isDataColumn(column))
        return false;
    m_cells[index(row, column)] = text;
    // The row no longer counts as new, so the known new tail must start after it.
    noteChanged(row);
    return true;
}

bool EditableTable::setHeaderText(int column, const QString& text)
{
    if (column < 0 || column >= m_columnCount)
        return false;
    m_cells[index(0, column)] = text;
    return true;
}

const ColumnEditor& EditableTable::columnEditor(int column) const
{
    static const ColumnEditor none{EditorKind::Fixed, {}};
    return column >= 0 && column < m_columnCount ? m_columns[static_cast<std::size_t>(column)] : none;
}

bool EditableTable::setColumnEntries(int column, const QStringList& entries)
{
    if (!isDataColumn(column) || m_columns[static_cast<std::size_t>(column)].kind != EditorKind::List)
        return false;
    m_columns[static_cast<std::size_t>(column)].entries = entries;
    return true;
}

void EditableTable::setCurrentCell(int row, int column)
{
    // Clamped, not refused: row 0 and column 0 may hold the focus, and Jump_Next_Field then leaves
    // it where it is.
    m_currentRow = std::clamp(row, 0, m_rowCount - 1);
    m_currentColumn = std::clamp(column, 0, m_columnCount - 1);
}

void EditableTable::clearRow(int row, bool mark)
{
    // No bounds check and no change noted: callers pass data rows only and keep m_freshFrom right
    // themselves.
    for (int column = 1; column < m_columnCount; ++column)
        m_cells[index(row, column)].clear();
    if (mark && m_columnCount > 1)
        m_cells[index(row, 1)] = QStringLiteral("Y");
}

void EditableTable::setNewRow(int row, bool mark)
{
    if (!isDataRow(row))
        return;
    clearRow(row, mark);
    // A row cleared with the current fresh mark fits the tail; with the other mark it does not, so
    // the tail must start after it.
    if (mark != m_freshMark)
        noteChanged(row);
}

void EditableTable::resetDataRows(bool mark)
{
    setNewRowsFrom(1, mark);
}

void EditableTable::setNewRowsFrom(int row, bool mark)
{
    const int first = std::max(row, 1);
    // With the same mark, rows from m_freshFrom on are already new and are skipped; with the other
    // mark every row to the end is cleared. Example: rowCount 10, new from 4 with false;
    // setNewRowsFrom(2, false) clears rows 2 and 3 and the tail starts at 2, while
    // setNewRowsFrom(2, true) clears rows 2 to 9.
    const int end = mark == m_freshMark ? m_freshFrom : m_rowCount;
    for (int r = first; r < end; ++r)
        clearRow(r, mark);
    // Rows before first may hold anything; from first on all are new.
    m_freshFrom = mark == m_freshMark ? std::min(m_freshFrom, first) : std::min(first, m_rowCount);
    m_freshMark = mark;
}

bool EditableTable::rowInUse(int row) const
{
    if (!isDataRow(row))
        return false;
    for (int column = 1; column < m_columnCount; ++column) {
        if (m_columns[static_cast<std::size_t>(column)].kind == EditorKind::CheckBox)
            continue;
        if (!QStringView(m_cells[index(row, column)]).trimmed().isEmpty())
            return true;
    }
    return false;
}

void EditableTable::copyDataCells(int fromRow, int toRow)
{
    for (int column = 1; column < m_columnCount; ++column)
        m_cells[index(toRow, column)] = m_cells[index(fromRow, column)];
    noteChanged(toRow);
}

RowSpan Delete_Row(EditableTable& table, int row)
{
    if (!table.isDataRow(row))
        return {};
    const int last = table.rowCount() - 1;
    // Copied top-down so each row is read before it is overwritten: with data rows 1..4, deleting
    // row 2 copies 3 to 2 and 4 to 3, clears row 4 and returns 2..4.
    for (int k = row; k < last; ++k)
        table.copyDataCells(k + 1, k);
    table.setNewRow(last, false);
    return {row, last};
}

RowSpan Insert_Row(EditableTable& table, int row, bool mark)
{
    if (!table.isDataRow(row))
        return {};
    const int last = table.rowCount() - 1;
    // Copied bottom-up for the same reason: inserting at row 2 of rows 1..4 copies 3 to 4, then 2
    // to 3, and returns 2..4.
    for (int k = last - 1; k >= row; --k)
        table.copyDataCells(k, k + 1);
    table.setNewRow(row, mark);
    return {row, last};
}

bool Copy_Row(const EditableTable& table, int row, QStringList& buffer)
{
    if (!table.isDataRow(row))
        return false;
    buffer.clear();
    buffer.reserve(table.columnCount() - 1);
    for (int column = 1; column < table.columnCount(); ++column)
        buffer.append(table.cell(row, column));
    return true;
}

int pasteMessageIndex(PasteOutcome outcome)
{
    switch (outcome) {
    case PasteOutcome::NothingCopied:
        return Text_Paste_Nothing_Copied;
    case PasteOutcome::CopyDoesNotFit:
        return Text_Paste_Copy_Mismatch;
    case PasteOutcome::Pasted:
    case PasteOutcome::Declined:
    case PasteOutcome::NotADataRow:
        break;
    }
    return 0;
}

PasteOutcome Paste_Row(EditableTable& table, int row, bool copied, const QStringList& buffer,
                       const std::function<bool()>& confirmOverwrite)
{
    if (!table.isDataRow(row))
        return PasteOutcome::NotADataRow;
    if (!copied)
        return PasteOutcome::NothingCopied;
    // A buffer of another length is refused before the user is asked, so values never land in the
    // wrong columns.
    if (table.columnCount() != buffer.size() + 1)
        return PasteOutcome::CopyDoesNotFit;
    // Without anyone to ask, a used row is kept rather than overwritten.
    if (table.rowInUse(row) && !(confirmOverwrite && confirmOverwrite()))
        return PasteOutcome::Declined;
    for (int column = 1; column < table.columnCount(); ++column)
        table.setCell(row, column, buffer[column - 1]);
    return PasteOutcome::Pasted;
}

bool Auto_Size_Column(const EditableTable& table, int row, int column, bool doubleClickAutoSize)
{
    return doubleClickAutoSize && row == 0 && column >= 0 && column < table.columnCount();
}

bool Jump_Next_Field(EditableTable& table, int& key, bool enableJumpFieldTables)
{
    if (!enableJumpFieldTables || key != Key_Enter)
        return false;
    const int row = table.currentRow();
    const int column = table.currentColumn();
    // With columns 0..3 and rows 0..4: (2, 1) goes to (2, 2), (2, 3) to (3, 1), and (4, 3) back to
    // (1, 1).
    if (row > 0 && column > 0) {
        if (column < table.columnCount() - 1)
            table.setCurrentCell(row, column + 1);
        else
            table.setCurrentCell(row < table.rowCount() - 1 ? row + 1 : 1, 1);
    }
    key = 0;
    return true;
}
