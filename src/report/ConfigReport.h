#pragma once

#include "common/SafeFile.h"
#include "datamap/DataMapDrawing.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TextTable;

// The report of one configuration, every text already in the active
// language and as shownText shows it (a control character or a bidirectional
// override escaped): what the HTML page and the PDF both print, section by
// section, so the two cannot tell different stories.

struct ReportField
{
    QString label;
    QString value;
};

struct ReportGroup
{
    QString title;
    std::vector<ReportField> fields;
};

struct ReportTable
{
    struct Row
    {
        QStringList cells;
        bool dimmed = false; // a disabled rule: printed in grey
    };
    QStringList headers;
    std::vector<Row> rows;
    int wrapColumn = -1; // kept whole, wrapped into the room the other columns leave
};

// Whether a table holds rows printed in grey (disabled rules).
bool hasDimmedRows(const ReportTable& table);

struct ReportRules
{
    QString id; // "read-rules" or "write-rules"
    QString title;
    QString summary; // "12 enabled, 3 disabled"
    ReportTable table;
};

struct ReportMap
{
    QString id; // "map-read" or "map-write"
    QString title;
    MapDrawing drawing;
};

struct ConfigReport
{
    QString title;
    QString configurationName;
    QString dateTime;
    std::vector<ReportField> titleFields;

    QString parametersTitle;
    std::vector<ReportGroup> parameters;

    QString connectionsTitle;
    QString connectionsSummary;
    ReportTable connections;

    std::array<ReportRules, 2> rules;
    QString disabledNote; // under a rules table that holds disabled rules

    QString mapTitle;
    std::vector<ReportMap> maps; // none when the configuration cannot be compiled
    QString sharedBytesLegend;
    QString findingsTitle;
    QStringList findings; // one line each; the "no findings" text when there are none

    QString imageTitle;
    QString imageNote;
    std::vector<ReportField> imageFields; // Rule_Count, Block_Checksum, the banks' SHA-256
    QString compileError;                 // why there is no image; empty when there is one
};

struct ReportBuild
{
    bool ok = false;
    QString error; // why a file of the configuration cannot be loaded
    ConfigReport report;
};

// The report of the configuration in folder, as its files stand: the
// parameters and the rules as loaded, the maps, findings and image as the
// Update Device step compiles them. A configuration that does not compile
// still gets its report, with the reason in place of the image. Fails only
// when ParGen.xml or S7_Protocol.xml cannot be loaded.
ReportBuild buildConfigReport(const QString& folder, const TextTable& texts, const QDateTime& when);
// The same from the two files' bytes; folder only names the configuration.
ReportBuild buildConfigReport(const FileBytes& parGen, const FileBytes& rules, const QString& folder,
                              const TextTable& texts, const QDateTime& when);

// Text table entries of the report.
inline constexpr int Text_Report_Title = 1600;
inline constexpr int Text_Report_Configuration = 1601;
inline constexpr int Text_Report_Program = 1602;
inline constexpr int Text_Report_Date = 1603;
inline constexpr int Text_Report_Folder = 1604;
inline constexpr int Text_Report_On = 1605;
inline constexpr int Text_Report_Off = 1606;
inline constexpr int Text_Report_Disabled_Note = 1607;
inline constexpr int Text_Report_Image = 1608;
inline constexpr int Text_Report_Image_Note = 1609;
inline constexpr int Text_Report_Not_Compiled = 1610;
inline constexpr int Text_Report_No_Rules = 1611;
inline constexpr int Text_Report_Enabled = 1612;
inline constexpr int Text_Report_Disabled = 1613;
inline constexpr int Text_Report_Button = 1614;
inline constexpr int Text_Report_Button_Hint = 1615;
inline constexpr int Text_Report_Save_Title = 1616;
inline constexpr int Text_Report_Pdf_Files = 1617;
inline constexpr int Text_Report_Html_Files = 1618;
inline constexpr int Text_Report_Not_Shown = 1619;
inline constexpr int Text_Report_Saved_To = 1620;
