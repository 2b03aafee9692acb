/*
 * Turns a MapDrawing into QPainter calls, scaled by a MapPaintArea, so one routine serves the
 * window and the PDF page alike. paintDataMap lays down fills, bit slices and shared hatching,
 * then the grid over them, then the frames; paintDataMapRows writes the row numbers onto that
 * chart, and paintDataMapLabels writes byte numbers around it. Each routine places everything from
 * area.gridTopLeft and area.cell alone, so the pieces line up when they are given the same area.
 */
#include "datamap/DataMapPainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

const QColor Grid_Line(200, 200, 200);
const QColor Grid_Ten(128, 128, 128);
const QColor Row_Text(26, 26, 26);

QRectF cellRect(const MapPaintArea& area, int byte)
{
    return QRectF(area.gridTopLeft.x() + mapColumn(byte) * area.cell, area.gridTopLeft.y() + mapLine(byte) * area.cell,
                  area.cell, area.cell);
}

} // namespace

void paintSharedCell(QPainter& painter, const QRectF& cell, qreal lineWidth)
{
    painter.save();
    painter.fillRect(cell, toQColor(Shared_Byte_Red));
    // Drawn as lines rather than a pattern brush, whose size would follow the
    // device's pixels and vanish on paper.
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.setPen(QPen(Qt::white, std::max(lineWidth, cell.width() / 10)));
    const qreal step = cell.width() / 3;
    // Diagonals a third of the width apart, each rising one cell height across. The negative
    // offsets start left of the cell so that its upper left part is hatched as well, and the clip
    // trims every stroke to the cell.
    for (qreal offset = -cell.width(); offset < cell.width(); offset += step)
        painter.drawLine(QPointF(cell.left() + offset, cell.bottom()),
                         QPointF(cell.left() + offset + cell.height(), cell.top()));
    painter.restore();
}

void paintDataMap(QPainter& painter, const MapDrawing& drawing, const MapPaintArea& area, int markedRecord)
{
    painter.save();
    const qreal gridWidth = MapDrawing::Bytes_Per_Line * area.cell;
    const qreal gridHeight = MapDrawing::Lines * area.cell;
    const QPointF& origin = area.gridTopLeft;
    // The order matters. The white ground comes first, then whole-byte fills, bit slices and
    // shared hatching, and only then the grid, so its lines stay visible over every fill.
    painter.fillRect(QRectF(origin, QSizeF(gridWidth, gridHeight)), Qt::white);
    for (const MapDrawing::Fill& fill : drawing.fills)
        painter.fillRect(cellRect(area, fill.byte), toQColor(fill.colour));
    for (const MapDrawing::BitFill& bit : drawing.bits) {
        const QRectF cell = cellRect(area, bit.byte);
        const qreal eighth = cell.width() / 8.0;
        // Bit 7 takes the leftmost eighth and bit 0 the rightmost, so bit 5 starts two eighths in.
        painter.fillRect(QRectF(cell.left() + (7 - bit.bit) * eighth, cell.top(), eighth, cell.height()),
                         toQColor(bit.colour));
    }
    for (int byte : drawing.sharedBytes)
        paintSharedCell(painter, cellRect(area, byte), area.lineWidth);

    // The grid, a stronger line every ten bytes.
    for (int column = 0; column <= MapDrawing::Bytes_Per_Line; ++column) {
        // Columns run from 0 to Bytes_Per_Line inclusive, so the right edge is drawn too; columns
        // 0, 10, 20 and so on get the darker line.
        painter.setPen(QPen(column % 10 == 0 ? Grid_Ten : Grid_Line, area.lineWidth));
        const qreal x = origin.x() + column * area.cell;
        painter.drawLine(QPointF(x, origin.y()), QPointF(x, origin.y() + gridHeight));
    }
    for (int line = 0; line <= MapDrawing::Lines; ++line) {
        painter.setPen(QPen(line % 10 == 0 ? Grid_Ten : Grid_Line, area.lineWidth));
        const qreal y = origin.y() + line * area.cell;
        painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + gridWidth, y));
    }

    // Each rule's bytes framed in a darker shade of its colour, so that
    // neighbouring rules stay apart; the marked rule in black.
    painter.setBrush(Qt::NoBrush);
    // Pulling every side in by half a line width keeps a frame's stroke inside its own cells, so
    // framed neighbours don't paint over each other's edge.
    const qreal inset = area.lineWidth / 2;
    for (const MapDrawing::Frame& frame : drawing.frames) {
        const bool marked = frame.record == markedRecord;
        painter.setPen(marked ? QPen(Qt::black, 2 * area.lineWidth) : QPen(toQColor(frame.colour), area.lineWidth));
        // A frame never spans lines, so the union of its first and last cell is a single
        // rectangle.
        painter.drawRect(cellRect(area, frame.firstByte)
                             .united(cellRect(area, frame.lastByte))
                             .adjusted(inset, inset, -inset, -inset));
    }
    // The marked record's Bit entries frame their whole byte in black.
    for (const MapDrawing::BitFill& bit : drawing.bits) {
        if (bit.record != markedRecord)
            continue;
        painter.setPen(QPen(Qt::black, 2 * area.lineWidth));
        painter.drawRect(cellRect(area, bit.byte).adjusted(inset, inset, -inset, -inset));
    }
    painter.restore();
}

void paintDataMapRows(QPainter& painter, const MapDrawing& drawing, const MapPaintArea& area, const QFont& font)
{
    // Measured for the painter's device, so text widths follow the screen's or the PDF's
    // resolution.
    const QFontMetricsF metrics(font, painter.device());
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    // Digits have no descent: their ascent is the height they need.
    const std::vector<MapLabelBox> labels =
        fittingMapLabels(drawing, area.gridTopLeft, area.cell, metrics.ascent(), width);
    if (labels.empty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(Row_Text);
    for (const MapLabelBox& label : labels)
        painter.drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    painter.restore();
}

void paintDataMapLabels(QPainter& painter, const MapPaintArea& area, qreal labelWidth, qreal labelHeight)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    // When a cell is at least as tall as a text line, every line gets a label; otherwise only even
    // lines do, labelled 0, 100, 200 and so on.
    const bool everyLine = area.cell >= metrics.height();
    // This is the room labelWidth leaves beyond the widest label, and half of it is kept between a
    // label and the grid. With labelWidth 40 and a text 30 wide, the box is 35 wide and ends 5
    // short of the grid.
    const qreal gap = labelWidth - metrics.horizontalAdvance(QStringLiteral("1450"));
    for (int line = 0; line < MapDrawing::Lines; ++line) {
        if (line % 2 == 0 || everyLine)
            painter.drawText(QRectF(area.gridTopLeft.x() - labelWidth, area.gridTopLeft.y() + line * area.cell,
                                    labelWidth - gap / 2, area.cell),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(line * MapDrawing::Bytes_Per_Line));
    }
    // Labels +0, +10 and so on, each over ten cells, sitting two line widths above the grid's top
    // edge.
    for (int column = 0; column < MapDrawing::Bytes_Per_Line; column += 10)
        painter.drawText(QRectF(area.gridTopLeft.x() + column * area.cell, area.gridTopLeft.y() - labelHeight,
                                10 * area.cell, labelHeight - area.lineWidth * 2),
                         Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("+%1").arg(column));
}
