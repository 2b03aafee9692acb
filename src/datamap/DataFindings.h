#pragma once

#include "common/SafeFile.h"
#include "image/Compile.h"
#include "image/RuleCodes.h"
#include "s7access/S7Fields.h"
#include "s7access/S7ValueSets.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

class S7ProtocolModel;

// The converter keeps what it reads and what it writes in two data arrays of
// this many bytes. Nothing in the rules stops two of them from sharing bytes
// there, or one from running past the end; these findings show both, taken
// from the compiled records, which is what the device acts on.
inline constexpr int Data_Array_Size = S7ValueSets::NByte_IN;
static_assert(S7ValueSets::NByte_OUT == Data_Array_Size, "one size serves both arrays");

// The index of a list in the per-list arrays of a DataMap: 0 read, 1 write.
inline std::size_t dataListIndex(S7ListKind list)
{
    return list == S7ListKind::Read ? 0 : 1;
}

// One compiled rule record and the part of its list's data array it takes.
struct DataRecord
{
    int record = 0; // index in the rule image (the #k of inspect)
    S7ListKind list = S7ListKind::Read;
    int row = 0; // 1-based row of its section; 0 when the images do not say
    quint8 dataTypeCode = 0;
    int dataLen = 0;
    int position = 0;
    int startBit = 0;
    quint32 plcIp = 0;
    quint16 plcPort = 0;
    // The bytes of the span: Position and Position + Data_Len - 1 (Position
    // for a Bit). Either may lie past the array; for a String of length 0
    // lastByte is firstByte - 1.
    int firstByte = 0;
    int lastByte = 0;
    bool emptySpan = false; // a Bit with Start_Bit above 7, or a length of 0

    // A Bit takes one bit of its byte; every other type whole bytes.
    bool isBit() const { return dataTypeCode == RuleCodes::Data_Type_Bit; }

    bool operator==(const DataRecord&) const = default;
};

struct DataFinding
{
    enum class Kind
    {
        Overlap,  // shares a bit with an earlier record of its list
        Overflow, // its last byte lies past the array
        Empty,    // its span holds no bit
        Unedited, // from a row beyond the 512th: compiled, never shown nor checked by the editor
    };
    Kind kind = Kind::Overlap;
    S7ListKind list = S7ListKind::Read;
    int row = 0;
    int record = 0;
    int firstByte = 0;
    int lastByte = 0;
    // Overlap only: the earliest record whose span shares a bit with this one.
    int otherRow = 0;
    int otherRecord = -1;

    bool operator==(const DataFinding&) const = default;
};

// One PLC connection (address and port) and how many records use it.
struct DataConnection
{
    quint32 address = 0;
    quint16 port = 0;
    int readRules = 0;
    int writeRules = 0;

    bool operator==(const DataConnection&) const = default;
};

struct DataMap
{
    std::vector<DataRecord> records;         // in record order: records[k].record == k
    std::vector<DataFinding> findings;       // in record order; one record's in the order of DataFinding::Kind
    std::vector<DataConnection> connections; // in order of first use
    int bytesUsed[2] = {0, 0};               // [0] read, [1] write: array bytes any span touches

    // For drawing, per list ([0] read, [1] write) and byte 0 to 1499: the
    // first record whose span touches the byte, or -1; and whether two or
    // more records share a bit of it.
    std::array<std::vector<int>, 2> byteOwner;
    std::array<std::vector<bool>, 2> byteOverlap;

    bool operator==(const DataMap&) const = default;
};

// The findings of the records in use (ruleCount of them) read from bank2,
// with their rows from recordRows.
DataMap analyseImages(const BankImages& images);

struct DataMapResult
{
    bool ok = false;
    QString error; // why nothing could be analysed
    DataMap map;
};

// What the device would get from lists being edited, before they are saved:
// the lists as Save writes them, compiled as the update compiles them (with
// the parameter defaults, which play no part here), then analysed. Fails when
// the lists cannot be written as a file.
DataMapResult analyseLists(const S7ProtocolModel& rules);

// What the device gets from a configuration's two files: their compile, then
// its records analysed. Fails with the compile's reason.
DataMapResult analyseFiles(const FileBytes& parGen, const FileBytes& s7Protocol);

// {"findings": [...], "connections": [...], "bytes_used": {"read": N, "write": M}}
QJsonObject dataMapToJson(const DataMap& map);

// The findings in English, one a line, each ending in a line break; nothing
// when there are none.
QString formatFindings(const DataMap& map);

// The kind's name as the JSON gives it (the list's is s7ListName).
QString dataFindingKindName(DataFinding::Kind kind);
