#include "report/ReportPdf.h"

#include "datamap/DataMapPainter.h"
#include "report/ReportHtml.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int Resolution = 600; // device units per inch

constexpr qreal mm(qreal value)
{
    return value * Resolution / 25.4;
}

// Above and below the text of a table row; padding is the room on its sides.
constexpr qreal Row_Padding = mm(0.55);

const QColor Text_Colour(17, 17, 17);
const QColor Note_Colour(85, 85, 85);
const QColor Dimmed_Colour(150, 150, 150);
const QColor Error_Colour(176, 0, 0);
const QColor Rule_Line(170, 170, 170);
const QColor Cell_Line(210, 210, 210);
const QColor Header_Fill(232, 232, 232);
const QColor Stripe_Fill(246, 246, 246);

// Lays the report out page by page. It runs twice: once only measuring, to
// count the pages, then painting, so that every footer can say "n / N".
class PdfLayout
{
public:
    PdfLayout(QPdfWriter& writer, const ConfigReport& report, QPainter* painter, int pageTotal)
        : m_writer(writer), m_report(report), m_painter(painter), m_pageTotal(pageTotal)
    {
        startPage(QPageLayout::Portrait);
    }

    int pages() const { return m_page; }

    void run()
    {
        title();
        parameters();
        connections();
        for (const ReportRules& rules : m_report.rules)
            ruleTable(rules);
        dataMap();
        deviceImage();
        footer();
    }

private:
    QFont font(qreal points, bool bold = false, bool mono = false) const
    {
        QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        // No ligatures: "fi" stays two letters, so the PDF's text can be
        // searched and copied as it reads.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }

    qreal lineHeight(const QFont& f) const { return QFontMetricsF(f, &m_writer).height(); }

    // Text broken into lines at word boundaries, or anywhere in a word longer
    // than the width; line breaks in the text are kept.
    qreal layoutText(QTextLayout& layout, qreal width) const
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

    static QString withLineSeparators(QString text)
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (QChar& c : text) {
            if (c == u'\n' || c == u'\r')
                c = QChar::LineSeparator;
            else if (c == u'\t')
                c = u' ';
        }
        return text;
    }

    bool fitsOneLine(const QFont& f, qreal width, const QString& text) const
    {
        for (QChar c : text) {
            if (c == u'\n' || c == u'\r' || c == u'\t')
                return false;
        }
        return QFontMetricsF(f, &m_writer).horizontalAdvance(text) <= width;
    }

    qreal textHeight(const QFont& f, qreal width, const QString& text) const
    {
        if (fitsOneLine(f, width, text))
            return lineHeight(f);
        QTextLayout layout(withLineSeparators(text), f, &m_writer);
        return layoutText(layout, width);
    }

    // Wrapped text in rect (only its left, top and width count).
    void drawText(const QRectF& rect, const QFont& f, const QColor& colour, const QString& text)
    {
        if (!m_painter)
            return;
        m_painter->setPen(colour);
        if (fitsOneLine(f, rect.width(), text)) {
            m_painter->setFont(f);
            m_painter->drawText(QRectF(rect.topLeft(), QSizeF(rect.width(), lineHeight(f))),
                                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
            return;
        }
        QTextLayout layout(withLineSeparators(text), f, &m_writer);
        layoutText(layout, rect.width());
        layout.draw(m_painter, rect.topLeft());
    }

    // One line aligned in rect by flags.
    void drawLine(const QRectF& rect, const QFont& f, const QColor& colour, const QString& text, int flags)
    {
        if (!m_painter)
            return;
        m_painter->setFont(f);
        m_painter->setPen(colour);
        m_painter->drawText(rect, flags | Qt::TextSingleLine, text);
    }

    void fill(const QRectF& rect, const QColor& colour)
    {
        if (m_painter)
            m_painter->fillRect(rect, colour);
    }

    void line(QPointF from, QPointF to, const QColor& colour, qreal width)
    {
        if (!m_painter)
            return;
        m_painter->setPen(QPen(colour, width));
        m_painter->drawLine(from, to);
    }

    // Page geometry of the current orientation.
    qreal left() const { return mm(15); }
    qreal right() const { return m_pageWidth - mm(15); }
    qreal width() const { return right() - left(); }
    qreal bottom() const { return m_pageHeight - mm(18); }
    // The most a value or a table cell takes on paper.
    qreal quarterPage() const { return (bottom() - mm(15)) / 4; }

    void startPage(QPageLayout::Orientation orientation)
    {
        if (m_page > 0) {
            footer();
            if (orientation != m_orientation)
                m_writer.setPageOrientation(orientation);
            if (m_painter)
                m_writer.newPage();
        } else {
            m_writer.setPageOrientation(orientation);
        }
        m_orientation = orientation;
        ++m_page;
        const QSizeF size = m_writer.pageLayout().fullRectPoints().size();
        m_pageWidth = size.width() * Resolution / 72.0;
        m_pageHeight = size.height() * Resolution / 72.0;
        m_y = mm(15);
    }

    // Starts a page when less than height is left on this one.
    void need(qreal height, QPageLayout::Orientation orientation)
    {
        if (m_y + height > bottom())
            startPage(orientation);
    }

    void footer()
    {
        const QFont f = font(7.5);
        const qreal y = m_pageHeight - mm(13);
        line(QPointF(left(), y), QPointF(right(), y), Rule_Line, mm(0.2));
        const QRectF band(left(), y + mm(1.5), width(), lineHeight(f));
        drawLine(band, f, Note_Colour, m_report.configurationName, Qt::AlignLeft | Qt::AlignVCenter);
        drawLine(band, f, Note_Colour, m_report.title + QStringLiteral(" \u00b7 ") + m_report.dateTime,
                 Qt::AlignHCenter | Qt::AlignVCenter);
        drawLine(band, f, Note_Colour, QStringLiteral("%1 / %2").arg(m_page).arg(m_pageTotal),
                 Qt::AlignRight | Qt::AlignVCenter);
    }

    void heading(const QString& text, qreal points, qreal keepWith)
    {
        const QFont f = font(points, true);
        const qreal height = textHeight(f, width(), text);
        need(mm(4) + height + keepWith, m_orientation);
        m_y += m_y > mm(15) ? mm(4) : 0;
        drawText(QRectF(left(), m_y, width(), height), f, Text_Colour, text);
        m_y += height + mm(0.8);
        line(QPointF(left(), m_y), QPointF(right(), m_y), points > 14 ? Text_Colour : Rule_Line,
             points > 14 ? mm(0.5) : mm(0.25));
        m_y += mm(2);
    }

    void paragraph(const QString& text, const QColor& colour, qreal points = 9, bool bold = false)
    {
        const QFont f = font(points, bold);
        const qreal height = textHeight(f, width(), text);
        need(height, m_orientation);
        drawText(QRectF(left(), m_y, width(), height), f, colour, text);
        m_y += height + mm(1.5);
    }

    // The width of a label column that holds every label of lists.
    qreal labelColumn(std::initializer_list<const std::vector<ReportField>*> lists) const
    {
        const QFontMetricsF metrics(font(9), &m_writer);
        qreal widest = 0;
        for (const std::vector<ReportField>* list : lists) {
            for (const ReportField& field : *list)
                widest = std::max(widest, metrics.horizontalAdvance(field.label));
        }
        return std::min(widest + mm(5), width() * 0.45);
    }

    void fields(const std::vector<ReportField>& list, qreal labelWidth, bool mono = false)
    {
        const QFont labelFont = font(9);
        const QFont valueFont = font(9, true, mono);
        for (const ReportField& field : list) {
            const FittedText value = fitText(field.value, valueFont, width() - labelWidth, quarterPage());
            const qreal height = std::max(textHeight(labelFont, labelWidth - mm(3), field.label), value.height);
            need(height, m_orientation);
            drawText(QRectF(left(), m_y, labelWidth - mm(3), height), labelFont, Note_Colour, field.label);
            drawText(QRectF(left() + labelWidth, m_y, width() - labelWidth, height), valueFont, Text_Colour,
                     value.text);
            m_y += height + mm(1.2);
        }
    }

    void title()
    {
        heading(m_report.title, 20, mm(30));
        fields(m_report.titleFields, labelColumn({&m_report.titleFields}));
    }

    void parameters()
    {
        heading(m_report.parametersTitle, 13, mm(20));
        // One label column for all groups, so their values line up.
        qreal labelWidth = 0;
        for (const ReportGroup& group : m_report.parameters)
            labelWidth = std::max(labelWidth, labelColumn({&group.fields}));
        for (const ReportGroup& group : m_report.parameters) {
            const QFont f = font(10.5, true);
            need(lineHeight(f) + mm(12), m_orientation);
            m_y += mm(1.5);
            drawText(QRectF(left(), m_y, width(), lineHeight(f)), f, Text_Colour, group.title);
            m_y += lineHeight(f) + mm(1.5);
            fields(group.fields, labelWidth);
        }
    }

    // The heading of a section drawn from the compiled image; without an
    // image, the reason in its place, and false.
    bool imageSection(const QString& title, qreal keepWith)
    {
        heading(title, 13, keepWith);
        if (m_report.compileError.isEmpty())
            return true;
        paragraph(m_report.compileError, Error_Colour, 9, true);
        return false;
    }

    void connections()
    {
        if (!imageSection(m_report.connectionsTitle, mm(20)))
            return;
        paragraph(m_report.connectionsSummary, Note_Colour);
        table(m_report.connections, 8.5);
    }

    void ruleTable(const ReportRules& rules)
    {
        startPage(QPageLayout::Landscape);
        heading(rules.title, 13, mm(20));
        paragraph(rules.summary, Note_Colour);
        if (hasDimmedRows(rules.table))
            paragraph(m_report.disabledNote, Note_Colour);
        if (!rules.table.rows.empty())
            table(rules.table, 6.5);
    }

    // Column widths: each column as wide as its widest text and its header's
    // longest word (a header may go on two lines beside a wrapped column; a
    // small table takes its headers whole), the wrapped column taking what is
    // left. When that is too little, the headers give way first: a column
    // shrinks toward its widest text, in proportion to the room it has above
    // it, and a long header word breaks. Only when even the texts do not fit
    // do they break too. A table without a wrapped column may end short of
    // the margin.
    std::vector<qreal> columnWidths(const ReportTable& table, const QFont& bodyFont, const QFont& headerFont,
                                    qreal padding) const
    {
        const QFontMetricsF body(bodyFont, &m_writer);
        const QFontMetricsF header(headerFont, &m_writer);
        // A text exactly as wide as its column would be broken by rounding.
        const qreal Slack = mm(0.4);
        const bool wraps = table.wrapColumn >= 0;
        const std::size_t columns = std::size_t(table.headers.size());
        std::vector<qreal> widths(columns, 0);
        std::vector<qreal> texts(columns, 0); // the widest text of each column
        for (std::size_t c = 0; c < columns; ++c) {
            const QString& title = table.headers[int(c)];
            qreal headerWidth = 0;
            if (wraps) {
                for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    headerWidth = std::max(headerWidth, header.horizontalAdvance(word));
            } else {
                headerWidth = header.horizontalAdvance(title);
            }
            qreal widest = 0;
            if (int(c) == table.wrapColumn) {
                widest = mm(35);
            } else {
                for (const ReportTable::Row& row : table.rows)
                    widest = std::max(widest, body.horizontalAdvance(row.cells.value(int(c))));
                widest = std::min(widest + 2 * padding + Slack, width() * 0.25);
            }
            texts[c] = widest;
            widths[c] = std::max(widest, headerWidth + 2 * padding + Slack);
        }
        const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
        const qreal least = std::accumulate(texts.begin(), texts.end(), 0.0);
        if (total > width()) {
            const qreal keep = least >= width() ? 0 : (width() - least) / (total - least);
            const qreal scale = least >= width() ? width() / least : 1;
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = (texts[c] + (widths[c] - texts[c]) * keep) * scale;
        } else if (wraps) {
            widths[std::size_t(table.wrapColumn)] += width() - total;
        }
        return widths;
    }

    // A row's texts as printed, each within its column and a quarter of a
    // page, and the row's height.
    struct FittedRow
    {
        QStringList cells;
        qreal height = 0;
    };
    FittedRow fitRow(const QStringList& cells, const std::vector<qreal>& widths, const QFont& f, qreal padding) const
    {
        FittedRow row;
        qreal tallest = lineHeight(f);
        for (std::size_t c = 0; c < widths.size(); ++c) {
            FittedText cell = fitText(cells.value(int(c)), f, widths[c] - 2 * padding, quarterPage());
            tallest = std::max(tallest, cell.height);
            row.cells.append(std::move(cell.text));
        }
        row.height = tallest + 2 * Row_Padding;
        return row;
    }

    void drawRow(const QStringList& cells, const std::vector<qreal>& widths, const QFont& f, qreal padding,
                 qreal height, const QColor& colour, const QColor& background)
    {
        const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (background.isValid())
            fill(QRectF(left(), m_y, tableWidth, height), background);
        qreal x = left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Every text fits its cell: it wraps within the width, and the
            // row is as tall as its tallest (cut) text.
            drawText(QRectF(x + padding, m_y + Row_Padding, widths[c] - 2 * padding, height - 2 * Row_Padding), f,
                     colour, cells.value(int(c)));
            x += widths[c];
        }
        line(QPointF(left(), m_y + height), QPointF(left() + tableWidth, m_y + height), Cell_Line, mm(0.15));
    }

    // A text as printed in width, with its height: whole when it takes at
    // most maxHeight, else cut after the last line that fits and marked with
    // an ellipsis. The HTML page keeps every text whole; on paper a text of
    // pages would bury the table (and take its time to lay out).
    struct FittedText
    {
        QString text;
        qreal height = 0;
    };
    FittedText fitText(const QString& text, const QFont& f, qreal width, qreal maxHeight) const
    {
        if (fitsOneLine(f, width, text))
            return {text, lineHeight(f)};
        const QFontMetricsF metrics(f, &m_writer);
        // No more characters than the narrowest could fill the lines with.
        const qreal narrowest = std::max(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'.')) * 0.5;
        const qsizetype most = qsizetype((maxHeight / metrics.height() + 1) * (width / narrowest + 1));
        QString fitted = text.size() > most ? text.left(most) : text;
        QTextLayout layout(withLineSeparators(fitted), f, &m_writer);
        const qreal height = layoutText(layout, width);
        if (height <= maxHeight && fitted.size() == text.size())
            return {text, height};
        int lines = 0;
        while (lines < layout.lineCount() &&
               layout.lineAt(lines).position().y() + layout.lineAt(lines).height() <= maxHeight)
            ++lines;
        lines = std::max(lines, 1);
        const QTextLine last = layout.lineAt(lines - 1);
        // Room for the ellipsis at the end of the last line kept.
        qsizetype end = last.textStart() + last.textLength();
        if (lines < layout.lineCount() || end < text.size())
            end = std::max<qsizetype>(last.textStart(), end - 2);
        const QString cut = fitted.left(end).trimmed() + QStringLiteral("\u2026");
        return {cut, textHeight(f, width, cut)};
    }

    void table(const ReportTable& table, qreal points)
    {
        const QFont bodyFont = font(points);
        const QFont headerFont = font(points, true);
        const qreal padding = mm(0.9);
        const std::vector<qreal> widths = columnWidths(table, bodyFont, headerFont, padding);
        const FittedRow headers = fitRow(table.headers, widths, headerFont, padding);
        const auto header = [&] {
            drawRow(headers.cells, widths, headerFont, padding, headers.height, Text_Colour, Header_Fill);
            m_y += headers.height;
        };
        const qreal firstRow =
            table.rows.empty() ? 0 : fitRow(table.rows.front().cells, widths, bodyFont, padding).height;
        need(headers.height + firstRow, m_orientation);
        header();
        int stripe = 0;
        for (const ReportTable::Row& row : table.rows) {
            const FittedRow cells = fitRow(row.cells, widths, bodyFont, padding);
            if (m_y + cells.height > bottom()) {
                startPage(m_orientation);
                header();
            }
            drawRow(cells.cells, widths, bodyFont, padding, cells.height, row.dimmed ? Dimmed_Colour : Text_Colour,
                    stripe++ % 2 == 1 ? Stripe_Fill : QColor());
            m_y += cells.height;
        }
        m_y += mm(2);
    }

    void dataMap()
    {
        startPage(QPageLayout::Portrait);
        if (!imageSection(m_report.mapTitle, mm(20)))
            return;
        const QFont captionFont = font(9.5, true);
        const QFont labelFont = font(6);
        const QFont rowFont = font(5);
        const qreal labelWidth = QFontMetricsF(labelFont, &m_writer).horizontalAdvance(QStringLiteral("1450")) + mm(2);
        const qreal labelHeight = lineHeight(labelFont) + mm(0.8);
        const qreal cell = (width() - labelWidth) / MapDrawing::Bytes_Per_Line;
        for (const ReportMap& map : m_report.maps) {
            const qreal height = lineHeight(captionFont) + mm(1.5) + labelHeight + MapDrawing::Lines * cell;
            need(height, QPageLayout::Portrait);
            drawText(QRectF(left(), m_y, width(), lineHeight(captionFont)), captionFont, Text_Colour, map.title);
            m_y += lineHeight(captionFont) + mm(1.5) + labelHeight;
            const MapPaintArea area{QPointF(left() + labelWidth, m_y), cell, mm(0.12)};
            if (m_painter) {
                m_painter->setFont(labelFont);
                m_painter->setPen(Note_Colour);
                paintDataMapLabels(*m_painter, area, labelWidth, labelHeight);
                paintDataMap(*m_painter, map.drawing, area);
                paintDataMapRows(*m_painter, map.drawing, area, rowFont);
            }
            m_y += MapDrawing::Lines * cell + mm(5);
        }
        // The legend: a shared byte as the charts draw it.
        const QFont legendFont = font(8.5);
        const qreal sample = mm(3.4);
        need(sample + mm(2), QPageLayout::Portrait);
        if (m_painter) {
            paintSharedCell(*m_painter, QRectF(left(), m_y, sample, sample), mm(0.12));
            m_painter->setPen(QPen(Rule_Line, mm(0.12)));
            m_painter->drawRect(QRectF(left(), m_y, sample, sample));
        }
        drawLine(QRectF(left() + sample + mm(2), m_y, width() - sample - mm(2), sample), legendFont, Note_Colour,
                 m_report.sharedBytesLegend, Qt::AlignLeft | Qt::AlignVCenter);
        m_y += sample + mm(2);

        heading(m_report.findingsTitle, 11, mm(8));
        const QFont findingFont = font(8.5);
        for (const QString& finding : m_report.findings) {
            const QString bullet = QStringLiteral("\u2022");
            const qreal indent = mm(4);
            const qreal height = textHeight(findingFont, width() - indent, finding);
            need(height, QPageLayout::Portrait);
            drawText(QRectF(left(), m_y, indent, height), findingFont, Text_Colour, bullet);
            drawText(QRectF(left() + indent, m_y, width() - indent, height), findingFont, Text_Colour, finding);
            m_y += height + mm(0.8);
        }
    }

    void deviceImage()
    {
        if (!imageSection(m_report.imageTitle, mm(30)))
            return;
        paragraph(m_report.imageNote, Note_Colour);
        fields(m_report.imageFields, labelColumn({&m_report.imageFields}), true);
    }

    QPdfWriter& m_writer;
    const ConfigReport& m_report;
    QPainter* m_painter;
    int m_pageTotal;
    int m_page = 0;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    qreal m_pageWidth = 0;
    qreal m_pageHeight = 0;
    qreal m_y = 0;
};

void prepare(QPdfWriter& writer, const ConfigReport& report)
{
    writer.setResolution(Resolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(report.title + QStringLiteral(" - ") + report.configurationName);
    writer.setCreator(report.titleFields.size() > 2 ? report.titleFields[2].value : QString());
}

} // namespace

QByteArray reportToPdf(const ConfigReport& report)
{
    int pages = 0;
    {
        QBuffer nowhere;
        nowhere.open(QIODevice::WriteOnly);
        QPdfWriter measure(&nowhere);
        prepare(measure, report);
        PdfLayout layout(measure, report, nullptr, 0);
        layout.run();
        pages = layout.pages();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        prepare(writer, report);
        QPainter painter;
        // The orientation of the first page must be set before painting starts.
        writer.setPageOrientation(QPageLayout::Portrait);
        painter.begin(&writer);
        PdfLayout layout(writer, report, &painter, pages);
        layout.run();
        painter.end();
    }
    return buffer.data();
}

ReportFormat reportFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return ReportFormat::Pdf;
    if (suffix == u"html" || suffix == u"htm")
        return ReportFormat::Html;
    return ReportFormat::Unknown;
}

WriteResult writeReportFile(const ConfigReport& report, const QString& path)
{
    switch (reportFormatOf(path)) {
    // A report is for people and other programs; this one never reads it.
    case ReportFormat::Pdf:
        return writeFileSafely(path, reportToPdf(report), ReadBack::Never);
    case ReportFormat::Html:
        return writeFileSafely(path, reportToHtml(report), ReadBack::Never);
    case ReportFormat::Unknown:
        break;
    }
    return WriteResult::failure(QStringLiteral("Cannot write \"%1\": a report file name ends in .pdf or .html")
                                    .arg(QDir::toNativeSeparators(path)));
}
