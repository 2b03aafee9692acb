#pragma once

#include "datamap/DataFindings.h"

#include <QString>

class S7ProtocolModel;
class TextTable;

// The findings as the user reads them, from the text table, for the map
// window, the editor's findings line and the question before an update.
namespace datamaptexts {
// "[S7comm Read] Row 3: bytes 10 - 11 share bits with row 1"; with a
// mnemonic, "[S7comm Read] Row 3 "Motor speed": bytes 10 - 11 ...".
QString findingText(const DataFinding& finding, const TextTable& texts, const QString& mnemonic = {});
// The Mnemonic of a rule as a finding names it: on one line, a long one cut
// with an ellipsis; empty for a row the lists do not hold (beyond the 512th).
QString findingMnemonic(const S7ProtocolModel& rules, S7ListKind list, int row);
// "2 overlaps, 1 overflow"; the empty text when there is no finding.
QString findingsSummary(const DataMap& map, const TextTable& texts);
// "[S7comm Read] Row 3"
QString rowText(S7ListKind list, int row, const TextTable& texts);
// ": bytes 10 - 11", or ": byte 10" for one byte.
QString bytesText(int first, int last, const TextTable& texts);
} // namespace datamaptexts

// Text table entries of the data map, in its window and in the report.
inline constexpr int Text_Data_Map = 1500;
inline constexpr int Text_Data_Map_Hint = 1501;
inline constexpr int Text_Bytes_Used = 1502;
inline constexpr int Text_Connections = 1503;
inline constexpr int Text_Read_Rules = 1504;
inline constexpr int Text_Write_Rules = 1505;
inline constexpr int Text_Of_10_Connections = 1506;
inline constexpr int Text_Findings = 1507;
inline constexpr int Text_Map_Hint = 1524;
inline constexpr int Text_Shared_Bytes = 1525;
inline constexpr int Text_Tab_Read = 1214;
inline constexpr int Text_Tab_Write = 1215;

// Text table entries of the findings.
inline constexpr int Text_No_Findings = 1508;
inline constexpr int Text_Overlap_One = 1509; // followed by the plural, then overflow, empty, unedited
inline constexpr int Text_Finding_Bytes = 1517;
inline constexpr int Text_Finding_Byte = 1518;
inline constexpr int Text_Finding_Bit = 1519;
inline constexpr int Text_Finding_Overlap = 1520;
inline constexpr int Text_Finding_Overflow = 1521;
inline constexpr int Text_Finding_Empty = 1522;
inline constexpr int Text_Finding_Unedited = 1523;
