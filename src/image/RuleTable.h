#pragma once

#include "common/SafeFile.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <span>
#include <vector>

// The layout of one 28-byte rule record in bank2.bin: unsigned little-endian
// integers; bytes 16, 17 and 22 are reserved and always zero.
namespace RuleRecordLayout {
inline constexpr int Record_Size = 28;
inline constexpr int PLC_IP = 0;     // 4 bytes: first dotted number in the highest byte
inline constexpr int Poll_Time = 4;  // 4 bytes, milliseconds
inline constexpr int PLC_Add = 8;    // 2 bytes
inline constexpr int DB_Number = 10; // 2 bytes
inline constexpr int PLC_Port = 12;  // 2 bytes
inline constexpr int Position = 14;  // 2 bytes
inline constexpr int Start_Bit = 18;
inline constexpr int PLC_Type_Code = 19;
inline constexpr int Data_Type_Code = 20;
inline constexpr int Data_Identifier_Code = 21;
inline constexpr int Rule_Flags = 23;
inline constexpr int PLC_Bit = 24;
inline constexpr int PLC_Area_Code = 25;
inline constexpr int Rack_Slot = 26; // Rack x 32 + Slot
inline constexpr int Data_Len = 27;

// Rule_Flags bits.
inline constexpr quint8 Flag_OnChange = 0x01;
inline constexpr quint8 Flag_Swap = 0x04;
inline constexpr quint8 Flag_SwapWord = 0x08;
inline constexpr quint8 Flag_OnCMD = 0x10;
inline constexpr quint8 Flag_Write_Rule = 0x20;
} // namespace RuleRecordLayout

// One S7 access rule as the converter reads it. A cleared record is all zero.
struct Rule_Record
{
    quint32 PLC_IP = 0;
    quint32 Poll_Time = 0;
    quint16 PLC_Add = 0;
    quint16 DB_Number = 0;
    quint16 PLC_Port = 0;
    quint16 Position = 0;
    quint8 Start_Bit = 0;
    quint8 PLC_Type_Code = 0;
    quint8 Data_Type_Code = 0;
    quint8 Data_Identifier_Code = 0;
    quint8 Rule_Flags = 0;
    quint8 PLC_Bit = 0;
    quint8 PLC_Area_Code = 0;
    quint8 Rack_Slot = 0;
    quint8 Data_Len = 0;

    bool operator==(const Rule_Record&) const = default;

    // The 28 bytes of the record, field by field.
    void writeTo(std::span<quint8, RuleRecordLayout::Record_Size> out) const;
    static Rule_Record readFrom(std::span<const quint8, RuleRecordLayout::Record_Size> in);
};

// The outcome of Read_S7_Rules.
struct RuleRead
{
    enum class Status
    {
        Loaded,
        Missing, // no S7_Protocol.xml: the table is untouched, no rule
        Failed,  // see error; the table may be partly filled and must not be used
    };
    Status status = Status::Missing;
    int count = 0; // records filled
    // For each record filled, the 1-based number of its row among the child
    // elements of its section (disabled rows included, comments and text not
    // counted): with the record's write-rule flag it names the editor row the
    // record came from.
    std::vector<int> rows;
    QString error;

    bool ok() const { return status != Status::Failed; }
};

// The rule image: 1024 records, the enabled read rules first, then the
// enabled write rules, then zero records.
class Rule_Table
{
public:
    static constexpr int Record_Count = 1024;
    static constexpr int Image_Size = Record_Count * RuleRecordLayout::Record_Size;

    void Clear_Rule_Table() { m_records.fill(Rule_Record{}); }

    // Fills the table from S7_Protocol.xml: every child element of
    // S7_Protocol_Read, then of S7_Protocol_Write, whose Enable attribute is
    // exactly "Y" becomes a record. Fails, naming the cause, when the file
    // cannot be loaded, when a section is missing, or when the enabled rules
    // do not fit the table.
    RuleRead Read_S7_Rules(const FileBytes& file);
    RuleRead Read_S7_Rules(const QString& path) { return Read_S7_Rules(FileBytes::of(path)); }

    // Appends the 1024 records at position; gives position + 28672, or
    // nothing (and writes nothing) when they do not fit the buffer.
    std::optional<qsizetype> Put_Rules(std::span<quint8> buffer, qsizetype position) const;

    const std::array<Rule_Record, Record_Count>& records() const { return m_records; }

private:
    std::array<Rule_Record, Record_Count> m_records{};
};
