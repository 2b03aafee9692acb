#include "common/Conversion.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/S7ValueSets.h"

namespace {

constexpr int Text_Error_Row = 1270;

// The messages of the row checks of one list, and its own limits.
struct RuleCheckTexts
{
    int address;
    int port;
    int connections;
    int plcType;
    int rack;
    int slot;
    int dataType;
    int stringLength;
    int dataIdentifier;
    int dbNumber;
    int plcArea;
    int plcAdd;
    int plcBit;
    int pollTime;
    int position;
    int startBit;
    int minimumPollTime;
    int lastPosition;
};

constexpr RuleCheckTexts Read_Checks = {1271, 1272, 1287, 1273, 1321, 1322, 1274, 1329, 1275,
                                        1305, 1306, 1307, 1308, 1276, 1277, 1278, 1,    S7ValueSets::NByte_IN - 1};
// A write rule may have poll time 0: it can be sent on change or on command.
constexpr RuleCheckTexts Write_Checks = {1279, 1280, 1288, 1281, 1323, 1324, 1282, 1330, 1283,
                                         1309, 1310, 1311, 1312, 1284, 1285, 1286, 0,    S7ValueSets::NByte_OUT - 1};

constexpr int Maximum_Poll_Time = 100000000;

// A number field in its range. The text is taken as typed: a text that is no
// number counts as -1 and so fails every range.
bool inRange(const QString& text, int lowest, int highest)
{
    const int value = strToIntDef(text, -1);
    return value >= lowest && value <= highest;
}

bool isBlank(const QString& text)
{
    return QStringView(text).trimmed().isEmpty();
}

} // namespace

int registerS7Connection(S7ConnectionTable& table, int b1, int b2, int b3, int b4, int p)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        TIPPort& entry = table[i];
        if (entry.IP1 == -1) {
            entry = TIPPort{b1, b2, b3, b4, p};
            return static_cast<int>(i);
        }
        if (entry.IP1 == b1 && entry.IP2 == b2 && entry.IP3 == b3 && entry.IP4 == b4 && entry.Port == p)
            return static_cast<int>(i);
    }
    return -1;
}

int S7ProtocolModel::Check_IP_Port(int b1, int b2, int b3, int b4, int p)
{
    return registerS7Connection(array_ip_Port, b1, b2, b3, b4, p);
}

S7CheckResult S7ProtocolModel::Controllo_dati(const TextTable& texts)
{
    array_ip_Port.fill(TIPPort{});
    for (const S7RuleList* rules : {&m_read, &m_write}) {
        const int extent = rules->extent();
        for (int rule = 1; rule <= extent; ++rule) {
            if (QStringView(rules->field(rule, S7Field::Enable)).trimmed() != u"Y")
                continue;
            S7CheckResult result = checkRule(*rules, rule, texts, array_ip_Port);
            if (!result.ok)
                return result;
        }
    }
    return S7CheckResult::success();
}

S7CheckResult S7ProtocolModel::checkRule(const S7RuleList& rules, int rule, const TextTable& texts,
                                         S7ConnectionTable& connections)
{
    const RuleCheckTexts& checks = rules.kind() == S7ListKind::Read ? Read_Checks : Write_Checks;
    auto field = [&](S7Field which) -> const QString& { return rules.field(rule, which); };
    auto failure = [&](S7Field which, int textIndex, const QString& tail = QString()) {
        S7CheckResult result;
        result.ok = false;
        result.list = rules.kind();
        result.row = rule;
        result.field = which;
        result.textIndex = textIndex;
        result.message = texts.text(Text_Error_Row) + QString::number(rule) + texts.text(textIndex) + tail;
        return result;
    };

    IpBytes address{};
    if (Get_IP_Bytes(field(S7Field::PLC_Address), address))
        return failure(S7Field::PLC_Address, checks.address);
    if (!inRange(field(S7Field::PLC_Port), 0, 65535))
        return failure(S7Field::PLC_Port, checks.port);
    const int port = strToIntDef(field(S7Field::PLC_Port), -1);
    if (registerS7Connection(connections, address[0], address[1], address[2], address[3], port) == -1)
        return failure(S7Field::PLC_Address, checks.connections);
    if (isBlank(field(S7Field::PLC_Type)))
        return failure(S7Field::PLC_Type, checks.plcType);
    if (!inRange(field(S7Field::Rack), 0, 3))
        return failure(S7Field::Rack, checks.rack);
    if (!inRange(field(S7Field::Slot), 0, 31))
        return failure(S7Field::Slot, checks.slot);
    if (isBlank(field(S7Field::Data_Type)))
        return failure(S7Field::Data_Type, checks.dataType);
    if (QStringView(field(S7Field::Data_Type)).trimmed().compare(u"STRING", Qt::CaseInsensitive) == 0 &&
        !inRange(field(S7Field::String_Len), 1, 250))
        return failure(S7Field::String_Len, checks.stringLength);
    if (isBlank(field(S7Field::Data_Identifier)))
        return failure(S7Field::Data_Identifier, checks.dataIdentifier);
    if (!inRange(field(S7Field::DB_Number), 0, 65535))
        return failure(S7Field::DB_Number, checks.dbNumber);
    if (isBlank(field(S7Field::PLC_Area)))
        return failure(S7Field::PLC_Area, checks.plcArea);
    if (!inRange(field(S7Field::PLC_Add), 0, 65535))
        return failure(S7Field::PLC_Add, checks.plcAdd);
    if (isBlank(field(S7Field::PLC_Bit)))
        return failure(S7Field::PLC_Bit, checks.plcBit);
    if (!inRange(field(S7Field::PollTime), checks.minimumPollTime, Maximum_Poll_Time))
        return failure(S7Field::PollTime, checks.pollTime);
    if (!inRange(field(S7Field::Position), 0, checks.lastPosition))
        return failure(S7Field::Position, checks.position, QString::number(checks.lastPosition));
    if (isBlank(field(S7Field::Bit)))
        return failure(S7Field::Bit, checks.startBit);
    return S7CheckResult::success();
}
