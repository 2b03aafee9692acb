#include "common/TableRanges.h"

#include "common/Conversion.h"

#include <algorithm>
#include <map>

namespace {

QString quotedForTabText(const QString& text)
{
    const bool needsQuotes = text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) ||
                             text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('"'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isYesWord(const QString& word)
{
    static const QStringList yes = {QStringLiteral("y"), QStringLiteral("yes"), QStringLiteral("true"),
                                    QStringLiteral("1"), QStringLiteral("x")};
    return yes.contains(word, Qt::CaseInsensitive);
}

bool isNoWord(const QString& word)
{
    static const QStringList no = {
        QString(),           QStringLiteral("n"), QStringLiteral("no"), QStringLiteral("false"),
        QStringLiteral("0"), QStringLiteral("-")};
    return no.contains(word, Qt::CaseInsensitive);
}

} // namespace

RangeEdit writeCheckedCells(EditableTable& table, const std::vector<CellText>& planned)
{
    std::vector<QString> texts;
    texts.reserve(planned.size());
    for (const CellText& p : planned) {
        const ColumnEditor& column = table.columnEditor(p.cell.column);
        std::optional<QString> text = cellTextFor(column, p.text);
        if (!text) {
            const CellRefusal::Reason reason =
                column.kind == EditorKind::CheckBox ? CellRefusal::Reason::NotAFlag : CellRefusal::Reason::NotInList;
            return {{}, CellRefusal{reason, p.cell, p.text}};
        }
        texts.push_back(std::move(*text));
    }
    RangeEdit edit;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (table.setCell(planned[i].cell.row, planned[i].cell.column, texts[i]))
            edit.area.include(planned[i].cell.row, planned[i].cell.column);
    }
    return edit;
}

QString rangeToTabText(const EditableTable& table, const CellArea& area)
{
    QString text;
    if (area.isEmpty())
        return text;
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right; ++column) {
            if (column > area.left)
                text += QLatin1Char('\t');
            const QString& cell = table.cell(row, column);
            if (table.editorKind(column) == EditorKind::CheckBox)
                text += flagYesText(isFlagYes(cell));
            else
                text += quotedForTabText(cell);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

std::vector<QStringList> rowsFromTabText(QStringView text, std::size_t maxRows)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool rowOpen = false;
    while (i < n) {
        rowOpen = true;
        if (cell.isEmpty() && text[i] == QLatin1Char('"')) {
            // A quoted cell runs to the quote that is not doubled; what
            // follows it up to the next tab or line break is kept as well.
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        cell += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i++];
            }
        }
        while (i < n && text[i] != QLatin1Char('\t') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
            cell += text[i++];
        row.append(cell);
        cell.clear();
        if (i >= n)
            break;
        if (text[i] == QLatin1Char('\t')) {
            ++i;
            if (i == n)
                row.append(QString());
            continue;
        }
        // A line break: \r\n, \n or \r.
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        ++i;
        rows.push_back(row);
        row.clear();
        rowOpen = false;
        if (rows.size() >= maxRows)
            return rows;
    }
    if (rowOpen && rows.size() < maxRows)
        rows.push_back(row);
    return rows;
}

std::optional<QString> cellTextFor(const ColumnEditor& column, const QString& text)
{
    switch (column.kind) {
    case EditorKind::Text:
        return text;
    case EditorKind::List:
        return List_Entry_For(column, text);
    case EditorKind::CheckBox: {
        const QString word = text.trimmed();
        if (isYesWord(word))
            return flagYesText(true);
        if (isNoWord(word))
            return flagYesText(false);
        return std::nullopt;
    }
    case EditorKind::Fixed:
        break;
    }
    return std::nullopt;
}

RangeEdit pasteRange(EditableTable& table, int row, int column, const std::vector<QStringList>& cells)
{
    std::vector<CellText> planned;
    const int firstColumn = std::max(column, 1);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const int targetRow = row + static_cast<int>(r);
        if (!table.isDataRow(targetRow))
            break;
        const QStringList& texts = cells[r];
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const int targetColumn = firstColumn + static_cast<int>(c);
            if (!table.isDataColumn(targetColumn))
                break;
            planned.push_back({{targetRow, targetColumn}, texts[c]});
        }
    }
    return writeCheckedCells(table, planned);
}

RangeEdit pasteIntoCells(EditableTable& table, const std::vector<CellPos>& cells, const QString& text)
{
    std::vector<CellText> planned;
    for (const CellPos& cell : cells) {
        if (table.isDataRow(cell.row) && table.isDataColumn(cell.column))
            planned.push_back({cell, text});
    }
    return writeCheckedCells(table, planned);
}

std::vector<std::vector<CellPos>> selectionByColumn(const EditableTable& table, const std::vector<CellPos>& selection)
{
    std::map<int, std::vector<CellPos>> columns;
    for (const CellPos& cell : selection) {
        if (table.isDataRow(cell.row) && table.isDataColumn(cell.column))
            columns[cell.column].push_back(cell);
    }
    std::vector<std::vector<CellPos>> byColumn;
    for (auto& [column, cells] : columns) {
        std::sort(cells.begin(), cells.end(), [](const CellPos& a, const CellPos& b) { return a.row < b.row; });
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        byColumn.push_back(std::move(cells));
    }
    return byColumn;
}

RangeEdit fillDown(EditableTable& table, const std::vector<CellPos>& selection)
{
    const std::vector<std::vector<CellPos>> columns = selectionByColumn(table, selection);
    const bool fromAbove =
        std::all_of(columns.begin(), columns.end(), [](const auto& cells) { return cells.size() == 1; });
    RangeEdit edit;
    for (const std::vector<CellPos>& cells : columns) {
        if (fromAbove) {
            const CellPos cell = cells.front();
            if (table.isDataRow(cell.row - 1) &&
                table.setCell(cell.row, cell.column, table.cell(cell.row - 1, cell.column)))
                edit.area.include(cell.row, cell.column);
            continue;
        }
        const QString source = table.cell(cells.front().row, cells.front().column);
        for (std::size_t i = 1; i < cells.size(); ++i) {
            if (table.setCell(cells[i].row, cells[i].column, source))
                edit.area.include(cells[i].row, cells[i].column);
        }
    }
    return edit;
}

bool cellMatches(const EditableTable& table, const CellPos& cell, QStringView needle, FindOptions options)
{
    if (needle.isEmpty() || cell.row < 1 || cell.row >= table.rowCount() || cell.column < 1 ||
        cell.column >= table.columnCount())
        return false;
    const Qt::CaseSensitivity sensitivity = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString& text = table.cell(cell.row, cell.column);
    if (options.wholeCell)
        return QStringView(text).compare(needle, sensitivity) == 0;
    // A check box shows no text to find a part of.
    return table.editorKind(cell.column) != EditorKind::CheckBox && text.contains(needle, sensitivity);
}

std::vector<CellPos> findCells(const EditableTable& table, QStringView needle, FindOptions options)
{
    std::vector<CellPos> found;
    if (needle.isEmpty())
        return found;
    for (int row = 1; row < table.rowCount(); ++row) {
        for (int column = 1; column < table.columnCount(); ++column) {
            if (cellMatches(table, {row, column}, needle, options))
                found.push_back({row, column});
        }
    }
    return found;
}

QString replacedText(const QString& text, QStringView needle, const QString& replacement, FindOptions options)
{
    if (options.wholeCell)
        return replacement;
    QString result = text;
    return result.replace(needle.toString(), replacement, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

ReplaceEdit replaceInCells(EditableTable& table, const std::vector<CellPos>& cells, QStringView needle,
                           const QString& replacement, FindOptions options)
{
    std::vector<CellText> planned;
    for (const CellPos& cell : cells) {
        if (!cellMatches(table, cell, needle, options))
            continue;
        const QString& before = table.cell(cell.row, cell.column);
        QString after = replacedText(before, needle, replacement, options);
        if (after != before)
            planned.push_back({cell, std::move(after)});
    }
    ReplaceEdit result;
    result.edit = writeCheckedCells(table, planned);
    if (!result.edit.refusal)
        result.changed = int(planned.size());
    return result;
}
