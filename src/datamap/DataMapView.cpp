/*
 * A widget that sizes a square grid of byte cells to itself, paints one list's chart through the
 * painter routines, and maps pointer positions back to bytes and records. Each paint rebuilds the
 * MapDrawing from the map pointer given to setMap. geometry() is recomputed from the widget's
 * current size and font on every call, so painting, hit tests and byteCentre agree.
 */
#include "datamap/DataMapView.h"

#include "datamap/DataMapPainter.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Lines = MapDrawing::Lines;
// The smallest pixel size for row numbers; cells too small for it show none.
constexpr int Least_Row_Pixels = 7;

} // namespace

DataMapView::DataMapView(S7ListKind list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setMouseTracking(true);
    // As wide as the window allows; no taller than square cells need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void DataMapView::setMap(const DataMap* map)
{
    // Only the pointer is kept, so the map must stay alive while it is set; null paints an empty
    // grid.
    m_map = map;
    update();
}

void DataMapView::setMarkedRecord(int record)
{
    if (record == m_marked)
        return;
    m_marked = record;
    update();
}

DataMapView::Geometry DataMapView::geometry() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("1450")) + 8;
    const int top = metrics.height() + 4;
    // Picks the largest whole cell that fits both ways with 2 pixels to spare, and never goes
    // below 6. A widget 800 wide with left at 40 gives (800 - 40 - 2) / 50 = 15.
    const int cell = std::max(6, std::min((width() - left - 2) / Bytes_Per_Line, (height() - top - 2) / Lines));
    return {left, top, cell};
}

QRect DataMapView::cellRect(int byte) const
{
    const Geometry g = geometry();
    return QRect(g.left + (byte % Bytes_Per_Line) * g.cell, g.top + (byte / Bytes_Per_Line) * g.cell, g.cell, g.cell);
}

QPoint DataMapView::byteCentre(int byte) const
{
    return cellRect(byte).center();
}

int DataMapView::byteAt(QPoint point) const
{
    const Geometry g = geometry();
    // This check comes before dividing because integer division truncates toward zero: a point 5
    // pixels left of the grid would otherwise land in column 0.
    if (point.x() < g.left || point.y() < g.top)
        return -1;
    const int column = (point.x() - g.left) / g.cell;
    const int line = (point.y() - g.top) / g.cell;
    if (column >= Bytes_Per_Line || line >= Lines)
        return -1;
    const int byte = line * Bytes_Per_Line + column;
    // The last line may run past the end of the array.
    return byte < Data_Array_Size ? byte : -1;
}

std::vector<const DataRecord*> DataMapView::recordsAt(int byte) const
{
    std::vector<const DataRecord*> found;
    if (!m_map || byte < 0)
        return found;
    for (const DataRecord& record : m_map->records) {
        // Records of the other list and empty spans never count, and both ends of a span are
        // inclusive.
        if (record.list == m_list && !record.emptySpan && byte >= record.firstByte && byte <= record.lastByte)
            found.push_back(&record);
    }
    return found;
}

QSize DataMapView::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("1450")) + 8;
    // Cells of 14 pixels, the same as MapPaintArea's default; the minimum size hint uses cells of
    // 8.
    return {left + Bytes_Per_Line * 14 + 2, metrics.height() + 4 + Lines * 14 + 2};
}

QSize DataMapView::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("1450")) + 8;
    return {left + Bytes_Per_Line * 8 + 2, metrics.height() + 4 + Lines * 8 + 2};
}

void DataMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Geometry g = geometry();
    const MapPaintArea area{QPointF(g.left, g.top), qreal(g.cell), 1};
    painter.setPen(palette().color(QPalette::WindowText));
    paintDataMapLabels(painter, area, g.left, g.top);
    const MapDrawing drawing = m_map ? drawDataMap(*m_map, m_list) : MapDrawing{};
    paintDataMap(painter, drawing, area, m_marked);
    // The row numbers as large as a cell lets two of their digits sit side
    // by side; in cells too small for a legible digit, none.
    const int rowPixels = int(std::lround(g.cell * 0.66));
    if (rowPixels >= Least_Row_Pixels) {
        QFont rows = font();
        rows.setPixelSize(rowPixels);
        paintDataMapRows(painter, drawing, area, rows);
    }
}

void DataMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // byteAt's -1 yields no records, so a click outside the grid emits nothing.
        const std::vector<const DataRecord*> records = recordsAt(byteAt(event->position().toPoint()));
        if (!records.empty())
            Q_EMIT recordClicked(records.front()->record);
    }
    QWidget::mouseReleaseEvent(event);
}

bool DataMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<const DataRecord*> records = recordsAt(byteAt(help->pos()));
        QStringList lines;
        for (const DataRecord* record : records)
            lines.append(m_describe ? m_describe(*record) : QString::number(record->row));
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), lines.join(QLatin1Char('\n')), this);
        // The event is handled here in full; returning true keeps QWidget from showing a tool tip
        // of its own.
        return true;
    }
    return QWidget::event(event);
}
