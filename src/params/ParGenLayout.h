#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <span>

// The rows of the Set Communication window as data: which control sits in
// each row, which texts it shows and which field of ParGenModel it edits.
// The window builds itself from these tables, and the octet chains follow
// from them, so a row is described in one place only.
struct ParGenRow
{
    enum class Left
    {
        Label,    // a caption for the value control on the right
        CheckBox, // a flag; with nothing on the right it takes the whole row
    };
    enum class Right
    {
        Nothing,
        Edit,   // one edit for a text field
        Octets, // four octet edits for an address, named <name>1 to <name>4
    };
    enum class Enabled
    {
        Always,
        UnlessDhcp, // greyed out while the converter takes its address from DHCP
        Never,      // this converter has no Wi-Fi
    };

    Left left;
    QStringView leftName;
    int caption;      // Text_Table index of the label's or check box's caption
    int leftHint;     // Text_Table index of the check box's hint; -1: none
    QStringView flag; // the check box's field
    Right right;
    QStringView rightName; // the edit's name, or the four octet edits' common stem
    int rightHint;         // the edit's hint, or the first octet's (the other three follow)
    QStringView field;     // the edit's field, or the four octet fields' common stem
    Enabled enabled;
    int maxLength; // characters the user may type into the edit; 0: no limit of ours
};

struct ParGenPanel
{
    QStringView name;
    QStringView number; // "1. " ... in front of the title
    int title;          // Text_Table index of the title
    std::span<const ParGenRow> rows;
};

// The three panels, top to bottom.
extern const std::array<ParGenPanel, 3> ParGen_Panels;

// The panels in the order Set_Lang applies their texts.
extern const std::array<int, 3> ParGen_Set_Lang_Panel_Order;

// The name of octet n (1 to 4) of a stem: "E_S7_Protocol_IP" and 2 give
// "E_S7_Protocol_IP2".
QString octetName(QStringView stem, int n);

// The octet edits of a panel in the order a typed '.' walks through them.
// Chains never cross from one panel to the next.
QStringList octetChain(const ParGenPanel& panel);

// What a typed '.' does in the control of that name.
struct OctetKeyRule
{
    bool octetEdit = false; // the control is one of the octet edits: the '.' never enters it
    QString successor;      // where the focus goes; empty at the end of a chain
};
OctetKeyRule octetKeyRule(QStringView control);
