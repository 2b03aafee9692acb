/*
 * Analyses how the compiled rule records use the read and write data arrays. analyseImages reads
 * each record from bank2 into a DataRecord and lets the ArrayOwners of its list claim its bits,
 * which finds the earliest earlier record it overlaps. It then adds overflow, empty and unedited
 * findings, counts records per PLC address and port, and finally turns the owner tables into
 * per-byte owners and overlap flags. analyseLists and analyseFiles compile first and then analyse,
 * while dataMapToJson and formatFindings render the result.
 */
#include "datamap/DataFindings.h"

#include "common/IpParsers.h"
#include "image/RuleCodes.h"
#include "image/RuleTable.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/S7RuleList.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

namespace R = RuleRecordLayout;

namespace {

static_assert(RuleCodes::Data_Type_Codes[0].code == RuleCodes::Data_Type_Bit); // "Bit"

// Record indexes fit 16 bits (the image holds 1024); this marks "nobody".
using Owner = quint16;
constexpr Owner No_Owner = 0xFFFF;
// No_Owner must lie above every record index. It marks free entries and, being the largest value,
// never wins a std::min over real owners.
static_assert(Rule_Table::Record_Count < No_Owner);

// Who came first to each part of one list's array. A Bit record takes one
// bit, every other record whole bytes, so three tables answer "the earliest
// record sharing a bit with this span" without walking bits: a whole-byte
// span shares a bit with every earlier record touching its bytes; a Bit
// shares its bit with the earlier whole-byte spans over its byte and the
// earlier Bits on that same bit. Each entry is set once, by the first record
// that reaches it, so a minimum over them names the earliest record.
struct ArrayOwners
{
    std::array<Owner, Data_Array_Size> anyBit;        // first record touching any bit of the byte
    std::array<Owner, Data_Array_Size> wholeByte;     // first whole-byte span over the byte
    std::array<Owner, Data_Array_Size * 8> singleBit; // first Bit record on that bit
    std::array<bool, Data_Array_Size> shared;         // two or more records share a bit of it

    ArrayOwners()
    {
        // Starting every table at No_Owner lets the first record to reach an entry take it, and
        // keeps the minimum in claim on real owners.
        anyBit.fill(No_Owner);
        wholeByte.fill(No_Owner);
        singleBit.fill(No_Owner);
        shared.fill(false);
    }

    // Claims the record's bits and gives the earliest earlier record that
    // holds one of them, or No_Owner. Bytes past the array are nobody's.
    Owner claim(const DataRecord& r)
    {
        // A record that is empty or starts past the array claims nothing, so no later record can
        // overlap it; its other findings are still raised by analyseImages.
        if (r.emptySpan || r.firstByte >= Data_Array_Size)
            return No_Owner;
        const auto k = static_cast<Owner>(r.record);
        if (r.isBit()) {
            const auto byte = static_cast<std::size_t>(r.firstByte);
            // emptySpan is false here, so Start_Bit is 0 to 7 and the index stays within the
            // byte's eight entries.
            Owner& bit = singleBit[byte * 8 + static_cast<std::size_t>(r.startBit)];
            // Only whole-byte spans over the byte and Bits on the same bit share this bit. For
            // example, after record 2's Bit on byte 10 bit 3 and a whole-byte record 5 on bytes 10
            // - 11, a Bit on byte 10 bit 3 gets min(5, 2) = 2.
            const Owner other = std::min(wholeByte[byte], bit);
            shared[byte] = shared[byte] || other != No_Owner;
            if (bit == No_Owner)
                bit = k;
            if (anyBit[byte] == No_Owner)
                anyBit[byte] = k;
            return other;
        }
        Owner other = No_Owner;
        // The span is clipped to the array; the part past it is reported as an overflow, not
        // claimed.
        const int last = std::min(r.lastByte, Data_Array_Size - 1);
        for (auto byte = static_cast<std::size_t>(r.firstByte); byte <= static_cast<std::size_t>(last); ++byte) {
            // Any record already touching the byte shares a bit with a whole-byte span, whatever
            // bit it holds. The byte therefore becomes shared, and the minimum over all bytes
            // names the earliest such record.
            const Owner earlier = anyBit[byte];
            if (earlier != No_Owner) {
                other = std::min(other, earlier);
                shared[byte] = true;
            } else {
                anyBit[byte] = k;
            }
            if (wholeByte[byte] == No_Owner)
                wholeByte[byte] = k;
        }
        return other;
    }
};

DataRecord recordOf(int k, const Rule_Record& raw, const std::vector<int>& rows)
{
    DataRecord r;
    r.record = k;
    r.list = raw.Rule_Flags & R::Flag_Write_Rule ? S7ListKind::Write : S7ListKind::Read;
    // Records beyond recordRows get row 0, which the texts show as the record index alone.
    r.row = k < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(k)] : 0;
    r.dataTypeCode = raw.Data_Type_Code;
    r.dataLen = raw.Data_Len;
    r.position = raw.Position;
    r.startBit = raw.Start_Bit;
    r.plcIp = raw.PLC_IP;
    r.plcPort = raw.PLC_Port;
    r.firstByte = r.position;
    if (r.isBit()) {
        r.lastByte = r.position;
        // A Start_Bit above 7 names no bit of the byte, though the span is still the one byte at
        // Position.
        r.emptySpan = r.startBit > 7;
    } else {
        // Position 20 with Data_Len 4 gives bytes 20 - 23. Data_Len 0 gives lastByte 19, one
        // before firstByte.
        r.lastByte = r.position + r.dataLen - 1;
        r.emptySpan = r.dataLen == 0;
    }
    return r;
}

DataFinding findingOf(DataFinding::Kind kind, const DataRecord& r)
{
    // otherRow and otherRecord keep their defaults here; analyseImages sets them for overlaps
    // only.
    DataFinding f;
    f.kind = kind;
    f.list = r.list;
    f.row = r.row;
    f.record = r.record;
    f.firstByte = r.firstByte;
    f.lastByte = r.lastByte;
    return f;
}

// "byte 10" or "bytes 10-11"; a span of no byte is named by its position.
QString bytesText(int first, int last)
{
    // last <= first also covers an empty span, whose last byte lies before its first.
    if (last <= first)
        return QStringLiteral("byte %1").arg(first);
    return QStringLiteral("bytes %1-%2").arg(first).arg(last);
}

QString rowText(int row, int record)
{
    if (row <= 0)
        return QStringLiteral("record %1").arg(record);
    return QStringLiteral("row %1 (record %2)").arg(row).arg(record);
}

QString findingLine(const DataFinding& f, const DataRecord& r)
{
    // several picks the plural verb of the detail; a span of one byte or none takes the singular.
    const bool several = f.lastByte > f.firstByte;
    QString detail;
    switch (f.kind) {
    case DataFinding::Kind::Overlap:
        if (r.isBit())
            detail = QStringLiteral("byte %1 bit %2 is also used by %3")
                         .arg(f.firstByte)
                         .arg(r.startBit)
                         .arg(rowText(f.otherRow, f.otherRecord));
        else
            detail = QStringLiteral("%1 %2 bits with %3")
                         .arg(bytesText(f.firstByte, f.lastByte),
                              several ? QStringLiteral("share") : QStringLiteral("shares"),
                              rowText(f.otherRow, f.otherRecord));
        break;
    case DataFinding::Kind::Overflow:
        detail = QStringLiteral("%1 %2 past the last byte, %3")
                     .arg(bytesText(f.firstByte, f.lastByte), several ? QStringLiteral("run") : QStringLiteral("lies"))
                     .arg(Data_Array_Size - 1);
        break;
    case DataFinding::Kind::Empty:
        if (r.isBit())
            detail = QStringLiteral("Start_Bit %1 at byte %2 names no bit").arg(r.startBit).arg(f.firstByte);
        else
            detail = QStringLiteral("a length of 0 at byte %1 takes no byte").arg(f.firstByte);
        break;
    case DataFinding::Kind::Unedited:
        detail =
            QStringLiteral("%1 %2 from a row past the %3th, which the editor neither shows nor checks")
                .arg(bytesText(f.firstByte, f.lastByte), several ? QStringLiteral("come") : QStringLiteral("comes"))
                .arg(S7RuleList::Rule_Count);
        break;
    }
    // Each line reads list name, row, kind name and detail, and ends in a line break so the lines
    // can be joined as they are.
    return QStringLiteral("%1 %2: %3, %4\n")
        .arg(s7ListName(f.list), rowText(f.row, f.record), dataFindingKindName(f.kind), detail);
}

} // namespace

DataMap analyseImages(const BankImages& images)
{
    DataMap map;
    // Only whole records in bank2 count, and ruleCount is clamped to them and to Record_Count. A
    // negative count reads nothing, and a count past the bytes held stops at the last whole
    // record.
    const int available = static_cast<int>(images.bank2.size() / R::Record_Size);
    const int count = std::clamp(images.ruleCount, 0, std::min(available, Rule_Table::Record_Count));
    const auto* bytes = reinterpret_cast<const quint8*>(images.bank2.constData());

    auto owners = std::make_unique<std::array<ArrayOwners, 2>>(); // 63 KB: not on the stack
    std::unordered_map<quint64, std::size_t> connectionOf;
    map.records.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Record k starts k * Record_Size bytes into bank2, and the clamp on count keeps every
        // span inside it.
        const std::span<const quint8, R::Record_Size> raw(bytes + static_cast<std::ptrdiff_t>(k) * R::Record_Size,
                                                          R::Record_Size);
        // Records are appended in k order, which keeps records[k].record == k.
        const DataRecord& r = map.records.emplace_back(recordOf(k, Rule_Record::readFrom(raw), images.recordRows));
        const std::size_t list = dataListIndex(r.list);

        // Each list has its own owner tables, so a read record and a write record never overlap.
        const Owner other = (*owners)[list].claim(r);
        if (other != No_Owner) {
            DataFinding& f = map.findings.emplace_back(findingOf(DataFinding::Kind::Overlap, r));
            f.otherRecord = other;
            // other is below k, so its record is already in map.records.
            f.otherRow = map.records[other].row;
        }
        // The checks run in the order of DataFinding::Kind, which keeps one record's findings in
        // that order.
        if (r.lastByte >= Data_Array_Size)
            map.findings.push_back(findingOf(DataFinding::Kind::Overflow, r));
        if (r.emptySpan)
            map.findings.push_back(findingOf(DataFinding::Kind::Empty, r));
        if (r.row > S7RuleList::Rule_Count)
            map.findings.push_back(findingOf(DataFinding::Kind::Unedited, r));

        // The address fills the bits above the 16-bit port, so each address and port pair gives
        // its own key.
        const quint64 key = quint64(r.plcIp) << 16 | r.plcPort;
        // A new pair gets the index the connection is about to take, so connections stay in order
        // of first use.
        const auto [at, added] = connectionOf.try_emplace(key, map.connections.size());
        if (added)
            map.connections.push_back({r.plcIp, r.plcPort, 0, 0});
        DataConnection& connection = map.connections[at->second];
        ++(r.list == S7ListKind::Read ? connection.readRules : connection.writeRules);
    }

    for (std::size_t list = 0; list < 2; ++list) {
        const ArrayOwners& o = (*owners)[list];
        map.byteOwner[list].resize(Data_Array_Size);
        map.byteOverlap[list].resize(Data_Array_Size);
        for (std::size_t byte = 0; byte < Data_Array_Size; ++byte) {
            // A byte's owner is the earliest record touching any of its bits, or -1 when none
            // does; bytesUsed counts the bytes that have an owner.
            const bool used = o.anyBit[byte] != No_Owner;
            map.byteOwner[list][byte] = used ? o.anyBit[byte] : -1;
            map.byteOverlap[list][byte] = o.shared[byte];
            map.bytesUsed[list] += used ? 1 : 0;
        }
    }
    return map;
}

DataMapResult analyseFiles(const FileBytes& parGen, const FileBytes& s7Protocol)
{
    const CompileResult compiled = Compile_Images(parGen, s7Protocol);
    // A failed compile gives its reason and an empty map.
    if (!compiled.ok)
        return {false, compiled.error, {}};
    return {true, {}, analyseImages(compiled.images)};
}

DataMapResult analyseLists(const S7ProtocolModel& rules)
{
    QString error;
    const std::optional<QByteArray> xml = rules.toXml(&error);
    if (!xml)
        return {false, error, {}};
    // No parameters file: the defaults; the rule records do not depend on it.
    return analyseFiles(FileBytes::absent(QStringLiteral("ParGen.xml")),
                        FileBytes::held(QStringLiteral("S7_Protocol.xml"), *xml));
}

QString dataFindingKindName(DataFinding::Kind kind)
{
    switch (kind) {
    case DataFinding::Kind::Overlap:
        return QStringLiteral("overlap");
    case DataFinding::Kind::Overflow:
        return QStringLiteral("overflow");
    case DataFinding::Kind::Empty:
        return QStringLiteral("empty");
    case DataFinding::Kind::Unedited:
        return QStringLiteral("unedited");
    }
    return {};
}

QJsonObject dataMapToJson(const DataMap& map)
{
    QJsonArray findings;
    for (const DataFinding& f : map.findings) {
        QJsonObject finding{
            {QStringLiteral("kind"), dataFindingKindName(f.kind)},
            {QStringLiteral("list"), s7ListName(f.list)},
            {QStringLiteral("row"), f.row},
            {QStringLiteral("record"), f.record},
            {QStringLiteral("first_byte"), f.firstByte},
            {QStringLiteral("last_byte"), f.lastByte},
        };
        // The other row and record mean something only for an overlap, so other kinds leave them
        // out.
        if (f.kind == DataFinding::Kind::Overlap) {
            finding.insert(QStringLiteral("other_row"), f.otherRow);
            finding.insert(QStringLiteral("other_record"), f.otherRecord);
        }
        findings.append(finding);
    }
    QJsonArray connections;
    for (const DataConnection& c : map.connections) {
        connections.append(QJsonObject{
            {QStringLiteral("address"), ipAddressText(c.address)},
            {QStringLiteral("port"), c.port},
            {QStringLiteral("read_rules"), c.readRules},
            {QStringLiteral("write_rules"), c.writeRules},
        });
    }
    return QJsonObject{
        {QStringLiteral("findings"), findings},
        {QStringLiteral("connections"), connections},
        {QStringLiteral("bytes_used"),
         QJsonObject{{QStringLiteral("read"), map.bytesUsed[0]}, {QStringLiteral("write"), map.bytesUsed[1]}}},
    };
}

QString formatFindings(const DataMap& map)
{
    QString out;
    for (const DataFinding& f : map.findings)
        out += findingLine(f, map.records[static_cast<std::size_t>(f.record)]);
    return out;
}
