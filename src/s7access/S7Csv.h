#pragma once

#include "s7access/S7RuleList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TextTable;

// One S7 list as CSV, so a list can be filled in a spreadsheet or kept under
// version control, and brought back without a loss.
//
// Written: RFC 4180, comma separated, UTF-8 without a byte-order mark, CRLF
// after every line. The first line names the list's fields (the attribute
// names of S7_Protocol.xml) in the list's order; then one line per rule, from
// rule 1 to the last rule that is not fresh, every field exactly as the list
// holds it, but for one thing: a text a spreadsheet would take for a formula
// (it begins with = + - @, a tab or CR, and is no plain number such as "-5")
// is written with an apostrophe before it, so opening the file runs nothing;
// so is a text that begins with apostrophes before such a text. A field is
// quoted, its quotes doubled, when it holds a comma, a quote, CR or LF.
//
// Read:
// - The separator is a comma or a semicolon: the first of the two met outside
//   quotes on the header line (a comma when there is neither).
// - UTF-8, with or without a byte-order mark; a file without the mark that
//   is not UTF-8 is read as Windows-1252, what a spreadsheet on Windows saves
//   as "CSV". Lines end with CRLF, LF or a
//   lone CR; inside quotes, line breaks are part of the field and kept as
//   they are.
// - The header line names the columns, in any order and any letter case,
//   blanks around a name ignored. A field the header does not name takes its
//   fresh value (Enable "Y", every other field empty). Empty lines before the
//   header line are skipped.
// - Every other text is kept exactly, blanks included, and not checked: the
//   editor's checks run when the list is saved, as for typed texts. Only the
//   apostrophe the writer puts before a formula-like text is taken off again
//   (exactly one, from a field that begins with an apostrophe followed by
//   what the writer guards), so export then import gives back every text.
// - A line with fewer fields than the header gives the missing fields their
//   fresh values; an empty line (nothing between its line ends) is a fresh
//   rule, so the rules after it keep their numbers. Empty lines after the
//   last rule are no rules, nor is the line end of the last line.
// - Quoted fields may hold separators, doubled quotes and line breaks.
//
// Refused, with nothing taken, at the first fault in the file:
// - NotText: bytes that are not UTF-8 after a UTF-8 byte-order mark
//   (overlong forms and encoded surrogates included), or a character
//   S7_Protocol.xml cannot hold: a control
//   character below U+0020 other than tab, CR and LF (NUL included), or
//   U+FFFE / U+FFFF; quoted or not. Such a file is no CSV the program wrote
//   (a workbook, a UTF-16 export, a binary file), and its texts could
//   not be saved anyway. Other characters, DEL and U+0080 to U+009F
//   included, are text.
// - UnknownHeader, RepeatedHeader: a header name that is no field of the
//   list (the read list has no OnChange nor OnCMD) or that comes twice;
//   detail holds the name as written, without blanks around it, cut after
//   40 characters.
// - TooManyFields: a line with more fields than the header names.
// - BrokenQuoting: a quoted field without its closing quote, anything but a
//   separator or a line end after a closing quote, or a quote inside a field
//   that does not begin with one.
// - TooManyRows: more than 512 rules.
// - TooLarge: more than Max_Read_File_Size bytes, like every file we read.
// - Empty: no header line.
//
// line counts the lines of the file from 1 (a line break inside quotes starts
// a new line); column is the field, from 1, as a spreadsheet shows it. Both
// are 0 for TooLarge and Empty, which have no place. Reading takes time and
// memory linear in the size of the input.
struct S7CsvError
{
    enum class Kind
    {
        NotText,
        UnknownHeader,
        RepeatedHeader,
        TooManyFields,
        BrokenQuoting,
        TooManyRows,
        TooLarge,
        Empty,
    };
    Kind kind = Kind::Empty;
    int line = 0;   // 1-based, where the fault is
    int column = 0; // 1-based field number
    QString detail; // the offending header name, for the header faults
};

// Text table entries of the CSV messages.
inline constexpr int Text_Csv_Line = 1350;      // "Line "
inline constexpr int Text_Csv_Column = 1351;    // ", column "
inline constexpr int Text_Csv_Place_End = 1352; // ": "
inline constexpr int Text_Csv_Not_Text = 1353;
inline constexpr int Text_Csv_Unknown_Header = 1354; // followed by the name and 1355
inline constexpr int Text_Csv_Unknown_Header_End = 1355;
inline constexpr int Text_Csv_Repeated_Header = 1356; // followed by the name and 1357
inline constexpr int Text_Csv_Repeated_Header_End = 1357;
inline constexpr int Text_Csv_Too_Many_Fields = 1358;
inline constexpr int Text_Csv_Broken_Quoting = 1359;
inline constexpr int Text_Csv_Too_Many_Rows = 1360;
inline constexpr int Text_Csv_Too_Large = 1361;
inline constexpr int Text_Csv_Empty = 1362;
inline constexpr int Text_Csv_Nothing_Changed = 1363; // " The list was not changed."

// The message the user reads: "Line L, column C: " (left out when the fault
// has no place), what is wrong, and that the list was not changed; every
// part from the text table, so language files translate it.
QString describeCsvError(const S7CsvError& error, const TextTable& texts);

// The rules export writes: 1 to the last rule that differs from a fresh rule
// (Enable "Y", every other field empty); 0 for a list of fresh rules.
int s7CsvRowCount(const S7RuleList& list);

// The whole CSV of a list: the header line alone for a list of fresh rules.
QByteArray s7ListToCsv(const S7RuleList& list);

// The rules read from a CSV: each row holds one text per field of the list,
// in the list's field order; at most 512 rows. On a fault, rows is empty and
// error says what and where.
struct S7CsvRows
{
    std::vector<QStringList> rows;
    std::optional<S7CsvError> error;
    // The file was not UTF-8 and was read as Windows-1252.
    bool readAsWindows1252 = false;

    bool ok() const { return !error.has_value(); }
};

// Reads a CSV for a list of that kind. A caller that reads a file refuses one
// larger than Max_Read_File_Size before reading it (s7CsvFileTooLarge) and
// hands the bytes here.
S7CsvRows s7ListFromCsv(QByteArrayView bytes, S7ListKind kind);

// The TooLarge refusal for a file of size bytes, or nothing when it may be read.
std::optional<S7CsvError> s7CsvFileTooLarge(qint64 size);

// Puts the rows into rules 1..n of the list (texts a row lacks take their
// fresh values, rows beyond the 512th are ignored) and every later rule into
// the fresh state. Returns the rules whose texts changed, first to last.
RowSpan s7SetListRows(S7RuleList& list, const std::vector<QStringList>& rows);
