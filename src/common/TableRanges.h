#pragma once

#include "common/EditableTable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// Range editing of an editable table, the way spreadsheets do it: cell
// ranges to and from tab-separated text (the clipboard format every
// spreadsheet reads and writes), fill down, and finding text. Column 0 (the
// row numbers) and the header row are never written.

// Why a range edit changed nothing.
struct CellRefusal
{
    enum class Reason
    {
        NotInList,  // a list cell was given a text that is none of its entries
        NotAFlag,   // a check box was given a text that is neither yes nor no
        NotANumber, // a series was asked to continue a text that is no number
    };
    Reason reason = Reason::NotInList;
    CellPos cell;
    QString text;
};

// What a range edit did: the cells it wrote (an area around them), or the
// first cell that refused its text, in which case nothing was written.
struct RangeEdit
{
    CellArea area;
    std::optional<CellRefusal> refusal;
};

// The cells of the area as tab-separated text: a line per row, ended by a
// line break, a tab between cells; check boxes as "Y" or "N". A cell holding
// a tab, a line break or a quote is quoted, its quotes doubled, as
// spreadsheets quote them.
QString rangeToTabText(const EditableTable& table, const CellArea& area);

// Tab-separated text as rows of cells, reading quoted cells as spreadsheets
// write them. A line break at the end makes no row; an empty text gives no
// rows. Reading stops after maxRows rows, so a huge clipboard costs no more
// than the rows a table can take.
std::vector<QStringList> rowsFromTabText(QStringView text, std::size_t maxRows = SIZE_MAX);

// The text a cell of the column takes for a text from outside (the
// clipboard): a text cell takes it as it stands, a list cell only an entry
// (List_Entry_For), a check box "Y" for Y, yes, true, 1 or x and "N" for N,
// no, false, 0, - or nothing (any case, blanks around ignored).
std::optional<QString> cellTextFor(const ColumnEditor& column, const QString& text);

// A text meant for a cell.
struct CellText
{
    CellPos cell;
    QString text;
};

// Writes each text into its cell as cellTextFor converts it. Every cell is
// checked first: at the first refusal nothing is written.
RangeEdit writeCheckedCells(EditableTable& table, const std::vector<CellText>& cells);

// Writes the rows of cells into the table from (row, column) on, right and
// down, clipped at the last row and column. Every cell is checked first: at
// the first refusal nothing is written.
RangeEdit pasteRange(EditableTable& table, int row, int column, const std::vector<QStringList>& cells);

// Writes one text into every given cell (a single copied cell pasted over a
// selection), checked the same way.
RangeEdit pasteIntoCells(EditableTable& table, const std::vector<CellPos>& cells, const QString& text);

// Fill down: in each column of the selection, the first selected cell (the
// one highest up) is copied into the other selected cells of that column.
// When no column has more than one selected cell, each selected cell takes
// the cell above it instead.
RangeEdit fillDown(EditableTable& table, const std::vector<CellPos>& selection);

// How a text is looked for: anywhere in a cell or as the whole cell, in any
// letter case or in the needle's own.
struct FindOptions
{
    bool wholeCell = false;
    bool matchCase = false;
};

// The data cells, row by row, whose text holds the needle (in any letter case
// unless options say otherwise); row numbers are not searched, check boxes
// only for a whole cell ("Y", "N"). An empty needle finds nothing.
std::vector<CellPos> findCells(const EditableTable& table, QStringView needle, FindOptions options = {});

// Whether the cell's text matches the needle as findCells matches it.
bool cellMatches(const EditableTable& table, const CellPos& cell, QStringView needle, FindOptions options);

// A cell's text with the needle replaced: the whole text, or every place
// that holds the needle.
QString replacedText(const QString& text, QStringView needle, const QString& replacement, FindOptions options);

// Replaces the needle in those of the cells that match it, every text checked
// as a paste checks it (a list cell takes only its entries, a check box only
// yes or no): at the first refusal nothing is written. changed counts the
// cells whose text changed.
struct ReplaceEdit
{
    RangeEdit edit;
    int changed = 0;
};
ReplaceEdit replaceInCells(EditableTable& table, const std::vector<CellPos>& cells, QStringView needle,
                           const QString& replacement, FindOptions options);

// The selected cells of each column, top to bottom, columns left to right;
// cells outside the data are dropped.
std::vector<std::vector<CellPos>> selectionByColumn(const EditableTable& table, const std::vector<CellPos>& selection);
