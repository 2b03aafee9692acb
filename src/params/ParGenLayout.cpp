/*
 * Describes the three panels of the communication window as constant row tables and derives from
 * them the chains of octet edits that a typed '.' walks through. Each panel's rows live in a table
 * in the anonymous namespace, and ParGen_Panels joins each table with the panel's name, number
 * prefix and title index. octetChain expands every Octets row of a panel into four edit names
 * through octetName, keeping row order. octetKeyRule searches each panel's chain for a control's
 * name and reports whether it is an octet edit and which edit comes next.
 */
#include "params/ParGenLayout.h"

namespace {

using L = ParGenRow::Left;
using R = ParGenRow::Right;
using E = ParGenRow::Enabled;

// The converter keeps at most 31 characters of its device name.
constexpr int kDeviceNameLength = 31;

// clang-format off
constexpr std::array<ParGenRow, 6> kEthernetConnectionRows = {{
    {L::Label, u"L_EthConn_Device_Name", 930, -1, {},
     R::Edit, u"E_EthConn_Device_Name", 931, u"Eth_Conn_Device_Name", E::Always, kDeviceNameLength},
    {L::CheckBox, u"CB_EthConn_En_DHCP_Cable", 932, 933, u"Eth_Conn_DHCP_Cable",
     R::Nothing, {}, -1, {}, E::Always, 0},
    {L::CheckBox, u"CB_EthConn_En_DHCP_WiFi", 934, 935, u"Eth_Conn_DHCP_WiFi",
     R::Nothing, {}, -1, {}, E::Never, 0},
    {L::CheckBox, u"CB_EthConn_Enable_DNS", 936, 937, u"Eth_Conn_Enable_DNS",
     R::Nothing, {}, -1, {}, E::Always, 0},
    {L::Label, u"L_EthConn_Primary_DNS", 938, -1, {},
     R::Octets, u"E_EthConn_Pri_DNS_IP", 939, u"Eth_Conn_Primary_DNS", E::Always, 0},
    {L::Label, u"L_EthConn_Secondary_DNS", 943, -1, {},
     R::Octets, u"E_EthConn_Sec_DNS_IP", 944, u"Eth_Conn_Secondary_DNS", E::Always, 0},
}};

// Only the three address rows grey out under DHCP. The gateway row pairs its enable check box with
// four octets, so this panel's chain is IP1 to IP4, then SM1 to SM4, then GAT1 to GAT4: twelve
// names.
constexpr std::array<ParGenRow, 5> kS7ProtocolRows = {{
    {L::Label, u"L_S7_Protocol_IP", 407, -1, {},
     R::Octets, u"E_S7_Protocol_IP", 408, u"S7_Protocol_IP", E::UnlessDhcp, 0},
    {L::Label, u"L_S7_Protocol_SM", 412, -1, {},
     R::Octets, u"E_S7_Protocol_SM", 413, u"S7_Protocol_SM", E::UnlessDhcp, 0},
    {L::CheckBox, u"CB_S7_Protocol_En_GAT", 417, 418, u"S7_Protocol_EN_GAT",
     R::Octets, u"E_S7_Protocol_GAT", 419, u"S7_Protocol_GAT", E::UnlessDhcp, 0},
    {L::Label, u"L_S7_Protocol_TimeOut", 956, -1, {},
     R::Edit, u"E_S7_Protocol_TimeOut", 957, u"S7_Protocol_TimeOut", E::Always, 0},
    {L::CheckBox, u"CB_S7_Protocol_Reset_TimeOut", 959, 960, u"S7_Protocol_Enable_Reset_TimeOut",
     R::Edit, u"E_S7_Protocol_Reset_TimeOut", 961, u"S7_Protocol_Reset_TimeOut", E::Always, 0},
}};

// Both port rows have maxLength 0, so they get no typing limit of their own and a short
// fixed-width edit.
constexpr std::array<ParGenRow, 5> kEthernetRows = {{
    {L::Label, u"L_Ethernet_IP", 661, -1, {},
     R::Octets, u"E_Ethernet_IP", 662, u"Ethernet_IP", E::UnlessDhcp, 0},
    {L::Label, u"L_Ethernet_SM", 666, -1, {},
     R::Octets, u"E_Ethernet_SM", 667, u"Ethernet_SM", E::UnlessDhcp, 0},
    {L::CheckBox, u"CB_Ethernet_En_GAT", 671, 672, u"Ethernet_EN_GAT",
     R::Octets, u"E_Ethernet_GAT", 673, u"Ethernet_GAT", E::UnlessDhcp, 0},
    {L::Label, u"L_Ethernet_TCP_Port", 683, -1, {},
     R::Edit, u"E_Ethernet_TCP_Port", 684, u"Ethernet_TCP_Port", E::Always, 0},
    {L::Label, u"L_Ethernet_UDP_Port", 685, -1, {},
     R::Edit, u"E_Ethernet_UDP_Port", 686, u"Ethernet_UDP_Port", E::Always, 0},
}};
// clang-format on

} // namespace

// The index of each entry is what ParGen_Set_Lang_Panel_Order and applyDhcpRule refer to: 0 is
// Ethernet Connection, 1 is S7 Protocol and 2 is Ethernet.
const std::array<ParGenPanel, 3> ParGen_Panels = {{
    {u"CP_Ethernet_Connection", u"1. ", 929, kEthernetConnectionRows},
    {u"CP_S7_Protocol", u"2. ", 406, kS7ProtocolRows},
    {u"CP_Ethernet", u"3. ", 660, kEthernetRows},
}};

// Indices into ParGen_Panels: S7 Protocol first, then Ethernet, then Ethernet Connection.
const std::array<int, 3> ParGen_Set_Lang_Panel_Order = {1, 2, 0};

QString octetName(QStringView stem, int n)
{
    // The same scheme names the model fields, so octetName(row.field, n) finds the field behind
    // the edit octetName(row.rightName, n).
    return stem.toString() + QString::number(n);
}

QStringList octetChain(const ParGenPanel& panel)
{
    QStringList chain;
    for (const ParGenRow& row : panel.rows) {
        // Only the right side decides membership, so the gateway row's check box never joins a
        // chain.
        if (row.right != ParGenRow::Right::Octets)
            continue;
        // For Ethernet Connection this gives eight names: E_EthConn_Pri_DNS_IP1 to
        // E_EthConn_Pri_DNS_IP4, then E_EthConn_Sec_DNS_IP1 to E_EthConn_Sec_DNS_IP4.
        for (int n = 1; n <= 4; ++n)
            chain.append(octetName(row.rightName, n));
    }
    return chain;
}

OctetKeyRule octetKeyRule(QStringView control)
{
    for (const ParGenPanel& panel : ParGen_Panels) {
        // The chain is rebuilt on every call; nothing is cached.
        const QStringList chain = octetChain(panel);
        const qsizetype at = chain.indexOf(control);
        if (at < 0)
            continue;
        OctetKeyRule rule;
        rule.octetEdit = true;
        // The last octet of a panel, such as E_S7_Protocol_GAT4, keeps an empty successor, so the
        // '.' is swallowed and the focus stays where it is.
        if (at + 1 < chain.size())
            rule.successor = chain.at(at + 1);
        return rule;
    }
    // A name that is in no chain gives octetEdit false, and the key is left to the edit.
    return {};
}
