#pragma once

#include "common/EditableTable.h"

#include <QString>
#include <QStringView>

#include <span>

// The two S7 access lists: the read list polls PLC variables into the
// converter, the write list sends converter data to PLC variables.
enum class S7ListKind
{
    Read,
    Write,
};

// Every field of an S7 rule, in the order of a write rule. A read rule has
// the same fields without OnChange and OnCMD. The enumerator names are also
// the XML attribute names of S7_Protocol.xml.
enum class S7Field
{
    Enable,
    PLC_Address,
    PLC_Port,
    PLC_Type,
    Rack,
    Slot,
    Data_Type,
    String_Len,
    Data_Identifier,
    DB_Number,
    PLC_Area,
    PLC_Add,
    PLC_Bit,
    PollTime,
    OnChange,
    OnCMD,
    Position,
    Bit,
    Swap,
    SwapWord,
    Mnemonic,
};

inline constexpr int S7_Field_Count = 21;

// The attribute name of a field.
QStringView s7FieldName(S7Field field);

// How the editor lets the user change a field.
EditorKind s7FieldEditorKind(S7Field field);

// The fields of a list in their order: 19 for the read list, 21 for the
// write list. Column c of the list's table holds field c - 1.
std::span<const S7Field> s7ListFields(S7ListKind kind);

// "read" or "write": how the command line and its JSON name a list.
QString s7ListName(S7ListKind kind);

// The section element of the list in S7_Protocol.xml.
QStringView s7SectionName(S7ListKind kind);

// Text table entries of a field's column header and header hint in the list;
// 0 for a field the list does not have. The row-number column has a header of
// its own and no hint.
int s7HeaderTextIndex(S7ListKind kind, S7Field field);
int s7HintTextIndex(S7ListKind kind, S7Field field);
inline constexpr int Text_Row_Number_Header_Read = 1216;
inline constexpr int Text_Row_Number_Header_Write = 1229;
