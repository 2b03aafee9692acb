#pragma once

#include "s7access/S7Fields.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>
#include <variant>
#include <vector>

class S7ProtocolModel;
class S7RuleList;
class TextTable;

// What the PLC test reads for each rule: the PLC it connects to, the area,
// address and length of the variable, in S7 terms, and how the bytes that
// come back are read as a value. Everything here is plain data, made on the
// window's thread and handed to the test's worker (plc/PlcTest.h).
namespace plc {

// The S7comm area codes: the rule's PLC_Area codes, and the data blocks.
enum class S7Area : quint8
{
    Peripheral = 0x80,
    Inputs = 0x81,
    Outputs = 0x82,
    Flags = 0x83,
    DataBlock = 0x84,
};

// A rule's variable in the PLC. dataType is the rule's Data_Type_Code: the
// S7comm transport size (1 Bit to 8 Real) or 25 for a String.
struct PlcVariable
{
    S7Area area = S7Area::DataBlock;
    int dbNumber = 0; // only for S7Area::DataBlock
    int byte = 0;
    int bit = 0; // only for a Bit
    quint8 dataType = 0;
    int stringLength = 0; // only for a String

    // The bytes the PLC answers with: one for a Bit, a String's two length
    // bytes and its characters.
    int byteLength() const;
    bool isBit() const;
    bool isString() const;
};

// The variable in the usual S7 notation: DB10.DBX6.3, DB10.DBW0, M10.0, MB10,
// IW4, QD8, PIW256. A Char or a String is addressed by its first byte.
QString s7AddressText(const PlcVariable& variable);

// Why a rule cannot be read as it stands: a text table entry and what fills
// its %1, %2, ...
struct PlcFault
{
    int textIndex = 0;
    QStringList args;
    bool operator==(const PlcFault&) const = default;
};

// The fault in the table's language.
QString describePlcFault(const PlcFault& fault, const TextTable& texts);

// The variable a rule's fields name, or why they name none the converter
// would read (a PLC area, data type or bit it does not know). The fields the
// rule checks cover (numbers in range) are taken as checked.
std::variant<PlcVariable, PlcFault> plcVariableOf(const S7RuleList& rules, int rule);

// A PLC as the test connects to it: one connection per distinct one.
struct PlcEndpoint
{
    QString address; // dotted, as Get_IP_Bytes read it
    int port = 102;
    QString plcType;  // one of the editor's PLC types
    int rackSlot = 0; // Rack * 32 + Slot, as the rule image holds it

    // The TSAPs of the connection: LOGO! and S7-200 by their fixed ones,
    // every other PLC as a programming device at its rack and slot.
    quint16 localTsap() const;
    quint16 remoteTsap() const;
    bool operator==(const PlcEndpoint&) const = default;
};

// One enabled rule of a tested list.
struct PlcRuleRead
{
    S7ListKind list = S7ListKind::Read;
    int row = 0;
    int plc = -1; // index into PlcTestPlan::plcs; -1 when not tested
    PlcVariable variable;
    QString address;   // S7 notation; empty when the rule names no variable
    QString notTested; // why it is not tested, in the table's language
};

struct PlcTestPlan
{
    std::vector<PlcEndpoint> plcs;
    std::vector<PlcRuleRead> rules; // read list, then write list, by row
};

enum class PlcLists
{
    Read,
    Write,
    Both,
};

// The reads for the enabled rules of the lists up to their extents. A rule
// that fails a check of Controllo_dati (the tenth connection counted over
// both lists, as the converter counts them) or names no variable the
// converter reads is not tested, with the reason.
PlcTestPlan planPlcTest(const S7ProtocolModel& rules, PlcLists lists, const TextTable& texts);

// A value as the PLC holds it: nothing, a whole number (Bit, Byte, Word,
// DWord unsigned; Int, DInt signed), a Real, or the text of a Char or String.
using PlcValue = std::variant<std::monostate, qint64, float, QString>;

// The value of variable in the bytes the PLC answered with (big-endian), or
// the fault when they hold no such value (a String whose length bytes do not
// fit its length).
std::variant<PlcValue, PlcFault> decodePlcValue(const PlcVariable& variable, QByteArrayView bytes);

// A value as a line of text shows it: a Real in the fewest digits that give
// it back.
QString plcValueText(const PlcValue& value);

// The S7comm frame sizes a request of reads is bounded by.
inline constexpr int Max_Items_Per_Request = 20; // what snap7 and the PLCs take
inline constexpr int Request_Header_Size = 12;   // header, function, item count
inline constexpr int Request_Item_Size = 12;
inline constexpr int Reply_Header_Size = 14;
inline constexpr int Reply_Item_Header_Size = 4;

// Groups reads of these byte lengths into requests within the PDU length, in
// the order given: each group is one multi-variable request whose request and
// reply both fit. A read too long for any reply is a group of its own, marked
// alone, read by itself in as many pieces as the PDU asks.
struct ReadGroup
{
    std::vector<int> items; // indexes into the lengths
    bool alone = false;
};
std::vector<ReadGroup> groupReads(std::span<const int> byteLengths, int pduLength);

} // namespace plc
