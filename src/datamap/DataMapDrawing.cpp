/*
 * Turns a DataMap into what the map window draws for one list, and picks each rule's colour.
 * drawDataMap walks byteOwner for the fills, the records for bit marks, frames split at line ends
 * and one label per rule, and byteOverlap for the shared bytes. fittingMapLabels then turns those
 * labels into cell rectangles wherever the row number fits. Colours come from ruleFill through an
 * HSV conversion, with darker shades for frames and bits.
 */
#include "datamap/DataMapDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

quint8 channel(double value)
{
    // Rounds a 0 to 1 value to 0 to 255, clamping values outside that range.
    return quint8(std::clamp(std::lround(value * 255.0), 0L, 255L));
}

// Hue, saturation and value from 0 to 1.
MapColour fromHsv(double hue, double saturation, double value)
{
    const double h = std::fmod(hue, 1.0) * 6.0;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    // Hue 0.13, saturation 0.42 and value 0.97 give h = 0.78 in sector 0, t = 0.880 and p = 0.563,
    // so the colour is (247, 224, 143).
    switch (sector) {
    case 0:
        return {channel(value), channel(t), channel(p)};
    case 1:
        return {channel(q), channel(value), channel(p)};
    case 2:
        return {channel(p), channel(value), channel(t)};
    case 3:
        return {channel(p), channel(q), channel(value)};
    case 4:
        return {channel(t), channel(p), channel(value)};
    default:
        return {channel(value), channel(p), channel(q)};
    }
}

} // namespace

MapColour ruleFill(S7ListKind list, int row)
{
    // The write list starts half way round the wheel: its row 1 is no copy of
    // the read list's beside it.
    const double start = list == S7ListKind::Read ? 0.13 : 0.63;
    // Each next row turns the hue a further 0.618 of the wheel: read row 2 gets 0.748, and row 3
    // gets 1.366, which wraps to 0.366.
    const double hue = std::fmod(start + (row - 1) * 0.6180339887, 1.0);
    // Odd rows are brighter than even ones, giving neighbouring rows a second difference besides
    // hue.
    const double value = row % 2 == 1 ? 0.97 : 0.86;
    // fmod keeps the sign, so a row below 1 gives a negative hue, which is moved back into 0 to 1.
    return fromHsv(hue < 0 ? hue + 1.0 : hue, 0.42, value);
}

MapColour recordFill(const DataRecord& record)
{
    // A record whose row the images do not give takes its record index plus one as its row.
    return ruleFill(record.list, record.row > 0 ? record.row : record.record + 1);
}

MapColour darkerColour(MapColour colour, int factor)
{
    // Hue and saturation stay; the brightness scales every channel alike.
    const auto scale = [factor](quint8 c) { return quint8(std::lround(c * 100.0 / factor)); };
    return {scale(colour.r), scale(colour.g), scale(colour.b)};
}

MapDrawing drawDataMap(const DataMap& map, S7ListKind list)
{
    MapDrawing drawing;
    const std::size_t index = dataListIndex(list);
    const std::vector<int>& owner = map.byteOwner[index];
    // Byte by byte from the first record that touches it, so the cost does
    // not grow with the lengths of the rules.
    for (int byte = 0; byte < Data_Array_Size && byte < int(owner.size()); ++byte) {
        const int first = owner[std::size_t(byte)];
        if (first < 0 || first >= int(map.records.size()))
            continue;
        const DataRecord& record = map.records[std::size_t(first)];
        // Bytes whose first record is a Bit get no fill, even when a later whole-byte span covers
        // them; their bits are drawn as marks.
        if (!record.isBit())
            drawing.fills.push_back({byte, recordFill(record)});
    }
    for (const DataRecord& record : map.records) {
        if (record.list != list || record.emptySpan || record.position >= Data_Array_Size)
            continue;
        if (record.isBit()) {
            drawing.bits.push_back(
                {record.position, record.startBit, darkerColour(recordFill(record), Bit_Fill_Darker), record.record});
            continue;
        }
        const int last = std::min(record.lastByte, Data_Array_Size - 1);
        const MapColour frame = darkerColour(recordFill(record), Frame_Darker);
        for (int start = record.firstByte; start <= last;) {
            // A frame ends at the last byte of its start's map line or at the span's end,
            // whichever comes first. Each frame therefore stays on one line, and a long span gives
            // one frame per line.
            const int lineEnd = std::min(last, (mapLine(start) + 1) * MapDrawing::Bytes_Per_Line - 1);
            drawing.frames.push_back({start, lineEnd, frame, record.record});
            start = lineEnd + 1;
        }
    }
    const std::vector<bool>& overlap = map.byteOverlap[index];
    // A byte of a whole-byte span that is not shared is that rule's alone:
    // any other rule touching it would share a bit with it.
    const auto own = [&overlap](int byte) { return byte >= int(overlap.size()) || !overlap[std::size_t(byte)]; };
    for (const DataRecord& record : map.records) {
        if (record.list != list || record.isBit() || record.emptySpan || record.row <= 0 ||
            record.firstByte >= Data_Array_Size)
            continue;
        const int last = std::min(record.lastByte, Data_Array_Size - 1);
        // best starts as an empty run with lastByte - firstByte = -1, so any owned byte beats it.
        // The strict > keeps the earliest of equal runs.
        MapDrawing::Label best{0, -1, record.row, record.record};
        for (int byte = record.firstByte; byte <= last;) {
            if (!own(byte)) {
                ++byte;
                continue;
            }
            int end = byte;
            // A run grows over owned bytes for as long as it stays on the line it started on.
            while (end < last && mapLine(end + 1) == mapLine(byte) && own(end + 1))
                ++end;
            if (end - byte > best.lastByte - best.firstByte)
                best = {byte, end, record.row, record.record};
            byte = end + 1;
        }
        // A span with no byte of its own gets no label.
        if (best.lastByte >= best.firstByte)
            drawing.labels.push_back(best);
    }
    for (int byte = 0; byte < Data_Array_Size && byte < int(overlap.size()); ++byte) {
        if (overlap[std::size_t(byte)])
            drawing.sharedBytes.push_back(byte);
    }
    return drawing;
}

std::vector<MapLabelBox> fittingMapLabels(const MapDrawing& drawing, QPointF origin, qreal cell, qreal textHeight,
                                          const std::function<qreal(const QString&)>& textWidth)
{
    std::vector<MapLabelBox> boxes;
    // Text taller than a cell fits no label.
    if (textHeight > cell)
        return boxes;
    // Clear of the frame drawn just inside the cells.
    const qreal margin = cell * 0.12;
    for (const MapDrawing::Label& label : drawing.labels) {
        const QString text = QString::number(label.row);
        const qreal width = (label.lastByte - label.firstByte + 1) * cell;
        // A label is dropped unless its text plus the margin on each side fits the run's width,
        // and the run lies on one line, so its box is one cell high.
        if (textWidth(text) + 2 * margin > width)
            continue;
        boxes.push_back({QRectF(origin.x() + mapColumn(label.firstByte) * cell,
                                origin.y() + mapLine(label.firstByte) * cell, width, cell),
                         text, label.record});
    }
    return boxes;
}
