/*
 * Turns the enabled rows of an S7 rule file into fixed 28-byte records and writes the whole table
 * into a byte image. Read_S7_Rules parses the XML and checks both sections. It counts the enabled
 * rows before writing anything, then fills records in order: rows of S7_Protocol_Read first, then
 * rows of S7_Protocol_Write. For each row, recordOf reads the attributes through RowReader and
 * maps texts to codes with the RuleCodes lookups. Records past the count filled keep what they
 * held, so zero records after the rules need a Clear_Rule_Table call first. Put_Rules serializes
 * every record with writeTo, and readFrom reverses writeTo.
 */
#include "image/RuleTable.h"

#include "common/Conversion.h"
#include "common/IpParsers.h"
#include "common/XmlRead.h"
#include "image/RuleCodes.h"
#include "s7access/S7Fields.h"

#include <QDir>

#include <cstring>
#include <string>
#include <string_view>

namespace R = RuleRecordLayout;

namespace {

// Writes the low size bytes of value, lowest first: 0x0A0B0C0D with size 2 puts 0x0D at offset and
// 0x0C at offset+1, and the higher bytes are dropped. The offsets come from RuleRecordLayout, and
// offset + size must stay within the 28-byte record.
void putLittleEndian(std::span<quint8, R::Record_Size> out, int offset, quint32 value, int size)
{
    for (int i = 0; i < size; ++i) {
        out[static_cast<std::size_t>(offset + i)] = static_cast<quint8>(value & 0xFFu);
        value >>= 8;
    }
}

// Walks from the highest byte down so each shift moves the bytes already read up: bytes 0x34 0x12
// at offset with size 2 give 0x1234.
quint32 getLittleEndian(std::span<const quint8, R::Record_Size> in, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | in[static_cast<std::size_t>(offset + i)];
    return value;
}

// The attribute names of the rule fields, as bytes, to match pugixml's names
// without converting them.
const std::array<std::string, S7_Field_Count>& fieldNames()
{
    // Built on the first call and reused; each field's name is converted to UTF-8 bytes once, not
    // once per row.
    static const std::array<std::string, S7_Field_Count> names = [] {
        std::array<std::string, S7_Field_Count> made;
        for (int i = 0; i < S7_Field_Count; ++i)
            made[static_cast<std::size_t>(i)] = s7FieldName(S7Field(i)).toUtf8().toStdString();
        return made;
    }();
    return names;
}

// The attributes of one row element, read on their own: a missing attribute
// or a text that is no number takes the field's fallback. The row is walked
// once and its texts are read in place, without a copy: a full table holds
// 21 000 of them.
class RowReader
{
public:
    explicit RowReader(const pugi::xml_node& row)
    {
        // A null pointer marks a field not seen in this row; raw() turns it into the empty text,
        // so the field takes its fallback.
        m_values.fill(nullptr);
        const std::array<std::string, S7_Field_Count>& names = fieldNames();
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name(a.name());
            for (std::size_t i = 0; i < m_values.size(); ++i) {
                // The first of a name counts, as a lookup by name finds it.
                if (!m_values[i] && names[i] == name) {
                    // This points into the parsed document's own storage, so a RowReader must not
                    // outlive the document it reads.
                    m_values[i] = a.value();
                    break;
                }
            }
        }
    }

    Utf16Text text(S7Field name) const { return Utf16Text(raw(name)); }
    // Whole numbers keep their low bits in the narrower fields, as two's
    // complement for a negative number.
    quint32 number(S7Field name, int fallback) const
    {
        // A negative text keeps its low bits after the narrowing casts in recordOf: "-1" becomes
        // 0xFFFFFFFF, and as PLC_Port it stores 65535.
        return static_cast<quint32>(strToIntDef(text(name).view(), fallback));
    }
    // Only exactly "Y" counts; "y", "Yes" or a missing attribute read as no.
    bool yes(S7Field name) const { return std::strcmp(raw(name), "Y") == 0; }

private:
    const char* raw(S7Field name) const
    {
        const char* value = m_values[static_cast<std::size_t>(name)];
        return value ? value : "";
    }

    std::array<const char*, S7_Field_Count> m_values{};
};

// writeRule is true for rows of S7_Protocol_Write, and only those rows read OnChange and OnCMD;
// Swap and SwapWord are read for rows of both sections.
Rule_Record recordOf(const pugi::xml_node& row, bool writeRule)
{
    const RowReader a(row);
    Rule_Record r;

    IpBytes ip{};
    if (!Get_IP_Bytes(a.text(S7Field::PLC_Address).view(), ip))
        r.PLC_IP = quint32(ip[0]) << 24 | quint32(ip[1]) << 16 | quint32(ip[2]) << 8 | quint32(ip[3]);
    r.PLC_Port = static_cast<quint16>(a.number(S7Field::PLC_Port, 0));
    r.PLC_Type_Code = PLC_Type_Code(a.text(S7Field::PLC_Type).view());
    // Unsigned arithmetic: a hand-edited rack of any size wraps, never overflows.
    r.Rack_Slot = static_cast<quint8>(a.number(S7Field::Rack, 0) * 32u + a.number(S7Field::Slot, 0));

    const RuleCodes::DataTypeCode type = Data_Type_Code(a.text(S7Field::Data_Type).view());
    r.Data_Type_Code = type.code;
    // The length is worked out from the texts, not from type.length: Int gives 2, and a String
    // gives its String_Len number.
    r.Data_Len = Data_Len_Of(a.text(S7Field::Data_Type).view(), a.text(S7Field::String_Len).view());
    r.Data_Identifier_Code = Data_Identifier_Code(a.text(S7Field::Data_Identifier).view());
    r.DB_Number = static_cast<quint16>(a.number(S7Field::DB_Number, 0));
    r.PLC_Area_Code = PLC_Area_Code(a.text(S7Field::PLC_Area).view());
    r.PLC_Add = static_cast<quint16>(a.number(S7Field::PLC_Add, 0));
    r.PLC_Bit = static_cast<quint8>(a.number(S7Field::PLC_Bit, 0));
    // A missing or non-numeric PollTime becomes 1000 milliseconds, while the other numeric fields
    // fall back to 0.
    r.Poll_Time = a.number(S7Field::PollTime, 1000);

    r.Rule_Flags = 0;
    if (writeRule) {
        // A write rule with both OnChange and OnCMD set gives flags 0x20 | 0x01 | 0x10 = 0x31.
        r.Rule_Flags = R::Flag_Write_Rule;
        if (a.yes(S7Field::OnChange))
            r.Rule_Flags |= R::Flag_OnChange;
        if (a.yes(S7Field::OnCMD))
            r.Rule_Flags |= R::Flag_OnCMD;
    }
    r.Position = static_cast<quint16>(a.number(S7Field::Position, 0));
    r.Start_Bit = static_cast<quint8>(a.number(S7Field::Bit, 0));
    if (a.yes(S7Field::Swap))
        r.Rule_Flags |= R::Flag_Swap;
    if (a.yes(S7Field::SwapWord))
        r.Rule_Flags |= R::Flag_SwapWord;
    return r;
}

// The rows of a section that become records: element children whose Enable
// is exactly "Y" (a missing Enable skips the row).
bool enableIsYes(const pugi::xml_node& row)
{
    // A missing Enable reads as the empty text, which never equals "Y".
    return std::strcmp(row.attribute("Enable").value(), "Y") == 0;
}

bool compiles(const pugi::xml_node& row)
{
    return row.type() == pugi::node_element && enableIsYes(row);
}

} // namespace

void Rule_Record::writeTo(std::span<quint8, R::Record_Size> out) const
{
    // The buffer is zero-filled first, so the reserved bytes 16, 17 and 22 come out zero whatever
    // the buffer held before.
    std::fill(out.begin(), out.end(), quint8(0));
    putLittleEndian(out, R::PLC_IP, PLC_IP, 4);
    putLittleEndian(out, R::Poll_Time, Poll_Time, 4);
    putLittleEndian(out, R::PLC_Add, PLC_Add, 2);
    putLittleEndian(out, R::DB_Number, DB_Number, 2);
    putLittleEndian(out, R::PLC_Port, PLC_Port, 2);
    putLittleEndian(out, R::Position, Position, 2);
    out[R::Start_Bit] = Start_Bit;
    out[R::PLC_Type_Code] = PLC_Type_Code;
    out[R::Data_Type_Code] = Data_Type_Code;
    out[R::Data_Identifier_Code] = Data_Identifier_Code;
    out[R::Rule_Flags] = Rule_Flags;
    out[R::PLC_Bit] = PLC_Bit;
    out[R::PLC_Area_Code] = PLC_Area_Code;
    out[R::Rack_Slot] = Rack_Slot;
    out[R::Data_Len] = Data_Len;
}

// This reads exactly the fields writeTo stores, so readFrom of writeTo's output equals the record;
// the reserved bytes are ignored.
Rule_Record Rule_Record::readFrom(std::span<const quint8, R::Record_Size> in)
{
    Rule_Record r;
    r.PLC_IP = getLittleEndian(in, R::PLC_IP, 4);
    r.Poll_Time = getLittleEndian(in, R::Poll_Time, 4);
    r.PLC_Add = static_cast<quint16>(getLittleEndian(in, R::PLC_Add, 2));
    r.DB_Number = static_cast<quint16>(getLittleEndian(in, R::DB_Number, 2));
    r.PLC_Port = static_cast<quint16>(getLittleEndian(in, R::PLC_Port, 2));
    r.Position = static_cast<quint16>(getLittleEndian(in, R::Position, 2));
    r.Start_Bit = in[R::Start_Bit];
    r.PLC_Type_Code = in[R::PLC_Type_Code];
    r.Data_Type_Code = in[R::Data_Type_Code];
    r.Data_Identifier_Code = in[R::Data_Identifier_Code];
    r.Rule_Flags = in[R::Rule_Flags];
    r.PLC_Bit = in[R::PLC_Bit];
    r.PLC_Area_Code = in[R::PLC_Area_Code];
    r.Rack_Slot = in[R::Rack_Slot];
    r.Data_Len = in[R::Data_Len];
    return r;
}

RuleRead Rule_Table::Read_S7_Rules(const FileBytes& file)
{
    RuleRead result;
    // A missing file keeps the default status Missing with no error and leaves the table
    // untouched.
    if (file.read.status == ReadResult::Status::Missing)
        return result;
    const QString where = QDir::toNativeSeparators(file.path);
    // Failed is set before the checks, so every early return below reports a failure. Each of
    // these returns comes before m_records is written.
    result.status = RuleRead::Status::Failed;
    if (file.read.status == ReadResult::Status::Failed) {
        result.error = QStringLiteral("Cannot load \"%1\": %2").arg(where, file.read.error);
        return result;
    }
    XmlReadError fault;
    const std::optional<CheckedXml> document = CheckedXml::parse(file.read.bytes, &fault);
    if (!document) {
        result.error = QStringLiteral("Cannot load \"%1\": %2").arg(where, xmlErrorText(fault));
        return result;
    }

    // The root is whatever node comes first; its name is not checked.
    const pugi::xml_node root = document->firstNode();
    pugi::xml_node sections[2];
    const char* const names[2] = {"S7_Protocol_Read", "S7_Protocol_Write"};
    int enabled = 0;
    // This first pass only checks the sections and counts enabled rows. The count is checked
    // against Record_Count before any record is filled.
    for (int s = 0; s < 2; ++s) {
        sections[s] = firstChildElement(root, names[s]);
        if (!sections[s]) {
            result.error = QStringLiteral("Cannot compile \"%1\": its root element holds no %2 section")
                               .arg(where, QString::fromLatin1(names[s]));
            return result;
        }
        for (pugi::xml_node row = sections[s].first_child(); row; row = row.next_sibling())
            enabled += compiles(row) ? 1 : 0;
    }
    // Only a hand-edited file can hold more: refuse it whole rather than
    // load a device with some of its rules silently missing.
    if (enabled > Record_Count) {
        result.error = QStringLiteral("Cannot compile \"%1\": it holds %2 enabled rules, and the converter takes at "
                                      "most %3")
                           .arg(where)
                           .arg(enabled)
                           .arg(Record_Count);
        return result;
    }

    // k is both the number of records filled and the index of the next one; the write rules follow
    // directly after the read rules.
    int k = 0;
    result.rows.resize(static_cast<std::size_t>(enabled));
    for (int s = 0; s < 2; ++s) {
        int element = 0; // row numbers count elements only, as the editor loads them
        for (pugi::xml_node row = sections[s].first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element)
                continue;
            // The count goes up before Enable is checked, so disabled rows still take a number:
            // for rows Y, N, Y the records get rows 1 and 3.
            ++element;
            if (enableIsYes(row)) {
                result.rows[static_cast<std::size_t>(k)] = element;
                m_records[static_cast<std::size_t>(k++)] = recordOf(row, s == 1);
            }
        }
    }
    result.status = RuleRead::Status::Loaded;
    result.count = k;
    return result;
}

std::optional<qsizetype> Rule_Table::Put_Rules(std::span<quint8> buffer, qsizetype position) const
{
    const auto available = static_cast<qsizetype>(buffer.size());
    // The checks are ordered so the subtraction only runs for a position inside the buffer; a
    // buffer of exactly 28672 bytes accepts only position 0.
    if (position < 0 || position > available || available - position < Image_Size)
        return std::nullopt;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const auto start = static_cast<std::size_t>(position) + i * R::Record_Size;
        // Record i starts at position + i × 28, so record 2 starts at position + 56. All 1024
        // records are written, including those past the count filled.
        m_records[i].writeTo(buffer.subspan(start).first<R::Record_Size>());
    }
    return position + Image_Size;
}
