/*
 * Holds the one table of S7 elementary types, giving each type's size, its placement and the rule
 * Data_Type that reads it. Types are looked up two ways: by source name with letter case aside,
 * and by rule Data_Type exactly. nextS7Place uses those placements to step from one rule's
 * variable to where the next one lies in the block.
 */
#include "plc/S7Types.h"

#include "image/RuleCodes.h"

#include <QString>

#include <array>
#include <cstring>
#include <utility>

namespace plc {

namespace {

// Aliases appear as their own rows, so each keeps the name it is written
// with.
constexpr std::array Types{
    ElementaryType{"BOOL", 0, Placement::Bit, "Bit"},
    ElementaryType{"BYTE", 1, Placement::Byte, "Byte"},
    ElementaryType{"CHAR", 1, Placement::Byte, "Char"},
    ElementaryType{"SINT", 1, Placement::Byte, "Byte"},
    ElementaryType{"USINT", 1, Placement::Byte, "Byte"},
    ElementaryType{"WORD", 2, Placement::Even, "Word"},
    ElementaryType{"INT", 2, Placement::Even, "Int"},
    ElementaryType{"UINT", 2, Placement::Even, "Word"},
    ElementaryType{"DATE", 2, Placement::Even, "Word"},
    ElementaryType{"S5TIME", 2, Placement::Even, "Word"},
    ElementaryType{"WCHAR", 2, Placement::Even, nullptr},
    ElementaryType{"DWORD", 4, Placement::Even, "DWord"},
    ElementaryType{"DINT", 4, Placement::Even, "DInt"},
    ElementaryType{"UDINT", 4, Placement::Even, "DWord"},
    ElementaryType{"REAL", 4, Placement::Even, "Real"},
    ElementaryType{"TIME", 4, Placement::Even, "DInt"},
    ElementaryType{"TIME_OF_DAY", 4, Placement::Even, "DWord"},
    ElementaryType{"TOD", 4, Placement::Even, "DWord"},
    ElementaryType{"LREAL", 8, Placement::Even, nullptr},
    ElementaryType{"LINT", 8, Placement::Even, nullptr},
    ElementaryType{"ULINT", 8, Placement::Even, nullptr},
    ElementaryType{"LWORD", 8, Placement::Even, nullptr},
    ElementaryType{"LTIME", 8, Placement::Even, nullptr},
    ElementaryType{"LTIME_OF_DAY", 8, Placement::Even, nullptr},
    ElementaryType{"LTOD", 8, Placement::Even, nullptr},
    ElementaryType{"DATE_AND_TIME", 8, Placement::Even, nullptr},
    ElementaryType{"DT", 8, Placement::Even, nullptr},
    ElementaryType{"LDT", 8, Placement::Even, nullptr},
    ElementaryType{"DTL", 12, Placement::Even, nullptr},
};

// A rule's String is placed like a STRING of any length.
constexpr ElementaryType RuleString{"STRING", 0, Placement::Even, "String"};

// An exact, case-sensitive lookup, used only with the upper-case names of the rule map below.
const ElementaryType* byName(const char* name)
{
    for (const ElementaryType& type : Types) {
        if (std::strcmp(type.name, name) == 0)
            return &type;
    }
    return nullptr;
}

} // namespace

bool isKeyword(QStringView word, const char* upper)
{
    qsizetype i = 0;
    // Only ASCII a to z are folded, and both texts must end together: "Bool" matches BOOL, but
    // "BOOLX" and "BOO" do not.
    for (; upper[i] != '\0'; ++i) {
        if (i >= word.size())
            return false;
        char16_t c = word[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(upper[i]))
            return false;
    }
    return i == word.size();
}

const ElementaryType* elementaryType(QStringView name)
{
    // Aliases such as TOD and TIME_OF_DAY are separate rows, so the row of the written name is the
    // one returned.
    for (const ElementaryType& type : Types) {
        if (isKeyword(name, type.name))
            return &type;
    }
    return nullptr;
}

const ElementaryType* typeOfRuleDataType(QStringView dataType)
{
    // The rule's Data_Type texts name these S7 types.
    static constexpr std::array<std::pair<const char*, const char*>, 8> Rules{{
        {"Bit", "BOOL"},
        {"Byte", "BYTE"},
        {"Char", "CHAR"},
        {"Word", "WORD"},
        {"Int", "INT"},
        {"DWord", "DWORD"},
        {"DInt", "DINT"},
        {"Real", "REAL"},
    }};
    // RuleString lies outside the table; nextS7Place recognises it by its address and sizes it
    // with stringSize.
    if (dataType == u"String")
        return &RuleString;
    for (const auto& [rule, s7] : Rules) {
        if (dataType == QLatin1String(rule))
            return byName(s7);
    }
    return nullptr;
}

S7Place nextS7Place(S7Place at, QStringView dataType, QStringView stringLength, QStringView nextDataType)
{
    const ElementaryType* type = typeOfRuleDataType(dataType);
    // Works in bits. A Bit at 2.7 ends at 16+7+1 = 24 bits, and a Byte at 3 ends at 24+8 = 32. A
    // type with no row counts as one byte.
    qint64 bits = at.byte * 8;
    if (type && type->placement == Placement::Bit)
        bits += at.bit + 1;
    else if (type == &RuleString)
        bits += qint64(stringSize(Data_Len_Of(dataType, stringLength))) * 8;
    else
        bits += qint64(type ? type->size : 1) * 8;
    const ElementaryType* next = typeOfRuleDataType(nextDataType);
    // The next type's placement rounds the end up: Byte to a multiple of 8 bits, Even to a
    // multiple of 16, and Bit not at all, with an unknown next type taken as Byte. So 32 bits
    // before a Word stay byte 4, and 24 bits before a Bit give 3.0.
    const Placement placement = next ? next->placement : Placement::Byte;
    if (placement == Placement::Byte)
        bits = (bits + 7) & ~qint64(7);
    else if (placement == Placement::Even)
        bits = (bits + 15) & ~qint64(15);
    return {bits / 8, int(bits % 8)};
}

} // namespace plc
