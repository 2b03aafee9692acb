#include "s7access/S7GridModel.h"

#include "common/Conversion.h"

S7GridModel::S7GridModel(EditableTable& table, const QStringList& headerHints, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_headerHints(headerHints)
{}

int S7GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount() - 1;
}

int S7GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant S7GridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = tableRow(index);
    const int column = index.column();
    const QString& text = m_table.cell(row, column);
    const bool checkBox = m_table.editorKind(column) == EditorKind::CheckBox;

    switch (role) {
    case Qt::DisplayRole:
        // A check box shows its state, not its letter.
        return checkBox ? QVariant() : QVariant(text);
    case Qt::EditRole:
        return text;
    case Qt::CheckStateRole:
        if (checkBox)
            return isFlagYes(text) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        return text;
    case Qt::ToolTipRole:
        return m_cellTips ? QVariant(m_cellTips(row, column)) : QVariant();
    case Qt::TextAlignmentRole:
        if (checkBox || column == 0)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

bool S7GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int row = tableRow(index);
    const int column = index.column();
    const EditorKind kind = m_table.editorKind(column);

    QString text;
    if (kind == EditorKind::CheckBox && role == Qt::CheckStateRole)
        text = flagYesText(value.value<Qt::CheckState>() == Qt::Checked);
    else if ((kind == EditorKind::Text || kind == EditorKind::List) && role == Qt::EditRole)
        text = value.toString();
    else
        return false;

    {
        const TableHistory::Step step(m_history);
        if (!m_table.setCell(row, column, text))
            return false;
    }
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags S7GridModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (m_table.editorKind(index.column())) {
    case EditorKind::Fixed:
        return base;
    case EditorKind::CheckBox:
        return base | Qt::ItemIsUserCheckable;
    case EditorKind::Text:
    case EditorKind::List:
        break;
    }
    return base | Qt::ItemIsEditable;
}

QVariant S7GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row numbers of column 0, which never move with the rows.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return m_table.cell(section + 1, 0);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.cell(0, section);
    case Qt::ToolTipRole:
    case Qt::WhatsThisRole:
        // Column 0 has no hint; a data column takes its entry of the list.
        if (section >= 1 && section - 1 < m_headerHints.size())
            return m_headerHints.at(section - 1);
        return {};
    default:
        return {};
    }
}

void S7GridModel::rowsChanged(const RowSpan& rows)
{
    if (rows.isEmpty())
        return;
    Q_EMIT dataChanged(indexOfCell(rows.first, 0), indexOfCell(rows.last, columnCount() - 1));
}

void S7GridModel::headerTextsChanged()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

CellArea S7GridModel::undo()
{
    const CellArea area = m_history.undo();
    rowsChanged(area.rows());
    return area;
}

CellArea S7GridModel::redo()
{
    const CellArea area = m_history.redo();
    rowsChanged(area.rows());
    return area;
}
