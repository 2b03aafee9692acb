#pragma once

#include "datamap/DataFindings.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// What a chart of one data array shows, in units of byte cells: the map
// window, the report's SVG and its PDF all draw from this, so a rule has the
// same colour and frame on the screen and on paper.

struct MapColour
{
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;

    bool operator==(const MapColour&) const = default;
};

// A rule's fill, from its list and its row in the editor: spread round the
// colour wheel (the golden angle keeps neighbouring rows apart in hue), light
// enough to print and to read black text over. It does not depend on the
// rule's place among the compiled records, so adding a rule or enabling one
// elsewhere leaves every other rule its colour.
MapColour ruleFill(S7ListKind list, int row);
// The fill of a compiled record: its rule's; by record number when the
// images carry no rows (bank files read back).
MapColour recordFill(const DataRecord& record);
// The colour with its brightness divided by factor / 100 (150: two thirds).
MapColour darkerColour(MapColour colour, int factor);
// Bytes that two rules share are hatched in this red.
inline constexpr MapColour Shared_Byte_Red{214, 39, 40};
// The colours of a Bit rule's fill and of a rule's frame, from its fill.
inline constexpr int Bit_Fill_Darker = 115;
inline constexpr int Frame_Darker = 170;

struct MapDrawing
{
    static constexpr int Bytes_Per_Line = 50;
    static constexpr int Lines = (Data_Array_Size + Bytes_Per_Line - 1) / Bytes_Per_Line;

    struct Fill
    {
        int byte;
        MapColour colour;
    };
    // A Bit rule fills one eighth of its byte, bit 7 on the left.
    struct BitFill
    {
        int byte;
        int bit;
        MapColour colour;
        int record;
    };
    // A rule's bytes on one line, first to last; a rule running over several
    // lines has one frame per line.
    struct Frame
    {
        int firstByte;
        int lastByte;
        MapColour colour;
        int record;
    };

    // Where a rule's row number may go: the longest run of its bytes on one
    // line that no other rule touches (the first of equal runs), so no two
    // labels ever share a cell. A Bit rule or a rule without a byte of its
    // own has none; whether the number fits its run is up to the renderer.
    struct Label
    {
        int firstByte;
        int lastByte;
        int row;
        int record;
    };

    std::vector<Fill> fills; // whole bytes, coloured by the first record that touches them
    std::vector<BitFill> bits;
    std::vector<int> sharedBytes; // bytes two records share a bit of, in order
    std::vector<Frame> frames;
    std::vector<Label> labels; // in record order
};

// The chart of one list's array.
MapDrawing drawDataMap(const DataMap& map, S7ListKind list);

// A row number placed on a chart: the text centred in box.
struct MapLabelBox
{
    QRectF box; // the label's run of cells
    QString text;
    int record;
};

// The labels whose row number fits their run on a chart whose byte 0 has its
// top left corner at origin and whose cells are cell wide: textWidth measures
// a text in the renderer's font, textHeight is that font's height. A number
// that does not fit is left out rather than drawn over its neighbours.
std::vector<MapLabelBox> fittingMapLabels(const MapDrawing& drawing, QPointF origin, qreal cell, qreal textHeight,
                                          const std::function<qreal(const QString&)>& textWidth);

// The column and line of a byte in the chart.
inline int mapColumn(int byte)
{
    return byte % MapDrawing::Bytes_Per_Line;
}
inline int mapLine(int byte)
{
    return byte / MapDrawing::Bytes_Per_Line;
}
