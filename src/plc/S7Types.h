#pragma once

#include <QStringView>
#include <QtGlobal>

// The elementary types of S7 data blocks with standard (not optimized)
// access, and how each is placed there. The one table the data-block layout,
// the rules made from a block and the fill series of PLC addresses go by.
namespace plc {

// Where the next variable of a type starts.
enum class Placement
{
    Bit,  // the next free bit (BOOL)
    Byte, // the next whole byte, odd or even (BYTE, CHAR, SINT, USINT)
    Even, // the next even byte (every larger type, STRING, STRUCT, ARRAY)
};

struct ElementaryType
{
    const char* name; // upper case, as S7 sources write it
    int size;         // in bytes; 0 for BOOL, which takes one bit
    Placement placement;
    // The rule's Data_Type that reads a variable of this type, or nullptr
    // when the converter has no counterpart (LREAL, DATE_AND_TIME, ...).
    const char* ruleType;
};

// Whether word is keyword (written in upper case) whatever its letter case:
// S7 sources write BOOL, Bool and bool alike.
bool isKeyword(QStringView word, const char* upper);

// The elementary type a source names, letter case aside (TOD and
// TIME_OF_DAY, DT and DATE_AND_TIME are the same type), or nullptr. STRING
// and WSTRING take a length and are not in this table.
const ElementaryType* elementaryType(QStringView name);

// The placement of a variable that a rule's Data_Type reads ("Bit", "Word",
// "String", ...), or nullptr for a text that names no type. The text is
// matched as the image compiler matches it: exactly.
const ElementaryType* typeOfRuleDataType(QStringView dataType);

// A byte and bit of a data block.
struct S7Place
{
    qint64 byte = 0;
    int bit = 0;
    bool operator==(const S7Place&) const = default;
};

// Where the variable a rule of nextDataType reads lies when it follows the
// one at `at` that a rule of dataType (and stringLength) reads, as S7 places
// it: after a STRING[16] at 16 a Word is at 34, a Word after a Byte at 3 at
// 4, a Bit after a Bit at 2.7 at 3.0. A type no rule names counts as a byte.
S7Place nextS7Place(S7Place at, QStringView dataType, QStringView stringLength, QStringView nextDataType);

// The longest STRING a data block holds, and the length of a STRING written
// without one.
inline constexpr int Max_String_Length = 254;
// The longest WSTRING.
inline constexpr int Max_WString_Length = 16382;

// Bytes a STRING[n] takes: the maximum and the actual length, then n
// characters. A WSTRING[n] takes two words of lengths and n characters of
// two bytes.
inline constexpr int stringSize(int length)
{
    return length + 2;
}
inline constexpr int wstringSize(int length)
{
    return 2 * length + 4;
}

} // namespace plc
