#pragma once

#include "common/SafeFile.h"
#include "plc/S7Types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class TextTable;

// The declarations of S7 data blocks and their data types (UDTs), read from
// the text sources the PLC's engineering tools generate: TIA Portal's SCL
// form (.db, .udt) and STEP 7's AWL form (.awl). What is read is what the
// layout needs: names, types, array bounds and the members' comments.
// Initial values, attributes, the BEGIN section and the blocks of code a file
// may also hold are passed over.
//
// The reader makes one pass over each file, and its work and memory grow
// with the file's size alone; nesting is bounded (Max_Nesting), so no file
// can run it out of stack.
namespace plc {

struct Member;

struct ArrayBounds
{
    qint64 low = 0;
    qint64 high = 0;
};

// A type as a declaration states it.
struct DeclaredType
{
    enum class Kind
    {
        Elementary,
        String,
        WString,
        Struct,
        Array,
        Named, // a data type (UDT) named by the declaration, found by name
    };
    Kind kind = Kind::Struct;
    // The type as written: upper case for elementary types and strings
    // ("INT", "TOD", "STRING[16]", "STRING"), else "STRUCT", "ARRAY", or the
    // data type's name in double quotes.
    QString written;
    const ElementaryType* elementary = nullptr;  // Elementary
    int length = 0;                              // String and WString: the maximum length
    std::vector<Member> members;                 // Struct
    std::vector<ArrayBounds> bounds;             // Array, one per dimension
    std::shared_ptr<const DeclaredType> element; // Array
    QString name;                                // Named: as the sources name it ("Motor", "UDT 1")
    int line = 0;                                // where the type is written
};

struct Member
{
    QString name; // without quotes
    DeclaredType type;
    QString comment; // the // comment on the declaration's line
    int line = 0;
};

// Where a declaration stands: a file of those given, and a line in it.
struct SourcePlace
{
    int file = 0; // index into the files read
    int line = 0;
};

struct DataBlockSource
{
    QString name;              // as the source names it: "Tank data"; "DB10" for DATA_BLOCK DB 10
    std::optional<int> number; // when the source states it (DB 10, DB10)
    DeclaredType type;         // a Struct of its members, or Named: a block of a data type
    SourcePlace place;
};

struct DataTypeSource
{
    QString name; // "Motor", or "UDT 1" for TYPE UDT 1
    DeclaredType type;
    SourcePlace place;
};

struct DbSources
{
    QStringList files; // the paths, for messages
    std::vector<DataBlockSource> blocks;
    std::vector<DataTypeSource> types;
    QStringList functionBlocks;    // the names of the function blocks the files hold
    std::vector<bool> windows1252; // per file: it was not UTF-8 and was read as Windows-1252
};

// Why a source cannot be read or laid out: a text of the table with its
// arguments, and the place. A line of 0 names the file as a whole.
struct DbSourceError
{
    QString file;
    int line = 0;
    int text = 0;
    QStringList args;
};

struct DbReadResult
{
    std::optional<DbSources> sources;
    DbSourceError error;
};

// Structures, arrays and data types nested deeper than this are refused.
inline constexpr int Max_Nesting = 32;

// Reads the files in the order given; a data type may be used in any of them.
DbReadResult readDbSources(std::span<const FileBytes> files);

// "FILE, line N: what is wrong", in the table's language.
QString describeDbError(const DbSourceError& error, const TextTable& texts);

// The texts of the reader's and the layout's messages (%1, %2 their
// arguments).
inline constexpr int Text_Db_Place = 1700;           // "%1, line %2: "
inline constexpr int Text_Db_File = 1701;            // "%1: "
inline constexpr int Text_Db_Optimized = 1702;       // optimized access
inline constexpr int Text_Db_Instance = 1703;        // %1 is no data type here: an instance data block
inline constexpr int Text_Db_Unknown_Type = 1704;    // the type %1 is not known
inline constexpr int Text_Db_Expected = 1705;        // expected %1, found %2
inline constexpr int Text_Db_End_Of_File = 1706;     // "the end of the file"
inline constexpr int Text_Db_Unclosed = 1707;        // %1 is not closed
inline constexpr int Text_Db_Twice = 1708;           // the data type %1 is defined twice
inline constexpr int Text_Db_Contains_Itself = 1709; // the data type %1 contains itself
inline constexpr int Text_Db_No_Block = 1710;        // no data block in the files
inline constexpr int Text_Db_No_Such_Block = 1711;   // no data block named %1
inline constexpr int Text_Db_Too_Long = 1712;        // longer than %1 bytes
inline constexpr int Text_Db_Too_Many = 1713;        // more than %1 elements
inline constexpr int Text_Db_Too_Deep = 1714;        // nested deeper than %1 levels
inline constexpr int Text_Db_Bounds = 1715;          // array bounds %1 not valid
inline constexpr int Text_Db_String_Length = 1716;   // string length %1 not valid
inline constexpr int Text_Db_Unreadable = 1717;      // the file cannot be read: %1
inline constexpr int Text_Db_Missing = 1718;         // there is no such file

} // namespace plc
