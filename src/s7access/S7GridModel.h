#pragma once

#include "common/EditableTable.h"
#include "common/TableHistory.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

// Shows one editable table (an S7 rule list) in a table view without copying
// it: every read goes to the table's cells and every edit is written back at
// once. Model row r is table row r + 1 (row 0 of the table is the header) and
// model column c is table column c, so column 0 is the row-number column.
//
// Check-box columns are shown through the check state ("Y" ticked, anything
// else unticked; toggling writes "Y" or "N"); the row-number column is never
// edited. The header hints come from a list owned by the window, entry k for
// column k + 1.
class S7GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    S7GridModel(EditableTable& table, const QStringList& headerHints, QObject* parent = nullptr);

    EditableTable& table() { return m_table; }
    const EditableTable& table() const { return m_table; }
    // The undo history of the table. An edit through setData is one step of
    // its own unless a TableHistory::Step is open around it.
    TableHistory& history() { return m_history; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Conversions between the table's rows and the model's.
    QModelIndex indexOfCell(int tableRow, int tableColumn) const { return index(tableRow - 1, tableColumn); }
    static int tableRow(const QModelIndex& index) { return index.row() + 1; }

    // The table was changed behind the model's back: the views repaint. A
    // reload reports all rows this way rather than as a reset, which would
    // make the views forget their column widths.
    void rowsChanged(const RowSpan& rows);
    void headerTextsChanged();
    // Undoes or redoes the last step and repaints its rows; returns where its
    // cells are (empty when there was nothing to do).
    CellArea undo();
    CellArea redo();

    // What a cell's tooltip says (table row, table column), or nothing.
    void setCellTips(std::function<QString(int row, int column)> tips) { m_cellTips = std::move(tips); }

private:
    std::function<QString(int, int)> m_cellTips;
    EditableTable& m_table;
    const QStringList& m_headerHints;
    TableHistory m_history{m_table};
};
