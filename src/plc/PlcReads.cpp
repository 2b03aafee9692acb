#include "plc/PlcReads.h"

#include "common/Conversion.h"
#include "common/IpParsers.h"
#include "image/RuleCodes.h"
#include "lang/TextTable.h"
#include "plc/PlcTexts.h"
#include "s7access/S7ProtocolModel.h"

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace plc {

namespace {

constexpr int Text_Error_Row = 1270;
constexpr quint8 Type_Bit = RuleCodes::Data_Type_Bit;
constexpr quint8 Type_Byte = 2;
constexpr quint8 Type_Char = 3;
constexpr quint8 Type_Word = 4;
constexpr quint8 Type_Int = 5;
constexpr quint8 Type_DWord = 6;
constexpr quint8 Type_DInt = 7;
constexpr quint8 Type_Real = 8;
constexpr quint8 Type_String = RuleCodes::Data_Type_String;

// The TSAPs snap7 documents for the PLCs that take fixed ones: a LOGO! 0BA7
// or 0BA8 with a server connection of local TSAP 20.00 and remote TSAP 10.00,
// an S7-200's CP 243-1 with local TSAP 10.01 and remote 10.00.
constexpr quint16 Logo_Local_Tsap = 0x1000;
constexpr quint16 Logo_Remote_Tsap = 0x2000;
constexpr quint16 S7200_Local_Tsap = 0x1000;
constexpr quint16 S7200_Remote_Tsap = 0x1001;
// Every other PLC: connection type 1 (a programming device) at rack and slot.
constexpr quint16 Programming_Device_Tsap = 0x0100;

const char* areaPrefix(S7Area area)
{
    switch (area) {
    case S7Area::Peripheral:
        return "PI";
    case S7Area::Inputs:
        return "I";
    case S7Area::Outputs:
        return "Q";
    case S7Area::Flags:
        return "M";
    case S7Area::DataBlock:
        break;
    }
    return "DB";
}

// The width letter of a variable of this many bytes: B, W or D.
char widthLetter(int bytes)
{
    return bytes == 2 ? 'W' : bytes == 4 ? 'D' : 'B';
}

std::optional<quint8> exactCode(QStringView text, std::span<const RuleCodes::Code> codes)
{
    for (const RuleCodes::Code& code : codes)
        if (code.text == text)
            return code.code;
    return std::nullopt;
}

std::optional<quint8> dataTypeCode(QStringView text)
{
    for (const RuleCodes::DataTypeCode& code : RuleCodes::Data_Type_Codes)
        if (code.text == text)
            return code.code;
    return std::nullopt;
}

} // namespace

int PlcVariable::byteLength() const
{
    if (isString())
        return stringLength + 2;
    for (const RuleCodes::DataTypeCode& code : RuleCodes::Data_Type_Codes)
        if (code.code == dataType)
            return code.length;
    return 1;
}

bool PlcVariable::isBit() const
{
    return dataType == Type_Bit;
}

bool PlcVariable::isString() const
{
    return dataType == Type_String;
}

QString s7AddressText(const PlcVariable& variable)
{
    const QString prefix = QString::fromLatin1(areaPrefix(variable.area));
    if (variable.area == S7Area::DataBlock) {
        const QString block = QStringLiteral("DB%1.DB").arg(variable.dbNumber);
        if (variable.isBit())
            return block + QStringLiteral("X%1.%2").arg(variable.byte).arg(variable.bit);
        return block + QLatin1Char(widthLetter(variable.byteLength())) + QString::number(variable.byte);
    }
    if (variable.isBit())
        return prefix + QStringLiteral("%1.%2").arg(variable.byte).arg(variable.bit);
    return prefix + QLatin1Char(widthLetter(variable.byteLength())) + QString::number(variable.byte);
}

QString describePlcFault(const PlcFault& fault, const TextTable& texts)
{
    QString text = texts.text(fault.textIndex);
    for (const QString& arg : fault.args)
        text = text.arg(arg);
    return text;
}

std::variant<PlcVariable, PlcFault> plcVariableOf(const S7RuleList& rules, int rule)
{
    auto field = [&](S7Field which) -> const QString& { return rules.field(rule, which); };
    PlcVariable variable;

    const std::optional<quint8> type = dataTypeCode(field(S7Field::Data_Type));
    if (!type)
        return PlcFault{Text_Plc_Unknown_Data_Type, {field(S7Field::Data_Type)}};
    variable.dataType = *type;
    if (variable.isString())
        variable.stringLength = strToIntDef(field(S7Field::String_Len), 0);

    if (field(S7Field::Data_Identifier) == RuleCodes::Data_Identifier_Codes[1].text) {
        variable.area = S7Area::DataBlock;
        variable.dbNumber = strToIntDef(field(S7Field::DB_Number), 0);
    } else {
        const std::optional<quint8> area = exactCode(field(S7Field::PLC_Area), RuleCodes::PLC_Area_Codes);
        if (!area)
            return PlcFault{Text_Plc_Unknown_Area, {field(S7Field::PLC_Area)}};
        variable.area = static_cast<S7Area>(*area);
    }
    variable.byte = strToIntDef(field(S7Field::PLC_Add), 0);
    if (variable.isBit()) {
        variable.bit = strToIntDef(field(S7Field::PLC_Bit), -1);
        if (variable.bit < 0 || variable.bit > 7)
            return PlcFault{Text_Plc_Bad_Bit, {field(S7Field::PLC_Bit)}};
    }
    return variable;
}

quint16 PlcEndpoint::localTsap() const
{
    if (plcType == S7ValueSets::PLC_Types[0])
        return Logo_Local_Tsap;
    if (plcType == S7ValueSets::PLC_Types[1])
        return S7200_Local_Tsap;
    return Programming_Device_Tsap;
}

quint16 PlcEndpoint::remoteTsap() const
{
    if (plcType == S7ValueSets::PLC_Types[0])
        return Logo_Remote_Tsap;
    if (plcType == S7ValueSets::PLC_Types[1])
        return S7200_Remote_Tsap;
    return quint16(Programming_Device_Tsap | (rackSlot & 0xFF));
}

PlcTestPlan planPlcTest(const S7ProtocolModel& model, PlcLists lists, const TextTable& texts)
{
    PlcTestPlan plan;
    // Connections are counted over both lists, read list first, as the
    // converter counts them, whichever list is tested.
    S7ConnectionTable connections{};
    for (const S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const bool tested = lists == PlcLists::Both || (lists == PlcLists::Read) == (kind == S7ListKind::Read);
        const S7RuleList& rules = model.list(kind);
        const int extent = rules.extent();
        for (int row = 1; row <= extent; ++row) {
            if (QStringView(rules.field(row, S7Field::Enable)).trimmed() != u"Y")
                continue;
            const S7CheckResult check = S7ProtocolModel::checkRule(rules, row, texts, connections);
            if (!tested)
                continue;
            PlcRuleRead read;
            read.list = kind;
            read.row = row;
            if (!check.ok) {
                // The check's own text, without "Error row n" before it.
                read.notTested = check.message.mid(texts.text(Text_Error_Row).size() + QString::number(row).size());
                plan.rules.push_back(std::move(read));
                continue;
            }
            auto variable = plcVariableOf(rules, row);
            if (const PlcFault* fault = std::get_if<PlcFault>(&variable)) {
                read.notTested = describePlcFault(*fault, texts);
                plan.rules.push_back(std::move(read));
                continue;
            }
            read.variable = std::get<PlcVariable>(variable);
            read.address = s7AddressText(read.variable);

            const QString& plcType = rules.field(row, S7Field::PLC_Type);
            if (!exactCode(plcType, RuleCodes::PLC_Type_Codes)) {
                read.notTested = describePlcFault({Text_Plc_Unknown_Plc_Type, {plcType}}, texts);
                plan.rules.push_back(std::move(read));
                continue;
            }
            IpBytes ip{};
            const bool badAddress = Get_IP_Bytes(rules.field(row, S7Field::PLC_Address), ip);
            Q_ASSERT(!badAddress); // the checks passed
            Q_UNUSED(badAddress);
            PlcEndpoint endpoint;
            endpoint.address = QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
            endpoint.port = strToIntDef(rules.field(row, S7Field::PLC_Port), 102);
            endpoint.plcType = plcType;
            endpoint.rackSlot = (strToIntDef(rules.field(row, S7Field::Rack), 0) * 32 +
                                 strToIntDef(rules.field(row, S7Field::Slot), 0)) %
                                256;
            const auto known = std::find(plan.plcs.begin(), plan.plcs.end(), endpoint);
            read.plc = static_cast<int>(known - plan.plcs.begin());
            if (known == plan.plcs.end())
                plan.plcs.push_back(std::move(endpoint));
            plan.rules.push_back(std::move(read));
        }
    }
    return plan;
}

std::variant<PlcValue, PlcFault> decodePlcValue(const PlcVariable& variable, QByteArrayView bytes)
{
    if (bytes.size() < variable.byteLength())
        return PlcFault{Text_Plc_Short_Answer, {QString::number(bytes.size()), QString::number(variable.byteLength())}};
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    switch (variable.dataType) {
    case Type_Bit:
        // A bit comes back alone in its byte, as 0 or 1.
        return PlcValue(qint64(data[0] & 1));
    case Type_Byte:
        return PlcValue(qint64(data[0]));
    case Type_Char:
        return PlcValue(decodeWindows1252(bytes.first(1)));
    case Type_Word:
        return PlcValue(qint64(qFromBigEndian<quint16>(data)));
    case Type_Int:
        return PlcValue(qint64(qFromBigEndian<qint16>(data)));
    case Type_DWord:
        return PlcValue(qint64(qFromBigEndian<quint32>(data)));
    case Type_DInt:
        return PlcValue(qint64(qFromBigEndian<qint32>(data)));
    case Type_Real: {
        const quint32 raw = qFromBigEndian<quint32>(data);
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return PlcValue(value);
    }
    case Type_String: {
        // An S7 STRING: its maximum length, its actual length, the characters.
        const int maximum = data[0];
        const int actual = data[1];
        if (actual > maximum || actual > variable.stringLength)
            return PlcFault{
                Text_Plc_Not_A_String,
                {QString::number(maximum), QString::number(actual), QString::number(variable.stringLength)}};
        return PlcValue(decodeWindows1252(bytes.sliced(2, actual)));
    }
    default:
        break;
    }
    return PlcFault{Text_Plc_Unknown_Data_Type, {QString::number(variable.dataType)}};
}

QString plcValueText(const PlcValue& value)
{
    if (const qint64* number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const float* real = std::get_if<float>(&value)) {
        char text[32];
        const auto result = std::to_chars(std::begin(text), std::end(text), *real);
        return QString::fromLatin1(text, result.ptr - text);
    }
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    return {};
}

std::vector<ReadGroup> groupReads(std::span<const int> byteLengths, int pduLength)
{
    std::vector<ReadGroup> groups;
    ReadGroup current;
    int requestSize = Request_Header_Size;
    int replySize = Reply_Header_Size;
    int lastLength = 0;
    auto close = [&] {
        if (!current.items.empty())
            groups.push_back(std::move(current));
        current = ReadGroup{};
        requestSize = Request_Header_Size;
        replySize = Reply_Header_Size;
    };
    for (std::size_t i = 0; i < byteLengths.size(); ++i) {
        const int length = byteLengths[i];
        if (Request_Header_Size + Request_Item_Size > pduLength ||
            Reply_Header_Size + Reply_Item_Header_Size + length > pduLength) {
            close();
            groups.push_back(ReadGroup{{static_cast<int>(i)}, true});
            continue;
        }
        // In a reply every item's data but the last is padded to an even
        // length: the item before this one gets its pad byte now.
        if (int(current.items.size()) == Max_Items_Per_Request || requestSize + Request_Item_Size > pduLength ||
            replySize + lastLength % 2 + Reply_Item_Header_Size + length > pduLength)
            close();
        replySize += (current.items.empty() ? 0 : lastLength % 2) + Reply_Item_Header_Size + length;
        requestSize += Request_Item_Size;
        current.items.push_back(static_cast<int>(i));
        lastLength = length;
    }
    close();
    return groups;
}

} // namespace plc
