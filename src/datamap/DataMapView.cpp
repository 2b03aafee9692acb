#include "datamap/DataMapView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Lines = (Data_Array_Size + DataMapView::Bytes_Per_Line - 1) / DataMapView::Bytes_Per_Line;
const QColor Grid_Line(200, 200, 200);

} // namespace

DataMapView::DataMapView(S7ListKind list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setMouseTracking(true);
    // As wide as the window allows; no taller than square cells need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void DataMapView::setMap(const DataMap* map)
{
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

void DataMapView::paintSharedByte(QPainter& painter, const QRect& cell)
{
    painter.fillRect(cell, QColor(214, 39, 40));
    painter.fillRect(cell, QBrush(Qt::white, Qt::BDiagPattern));
}

QColor DataMapView::recordColour(int record)
{
    // The golden angle keeps neighbouring records apart in hue.
    const double hue = std::fmod(0.13 + record * 0.6180339887, 1.0);
    const double value = record % 2 == 0 ? 0.97 : 0.86;
    return QColor::fromHsvF(float(hue), 0.42f, float(value));
}

DataMapView::Geometry DataMapView::geometry() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("1450")) + 8;
    const int top = metrics.height() + 4;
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
    if (point.x() < g.left || point.y() < g.top)
        return -1;
    const int column = (point.x() - g.left) / g.cell;
    const int line = (point.y() - g.top) / g.cell;
    if (column >= Bytes_Per_Line || line >= Lines)
        return -1;
    const int byte = line * Bytes_Per_Line + column;
    return byte < Data_Array_Size ? byte : -1;
}

std::vector<const DataRecord*> DataMapView::recordsAt(int byte) const
{
    std::vector<const DataRecord*> found;
    if (!m_map || byte < 0)
        return found;
    for (const DataRecord& record : m_map->records) {
        if (record.list == m_list && !record.emptySpan && byte >= record.firstByte && byte <= record.lastByte)
            found.push_back(&record);
    }
    return found;
}

QSize DataMapView::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("1450")) + 8;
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
    const int gridWidth = Bytes_Per_Line * g.cell;
    const int gridHeight = Lines * g.cell;

    // Byte numbers: the first byte of each line on the left, every tenth
    // column along the top.
    painter.setPen(palette().color(QPalette::WindowText));
    for (int line = 0; line < Lines; ++line) {
        if (line % 2 == 0 || g.cell >= 12)
            painter.drawText(QRect(0, g.top + line * g.cell, g.left - 6, g.cell), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(line * Bytes_Per_Line));
    }
    for (int column = 0; column < Bytes_Per_Line; column += 10)
        painter.drawText(QRect(g.left + column * g.cell, 0, 10 * g.cell, g.top - 2), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("+%1").arg(column));

    painter.fillRect(QRect(g.left, g.top, gridWidth, gridHeight), Qt::white);
    if (m_map) {
        // Byte by byte from the first record that touches it, so the cost of a
        // paint does not grow with the lengths of the rules.
        const std::size_t index = dataListIndex(m_list);
        const std::vector<int>& owner = m_map->byteOwner[index];
        for (int byte = 0; byte < Data_Array_Size && byte < int(owner.size()); ++byte) {
            const int first = owner[std::size_t(byte)];
            if (first < 0 || first >= int(m_map->records.size()))
                continue;
            const DataRecord& record = m_map->records[std::size_t(first)];
            if (!record.isBit())
                painter.fillRect(cellRect(byte), recordColour(record.record));
        }
        // A Bit fills one eighth of its byte, bit 7 on the left.
        for (const DataRecord& record : m_map->records) {
            if (record.list != m_list || record.emptySpan || !record.isBit() || record.position >= Data_Array_Size)
                continue;
            const QRect cell = cellRect(record.position);
            const double eighth = cell.width() / 8.0;
            painter.fillRect(QRectF(cell.left() + (7 - record.startBit) * eighth, cell.top(), eighth, cell.height()),
                             recordColour(record.record).darker(115));
        }
        const std::vector<bool>& overlap = m_map->byteOverlap[index];
        for (int byte = 0; byte < Data_Array_Size && byte < int(overlap.size()); ++byte) {
            if (!overlap[std::size_t(byte)])
                continue;
            paintSharedByte(painter, cellRect(byte));
        }
    }

    // The grid, a stronger line every ten bytes.
    for (int column = 0; column <= Bytes_Per_Line; ++column) {
        painter.setPen(column % 10 == 0 ? Qt::darkGray : Grid_Line);
        painter.drawLine(g.left + column * g.cell, g.top, g.left + column * g.cell, g.top + gridHeight);
    }
    for (int line = 0; line <= Lines; ++line) {
        painter.setPen(line % 10 == 0 ? Qt::darkGray : Grid_Line);
        painter.drawLine(g.left, g.top + line * g.cell, g.left + gridWidth, g.top + line * g.cell);
    }

    // Each rule's bytes framed in a darker shade of its colour, so that
    // neighbouring rules stay apart; the rule of the editor's current row in
    // black.
    if (m_map) {
        for (const DataRecord& record : m_map->records) {
            if (record.list != m_list || record.emptySpan || record.isBit() || record.firstByte >= Data_Array_Size)
                continue;
            const bool marked = record.record == m_marked;
            painter.setPen(marked ? QPen(Qt::black, 2) : QPen(recordColour(record.record).darker(170), 1));
            painter.setBrush(Qt::NoBrush);
            const int last = std::min(record.lastByte, Data_Array_Size - 1);
            // One frame per line the bytes run over.
            for (int start = record.firstByte; start <= last;) {
                const int lineEnd = std::min(last, (start / Bytes_Per_Line + 1) * Bytes_Per_Line - 1);
                painter.drawRect(cellRect(start).united(cellRect(lineEnd)).adjusted(0, 0, -1, -1));
                start = lineEnd + 1;
            }
        }
        for (const DataRecord& record : m_map->records) {
            if (record.record != m_marked || record.list != m_list || record.emptySpan || !record.isBit() ||
                record.position >= Data_Array_Size)
                continue;
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(cellRect(record.position).adjusted(0, 0, -1, -1));
        }
    }
}

void DataMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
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
        return true;
    }
    return QWidget::event(event);
}
