#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

struct XmlNode;

// The communication parameters of one configuration, named like the elements
// of ParGen.xml. Texts are kept exactly as typed or read ("007" stays "007"),
// so a value that is no number survives until Controllo_Dati rejects it.
// A default-constructed record holds the defaults, which pass Controllo_Dati.
struct ParGenModel
{
    // Ethernet Connection
    QString Eth_Conn_Device_Name;
    bool Eth_Conn_DHCP_Cable = false;
    bool Eth_Conn_DHCP_WiFi = false; // this converter has no Wi-Fi: never read, always written as "0"
    bool Eth_Conn_Enable_DNS = false;
    QString Eth_Conn_Primary_DNS1 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS2 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS3 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS4 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS1 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS2 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS3 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS4 = QStringLiteral("8");

    // S7comm
    QString S7_Protocol_IP1 = QStringLiteral("192");
    QString S7_Protocol_IP2 = QStringLiteral("168");
    QString S7_Protocol_IP3 = QStringLiteral("0");
    QString S7_Protocol_IP4 = QStringLiteral("5");
    QString S7_Protocol_SM1 = QStringLiteral("255");
    QString S7_Protocol_SM2 = QStringLiteral("255");
    QString S7_Protocol_SM3 = QStringLiteral("255");
    QString S7_Protocol_SM4 = QStringLiteral("0");
    bool S7_Protocol_EN_GAT = false;
    QString S7_Protocol_GAT1 = QStringLiteral("192");
    QString S7_Protocol_GAT2 = QStringLiteral("168");
    QString S7_Protocol_GAT3 = QStringLiteral("0");
    QString S7_Protocol_GAT4 = QStringLiteral("1");
    QString S7_Protocol_TimeOut = QStringLiteral("100"); // milliseconds
    bool S7_Protocol_Enable_Reset_TimeOut = false;
    QString S7_Protocol_Reset_TimeOut = QStringLiteral("100"); // seconds

    // Ethernet
    QString Ethernet_IP1 = QStringLiteral("192");
    QString Ethernet_IP2 = QStringLiteral("168");
    QString Ethernet_IP3 = QStringLiteral("0");
    QString Ethernet_IP4 = QStringLiteral("10");
    QString Ethernet_SM1 = QStringLiteral("255");
    QString Ethernet_SM2 = QStringLiteral("255");
    QString Ethernet_SM3 = QStringLiteral("255");
    QString Ethernet_SM4 = QStringLiteral("0");
    bool Ethernet_EN_GAT = false;
    QString Ethernet_GAT1 = QStringLiteral("192");
    QString Ethernet_GAT2 = QStringLiteral("168");
    QString Ethernet_GAT3 = QStringLiteral("0");
    QString Ethernet_GAT4 = QStringLiteral("1");
    QString Ethernet_TCP_Port = QStringLiteral("10001");
    QString Ethernet_UDP_Port = QStringLiteral("10001");

    bool operator==(const ParGenModel&) const = default;
};

// One field of the record: its element name and where it lives. Exactly one of
// the two member pointers is set, as told by kind.
struct ParGenField
{
    enum class Kind
    {
        Text,
        Flag,
    };

    QStringView name;
    Kind kind;
    QString ParGenModel::*text;
    bool ParGenModel::*flag;
};

// The 43 fields in the order of the elements in ParGen.xml. Load, save and
// the image compiler all go through this one table.
extern const std::array<ParGenField, 43> ParGen_Fields;

// The element name of a field, looked up by its member, so callers name a
// field by the compiler-checked member rather than by a second spelling.
QStringView parGenFieldName(QString ParGenModel::*member);
QStringView parGenFieldName(bool ParGenModel::*member);

// The table entry of the element called name, or nullptr.
const ParGenField* findParGenField(QStringView name);

// The text of the first child element of root called name, read the way every
// reader of ParGen.xml reads it: nothing when root is missing, when there is
// no such element, or when the element holds child elements.
std::optional<QString> parGenElementText(const XmlNode* root, QStringView name);

struct ParGenLoad
{
    enum class Status
    {
        Loaded,
        Missing, // no file: the record holds the defaults
        Failed,  // unreadable or not well-formed; see error. Do not use the record.
    };

    Status status = Status::Missing;
    ParGenModel model;
    QString error; // the parser's or the system's text when Failed

    bool ok() const { return status != Status::Failed; }
};

// Reads the file at path. A missing file gives the defaults; an element that
// is missing or holds child elements gives its field's default; a flag is on
// only for the text "1"; Eth_Conn_DHCP_WiFi is always false. Never writes.
ParGenLoad LoadParGen(const FileBytes& file);
ParGenLoad LoadParGen(const QString& path);

// The outcome of Controllo_Dati: success, or the Text_Table index of the
// first check that failed and the name of the field it checked.
struct ParGenCheck
{
    bool ok = true;
    int messageIndex = 0;
    QString field;

    explicit operator bool() const { return ok; }
};

// Runs the 36 range checks in their fixed order and stops at the first
// failure. Numbers go through the program's one whole-number conversion, with
// -1 for a text that is no number, so such a text fails every range.
ParGenCheck Controllo_Dati(const ParGenModel& model);

// The file as SaveParGen writes it: Par_Gen with the 43 elements in file
// order (flags "1"/"0", texts unchanged), then the comment
// "SW_VERSION = 1.000"; no declaration, no indentation. Nothing, with *error
// set, when a text holds characters XML cannot carry.
std::optional<QByteArray> parGenDocument(const ParGenModel& model, QString* error);

// Writes the record to path, replacing the file there. When that file exists
// and cannot be read as XML, or its values cannot be reached because its first
// node is no element, it is first kept as <path>.bak, so values the user never
// saw are not lost; if that copy cannot be made, nothing is replaced.
// Checks no values: run Controllo_Dati first.
WriteResult SaveParGen(const ParGenModel& model, const QString& path);
