#pragma once

#include "s7access/S7ValueSets.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

// The converter's numeric codes for the texts of an S7 rule. Texts match
// exactly (letter case and blanks count); any other text takes the code the
// converter treats as its default. The texts are the editor's own value sets.
namespace RuleCodes {

struct Code
{
    QStringView text;
    quint8 code;
};

struct DataTypeCode
{
    QStringView text;
    quint8 code;
    quint8 length; // bytes of the datum; a string's length comes from String_Len
};

namespace V = S7ValueSets;

inline constexpr std::array<Code, 6> PLC_Type_Codes = {{
    {V::PLC_Types[0], 1},  // Logo0BA8
    {V::PLC_Types[1], 0},  // S7200
    {V::PLC_Types[2], 10}, // S7300
    {V::PLC_Types[3], 20}, // S7400
    {V::PLC_Types[4], 30}, // S71200
    {V::PLC_Types[5], 40}, // S71500
}};
inline constexpr quint8 PLC_Type_Default = 0;

// Codes 1 to 8 are the S7comm transport sizes of these types.
inline constexpr std::array<DataTypeCode, 9> Data_Type_Codes = {{
    {V::Data_Types[0], 1, 1},  // Bit
    {V::Data_Types[1], 2, 1},  // Byte
    {V::Data_Types[2], 3, 1},  // Char
    {V::Data_Types[3], 4, 2},  // Word
    {V::Data_Types[4], 5, 2},  // Int
    {V::Data_Types[5], 6, 4},  // DWord
    {V::Data_Types[6], 7, 4},  // DInt
    {V::Data_Types[7], 8, 4},  // Real
    {V::Data_Types[8], 25, 0}, // String
}};
inline constexpr quint8 Data_Type_Bit = 1;
inline constexpr quint8 Data_Type_String = 25;
inline constexpr DataTypeCode Data_Type_Default = {{}, 1, 1};

inline constexpr std::array<Code, 7> Data_Identifier_Codes = {{
    {V::Data_Identifiers[0], 8},  // OB
    {V::Data_Identifiers[1], 10}, // DB
    {V::Data_Identifiers[2], 11}, // SDB
    {V::Data_Identifiers[3], 12}, // FC
    {V::Data_Identifiers[4], 13}, // SFC
    {V::Data_Identifiers[5], 14}, // FB
    {V::Data_Identifiers[6], 15}, // SFB
}};
inline constexpr quint8 Data_Identifier_Default = 8;

// The S7comm area codes.
inline constexpr std::array<Code, 4> PLC_Area_Codes = {{
    {V::PLC_Areas[0], 0x80}, // Direct peripheral access (P)
    {V::PLC_Areas[1], 0x81}, // Inputs (I)
    {V::PLC_Areas[2], 0x82}, // Output (Q)
    {V::PLC_Areas[3], 0x83}, // Flags (M) (Merker)
}};
inline constexpr quint8 PLC_Area_Default = 0x80;

} // namespace RuleCodes

// Text to code; a missing attribute is passed as the empty text.
quint8 PLC_Type_Code(QStringView text);
RuleCodes::DataTypeCode Data_Type_Code(QStringView text);
quint8 Data_Identifier_Code(QStringView text);
// The length in bytes a rule's datum takes in the data array, as the image
// gives it: the type's length, or for a String the string length as a number
// (its low 8 bits; 0 when it is no number).
quint8 Data_Len_Of(QStringView dataType, QStringView stringLen);
quint8 PLC_Area_Code(QStringView text);

// Code back to text, for reading an image; nothing for a code no text gives.
// Code 0 reads as "S7200", the one listed type that has it.
std::optional<QString> plcTypeText(quint8 code);
std::optional<QString> dataTypeText(quint8 code);
std::optional<QString> dataIdentifierText(quint8 code);
std::optional<QString> plcAreaText(quint8 code);
