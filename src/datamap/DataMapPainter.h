#pragma once

#include "datamap/DataMapDrawing.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

class QFont;
class QPainter;

// Paints a data-array chart with QPainter, on the screen and into the PDF
// report alike.

inline QColor toQColor(MapColour colour)
{
    return QColor(colour.r, colour.g, colour.b);
}

struct MapPaintArea
{
    QPointF gridTopLeft; // the top left corner of byte 0
    qreal cell = 14;     // the side of a byte's square
    qreal lineWidth = 1; // the thin lines of the grid; frames are as wide, the marked one twice
};

// The grid with every fill, shared byte and frame; markedRecord (or -1) is
// framed in black.
void paintDataMap(QPainter& painter, const MapDrawing& drawing, const MapPaintArea& area, int markedRecord = -1);

// The rules' row numbers in font, in their blocks on the chart painted by
// paintDataMap; a number its block has no room for is left out.
void paintDataMapRows(QPainter& painter, const MapDrawing& drawing, const MapPaintArea& area, const QFont& font);

// Byte numbers in the painter's font and pen: the first byte of each line
// right-aligned in the labelWidth left of the grid (every other line when the
// cells are lower than the text), and every tenth column above it.
void paintDataMapLabels(QPainter& painter, const MapPaintArea& area, qreal labelWidth, qreal labelHeight);

// A byte that two rules share: red with white hatching.
void paintSharedCell(QPainter& painter, const QRectF& cell, qreal lineWidth);
