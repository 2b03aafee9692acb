#pragma once

#include "common/SafeFile.h"
#include "report/ConfigReport.h"

#include <QByteArray>

// The report as a PDF for A4 paper: the rule tables on landscape pages, every
// other section upright; every page ends with the configuration's name and
// "n / N", and a table carried over to the next page repeats its header row.
// Needs a QGuiApplication (the offscreen platform will do).
QByteArray reportToPdf(const ConfigReport& report);

enum class ReportFormat
{
    Unknown,
    Pdf,
    Html,
};

// The format a file name asks for by its suffix (.pdf, .html or .htm, in any
// letter case).
ReportFormat reportFormatOf(const QString& path);

// Writes the report to path, as PDF or HTML by its suffix, replacing the file
// whole or not at all.
WriteResult writeReportFile(const ConfigReport& report, const QString& path);
