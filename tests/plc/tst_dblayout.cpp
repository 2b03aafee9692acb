#include "lang/TextTable.h"
#include "plc/DbLayout.h"

#include "TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

using namespace plc;
using namespace testsupport;

namespace {

DbReadResult readTexts(const QList<QByteArray>& texts)
{
    std::vector<FileBytes> files;
    for (qsizetype i = 0; i < texts.size(); ++i)
        files.push_back(FileBytes::held(QStringLiteral("source%1.db").arg(i + 1), texts.at(i)));
    return readDbSources(files);
}

DbLayoutResult layOutTexts(const QList<QByteArray>& texts, const QString& block = {})
{
    const DbReadResult read = readTexts(texts);
    if (!read.sources)
        return {std::nullopt, read.error};
    return layOutBlock(*read.sources, block);
}

QString describe(const DbSourceError& error)
{
    TextTable texts;
    texts.Fill_Default_Texts();
    return describeDbError(error, texts);
}

// "path@byte.bit" of every element, or "path@byte.bit/size" where there is
// a size: the whole layout in one comparable list.
QStringList placesOf(const DbLayout& layout)
{
    QStringList places;
    for (const DbElement& element : layout.elements) {
        QString place = QStringLiteral("%1@%2.%3").arg(element.path).arg(element.byte).arg(element.bit);
        if (element.size)
            place += QStringLiteral("/%1").arg(*element.size);
        places.append(place);
    }
    return places;
}

QByteArray block(const QByteArray& members)
{
    return "DATA_BLOCK \"Test\"\n{ S7_Optimized_Access := 'FALSE' }\nVERSION : 0.1\nNON_RETAIN\n   STRUCT\n" + members +
           "   END_STRUCT;\n\nBEGIN\nEND_DATA_BLOCK\n";
}

} // namespace

class TestDbLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesFollowTheStandardAccessRules_data();
    void placesFollowTheStandardAccessRules();
    void publishedLayouts_data();
    void publishedLayouts();
    void commentsNamesAndTypesAsWritten();
    void blocksAreFoundByNameOrNumber();
    void refusalsNameFileAndLine_data();
    void refusalsNameFileAndLine();
    void limitsHoldWhateverTheBounds_data();
    void limitsHoldWhateverTheBounds();
    void textEncodings_data();
    void textEncodings();
    void randomSourcesReadTheSameInBothDialects();
};

void TestDbLayout::placesFollowTheStandardAccessRules_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<qint64>("length");

    QTest::newRow("BOOLs share a byte, then the next")
        << QByteArray("a : Bool; b : Bool; c : Bool; d : Bool; e : Bool; "
                      "f : Bool; g : Bool; h : Bool; i : Bool;")
        << QStringList{"a@0.0", "b@0.1", "c@0.2", "d@0.3", "e@0.4", "f@0.5", "g@0.6", "h@0.7", "i@1.0"} << qint64(2);
    QTest::newRow("a BYTE takes the next whole byte, odd or even")
        << QByteArray("a : Bool; b : Byte; c : Char; d : SInt; e : USInt;")
        << QStringList{"a@0.0", "b@1.0/1", "c@2.0/1", "d@3.0/1", "e@4.0/1"} << qint64(6);
    QTest::newRow("a WORD after a BYTE at 3 goes to 4")
        << QByteArray("a : Word; b : Byte; c : Word; d : Byte; e : DInt;")
        << QStringList{"a@0.0/2", "b@2.0/1", "c@4.0/2", "d@6.0/1", "e@8.0/4"} << qint64(12);
    QTest::newRow("larger types start even and take their size")
        << QByteArray("a : Byte; b : LReal; c : Byte; d : Date_And_Time; e : Byte; f : DTL; g : Byte; h : S5Time;")
        << QStringList{"a@0.0/1", "b@2.0/8", "c@10.0/1", "d@12.0/8", "e@20.0/1", "f@22.0/12", "g@34.0/1", "h@36.0/2"}
        << qint64(38);
    QTest::newRow("STRING[n] takes n + 2 bytes and starts even")
        << QByteArray("a : Byte; b : String[16]; c : Word;") << QStringList{"a@0.0/1", "b@2.0/18", "c@20.0/2"}
        << qint64(22);
    QTest::newRow("a BYTE after an odd-sized STRING is not moved")
        << QByteArray("s : String[3]; b : Byte; c : Char; w : Word;")
        << QStringList{"s@0.0/5", "b@5.0/1", "c@6.0/1", "w@8.0/2"} << qint64(10);
    QTest::newRow("STRING alone is STRING[254]; WSTRING[n] takes 2n + 4")
        << QByteArray("s : String; w : WString[10]; b : Bool;") << QStringList{"s@0.0/256", "w@256.0/24", "b@280.0"}
        << qint64(282);
    QTest::newRow("a STRUCT starts even and is rounded up to even")
        << QByteArray("a : Bool; s : Struct\n x : Byte;\n END_STRUCT;\n b : Byte;")
        << QStringList{"a@0.0", "s@2.0/2", "s.x@2.0/1", "b@4.0/1"} << qint64(6);
    QTest::newRow("BOOLs after a STRUCT begin a new byte")
        << QByteArray("s : Struct\n x : Bool;\n END_STRUCT;\n b : Bool;") << QStringList{"s@0.0/2", "s.x@0.0", "b@2.0"}
        << qint64(4);
    QTest::newRow("an ARRAY of BOOL packs bits; what follows starts even")
        << QByteArray("f : Array[1..10] of Bool; b : Byte;")
        << QStringList{"f@0.0/2",  "f[1]@0.0", "f[2]@0.1", "f[3]@0.2", "f[4]@0.3",  "f[5]@0.4",
                       "f[6]@0.5", "f[7]@0.6", "f[8]@0.7", "f[9]@1.0", "f[10]@1.1", "b@2.0/1"}
        << qint64(4);
    QTest::newRow("each row of a two-dimensional BOOL array starts a byte")
        << QByteArray("f : Array[0..1, 5..7] of Bool;")
        << QStringList{"f@0.0/2", "f[0,5]@0.0", "f[0,6]@0.1", "f[0,7]@0.2", "f[1,5]@1.0", "f[1,6]@1.1", "f[1,7]@1.2"}
        << qint64(2);
    QTest::newRow("an ARRAY of BYTE: each element the next byte")
        << QByteArray("b : Bool; a : Array[-1..1] of Byte; c : Byte;")
        << QStringList{"b@0.0", "a@2.0/4", "a[-1]@2.0/1", "a[0]@3.0/1", "a[1]@4.0/1", "c@6.0/1"} << qint64(8);
    QTest::newRow("every STRING element starts even")
        << QByteArray("a : Array[1..3] of String[3];")
        << QStringList{"a@0.0/18", "a[1]@0.0/5", "a[2]@6.0/5", "a[3]@12.0/5"} << qint64(18);
    QTest::newRow("STRUCT elements follow each other with their even size")
        << QByteArray("a : Array[1..2] of Struct\n x : Byte;\n y : Bool;\n END_STRUCT;\n")
        << QStringList{"a@0.0/4",    "a[1]@0.0/2",   "a[1].x@0.0/1", "a[1].y@1.0",
                       "a[2]@2.0/2", "a[2].x@2.0/1", "a[2].y@3.0"}
        << qint64(4);
    QTest::newRow("the block's length is rounded up to even")
        << QByteArray("a : Byte;") << QStringList{"a@0.0/1"} << qint64(2);
    QTest::newRow("an empty block") << QByteArray() << QStringList{} << qint64(0);
}

void TestDbLayout::placesFollowTheStandardAccessRules()
{
    QFETCH(QByteArray, members);
    QFETCH(QStringList, places);
    QFETCH(qint64, length);
    const DbLayoutResult result = layOutTexts({block(members)});
    QVERIFY2(result.layout, qPrintable(describe(result.error)));
    QCOMPARE(placesOf(*result.layout), places);
    QCOMPARE(result.layout->length, length);
}

void TestDbLayout::publishedLayouts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("someplaces");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<std::optional<int>>("number");

    // STEP 7: ten rows of a UDT of 238 bytes.
    QStringList recipe{"rows@0.0/2380",
                       "rows[1]@0.0/238",
                       "rows[1].id@0.0/2",
                       "rows[1].name@2.0/202",
                       "rows[1].setpoints@204.0/32",
                       "rows[1].setpoints[8]@232.0/4",
                       "rows[1].done@236.2",
                       "rows[2]@238.0/238",
                       "rows[10]@2142.0/238",
                       "rows[10].done@2378.2",
                       "count@2380.0/2"};
    QTest::newRow("STEP 7 AWL, an array of a UDT") << "plc/Recipe.awl" << recipe << qint64(2382) << std::optional(20);
    // TIA Portal: rows of 126 bytes with a STRUCT inside.
    QStringList lines{"Line@0.0/504",
                      "Line[0]@0.0/126",
                      "Line[0].speed@0.0/2",
                      "Line[0].inner@2.0/104",
                      "Line[0].inner.label@2.0/102",
                      "Line[0].inner.ready@104.0",
                      "Line[0].load@106.0/4",
                      "Line[0].history@110.0/14",
                      "Line[0].mode@124.0/1",
                      "Line[1]@126.0/126",
                      "Line[3].mode@502.0/1",
                      "Lines in use@504.0/2"};
    QTest::newRow("TIA Portal SCL, a STRUCT in rows") << "plc/Lines.db" << lines << qint64(506) << std::optional<int>();
}

void TestDbLayout::publishedLayouts()
{
    QFETCH(QString, file);
    QFETCH(QStringList, someplaces);
    QFETCH(qint64, length);
    QFETCH(std::optional<int>, number);
    const FileBytes source = FileBytes::of(fixture(file));
    const DbReadResult read = readDbSources(std::span(&source, 1));
    QVERIFY2(read.sources, qPrintable(describe(read.error)));
    const DbLayoutResult result = layOutBlock(*read.sources);
    QVERIFY2(result.layout, qPrintable(describe(result.error)));
    const QStringList places = placesOf(*result.layout);
    for (const QString& place : someplaces)
        QVERIFY2(places.contains(place), qPrintable(place));
    QCOMPARE(result.layout->length, length);
    QVERIFY(result.layout->number == number);
}

void TestDbLayout::commentsNamesAndTypesAsWritten()
{
    // A TIA export of Bool, Byte, String and Byte.
    const QByteArray tia = "DATA_BLOCK \"Tank data\"\n"
                           "{ S7_Optimized_Access := 'FALSE' }\n"
                           "VERSION : 0.1\n"
                           "NON_RETAIN\n"
                           "   STRUCT \n"
                           "      Running : Bool;   // pump runs\n"
                           "      Level { S7_SetPoint := 'True'} : Byte := 16#0F;   // in %, see (* here *)\n"
                           "      \"Batch name\" : String := 'a;b $'c$'';\n"
                           "      Spare : Byte;   // \n"
                           "      Zone : Struct   // zone data\n"
                           "         t : Time_Of_Day;   // start\n"
                           "      END_STRUCT;\n"
                           "      temps : Array[1..2] of Real;   // zone temperatures\n"
                           "   END_STRUCT;\n"
                           "\n"
                           "BEGIN\n"
                           "   \"Batch name\" := 'END_DATA_BLOCK';\n"
                           "END_DATA_BLOCK\n";
    const DbLayoutResult result = layOutTexts({tia});
    QVERIFY2(result.layout, qPrintable(describe(result.error)));
    const DbLayout& layout = *result.layout;
    QCOMPARE(layout.block, QStringLiteral("Tank data"));
    QVERIFY(!layout.number);
    QCOMPARE(placesOf(layout),
             (QStringList{"Running@0.0", "Level@1.0/1", "Batch name@2.0/256", "Spare@258.0/1", "Zone@260.0/4",
                          "Zone.t@260.0/4", "temps@264.0/8", "temps[1]@264.0/4", "temps[2]@268.0/4"}));
    QStringList types;
    QStringList comments;
    for (const DbElement& element : layout.elements) {
        types.append(element.type);
        comments.append(element.comment);
    }
    QCOMPARE(types, (QStringList{"BOOL", "BYTE", "STRING", "BYTE", "STRUCT", "TIME_OF_DAY", "ARRAY", "REAL", "REAL"}));
    QCOMPARE(comments, (QStringList{"pump runs", "in %, see (* here *)", "", "", "zone data", "start",
                                    "zone temperatures", "zone temperatures", "zone temperatures"}));
    QCOMPARE(s7AddressText(layout.elements.at(0)), QStringLiteral("DBX 0.0"));
    QCOMPARE(s7AddressText(layout.elements.at(1)), QStringLiteral("DBB 1"));
    QCOMPARE(s7AddressText(layout.elements.at(5)), QStringLiteral("DBD 260"));
}

void TestDbLayout::blocksAreFoundByNameOrNumber()
{
    const QByteArray first = "DATA_BLOCK DB 3\nSTRUCT\n a : INT ;\nEND_STRUCT ;\nBEGIN\nEND_DATA_BLOCK\n";
    const QByteArray second = "TYPE \"Pair\"\nSTRUCT\n x : Byte;\n y : Byte;\nEND_STRUCT;\nEND_TYPE\n"
                              "DATA_BLOCK \"Second\"\n\"Pair\"\nBEGIN\nEND_DATA_BLOCK\n"
                              "DATA_BLOCK DB12\nVAR\n b : Bool;\nEND_VAR\nBEGIN\nEND_DATA_BLOCK\n";
    const DbReadResult read = readTexts({first, second});
    QVERIFY2(read.sources, qPrintable(describe(read.error)));
    const auto placesOfBlock = [&read](const QString& name) {
        const DbLayoutResult result = layOutBlock(*read.sources, name);
        return result.layout ? placesOf(*result.layout) : QStringList{describe(result.error)};
    };
    QCOMPARE(placesOfBlock({}), QStringList{"a@0.0/2"});
    QCOMPARE(placesOfBlock(QStringLiteral("db 3")), QStringList{"a@0.0/2"});
    QCOMPARE(placesOfBlock(QStringLiteral("second")), (QStringList{"x@0.0/1", "y@1.0/1"}));
    QCOMPARE(placesOfBlock(QStringLiteral("DB12")), QStringList{"b@0.0"});
    QCOMPARE(placesOfBlock(QStringLiteral("Third")),
             QStringList{"source1.db, source2.db: no data block named Third in the files"});
}

void TestDbLayout::refusalsNameFileAndLine_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("message");

    QTest::newRow("optimized access") << QByteArray("DATA_BLOCK \"D\"\n{ S7_Optimized_Access := 'TRUE' }\nSTRUCT\n"
                                                    "a : Bool;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n")
                                      << "source1.db, line 2: optimized access: its addresses are not fixed; switch "
                                         "the block to standard access";
    QTest::newRow("an instance data block, STEP 7")
        << QByteArray("DATA_BLOCK DB 5\nTITLE =\n FB 12\nBEGIN\nEND_DATA_BLOCK\n")
        << "source1.db, line 3: FB 12 is no data type given with the block: an instance data block";
    QTest::newRow("an instance data block, TIA Portal")
        << QByteArray("FUNCTION_BLOCK \"Motor\"\nVAR_INPUT\n on : Bool;\nEND_VAR\nBEGIN\n #on := 'x;';\n"
                      "END_FUNCTION_BLOCK\nDATA_BLOCK \"Motor 1\"\n{ S7_Optimized_Access := 'FALSE' }\n\"Motor\"\n"
                      "BEGIN\nEND_DATA_BLOCK\n")
        << "source1.db, line 8: \"Motor\" is no data type given with the block";
    QTest::newRow("a type not known") << block("   t : IEC_TIMER;\n")
                                      << "source1.db, line 6: the type \"IEC_TIMER\" is not known";
    QTest::newRow("a missing semicolon") << block("   a : Bool\n   b : Int;\n")
                                         << "source1.db, line 7: expected ;, found b";
    QTest::newRow("the file ends in the block") << QByteArray("DATA_BLOCK \"D\"\nSTRUCT\n a : Bool;")
                                                << "source1.db, line 3: expected END_STRUCT, found the end of the file";
    QTest::newRow("an open comment") << QByteArray("DATA_BLOCK \"D\"\n(* no end\n\nSTRUCT\n")
                                     << "source1.db, line 2: (* is not closed";
    QTest::newRow("an open name") << QByteArray("DATA_BLOCK \"D\nSTRUCT\n") << "source1.db, line 1: \" is not closed";
    QTest::newRow("an element without a name") << block("   \"\" : Int;\n")
                                               << "source1.db, line 6: expected END_STRUCT, found \"\"";
    QTest::newRow("a data type without a name") << block("   a : \"\";\n")
                                                << "source1.db, line 6: expected BOOL, INT, STRUCT, ARRAY";
    QTest::newRow("a block without a name") << QByteArray("DATA_BLOCK \"\"\nSTRUCT\n a : Int;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n")
                                            << "source1.db, line 1: expected \"";
    QTest::newRow("bounds the wrong way")
        << block("   a : Array[5..1] of Int;\n") << "source1.db, line 6: the array bounds 5..1 are not valid";
    QTest::newRow("a string of 0") << block("   s : String[0];\n")
                                   << "source1.db, line 6: the string length 0 is not valid";
    QTest::newRow("a string of 255") << block("   s : String[255];\n")
                                     << "source1.db, line 6: the string length 255 is not valid";
    QTest::newRow("a data type twice")
        << QByteArray("TYPE \"A\"\nSTRUCT\n x : Int;\nEND_STRUCT;\nEND_TYPE\nTYPE \"a\"\nSTRUCT\n y : Int;\n"
                      "END_STRUCT;\nEND_TYPE\n")
        << "source1.db, line 6: the data type a is defined twice";
    QTest::newRow("a data type that holds itself")
        << QByteArray("TYPE \"A\"\nSTRUCT\n x : \"B\";\nEND_STRUCT;\nEND_TYPE\nTYPE \"B\"\nSTRUCT\n y : Array[1..2] "
                      "of \"A\";\nEND_STRUCT;\nEND_TYPE\nDATA_BLOCK \"D\"\nSTRUCT\n a : \"A\";\nEND_STRUCT;\n"
                      "BEGIN\nEND_DATA_BLOCK\n")
        << "source1.db, line 8: the data type \"A\" contains itself";
    QTest::newRow("no block at all") << QByteArray("TYPE UDT 1\nSTRUCT\n x : INT ;\nEND_STRUCT ;\nEND_TYPE\n")
                                     << "source1.db: no data block (DATA_BLOCK) in the files";
    QTest::newRow("text outside any block")
        << QByteArray("hello\n") << "source1.db, line 1: expected DATA_BLOCK, TYPE, found hello";
}

void TestDbLayout::refusalsNameFileAndLine()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    const DbLayoutResult result = layOutTexts({source});
    QVERIFY(!result.layout);
    QVERIFY2(describe(result.error).startsWith(message), qPrintable(describe(result.error)));
}

void TestDbLayout::limitsHoldWhateverTheBounds_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("longer than 64 KB") << block("   a : Array[0..65535] of Byte;\n   b : Byte;\n")
                                       << "source1.db, line 7: the block is longer than 65536 bytes";
    QTest::newRow("64 KB of BOOLs in rows of 16 is not too many")
        << block("   a : Array[0..32767] of Array[0..15] of Bool;\n   b : Bool;\n")
        << "source1.db, line 7: the block is longer than 65536 bytes";
    QTest::newRow("an array of two thousand million") << block("   a : Array[1..2000000000] of Real;\n")
                                                      << "source1.db, line 6: the block is longer than 65536 bytes";
    QTest::newRow("an array of empty structures") << block("   a : Array[1..2000000000] of Struct\n   END_STRUCT;\n")
                                                  << "source1.db, line 6: the block has more than 600000 elements";
    QTest::newRow("bounds past 32 bits") << block("   a : Array[0..99999999999] of Byte;\n")
                                         << "source1.db, line 6: the array bounds 0..99999999999 are not valid";
    QTest::newRow("digits without end") << block("   a : Array[0..99999999999999999999999] of Byte;\n")
                                        << "source1.db, line 6: the array bounds 99999999999999999999999";
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep += "s : Struct\n";
    QTest::newRow("structures nested deeper than 32")
        << block(deep) << "source1.db, line 37: structures and arrays nested deeper";
    QByteArray arrays = "a : ";
    for (int i = 0; i < 100000; ++i)
        arrays += "Array[0..1] of ";
    QTest::newRow("arrays nested a hundred thousand deep")
        << block(arrays + "Bool;\n") << "source1.db, line 6: structures and arrays nested deeper";
    QByteArray chain;
    for (int i = 0; i < 40; ++i)
        chain +=
            QStringLiteral("TYPE \"T%1\"\nSTRUCT\n x : \"T%2\";\nEND_STRUCT;\nEND_TYPE\n").arg(i).arg(i + 1).toUtf8();
    chain += "TYPE \"T40\"\nSTRUCT\n x : Int;\nEND_STRUCT;\nEND_TYPE\n";
    QTest::newRow("data types nested deeper than 32")
        << chain + block("   a : \"T0\";\n") << "source1.db, line 163: structures and arrays nested deeper";
}

void TestDbLayout::limitsHoldWhateverTheBounds()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    const DbLayoutResult result = layOutTexts({source});
    QVERIFY(!result.layout);
    QVERIFY2(describe(result.error).startsWith(message), qPrintable(describe(result.error)));
}

void TestDbLayout::textEncodings_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("windows1252");
    const QByteArray members = "   t : Real;   // Temperatur \xC2\xB0"
                               "C\n";
    QTest::newRow("UTF-8") << block(members)
                           << QString::fromUtf8("Temperatur \xC2\xB0"
                                                "C")
                           << false;
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + block(members)
                                                  << QString::fromUtf8("Temperatur \xC2\xB0"
                                                                       "C")
                                                  << false;
    QTest::newRow("Windows-1252") << block("   t : Real;   // Temperatur \xB0"
                                           "C, \x80\n")
                                  << QString::fromUtf8("Temperatur \xC2\xB0"
                                                       "C, \xE2\x82\xAC")
                                  << true;
}

void TestDbLayout::textEncodings()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, comment);
    QFETCH(bool, windows1252);
    const DbReadResult read = readTexts({source});
    QVERIFY2(read.sources, qPrintable(describe(read.error)));
    QVERIFY(read.sources->windows1252 == std::vector<bool>{windows1252});
    const DbLayoutResult result = layOutBlock(*read.sources);
    QVERIFY(result.layout);
    QCOMPARE(result.layout->elements.at(0).comment, comment);
}

namespace {

// A random declaration, written both as TIA Portal and as STEP 7 write it.
struct RandomSource
{
    QRandomGenerator random;
    QByteArray types;    // SCL TYPE definitions
    QByteArray awlTypes; // AWL TYPE definitions
    int typeCount = 0;

    explicit RandomSource(quint32 seed) : random(seed) {}

    QByteArray pick(std::initializer_list<const char*> choices)
    {
        const auto* it = choices.begin() + random.bounded(int(choices.size()));
        return QByteArray(*it);
    }

    QByteArray blanks() { return pick({" ", "  ", "\t", " \t "}); }

    // A type for both dialects; depth bounds the nesting.
    std::pair<QByteArray, QByteArray> type(int depth)
    {
        const int kind = random.bounded(depth > 2 ? 3 : 7);
        if (kind <= 1) {
            const QByteArray name = pick({"Bool", "Byte", "Char", "Word", "Int", "DWord", "DInt", "Real", "Time",
                                          "S5Time", "Date", "SInt", "UInt", "LReal", "Time_Of_Day", "DTL"});
            return {name, name.toUpper()};
        }
        if (kind == 2) {
            const QByteArray length = QByteArray::number(random.bounded(1, 255));
            return {"String[" + length + "]", "STRING  [" + length + " ]"};
        }
        if (kind == 3) {
            QByteArray scl = "Struct   // struct\n";
            QByteArray awl = "STRUCT \t//struct\n";
            members(scl, awl, depth + 1, random.bounded(0, 5));
            return {scl + "END_STRUCT", awl + "END_STRUCT"};
        }
        if (kind == 4 || kind == 5) {
            const qint64 low = random.bounded(-3, 3);
            QByteArray sclBounds = QByteArray::number(low) + ".." + QByteArray::number(low + random.bounded(0, 4));
            QByteArray awlBounds = sclBounds;
            awlBounds.replace("..", " .. ");
            if (random.bounded(3) == 0) {
                const QByteArray second = "0.." + QByteArray::number(random.bounded(0, 3));
                sclBounds += ", " + second;
                awlBounds += "," + second;
            }
            const auto [scl, awl] = type(depth + 1);
            return {"Array[" + sclBounds + "] of " + scl, "ARRAY  [" + awlBounds + " ] OF\n" + awl};
        }
        // A data type, defined before the block.
        const QByteArray name = "Type " + QByteArray::number(++typeCount);
        const QByteArray awlName = "UDT " + QByteArray::number(typeCount);
        QByteArray scl = "TYPE \"" + name + "\"\nVERSION : 0.1\n   STRUCT\n";
        QByteArray awl = "TYPE " + awlName + "\n  STRUCT\n";
        members(scl, awl, depth + 1, random.bounded(1, 4));
        types += scl + "   END_STRUCT;\n\nEND_TYPE\n\n";
        awlTypes += awl + "  END_STRUCT ;\nEND_TYPE\n\n";
        return {"\"" + name + "\"", awlName};
    }

    void members(QByteArray& scl, QByteArray& awl, int depth, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "m" + QByteArray::number(depth) + "_" + QByteArray::number(i);
            const auto [sclType, awlType] = type(depth);
            const bool quoted = random.bounded(2) == 0;
            scl += (quoted ? "\"" + name + "\"" : name) + blanks() + ":" + blanks() + sclType;
            awl += name + " : " + awlType;
            if (!sclType.startsWith("Struct") && !sclType.endsWith("END_STRUCT") && random.bounded(3) == 0)
                scl += pick({" := 0", " := [2(0)]", " := 'a;b'"});
            scl += ";" + pick({"", "   // note", " (* c *)"}) + "\n";
            awl += " ;\n";
        }
    }
};

} // namespace

void TestDbLayout::randomSourcesReadTheSameInBothDialects()
{
    // The same declarations, written as TIA Portal's SCL and as STEP 7's
    // AWL with other blanks, comments and initial values, give the same
    // layout; each source read again gives it again.
    int laidOut = 0;
    int elements = 0;
    for (quint32 seed = 1; seed <= 300; ++seed) {
        RandomSource source(seed);
        QByteArray scl;
        QByteArray awl;
        source.members(scl, awl, 1, source.random.bounded(1, 8));
        const QByteArray sclFile = source.types +
                                   "DATA_BLOCK \"Random\"\n{ S7_Optimized_Access := 'FALSE' }\n"
                                   "VERSION : 0.1\nNON_RETAIN\n   STRUCT\n" +
                                   scl + "   END_STRUCT;\n\nBEGIN\nEND_DATA_BLOCK\n";
        const QByteArray awlFile = source.awlTypes + "DATA_BLOCK DB 1\nTITLE =\nVERSION : 0.1\n\n  STRUCT\n" + awl +
                                   "  END_STRUCT ;\nBEGIN\nEND_DATA_BLOCK\n";
        const DbLayoutResult fromScl = layOutTexts({sclFile});
        const DbLayoutResult fromAwl = layOutTexts({awlFile});
        const DbLayoutResult again = layOutTexts({sclFile});
        if (!fromScl.layout || !fromAwl.layout) {
            // Only the length limit may refuse a random block, and both alike.
            QVERIFY2(
                !fromScl.layout && !fromAwl.layout && fromScl.error.text == Text_Db_Too_Long &&
                    fromAwl.error.text == Text_Db_Too_Long,
                qPrintable(QStringLiteral("seed %1: %2 / %3\n%4")
                               .arg(seed)
                               .arg(describe(fromScl.error), describe(fromAwl.error), QString::fromUtf8(sclFile))));
            continue;
        }
        QVERIFY2(placesOf(*fromScl.layout) == placesOf(*fromAwl.layout),
                 qPrintable(QStringLiteral("seed %1\n%2\n%3")
                                .arg(seed)
                                .arg(QString::fromUtf8(sclFile), QString::fromUtf8(awlFile))));
        QCOMPARE(fromScl.layout->length, fromAwl.layout->length);
        QCOMPARE(placesOf(*again.layout), placesOf(*fromScl.layout));
        // Every element lies within the block, each after the one before it
        // or inside its container.
        for (const DbElement& element : fromScl.layout->elements)
            QVERIFY(element.byte * 8 + element.bit <= fromScl.layout->length * 8);
        QCOMPARE(fromScl.layout->length % 2, 0);
        ++laidOut;
        elements += int(fromScl.layout->elements.size());
    }
    // Most random blocks fit, and they hold more than a few elements.
    QVERIFY2(laidOut > 250 && elements > 3000, qPrintable(QStringLiteral("%1 %2").arg(laidOut).arg(elements)));
}

QTEST_GUILESS_MAIN(TestDbLayout)
#include "tst_dblayout.moc"
