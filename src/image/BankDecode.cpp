/*
 * Decodes the two bank files, a parameter block and a table of rule records, into DecodedBanks,
 * then renders the result as text or as JSON. decodeBanks checks both sizes first. Only then does
 * it read the block's fields, its checksum, the rule count and every record slot, collecting
 * anything odd as a remark rather than failing. formatDecodedBanks and decodedBanksToJson only
 * read the result, so either output can follow a single decode.
 */
#include "image/BankDecode.h"

#include "common/IpParsers.h"
#include "common/ShownText.h"
#include "image/ParBlockLayout.h"
#include "image/RuleCodes.h"
#include "image/RuleTable.h"

#include <QJsonArray>

#include <span>

namespace L = ParBlockLayout;
namespace R = RuleRecordLayout;

namespace {

QString codeText(const std::optional<QString>& text, quint8 code)
{
    // A code with no known name shows as its number, such as "code 7", so an unknown value still
    // prints.
    return text ? *text : QStringLiteral("code %1").arg(code);
}

QString fieldValue(L::BlockBytes bytes, const L::Field& field, quint32& number)
{
    // Byte i of the field, counted from the field's offset in the block.
    const auto at = [&](int i) { return bytes[static_cast<std::size_t>(field.offset + i)]; };
    switch (field.kind) {
    case L::FieldKind::Number:
        // number is written only for Number fields; every other kind leaves the caller's value as
        // it was.
        number = L::readNumber(bytes, field);
        return QString::number(number);
    case L::FieldKind::Address:
        return QStringLiteral("%1.%2.%3.%4").arg(at(0)).arg(at(1)).arg(at(2)).arg(at(3));
    case L::FieldKind::Text: {
        QString text;
        // Each byte becomes the character with the same code, up to the field's size or the first
        // zero byte, whichever comes first.
        for (int i = 0; i < field.size && at(i) != 0; ++i)
            text.append(QChar(char16_t(at(i))));
        return text;
    }
    case L::FieldKind::Bytes: {
        QStringList values;
        for (int i = 0; i < field.size; ++i)
            values.append(QString::number(at(i)));
        return values.join(u' ');
    }
    }
    // Reached only for a kind that the switch does not list.
    return {};
}

DecodedRule decodeRule(int index, const Rule_Record& r)
{
    DecodedRule d;
    d.record = index;
    // Each flag is one bit of Rule_Flags. OnChange and OnCMD are decoded for every rule, although
    // only write rules show them.
    d.writeRule = r.Rule_Flags & R::Flag_Write_Rule;
    d.PLC_Address = ipAddressText(r.PLC_IP);
    d.PLC_Port = r.PLC_Port;
    d.PLC_Type = codeText(plcTypeText(r.PLC_Type_Code), r.PLC_Type_Code);
    // Rack_Slot shifted right by five gives the rack, and its low five bits give the slot, so 35
    // gives rack 1, slot 3.
    d.Rack = r.Rack_Slot >> 5;
    d.Slot = r.Rack_Slot & 31;
    d.Data_Type = codeText(dataTypeText(r.Data_Type_Code), r.Data_Type_Code);
    d.Data_Len = r.Data_Len;
    d.Data_Identifier = codeText(dataIdentifierText(r.Data_Identifier_Code), r.Data_Identifier_Code);
    d.DB_Number = r.DB_Number;
    d.PLC_Area = codeText(plcAreaText(r.PLC_Area_Code), r.PLC_Area_Code);
    d.PLC_Add = r.PLC_Add;
    d.PLC_Bit = r.PLC_Bit;
    d.PollTime = r.Poll_Time;
    d.OnChange = r.Rule_Flags & R::Flag_OnChange;
    d.OnCMD = r.Rule_Flags & R::Flag_OnCMD;
    d.Position = r.Position;
    d.Bit = r.Start_Bit;
    d.Swap = r.Rule_Flags & R::Flag_Swap;
    d.SwapWord = r.Rule_Flags & R::Flag_SwapWord;
    return d;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

DecodeResult decodeBanks(const QByteArray& bank1, const QByteArray& bank2)
{
    DecodeResult result;
    // Both sizes must match exactly before any byte is read; on a mismatch only error is filled in
    // and ok is left as it was.
    if (bank1.size() != L::Block_Size || bank2.size() != Rule_Table::Image_Size) {
        result.error = QStringLiteral("bank1.bin must hold %1 bytes and bank2.bin %2 bytes; these hold %3 and %4")
                           .arg(L::Block_Size)
                           .arg(Rule_Table::Image_Size)
                           .arg(bank1.size())
                           .arg(bank2.size());
        return result;
    }
    // A view of bank1's bytes, valid only while bank1 lives, which covers this call.
    const L::BlockBytes block(reinterpret_cast<const quint8*>(bank1.constData()), L::Block_Size);
    DecodedBanks& banks = result.banks;
    for (const L::Field& field : L::Fields) {
        // number starts at 0 and stays 0 for fields that aren't numbers.
        DecodedBlockField decoded{QString::fromLatin1(field.name), field.offset, field.size, {}, false, 0};
        decoded.value = fieldValue(block, field, decoded.number);
        decoded.numeric = field.kind == L::FieldKind::Number;
        // A fixed field holding another value is noted, but it is still decoded and shown.
        if (field.fixed && field.kind == L::FieldKind::Number && decoded.number != field.fixedValue)
            banks.remarks.append(QStringLiteral("%1 holds %2 instead of %3")
                                     .arg(decoded.name)
                                     .arg(decoded.number)
                                     .arg(field.fixedValue));
        banks.block.append(decoded);
    }
    // Both the stored and the computed checksum are kept, so a mismatch can be reported with both
    // values.
    banks.storedChecksum = L::readNumber(block, L::Block_Checksum);
    banks.computedChecksum = L::blockChecksum(block);
    if (!banks.checksumMatches())
        banks.remarks.append(QStringLiteral("the block checksum does not match its bytes"));

    const quint32 count = L::readNumber(block, L::Rule_Count);
    // Clamped so that a larger count never reads past the table: a count of 300 against 200
    // records decodes 200 and notes the 300.
    banks.ruleCount = static_cast<int>(qMin<quint32>(count, Rule_Table::Record_Count));
    if (count > Rule_Table::Record_Count)
        banks.remarks.append(QStringLiteral("Rule_Count %1 is more than the image holds").arg(count));
    const auto* bytes = reinterpret_cast<const quint8*>(bank2.constData());
    // Every slot is read, not only the counted ones, so stray data past Rule_Count is caught. A
    // slot counts as empty when it equals a default Rule_Record.
    for (int i = 0; i < Rule_Table::Record_Count; ++i) {
        const std::span<const quint8, R::Record_Size> raw(bytes + static_cast<std::ptrdiff_t>(i) * R::Record_Size,
                                                          R::Record_Size);
        const Rule_Record record = Rule_Record::readFrom(raw);
        // The slot index becomes the rule's record number.
        if (i < banks.ruleCount)
            banks.rules.append(decodeRule(i, record));
        else if (!(record == Rule_Record{}))
            banks.remarks.append(QStringLiteral("record %1 lies beyond Rule_Count but is not empty").arg(i));
    }
    result.ok = true;
    return result;
}

QString formatDecodedBanks(const DecodedBanks& banks)
{
    QString out;
    out += QStringLiteral("bank1.bin: parameter block\n");
    // A text field holds whatever bytes the file holds (the device name
    // among them): shown escaped, they cannot act on the terminal.
    for (const DecodedBlockField& field : banks.block)
        out += QStringLiteral("  %1 %2  %3\n").arg(field.offset, 4).arg(field.name, -20).arg(shownText(field.value));
    out += QStringLiteral("  checksum %1 (computed %2): %3\n")
               .arg(banks.storedChecksum)
               .arg(banks.computedChecksum)
               .arg(banks.checksumMatches() ? QStringLiteral("matches") : QStringLiteral("DOES NOT MATCH"));
    // ruleCount is the clamped count, so it matches the rules listed below.
    out += QStringLiteral("\nbank2.bin: %1 rule(s)\n").arg(banks.ruleCount);
    for (const DecodedRule& r : banks.rules) {
        // The two-argument arg at the end fills %18 and %19 in one call; every earlier call fills
        // the lowest placeholder still open.
        out += QStringLiteral("  #%1 %2 %3:%4 %5 rack %6 slot %7, %8 %9 area %10 add %11 bit %12, %13 len %14, "
                              "poll %15 ms, position %16 bit %17, swap %18 swapword %19")
                   .arg(r.record)
                   .arg(r.writeRule ? QStringLiteral("write") : QStringLiteral("read "))
                   .arg(r.PLC_Address)
                   .arg(r.PLC_Port)
                   .arg(r.PLC_Type)
                   .arg(r.Rack)
                   .arg(r.Slot)
                   .arg(r.Data_Identifier)
                   .arg(r.DB_Number)
                   .arg(r.PLC_Area)
                   .arg(r.PLC_Add)
                   .arg(r.PLC_Bit)
                   .arg(r.Data_Type)
                   .arg(r.Data_Len)
                   .arg(r.PollTime)
                   .arg(r.Position)
                   .arg(r.Bit)
                   .arg(yesNo(r.Swap), yesNo(r.SwapWord));
        // OnChange and OnCMD are printed for write rules only.
        if (r.writeRule)
            out += QStringLiteral(", onchange %1 oncmd %2").arg(yesNo(r.OnChange), yesNo(r.OnCMD));
        out += u'\n';
    }
    for (const QString& remark : banks.remarks)
        out += QStringLiteral("note: %1\n").arg(remark);
    return out;
}

QJsonObject decodedBanksToJson(const DecodedBanks& banks)
{
    QJsonObject block;
    for (const DecodedBlockField& field : banks.block) {
        // Numeric fields go in as numbers and the rest as their text; a quint32 converts to a
        // double exactly.
        block.insert(field.name, field.numeric ? QJsonValue(double(field.number)) : QJsonValue(field.value));
    }
    QJsonArray rules;
    for (const DecodedRule& r : banks.rules) {
        QJsonObject rule{
            {QStringLiteral("record"), r.record},
            {QStringLiteral("list"), r.writeRule ? QStringLiteral("write") : QStringLiteral("read")},
            {QStringLiteral("PLC_Address"), r.PLC_Address},
            {QStringLiteral("PLC_Port"), r.PLC_Port},
            {QStringLiteral("PLC_Type"), r.PLC_Type},
            {QStringLiteral("Rack"), r.Rack},
            {QStringLiteral("Slot"), r.Slot},
            {QStringLiteral("Data_Type"), r.Data_Type},
            {QStringLiteral("Data_Len"), r.Data_Len},
            {QStringLiteral("Data_Identifier"), r.Data_Identifier},
            {QStringLiteral("DB_Number"), r.DB_Number},
            {QStringLiteral("PLC_Area"), r.PLC_Area},
            {QStringLiteral("PLC_Add"), r.PLC_Add},
            {QStringLiteral("PLC_Bit"), r.PLC_Bit},
            {QStringLiteral("PollTime"), double(r.PollTime)},
            {QStringLiteral("Position"), r.Position},
            {QStringLiteral("Bit"), r.Bit},
            {QStringLiteral("Swap"), r.Swap},
            {QStringLiteral("SwapWord"), r.SwapWord},
        };
        // As in the text output, the command flags appear only for write rules.
        if (r.writeRule) {
            rule.insert(QStringLiteral("OnChange"), r.OnChange);
            rule.insert(QStringLiteral("OnCMD"), r.OnCMD);
        }
        rules.append(rule);
    }
    // The checksum, count, rules and remarks sit beside the block, so one object carries the whole
    // decode.
    return QJsonObject{
        {QStringLiteral("block"), block},
        {QStringLiteral("checksum"), QJsonObject{{QStringLiteral("stored"), double(banks.storedChecksum)},
                                                 {QStringLiteral("computed"), double(banks.computedChecksum)},
                                                 {QStringLiteral("matches"), banks.checksumMatches()}}},
        {QStringLiteral("ruleCount"), banks.ruleCount},
        {QStringLiteral("rules"), rules},
        {QStringLiteral("remarks"), QJsonArray::fromStringList(banks.remarks)},
    };
}
