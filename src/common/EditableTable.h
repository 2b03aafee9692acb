#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// How the user edits the cells of one column.
enum class EditorKind
{
    Fixed,    // column 0: the row number, never edited
    Text,     // any typed text
    List,     // one entry of the column's fixed list
    CheckBox, // "Y" when ticked, "N" when not; the empty text shows unticked
};

struct ColumnEditor
{
    EditorKind kind = EditorKind::Text;
    QStringList entries; // the choices of a List column
};

// What a text typed into a List cell stands for: the entry it names (the
// same letters, ignoring case and blanks at either end), or the empty text,
// which clears the cell. Any other text is no entry (nullopt) and must never
// be taken for a near one: "1600" is not "160", "S7" is not "S7200".
std::optional<QString> List_Entry_For(const ColumnEditor& column, const QString& typed);

// The entries of a List column as the user reads them when a text is
// refused: in their order, separated by ", ", with a run of three or more
// consecutive whole numbers written as its ends ("0 … 1499"), so the 1500
// positions make a short line.
QString List_Entries_Summary(const QStringList& entries);

// The rows a table operation changed, first to last inclusive; empty when it
// changed nothing. A view wrapped around the table repaints these rows.
struct RowSpan
{
    int first = 0;
    int last = -1;

    bool isEmpty() const { return last < first; }
};

// One cell of a table.
struct CellPos
{
    int row = 0;
    int column = 0;

    bool operator==(const CellPos&) const = default;
};

// A rectangle of cells, corners included; empty when bottom < top.
struct CellArea
{
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;

    bool isEmpty() const { return bottom < top || right < left; }
    RowSpan rows() const { return isEmpty() ? RowSpan{} : RowSpan{top, bottom}; }
    // Grows the area over a cell.
    void include(int row, int column)
    {
        if (isEmpty()) {
            *this = {row, column, row, column};
            return;
        }
        top = row < top ? row : top;
        bottom = row > bottom ? row : bottom;
        left = column < left ? column : left;
        right = column > right ? column : right;
    }
};

// A grid of text cells behind the rule editors: row 0 is the header row,
// column 0 shows the row number, the other cells are the data. The data is
// kept here and nowhere else, so a view shows it without copying.
//
// Row 0 changes only through setHeaderText and column 0 never changes; the
// row operations below touch data cells only.
class EditableTable
{
public:
    // rowCount and columns count the header row and column 0. columns[0] is
    // forced to Fixed.
    EditableTable(int rowCount, std::vector<ColumnEditor> columns);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    bool isDataRow(int row) const { return row >= 1 && row < m_rowCount; }
    bool isDataColumn(int column) const { return column >= 1 && column < m_columnCount; }
    bool isCell(int row, int column) const
    {
        return row >= 0 && row < m_rowCount && column >= 0 && column < m_columnCount;
    }

    // The cell's text; the empty text outside the table.
    const QString& cell(int row, int column) const
    {
        return isCell(row, column) ? m_cells[index(row, column)] : emptyText();
    }
    // Changes a data cell; false (and nothing changed) for any other cell.
    bool setCell(int row, int column, const QString& text);
    // Changes a header text (row 0) of a data column or of column 0.
    bool setHeaderText(int column, const QString& text);

    const ColumnEditor& columnEditor(int column) const;
    EditorKind editorKind(int column) const { return columnEditor(column).kind; }
    // Replaces the choices of a List column (the editor refills some lists on
    // every opening).
    bool setColumnEntries(int column, const QStringList& entries);

    // The cell that has the focus; kept inside the table.
    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentColumn; }
    void setCurrentCell(int row, int column);

    // Puts a data row into the state of a newly inserted row: every data cell
    // empty, except column 1, which is "Y" when marked.
    void setNewRow(int row, bool mark);
    // Every data row in the new-row state.
    void resetDataRows(bool mark);
    // Every data row from row on in the new-row state.
    void setNewRowsFrom(int row, bool mark);

    // The first data row from which every row is known to be in the new-row
    // state with this mark (rowCount() when that is not known), so a scan for
    // the last used row need not look further.
    int knownNewFrom(bool mark) const { return mark == m_freshMark ? m_freshFrom : m_rowCount; }

    // A row is in use when a data column that is not a check box holds text
    // other than blanks. Ticked check boxes alone do not make a row used.
    bool rowInUse(int row) const;

    // Where Ctrl+Up and Ctrl+Down go in a column: the first and the last data
    // row whose cell holds text other than blanks. A check-box column, or a
    // column without any text, goes by the rows in use instead, so the jump
    // still lands on the first or last rule. Row 1 when there is none.
    int firstFilledRow(int column) const;
    int lastFilledRow(int column) const;

    // The data cells, row by row: two tables hold the same data exactly when
    // these are equal, so a window can tell whether its table was changed.
    std::vector<QString> dataCells() const;

private:
    std::size_t index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columnCount) +
               static_cast<std::size_t>(column);
    }
    static const QString& emptyText();
    void copyDataCells(int fromRow, int toRow);
    void clearRow(int row, bool mark);
    // A data row's cells were changed.
    void noteChanged(int row)
    {
        if (row >= m_freshFrom)
            m_freshFrom = row + 1;
    }

    friend RowSpan Delete_Row(EditableTable& table, int row);
    friend RowSpan Insert_Row(EditableTable& table, int row, bool mark);

    int m_rowCount = 0;
    int m_columnCount = 0;
    std::vector<ColumnEditor> m_columns;
    std::vector<QString> m_cells; // row-major, header row and column 0 included
    int m_currentRow = 0;
    int m_currentColumn = 0;
    // Every data row from m_freshFrom on is in the new-row state with
    // m_freshMark, so a reset of all rows (every load of a list) only has to
    // clear the rows before it.
    int m_freshFrom = 1;
    bool m_freshMark = false;
};

// The key code of Enter as the grids pass it to Jump_Next_Field.
inline constexpr int Key_Enter = 13;

// Text table entries of Paste_Row's refusals and question.
inline constexpr int Text_Paste_Overwrite_Question = 1100;
inline constexpr int Text_Paste_Copy_Mismatch = 1101;
inline constexpr int Text_Paste_Nothing_Copied = 1102;

// Removes a data row: the rows below move up one and the last row is left
// empty in every data column (check boxes included). Returns the rows changed;
// nothing happens for the header row or a row outside the table.
RowSpan Delete_Row(EditableTable& table, int row);

// Opens a new row: the rows from row down move one down, the last row's
// content is lost, and row becomes a new row (column 1 "Y" when mark).
// Returns the rows changed; nothing happens for the header row or a row
// outside the table.
RowSpan Insert_Row(EditableTable& table, int row, bool mark);

// Replaces buffer with the data cells of the row, in column order. Returns
// false, leaving buffer alone, for the header row or a row outside the table.
bool Copy_Row(const EditableTable& table, int row, QStringList& buffer);

enum class PasteOutcome
{
    Pasted,
    Declined,       // the row was in use and the user kept it
    NothingCopied,  // no row of this table was copied: text 1102
    CopyDoesNotFit, // the copy came from a table with other columns: text 1101
    NotADataRow,    // the header row or a row outside the table: nothing to do
};

// The message of a refusal, or 0 when the outcome needs none.
int pasteMessageIndex(PasteOutcome outcome);

// Copies buffer into the data cells of row. copied says whether a row of this
// table was copied into buffer. When the row is in use, confirmOverwrite is
// asked (text 1100) and the paste goes on only on true. The refusals change
// nothing and ask nothing.
PasteOutcome Paste_Row(EditableTable& table, int row, bool copied, const QStringList& buffer,
                       const std::function<bool()>& confirmOverwrite);

// Whether a double click at (row, column) should size that column to its
// content: only on the header row, and only while the setting is on.
bool Auto_Size_Column(const EditableTable& table, int row, int column, bool doubleClickAutoSize);

// Enter moves the focus to the next data cell, left to right, then to column
// 1 of the next row, and from the last row back to row 1. While the setting
// is on, Enter is always consumed (key set to 0), even when the focus is on
// the header row or column 0 and does not move. Returns whether it was
// consumed.
bool Jump_Next_Field(EditableTable& table, int& key, bool enableJumpFieldTables);
