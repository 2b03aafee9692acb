#pragma once

#include "report/ConfigReport.h"

#include <QByteArray>

// The report as one self-contained HTML page (UTF-8): the styles inline, the
// data maps as inline SVG, nothing fetched from anywhere. It is also
// well-formed XML, so any XML reader can take it apart.
QByteArray reportToHtml(const ConfigReport& report);

// One data-array chart as an SVG element.
QString dataMapSvg(const MapDrawing& drawing, const QString& title);
