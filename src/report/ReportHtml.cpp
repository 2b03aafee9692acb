/*
 * Builds the report as one XHTML page with inline SVG charts. reportToHtml writes the sections in
 * a fixed order: title, parameters, connections, one section per rule table, data map, device
 * image. Each section is built from small string helpers that pass every report text through esc.
 * dataMapSvg draws a chart in layers, bottom to top: byte numbers and white ground, byte fills,
 * bit stripes, shared-byte hatching, grid, frames, row labels. Ground and grid depend only on
 * constants, so they are built once and kept in function statics. When the report carries a
 * compile error, the connections and device image sections show that error instead of their
 * content, while the data map shows it before its charts.
 */
#include "report/ReportHtml.h"

#include "common/ShownText.h"

namespace {

// Printed, the page follows the PDF: A4 upright, each rule table on sheets
// of its own turned across (a named page), a heading never last on its
// sheet, a table row never cut in two. Both spellings of the breaks: the
// break-* ones for current browsers, the page-break-* ones for older print
// engines.
const char* const kStyle = R"(
@page { size: A4 portrait; margin: 15mm; }
@page rules { size: A4 landscape; margin: 12mm 15mm; }
section.rules { page: rules; break-before: page; page-break-before: always; }
h1, h2, h3, figcaption { break-after: avoid; page-break-after: avoid; }
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #111; margin: 2em; }
h1 { font-size: 18pt; margin: 0 0 0.4em 0; border-bottom: 2px solid #444; padding-bottom: 0.2em; }
h2 { font-size: 13pt; margin: 1.6em 0 0.4em 0; border-bottom: 1px solid #999; }
h3 { font-size: 11pt; margin: 1em 0 0.3em 0; }
p.note { color: #555; margin: 0.2em 0 0.6em 0; }
table { border-collapse: collapse; }
table.fields th { text-align: left; font-weight: normal; color: #444; padding: 2px 16px 2px 0; vertical-align: top; }
table.fields td { padding: 2px 0; font-weight: bold; }
table.grid { width: 100%; font-size: 8pt; }
table.grid thead { display: table-header-group; }
table.grid th { background: #e8e8e8; border: 1px solid #aaa; padding: 2px 4px; text-align: left; vertical-align: bottom; }
table.grid td { border: 1px solid #ccc; padding: 2px 4px; vertical-align: top; }
table.grid tr { break-inside: avoid; page-break-inside: avoid; }
table.grid tr.disabled td { color: #999; }
table.grid td.wrap { white-space: pre-wrap; overflow-wrap: anywhere; }
td.hash { font-family: "DejaVu Sans Mono", monospace; font-weight: normal; word-break: break-all; }
figure { margin: 0.6em 0 1.2em 0; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: 0.3em; }
figure svg { width: 100%; max-width: 190mm; height: auto; }
ul.findings li { margin: 0.1em 0; }
p.error { color: #b00; font-weight: bold; }
.legend svg { vertical-align: middle; margin-right: 0.4em; }
)";

// The report's texts are escaped for showing already; escaping again changes
// nothing and keeps the page well-formed XML whatever it is handed.
QString esc(const QString& text)
{
    return shownText(text).toHtmlEscaped();
}

// Each channel becomes two lowercase hex digits, zero-padded, so r=10, g=255, b=0 gives "#0aff00".
QString colour(MapColour c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'));
}

// kind goes into the class attribute as given; "note" and "error" are the kinds the styles above
// know.
QString paragraph(const char* kind, const QString& text)
{
    return QStringLiteral("<p class=\"%1\">").arg(QLatin1String(kind)) + esc(text) + QStringLiteral("</p>\n");
}

// Opens a section that the caller must close with "</section>". id and cssClass are inserted as
// given, without escaping; only the title is escaped.
QString sectionStart(const QString& id, const QString& title, const QString& cssClass = {})
{
    const QString classAttribute = cssClass.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(cssClass);
    return QStringLiteral("<section id=\"%1\"%2>\n<h2>").arg(id, classAttribute) + esc(title) +
           QStringLiteral("</h2>\n");
}

// valueClass applies to every value cell of the table; "hash" switches the values to monospace and
// lets them break anywhere.
QString fieldsTable(const std::vector<ReportField>& fields, const QString& valueClass = {})
{
    QString html = QStringLiteral("<table class=\"fields\">\n");
    for (const ReportField& field : fields) {
        html += QStringLiteral("<tr><th>%1</th><td%2>%3</td></tr>\n")
                    .arg(esc(field.label),
                         valueClass.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(valueClass),
                         esc(field.value));
    }
    return html + QStringLiteral("</table>\n");
}

// The headers sit in thead, which the style prints again at the top of every sheet the table
// spans.
QString gridTable(const ReportTable& table)
{
    QString html = QStringLiteral("<table class=\"grid\">\n<thead><tr>");
    for (const QString& header : table.headers)
        html += QStringLiteral("<th>") + esc(header) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const ReportTable::Row& row : table.rows) {
        html += row.dimmed ? QStringLiteral("<tr class=\"disabled\">") : QStringLiteral("<tr>");
        // A row prints only the cells it has. The wrap class goes to the cell whose index equals
        // wrapColumn, so a negative wrapColumn means no cell wraps.
        for (int column = 0; column < row.cells.size(); ++column) {
            html += column == table.wrapColumn ? QStringLiteral("<td class=\"wrap\">") : QStringLiteral("<td>");
            html += esc(row.cells[column]) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody>\n</table>\n");
}

// A byte two rules share: red, hatched in white. The lines lie inside the
// square, so no clipping and no pattern is needed, which every SVG renderer
// draws alike.
QString sharedByteSvg(int x, int y)
{
    // Three white strokes: left-middle to top-middle, bottom-left to top-right, bottom-middle to
    // right-middle. At (0,0) the path is "M0 5L5 0M0 10L10 0M5 10L10 5". Each arg() call fills
    // every copy of the lowest placeholder still open.
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%3\"/><path d=\"M%1 %4L%5 %2"
                          "M%1 %6L%7 %2M%5 %6L%7 %4\" stroke=\"#fff\" stroke-width=\"1.1\"/>")
        .arg(x)
        .arg(y)
        .arg(colour(Shared_Byte_Red))
        .arg(y + 5)
        .arg(x + 5)
        .arg(y + 10)
        .arg(x + 10);
}

} // namespace

namespace {

// User units of the chart: a byte's cell is 10 wide; labels take the room
// left and above.
constexpr int Cell = 10;
// Room for the right-aligned byte number at the start of each line.
constexpr int Left = 30;
// Room above the grid for the "+N" column labels.
constexpr int Top = 14;

// The row numbers in the rules' blocks. The page cannot measure text, so a
// number is taken as wide as its digits are in the widest of the fonts the
// chart names (DejaVu Sans, 0.64 em a digit): it may come out narrower, never
// wider than its block.
constexpr double Row_Font = 5.5;
// A digit is 3.52 units wide and a row label 6.435 high, so "145" is taken as 10.56 wide.
constexpr double Digit_Width = 0.64 * Row_Font;
constexpr double Row_Height = 1.17 * Row_Font;

// What every chart has: the byte numbers and the white ground.
QString chartGround()
{
    // Each line is labelled with its first byte, line × Bytes_Per_Line, right-aligned 3 units left
    // of the grid. The baseline sits 7.5 units down the line's cell.
    QString svg;
    for (int line = 0; line < MapDrawing::Lines; ++line)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>")
                   .arg(Left - 3)
                   .arg(Top + line * Cell + 7.5)
                   .arg(line * MapDrawing::Bytes_Per_Line);
    // Column labels every ten bytes: "+0", "+10", and so on, 3 units above the grid.
    for (int column = 0; column < MapDrawing::Bytes_Per_Line; column += 10)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\">+%3</text>").arg(Left + column * Cell).arg(Top - 3).arg(column);
    // The white ground covers only the cell area, so the labels outside it stay visible.
    return svg + QStringLiteral("\n<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#fff\"/>\n")
                     .arg(Left)
                     .arg(Top)
                     .arg(MapDrawing::Bytes_Per_Line * Cell)
                     .arg(MapDrawing::Lines * Cell);
}

// The grid over the fills, a stronger line every ten bytes.
QString chartGrid()
{
    // All thin lines go into one path and all strong lines into another, so the grid is always two
    // elements whatever its size.
    QString thin;
    QString strong;
    // "<=" also draws the closing right edge. Index 0 is a multiple of ten, so the left and top
    // edges are always strong.
    for (int column = 0; column <= MapDrawing::Bytes_Per_Line; ++column)
        (column % 10 == 0 ? strong : thin) +=
            QStringLiteral("M%1 %2V%3").arg(Left + column * Cell).arg(Top).arg(Top + MapDrawing::Lines * Cell);
    for (int line = 0; line <= MapDrawing::Lines; ++line)
        (line % 10 == 0 ? strong : thin) +=
            QStringLiteral("M%1 %2H%3").arg(Left).arg(Top + line * Cell).arg(Left + MapDrawing::Bytes_Per_Line * Cell);
    return QStringLiteral("<path d=\"%1\" stroke=\"#c8c8c8\" stroke-width=\"0.5\" fill=\"none\"/>\n").arg(thin) +
           QStringLiteral("<path d=\"%1\" stroke=\"#808080\" stroke-width=\"0.6\" fill=\"none\"/>\n").arg(strong);
}

} // namespace

QString dataMapSvg(const MapDrawing& drawing, const QString& title)
{
    // The extra 2 units keep the last grid line and the frames inside the viewBox.
    constexpr int Width = Left + MapDrawing::Bytes_Per_Line * Cell + 2;
    constexpr int Height = Top + MapDrawing::Lines * Cell + 2;
    // Built on the first call only; static initialisation is thread-safe in C++.
    static const QString ground = chartGround();
    static const QString grid = chartGrid();
    const auto x = [](int byte) { return Left + mapColumn(byte) * Cell; };
    const auto y = [](int byte) { return Top + mapLine(byte) * Cell; };

    // The width and height equal the viewBox, one unit per pixel; the page style then scales the
    // chart to its figure's width.
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" font-family=\"DejaVu Sans, Arial, sans-serif\" "
                                 "font-size=\"7\">\n")
                      .arg(Width)
                      .arg(Height);
    svg += QStringLiteral("<title>") + esc(title) + QStringLiteral("</title>\n") + ground;
    svg += QStringLiteral("<g class=\"fills\">");
    for (const MapDrawing::Fill& fill : drawing.fills)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%3\"/>")
                   .arg(x(fill.byte))
                   .arg(y(fill.byte))
                   .arg(colour(fill.colour));
    // Eight stripes of 1.25 units fill a cell, with bit 7 leftmost: bit 7 sits at offset 0, bit 0
    // at 8.75. Drawn after the byte fills, so they lie on top.
    for (const MapDrawing::BitFill& bit : drawing.bits)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1.25\" height=\"10\" fill=\"%3\"/>")
                   .arg(x(bit.byte) + (7 - bit.bit) * 1.25)
                   .arg(y(bit.byte))
                   .arg(colour(bit.colour));
    // Order matters: the hatching covers fills and bits, the grid lies over both, and the frames
    // and labels come last so nothing hides them.
    svg += QStringLiteral("</g>\n<g class=\"shared\">");
    for (int byte : drawing.sharedBytes)
        svg += sharedByteSvg(x(byte), y(byte));
    svg += QStringLiteral("</g>\n") + grid;
    svg += QStringLiteral("<g class=\"frames\" fill=\"none\" stroke-width=\"0.8\">");
    // Inset by 0.4 on each side so the 0.8-wide stroke stays inside the cells. Bytes 3 to 6 give a
    // width of 4 × 10 − 0.8 = 39.2, measured from the first byte's cell.
    for (const MapDrawing::Frame& frame : drawing.frames)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"9.2\" stroke=\"%4\"/>")
                   .arg(x(frame.firstByte) + 0.4)
                   .arg(y(frame.firstByte) + 0.4)
                   .arg((frame.lastByte - frame.firstByte + 1) * Cell - 0.8)
                   .arg(colour(frame.colour));
    svg += QStringLiteral("</g>\n<g class=\"rows\" font-size=\"%1\" text-anchor=\"middle\" fill=\"#1a1a1a\">")
               .arg(Row_Font);
    // The estimate from Digit_Width that fittingMapLabels uses to decide whether a label fits its
    // box.
    const auto width = [](const QString& text) { return text.size() * Digit_Width; };
    // Digits stand on the baseline and rise some 0.73 em: each is centred in
    // its cell by its middle.
    for (const MapLabelBox& label : fittingMapLabels(drawing, QPointF(Left, Top), Cell, Row_Height, width))
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>")
                   .arg(label.box.center().x())
                   .arg(label.box.center().y() + 0.73 * Row_Font / 2)
                   .arg(esc(label.text));
    return svg + QStringLiteral("</g>\n</svg>\n");
}

QByteArray reportToHtml(const ConfigReport& report)
{
    // The XHTML namespace and the self-closing meta tag keep the page well-formed XML.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                                  "<meta charset=\"utf-8\"/>\n<title>");
    // Escaped as one string, for example "Title - Name".
    html += esc(report.title + QStringLiteral(" - ") + report.configurationName);
    html += QStringLiteral("</title>\n<style>") + QString::fromLatin1(kStyle) +
            QStringLiteral("</style>\n</head>\n<body>\n");

    html += QStringLiteral("<section id=\"title\">\n<h1>") + esc(report.title) + QStringLiteral("</h1>\n");
    html += fieldsTable(report.titleFields) + QStringLiteral("</section>\n");

    html += sectionStart(QStringLiteral("parameters"), report.parametersTitle);
    for (const ReportGroup& group : report.parameters)
        html += QStringLiteral("<h3>") + esc(group.title) + QStringLiteral("</h3>\n") + fieldsTable(group.fields);
    html += QStringLiteral("</section>\n");

    html += sectionStart(QStringLiteral("connections"), report.connectionsTitle);
    if (!report.compileError.isEmpty())
        html += paragraph("error", report.compileError);
    else
        html += paragraph("note", report.connectionsSummary) + gridTable(report.connections);
    html += QStringLiteral("</section>\n");

    // The "rules" class puts each rule table on landscape sheets of its own through the named page
    // in the style.
    for (const ReportRules& rules : report.rules) {
        html += sectionStart(rules.id, rules.title, QStringLiteral("rules"));
        html += paragraph("note", rules.summary);
        // The disabled note appears only when some row is dimmed. The summary always appears, even
        // when the table has no rows and is left out.
        if (hasDimmedRows(rules.table))
            html += paragraph("note", report.disabledNote);
        if (!rules.table.rows.empty())
            html += gridTable(rules.table);
        html += QStringLiteral("</section>\n");
    }

    html += sectionStart(QStringLiteral("data-map"), report.mapTitle);
    // Unlike the connections and device image sections, the error here does not replace the
    // charts; any maps are still drawn after it.
    if (!report.compileError.isEmpty())
        html += paragraph("error", report.compileError);
    for (const ReportMap& map : report.maps) {
        // map.id goes into the attribute without escaping, like the section ids.
        html += QStringLiteral("<figure id=\"%1\">\n<figcaption>").arg(map.id) + esc(map.title) +
                QStringLiteral("</figcaption>\n") + dataMapSvg(map.drawing, map.title) + QStringLiteral("</figure>\n");
    }
    // The legend and the findings appear only when there is at least one map; with no findings the
    // list is empty.
    if (!report.maps.empty()) {
        // The 10-unit viewBox shows one shared-byte sample, drawn at (0,0), at 12 pixels.
        html += QStringLiteral("<p class=\"legend\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" "
                               "height=\"12\" viewBox=\"0 0 10 10\">") +
                sharedByteSvg(0, 0) + QStringLiteral("</svg>") + esc(report.sharedBytesLegend) +
                QStringLiteral("</p>\n");
        html += QStringLiteral("<h3>") + esc(report.findingsTitle) + QStringLiteral("</h3>\n<ul class=\"findings\">\n");
        for (const QString& finding : report.findings)
            html += QStringLiteral("<li>") + esc(finding) + QStringLiteral("</li>\n");
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("</section>\n");

    html += sectionStart(QStringLiteral("device-image"), report.imageTitle);
    if (!report.compileError.isEmpty()) {
        html += paragraph("error", report.compileError);
    } else {
        html += paragraph("note", report.imageNote);
        // The hash class sets monospace, normal weight and breaking anywhere, so long values wrap
        // inside the page.
        html += fieldsTable(report.imageFields, QStringLiteral("hash"));
    }
    html += QStringLiteral("</section>\n</body>\n</html>\n");
    // UTF-8, as the meta charset declares.
    return html.toUtf8();
}
