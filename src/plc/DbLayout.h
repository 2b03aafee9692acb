#pragma once

#include "plc/DbSource.h"

#include <QString>

#include <optional>
#include <vector>

// Where every variable of a data block with standard access lies: the rules
// of S7's layout applied to the declarations read from the sources.
//
//  - BOOL takes the next free bit; BOOLs in a row share a byte.
//  - BYTE, CHAR, SINT and USINT take the next whole byte, odd or even.
//  - Every larger type, STRING[n] (n + 2 bytes) and WSTRING[n] (2n + 4)
//    start on the next even byte.
//  - A STRUCT or data type starts on an even byte; its size is rounded up
//    to even.
//  - An ARRAY starts on an even byte; BOOL elements pack as bits, each row
//    of a BOOL array of more than one dimension starting a new byte; other
//    elements follow each other by their own rules; what follows the ARRAY
//    starts on an even byte.
//  - The block's length is rounded up to even.
namespace plc {

struct DbElement
{
    QString path; // member names joined by ".", array indices as [i] or [i,j]
    QString type; // as DeclaredType::written
    qint64 byte = 0;
    int bit = 0;
    std::optional<qint64> size; // in bytes; none for a BOOL
    QString comment;
    DeclaredType::Kind kind = DeclaredType::Kind::Elementary; // Named for a data type used here
    const ElementaryType* elementary = nullptr;               // Elementary
    int length = 0;                                           // String, WString
    int depth = 0;                                            // 0 for the block's own members

    bool isContainer() const
    {
        return kind == DeclaredType::Kind::Struct || kind == DeclaredType::Kind::Array ||
               kind == DeclaredType::Kind::Named;
    }
};

struct DbLayout
{
    QString block;
    std::optional<int> number;
    qint64 length = 0; // in bytes
    // In declaration order, each container before its members.
    std::vector<DbElement> elements;
};

struct DbLayoutResult
{
    std::optional<DbLayout> layout;
    DbSourceError error;
};

// A data block with standard access holds at most 64 KB, and a rule's
// PLC_Add addresses no more.
inline constexpr qint64 Max_Block_Length = 65536;
// More elements than a block of that length can hold: 524 288 BOOLs, and
// with their containers (a BOOL array in each even pair of bytes) fewer
// than 560 000. An array of empty structures, which take no byte, meets this
// bound instead of the length.
inline constexpr qint64 Max_Block_Elements = 600'000;

// The layout of the block of that name (letter case aside; DB10 also finds
// DATA_BLOCK DB 10), or of the first block when name is empty.
DbLayoutResult layOutBlock(const DbSources& sources, const QString& name = {});

// The address as S7 writes it: DBX 12.3 for a BOOL, DBB 5 for a byte, DBW 14
// for a word, DBD 16 for a double word, DBB for anything larger.
QString s7AddressText(const DbElement& element);

} // namespace plc
