/*
 * Tests how one S7 rule list is read from CSV and written to CSV, using byte arrays rather than
 * files, except in the final round trip. Expected rules are written as sparse "Field=text" lists.
 * fullRow expands them into one text per field of the list kind, so they can be compared with what
 * s7ListFromCsv returns. Refusals are checked by error kind, line, column and detail. The writer
 * is checked against exact bytes after s7SetListRows has filled a list. The last test saves random
 * rules with S7ProtocolModel, loads them, exports and imports each list, and requires the saved
 * XML to match byte for byte.
 */
#include "common/SafeFile.h"
#include "lang/TextTable.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"

#include "TestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testsupport;

// One S7 list to CSV and back: the reader's tolerance and refusals, the
// writer's exact bytes, and the round trip through S7_Protocol.xml.
class TestS7Csv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // The reader slots feed raw bytes to s7ListFromCsv; most of them are data-driven, so each
    // _data slot supplies the rows its partner runs.
    void readerTakesWhatSpreadsheetsWrite_data();
    void readerTakesWhatSpreadsheetsWrite();
    void readerRefusesWithThePlace_data();
    void readerRefusesWithThePlace();
    void readerRefusesTooLargeInput();
    void readerTakesWindows1252_data();
    void readerTakesWindows1252();
    void messagesComeFromTheTextTable();

    // The writer slots build an S7RuleList, turn it into CSV, and read the result back, so each
    // byte layout is also shown to survive import.
    void writerWritesExactBytes_data();
    void writerWritesExactBytes();
    void rowCountEndsAtTheLastRuleThatIsNotFresh();
    void formulaLikeTextsAreGuarded_data();
    void formulaLikeTextsAreGuarded();

    // The last two slots work on whole lists: they check which rules s7SetListRows reports as
    // changed and run the save/export/import/save cycle.
    void setRowsReplacesTheWholeList();
    void roundTripThroughTheSavedFile();

private:
    // Filled once with the default texts in initTestCase. It turns reader errors into readable
    // messages in failing checks, and it is the expected source of the English wording in
    // messagesComeFromTheTextTable.
    TextTable m_texts;
};

namespace {

using Kind = S7CsvError::Kind;

// The exact header the writer puts out for a read list: 19 names in list order, without OnChange
// and OnCMD. The expected row bytes below count their commas against it, for example 18 commas for
// 19 fields.
const QByteArray kReadHeader = "Enable,PLC_Address,PLC_Port,PLC_Type,Rack,Slot,Data_Type,String_Len,Data_Identifier,"
                               "DB_Number,PLC_Area,PLC_Add,PLC_Bit,PollTime,Position,Bit,Swap,SwapWord,Mnemonic";
// The write list's header: the same order as the read list, with OnChange and OnCMD between
// PollTime and Position, giving 21 columns.
const QByteArray kWriteHeader = "Enable,PLC_Address,PLC_Port,PLC_Type,Rack,Slot,Data_Type,String_Len,"
                                "Data_Identifier,DB_Number,PLC_Area,PLC_Add,PLC_Bit,PollTime,OnChange,OnCMD,"
                                "Position,Bit,Swap,SwapWord,Mnemonic";

// Looks the name up among the write list's fields, which the two headers show to include every
// read field. The match is exact, so a misspelt name in the test data stops the run through qFatal
// instead of passing quietly.
S7Field fieldNamed(QStringView name)
{
    for (S7Field field : s7ListFields(S7ListKind::Write)) {
        if (s7FieldName(field) == name)
            return field;
    }
    qFatal("no field %s", qPrintable(name.toString()));
}

// A rule written as "Field=text" pairs for the fields that are not fresh;
// every other field takes its fresh value.
using Sparse = QStringList;

// Builds a row in the kind's field order, where Enable is "Y" and every other field is empty, as
// in a fresh rule. Each pair is split at its first '=', so the text may hold '=' itself:
// "Mnemonic==1+1" sets Mnemonic to "=1+1". A field that this kind lacks, such as OnCMD in a read
// list, aborts the run.
QStringList fullRow(S7ListKind kind, const Sparse& sparse)
{
    const std::span<const S7Field> fields = s7ListFields(kind);
    QStringList row;
    for (S7Field field : fields)
        row.append(field == S7Field::Enable ? QStringLiteral("Y") : QString());
    for (const QString& pair : sparse) {
        const qsizetype equals = pair.indexOf(u'=');
        const S7Field field = fieldNamed(QStringView(pair).first(equals));
        const auto at = std::find(fields.begin(), fields.end(), field);
        if (at == fields.end())
            qFatal("%s is no field of this list", qPrintable(pair));
        row[at - fields.begin()] = pair.sliced(equals + 1);
    }
    return row;
}

// An empty Sparse entry gives a fresh rule, which is how expected lists stand for the blank lines
// that the reader keeps as rules.
std::vector<QStringList> fullRows(S7ListKind kind, const QList<Sparse>& rows)
{
    std::vector<QStringList> full;
    for (const Sparse& row : rows)
        full.push_back(fullRow(kind, row));
    return full;
}

QByteArray manyRows(int count, const QByteArray& separator = "\n")
{
    QByteArray csv = "PLC_Address" + separator;
    for (int i = 1; i <= count; ++i)
        csv += "10.0.0." + QByteArray::number(i % 250) + separator;
    return csv;
}

// The expected rules for manyRows(count), built with the same i % 250 formula, so the two stay in
// step for any count.
QList<Sparse> manyRowsRead(int count)
{
    QList<Sparse> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("PLC_Address=10.0.0.") + QString::number(i % 250)});
    return rows;
}

// Turns the error kind into a name, so a data row can hold the expected kind as a string and a
// failing QCOMPARE prints words instead of a number. A value that is not listed gives an empty
// string and fails the comparison.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::NotText:
        return QStringLiteral("NotText");
    case Kind::UnknownHeader:
        return QStringLiteral("UnknownHeader");
    case Kind::RepeatedHeader:
        return QStringLiteral("RepeatedHeader");
    case Kind::TooManyFields:
        return QStringLiteral("TooManyFields");
    case Kind::BrokenQuoting:
        return QStringLiteral("BrokenQuoting");
    case Kind::TooManyRows:
        return QStringLiteral("TooManyRows");
    case Kind::TooLarge:
        return QStringLiteral("TooLarge");
    case Kind::Empty:
        return QStringLiteral("Empty");
    }
    return QString();
}

// Flattens all Rule_Count rules, starting at rule 1, into one string. Cells are joined by the unit
// separator and rules are closed by the record separator, so "a" + "bc" cannot look like "ab" +
// "c". Columns run from 1 to below columnCount(). Two lists compare equal only if every such cell
// matches.
QString listText(const S7RuleList& list)
{
    QString text;
    for (int rule = 1; rule <= S7RuleList::Rule_Count; ++rule) {
        for (int column = 1; column < list.columnCount(); ++column)
            text += list.cell(rule, column) + u'\x1f';
        text += u'\x1e';
    }
    return text;
}

// A text of the kinds that make CSV and XML hard: separators, quotes, line
// breaks of every sort, blanks at either end, tabs, non-ASCII (a character
// outside the BMP and a byte-order mark among them), the check-box letters,
// what a spreadsheet takes for a formula or a number, apostrophes before them.
QString randomText(QRandomGenerator& random)
{
    // Pieces are joined at random, so quotes, line ends, a leading "=", "+", "-", "@" or a
    // byte-order mark may land at the start, the end or the middle of a field.
    static const QStringList pieces = {
        QStringLiteral(","),  QStringLiteral(";"),      QStringLiteral("\""),         QStringLiteral("\"\""),
        QStringLiteral("\r"), QStringLiteral("\n"),     QStringLiteral("\r\n"),       QStringLiteral("\t"),
        QStringLiteral(" "),  QStringLiteral("Y"),      QStringLiteral("N"),          QStringLiteral("192.168.0.1"),
        QStringLiteral("é"),  QStringLiteral("€"),      QStringLiteral("\U0001D11E"), QStringLiteral("\uFEFF"),
        QStringLiteral("="),  QStringLiteral("Enable"), QStringLiteral("a"),          QStringLiteral("&<>'"),
        QStringLiteral("'"),  QStringLiteral("+"),      QStringLiteral("-"),          QStringLiteral("@"),
        QStringLiteral("5"),  QStringLiteral(".5"),
    };
    QString text;
    // bounded(6) gives 0 to 5 pieces, so about one text in six is empty and some fields stay at
    // their fresh value.
    const int count = random.bounded(6);
    for (int i = 0; i < count; ++i)
        text += pieces[random.bounded(pieces.size())];
    return text;
}

// A model saved by the program itself and loaded back, as the editor and
// the command line find it.
struct SavedRules
{
    QByteArray xml;
    std::unique_ptr<S7ProtocolModel> model = std::make_unique<S7ProtocolModel>();
};

} // namespace

// Runs once before all tests. m_texts must hold the default texts before any test builds an error
// message from it.
void TestS7Csv::initTestCase()
{
    m_texts.Fill_Default_Texts();
}

// The list kind is stored as int, because the data table holds plain types; each test converts it
// back with S7ListKind(kind).
void TestS7Csv::readerTakesWhatSpreadsheetsWrite_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<Sparse>>("rows");
    const int read = int(S7ListKind::Read);
    const int write = int(S7ListKind::Write);

    // A read list exactly as exported, with CRLF line ends. String_Len is empty in the bytes and
    // missing from the pairs, because an empty field and a fresh field are the same here.
    QTest::newRow("as exported") << read
                                 << kReadHeader + "\r\nN,10.0.0.1,102,S7300,0,2,Int,,DB,5,Inputs (I),20,0,100,10,0,N,Y,"
                                                  "Pump\r\n"
                                 << QList<Sparse>{{"Enable=N", "PLC_Address=10.0.0.1", "PLC_Port=102", "PLC_Type=S7300",
                                                   "Rack=0", "Slot=2", "Data_Type=Int", "Data_Identifier=DB",
                                                   "DB_Number=5", "PLC_Area=Inputs (I)", "PLC_Add=20", "PLC_Bit=0",
                                                   "PollTime=100", "Position=10", "Bit=0", "Swap=N", "SwapWord=Y",
                                                   "Mnemonic=Pump"}};
    // A header may name only some columns in any order. The empty Enable field yields Enable="",
    // not the fresh "Y", because a field that is present but empty stays empty.
    QTest::newRow("write list fields") << write << QByteArray("OnChange,OnCMD,Enable\nY,N,\n")
                                       << QList<Sparse>{{"OnChange=Y", "OnCMD=N", "Enable="}};
    QTest::newRow("header only") << read << kReadHeader + "\r\n" << QList<Sparse>{};
    // A header with no line end and no rules below it still reads as an empty list, not as an
    // Empty error.
    QTest::newRow("header without line end") << read << QByteArray("Enable") << QList<Sparse>{};
    QTest::newRow("LF and no final line end")
        << read << QByteArray("PLC_Address,Mnemonic\n1.1.1.1,a\n2.2.2.2,b")
        << QList<Sparse>{{"PLC_Address=1.1.1.1", "Mnemonic=a"}, {"PLC_Address=2.2.2.2", "Mnemonic=b"}};
    // A lone CR ends a line just as LF and CRLF do, so files written with old Mac line ends read
    // the same.
    QTest::newRow("lone CR line ends") << read << QByteArray("PLC_Address\r1.1.1.1\r2.2.2.2\r")
                                       << QList<Sparse>{{"PLC_Address=1.1.1.1"}, {"PLC_Address=2.2.2.2"}};
    // A leading UTF-8 byte-order mark is stripped before the header, so the first column is still
    // "Enable".
    QTest::newRow("byte-order mark") << read
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "Enable,Mnemonic\r\nN,x\r\n")
                                     << QList<Sparse>{{"Enable=N", "Mnemonic=x"}};
    // Only a mark at the very start of the file is stripped; inside a value it stays as U+FEFF.
    QTest::newRow("byte-order mark inside a value is kept")
        << read << QByteArray("Mnemonic\n\xEF\xBB\xBFx\n") << QList<Sparse>{{"Mnemonic=\uFEFFx"}};
    // The header uses ';', so ';' becomes the separator and the comma in "a,b" is plain text.
    QTest::newRow("semicolons, commas are text") << read << QByteArray("Enable;PLC_Address;Mnemonic\nN;1.1.1.1;a,b\n")
                                                 << QList<Sparse>{{"Enable=N", "PLC_Address=1.1.1.1", "Mnemonic=a,b"}};
    // The separator is found after the quoted "Enable": the first ';' outside quotes sets it, so
    // the ';' inside "x;y" stays in the value.
    QTest::newRow("separator after a quoted comma")
        << read << QByteArray("\"Enable\";\"Mnemonic\"\nN;\"x;y\"\n") << QList<Sparse>{{"Enable=N", "Mnemonic=x;y"}};
    // A doubled quote inside quotes becomes a single quote, and a quoted empty field "" is an
    // empty text.
    QTest::newRow("quoted fields") << read
                                   << QByteArray("Mnemonic,PLC_Type,PLC_Address\r\n\"a,b\",\"say \"\"hi\"\"\",\"\"\r\n")
                                   << QList<Sparse>{{"Mnemonic=a,b", "PLC_Type=say \"hi\"", "PLC_Address="}};
    // CRLF, LF and CR inside quotes reach the value unchanged; they are not turned into one kind
    // of line end.
    QTest::newRow("line breaks inside quotes kept as they are")
        << read << QByteArray("Mnemonic,Bit\n\"one\r\ntwo\nthree\rfour\",3\n")
        << QList<Sparse>{{"Mnemonic=one\r\ntwo\nthree\rfour", "Bit=3"}};
    // Header names are matched ignoring case and blanks around them (" ONCMD "), while the value
    // "m" is still taken as it stands.
    QTest::newRow("header names in any order and case")
        << write << QByteArray("mnemonic, ONCMD ,Plc_Address\nm,Y,1.2.3.4\n")
        << QList<Sparse>{{"Mnemonic=m", "OnCMD=Y", "PLC_Address=1.2.3.4"}};
    // Contrast with header names: values keep their blanks and tabs, and a port of " 102 " passes
    // because the reader does no range or format check.
    QTest::newRow("values are not trimmed nor checked")
        << read << QByteArray("PLC_Port,Position,Mnemonic\n 102 ,\t9999\t,  \n")
        << QList<Sparse>{{"PLC_Port= 102 ", "Position=\t9999\t", "Mnemonic=  "}};
    QTest::newRow("non-ASCII") << read << QByteArray("Mnemonic\nVentil \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\n")
                               << QList<Sparse>{{"Mnemonic=Ventil é€\U0001D11E"}};
    // DEL and the C1 control U+0085 are accepted, unlike the C0 controls refused in the rows
    // further on.
    QTest::newRow("DEL and C1 controls are text, as in XML")
        << read << QByteArray("Mnemonic\nx\x7F\xC2\x85y\n") << QList<Sparse>{{"Mnemonic=x\x7F\u0085y"}};
    QTest::newRow("missing columns are fresh, Enable Y")
        << read << QByteArray("Mnemonic\nx\n") << QList<Sparse>{{"Mnemonic=x"}};
    // A line with fewer fields than the header leaves the rest fresh, so Enable is "Y" here even
    // though the header names it.
    QTest::newRow("short line: the rest is fresh")
        << read << QByteArray("PLC_Address,Enable,Mnemonic\n1.1.1.1\n") << QList<Sparse>{{"PLC_Address=1.1.1.1"}};
    QTest::newRow("empty field is empty, even Enable")
        << read << QByteArray("PLC_Address,Enable\n1.1.1.1,\n") << QList<Sparse>{{"PLC_Address=1.1.1.1", "Enable="}};
    QTest::newRow("empty line between rules is a fresh rule")
        << read << QByteArray("Enable,PLC_Address\r\nN,1.1.1.1\r\n\r\nN,3.3.3.3\r\n")
        << QList<Sparse>{{"Enable=N", "PLC_Address=1.1.1.1"}, {}, {"Enable=N", "PLC_Address=3.3.3.3"}};
    // Empty lines after the last rule are dropped, whatever their line ends, so a trailing blank
    // block adds no rules.
    QTest::newRow("empty lines at the end are no rules")
        << read << QByteArray("Mnemonic\nx\n\n\r\n\n") << QList<Sparse>{{"Mnemonic=x"}};
    // A line holding only a blank is not empty: it gives a rule whose Mnemonic is " ".
    QTest::newRow("a line of blanks is a rule") << read << QByteArray("Mnemonic\n \n") << QList<Sparse>{{"Mnemonic= "}};
    QTest::newRow("empty lines before the header")
        << read << QByteArray("\r\n\nMnemonic\nx\n") << QList<Sparse>{{"Mnemonic=x"}};
    // 512 rules, the most the reader takes; 513 is refused further on.
    QTest::newRow("512 rules") << read << manyRows(512, "\r\n") << manyRowsRead(512);
    // Trailing empty lines do not count toward the 512, so this full list is not refused as too
    // long.
    QTest::newRow("512 rules and empty lines after them") << read << manyRows(512) + "\n\n\n" << manyRowsRead(512);
}

// Each row checks that the read succeeds and that every field of every rule equals the expanded
// sparse rows, fresh fields included.
void TestS7Csv::readerTakesWhatSpreadsheetsWrite()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, csv);
    QFETCH(QList<Sparse>, rows);
    const auto listKind = S7ListKind(kind);

    const S7CsvRows read = s7ListFromCsv(csv, listKind);
    QVERIFY2(read.ok(), qPrintable(describeCsvError(*read.error, m_texts)));
    QCOMPARE(read.rows, fullRows(listKind, rows));
}

// Line and column count from 1, and a quoted line break adds a line. Errors about the whole file
// (Empty, TooLarge) use 0 for both. detail carries the offending header name and is empty for
// every other kind.
void TestS7Csv::readerRefusesWithThePlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("detail");
    const int read = int(S7ListKind::Read);
    const int write = int(S7ListKind::Write);

    QTest::newRow("empty file") << read << QByteArray() << QStringLiteral("Empty") << 0 << 0 << "";
    // A byte-order mark and line ends alone hold no header, so the file counts as empty, not as
    // having a blank header.
    QTest::newRow("byte-order mark and line ends only")
        << read << QByteArray("\xEF\xBB\xBF\r\n\n") << QStringLiteral("Empty") << 0 << 0 << "";

    QTest::newRow("NUL in the header") << read << QByteArray("Enable,Mne\0monic\n", 17) << QStringLiteral("NotText")
                                       << 1 << 2 << "";
    QTest::newRow("control character in a value")
        << read << QByteArray("Enable,Mnemonic\nY,a\x01\n") << QStringLiteral("NotText") << 2 << 2 << "";
    QTest::newRow("control character inside quotes, third line")
        << read << QByteArray("Enable,Mnemonic\nY,\"a\r\nb\x1b\"\n") << QStringLiteral("NotText") << 3 << 2 << "";
    // A file that says it is UTF-8 (its byte-order mark) is held to it.
    QTest::newRow("Windows-1252 byte after a UTF-8 mark")
        << read << QByteArray("\xEF\xBB\xBFMnemonic\nVentil \xE9\n") << QStringLiteral("NotText") << 2 << 1 << "";
    // With a UTF-8 mark present, invalid UTF-8 is refused. Without one, the same bytes are read as
    // Windows-1252 in readerTakesWindows1252.
    QTest::newRow("overlong UTF-8 after a UTF-8 mark")
        << read << QByteArray("\xEF\xBB\xBFMnemonic\n\xC0\xAF\n") << QStringLiteral("NotText") << 2 << 1 << "";
    QTest::newRow("encoded surrogate after a UTF-8 mark")
        << read << QByteArray("\xEF\xBB\xBFMnemonic\n\xED\xA0\x80\n") << QStringLiteral("NotText") << 2 << 1 << "";
    QTest::newRow("beyond U+10FFFF after a UTF-8 mark")
        << read << QByteArray("\xEF\xBB\xBFMnemonic\n\xF4\x90\x80\x80\n") << QStringLiteral("NotText") << 2 << 1 << "";
    QTest::newRow("cut UTF-8 at the end after a UTF-8 mark") << read
                                                             << QByteArray("\xEF\xBB\xBF"
                                                                           "Enable,Mnemonic\nY,\xE2\x82")
                                                             << QStringLiteral("NotText") << 2 << 2 << "";
    // U+FFFF is refused even without a mark, although its bytes are valid UTF-8.
    QTest::newRow("U+FFFF") << read << QByteArray("Mnemonic\nx\xEF\xBF\xBF\n") << QStringLiteral("NotText") << 2 << 1
                            << "";
    // Falling back to Windows-1252 does not let control bytes through; they are still NotText.
    QTest::newRow("control character in a Windows-1252 file")
        << read << QByteArray("Mnemonic\nVentil \xE9\x01\n") << QStringLiteral("NotText") << 2 << 1 << "";
    QTest::newRow("UTF-16 file") << read
                                 << QByteArray("\xFF\xFE"
                                               "E\0n\0",
                                               6)
                                 << QStringLiteral("NotText") << 1 << 1 << "";
    // A control byte after a closing quote is reported as NotText, not as text after the quote, so
    // the text check wins over quoting here.
    QTest::newRow("control byte after a closing quote")
        << read << QByteArray("Mnemonic\n\"a\"\x02\n") << QStringLiteral("NotText") << 2 << 1 << "";

    QTest::newRow("unknown header") << read << QByteArray("Enable,Colour\n") << QStringLiteral("UnknownHeader") << 1
                                    << 2 << "Colour";
    // OnChange exists only in the write list, so a read list refuses it like any other unknown
    // name.
    QTest::newRow("write field in the read list")
        << read << QByteArray("Enable;OnChange\n") << QStringLiteral("UnknownHeader") << 1 << 2 << "OnChange";
    // The header has no line end. The offending name is given as its first 40 characters followed
    // by "...", so a message never holds the 5000-character name.
    QTest::newRow("long header name is cut for the message")
        << read << "Enable," + QByteArray(5000, 'x') << QStringLiteral("UnknownHeader") << 1 << 2
        << QString(40, u'x') + "...";
    QTest::newRow("empty header name") << read << QByteArray("Enable,,Mnemonic\n") << QStringLiteral("UnknownHeader")
                                       << 1 << 2 << "";
    QTest::newRow("header after a quoted line break")
        << read << QByteArray("\"Enable\r\n\",Colour\n") << QStringLiteral("UnknownHeader") << 2 << 2 << "Colour";
    // Names that differ only in case are the same column, so the second "mnemonic" is the repeat,
    // at column 4.
    QTest::newRow("repeated header, other case") << write << QByteArray("Enable,Mnemonic,OnCMD,mnemonic\n")
                                                 << QStringLiteral("RepeatedHeader") << 1 << 4 << "mnemonic";

    QTest::newRow("more fields than the header")
        << read << QByteArray("Enable,Mnemonic\nY,a\nY,b,c\n") << QStringLiteral("TooManyFields") << 3 << 3 << "";
    // A separator at the end of a line opens a third, empty field, which is one more than the
    // header names.
    QTest::newRow("separator at the end of a line")
        << read << QByteArray("Enable,Mnemonic\r\nY,a,\r\n") << QStringLiteral("TooManyFields") << 2 << 3 << "";
    QTest::newRow("extra field after a quoted line break")
        << read << QByteArray("Mnemonic,Bit\n\"a\nb\",1,2\n") << QStringLiteral("TooManyFields") << 3 << 3 << "";

    QTest::newRow("quote never closed") << read << QByteArray("Enable,Mnemonic\nY,\"open\nY,b\nY,c\n")
                                        << QStringLiteral("BrokenQuoting") << 2 << 2 << "";
    QTest::newRow("text after the closing quote")
        << read << QByteArray("Enable,Mnemonic\nY,\"a\"b\n") << QStringLiteral("BrokenQuoting") << 2 << 2 << "";
    QTest::newRow("quote inside an unquoted field")
        << read << QByteArray("Enable,Mnemonic\nY,3\" pipe\n") << QStringLiteral("BrokenQuoting") << 2 << 2 << "";
    // Unlike the blanks that are kept in unquoted values, a blank before an opening quote makes
    // the field broken.
    QTest::newRow("blank before the opening quote")
        << read << QByteArray("Enable,Mnemonic\nY, \"a\"\n") << QStringLiteral("BrokenQuoting") << 2 << 2 << "";
    QTest::newRow("quote never closed in the header")
        << read << QByteArray("Enable,\"Mnemonic\n") << QStringLiteral("BrokenQuoting") << 1 << 2 << "";

    QTest::newRow("513 rules") << read << manyRows(513) << QStringLiteral("TooManyRows") << 514 << 1 << "";
    QTest::newRow("an empty line among them counts") << read << manyRows(511) + "\n10.0.0.1\n"
                                                     << QStringLiteral("TooManyRows") << 514 << 1 << "";
}

// Besides the place, each row checks that a refused read returns no rows, so no partial list can
// reach the caller.
void TestS7Csv::readerRefusesWithThePlace()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, csv);
    QFETCH(QString, error);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, detail);

    const S7CsvRows read = s7ListFromCsv(csv, S7ListKind(kind));
    QVERIFY(read.error.has_value());
    QVERIFY(read.rows.empty());
    QCOMPARE(kindName(read.error->kind), error);
    QCOMPARE(read.error->line, line);
    QCOMPARE(read.error->column, column);
    QCOMPARE(read.error->detail, detail);
}

void TestS7Csv::readerTakesWindows1252_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<bool>("windows1252");

    // What a spreadsheet on Windows saves as "CSV": the ANSI code page.
    QTest::newRow("Windows-1252 umlaut and degree") << QByteArray("Mnemonic;Position\r\nK\xFChlwasser 40\xB0;4\r\n")
                                                    << QStringLiteral("K\u00FChlwasser 40\u00B0") << true;
    QTest::newRow("euro sign and quotes of 0x80..0x9F")
        << QByteArray("Mnemonic\n\x80 \x93x\x94\n") << QStringLiteral("\u20AC \u201Cx\u201D") << true;
    // Without a mark, these bytes fall back to Windows-1252 instead of being refused, as they are
    // after a mark.
    QTest::newRow("bytes that are no UTF-8 at all")
        << QByteArray("Mnemonic\n\xC0\xAF\n") << QStringLiteral("\u00C0\u00AF") << true;
    // Likewise, a cut sequence at the end is read as two Windows-1252 characters when no mark
    // commits the file to UTF-8.
    QTest::newRow("cut UTF-8 at the end") << QByteArray("Mnemonic\n\xE2\x82") << QStringLiteral("\u00E2\u201A") << true;
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("Mnemonic\nK\xC3\xBChlwasser\n")
                                       << QStringLiteral("K\u00FChlwasser") << false;
}

// Each row's text is checked in the Mnemonic field only. Its index is looked up in the read list's
// field order, so the check does not depend on where Mnemonic sits.
void TestS7Csv::readerTakesWindows1252()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, mnemonic);
    QFETCH(bool, windows1252);

    const S7CsvRows read = s7ListFromCsv(csv, S7ListKind::Read);
    QVERIFY(read.ok());
    QCOMPARE(read.rows.size(), std::size_t(1));
    const auto fields = s7ListFields(S7ListKind::Read);
    const auto at = std::find(fields.begin(), fields.end(), S7Field::Mnemonic) - fields.begin();
    QCOMPARE(read.rows.front().at(at), mnemonic);
    QCOMPARE(read.readAsWindows1252, windows1252);
}

void TestS7Csv::readerRefusesTooLargeInput()
{
    // A valid CSV one byte over the limit: the size alone refuses it.
    QByteArray csv = "Mnemonic\n";
    csv += QByteArray(Max_Read_File_Size + 1 - csv.size() - 1, 'x') + '\n';
    QCOMPARE(csv.size(), Max_Read_File_Size + 1);
    const S7CsvRows tooLarge = s7ListFromCsv(csv, S7ListKind::Read);
    QVERIFY(tooLarge.error.has_value());
    QCOMPARE(kindName(tooLarge.error->kind), QStringLiteral("TooLarge"));
    QCOMPARE(tooLarge.error->line, 0);

    // Removing the last 'x' and the '\n', then adding '\n' again, gives exactly the limit. The one
    // value keeps Max_Read_File_Size - 10 bytes, that is the limit minus the 9 header bytes and
    // the final line end.
    csv.chop(2);
    csv += '\n';
    const S7CsvRows atTheLimit = s7ListFromCsv(csv, S7ListKind::Read);
    QVERIFY(atTheLimit.ok());
    QCOMPARE(atTheLimit.rows.size(), std::size_t(1));
    QCOMPARE(atTheLimit.rows[0].last().size(), Max_Read_File_Size - 10);

    // The size check also takes a plain size, so a caller can refuse a file before reading it; the
    // limit itself passes.
    QVERIFY(!s7CsvFileTooLarge(Max_Read_File_Size).has_value());
    QCOMPARE(kindName(s7CsvFileTooLarge(Max_Read_File_Size + 1)->kind), QStringLiteral("TooLarge"));
}

// First checks the default English wording, then that every part of a message comes from the text
// table.
void TestS7Csv::messagesComeFromTheTextTable()
{
    const S7CsvError unknown{Kind::UnknownHeader, 3, 2, QStringLiteral("Colour")};
    QCOMPARE(describeCsvError(unknown, m_texts),
             QStringLiteral("Line 3, column 2: the column name \"Colour\" is no field of this list; the header line "
                            "names the columns as an exported file does. The list was not changed."));
    QCOMPARE(describeCsvError({Kind::Empty, 0, 0, {}}, m_texts),
             QStringLiteral("The file is empty: its first line must name the columns, as an exported file does. The "
                            "list was not changed."));

    // Every part from the table, so a language file translates the whole
    // message; the place only where the fault has one.
    TextTable marked;
    marked.Fill_Default_Texts();
    // The expected strings below assume each text from 1350 to 1369 reads as "T" followed by its
    // number. In that case any text not taken from the table would show up as plain words.
    marked.applyLanguageText(QString::fromLatin1(markedLanguage({{1350, 1369}})));
    const QString place = QStringLiteral("T1350") + "14" + "T1351" + "5" + "T1352";
    QCOMPARE(describeCsvError(unknown, marked), QStringLiteral("T13503T13512T1352T1354ColourT1355T1363"));
    QCOMPARE(describeCsvError({Kind::RepeatedHeader, 14, 5, QStringLiteral("bit")}, marked),
             place + "T1356bitT1357T1363");
    const std::pair<Kind, const char*> plain[] = {
        {Kind::NotText, "T1353"},
        {Kind::TooManyFields, "T1358"},
        {Kind::BrokenQuoting, "T1359"},
        {Kind::TooManyRows, "T1360"},
    };
    for (const auto& [kind, text] : plain)
        QCOMPARE(describeCsvError({kind, 14, 5, {}}, marked), place + text + "T1363");
    // TooLarge and Empty carry no place, so their messages start with their own text and skip
    // T1350 to T1352.
    QCOMPARE(describeCsvError({Kind::TooLarge, 0, 0, {}}, marked), QStringLiteral("T1361T1363"));
    QCOMPARE(describeCsvError({Kind::Empty, 0, 0, {}}, marked), QStringLiteral("T1362T1363"));
}

void TestS7Csv::writerWritesExactBytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<Sparse>>("rows");
    QTest::addColumn<QByteArray>("csv");
    const int read = int(S7ListKind::Read);
    const int write = int(S7ListKind::Write);
    // A fresh read rule as written: "Y" and 18 commas for the 19 fields, then CRLF.
    const QByteArray freshRead = "Y" + QByteArray(18, ',') + "\r\n";

    // A fresh list writes only the header line with CRLF, with no rule lines and no byte-order
    // mark.
    QTest::newRow("fresh read list") << read << QList<Sparse>{} << kReadHeader + "\r\n";
    QTest::newRow("fresh write list") << write << QList<Sparse>{} << kWriteHeader + "\r\n";
    QTest::newRow("every field in order")
        << write
        << QList<Sparse>{{"Enable=N",
                          "PLC_Address=1.2.3.4",
                          "PLC_Port=102",
                          "PLC_Type=S71500",
                          "Rack=0",
                          "Slot=1",
                          "Data_Type=String",
                          "String_Len=20",
                          "Data_Identifier=DB",
                          "DB_Number=9",
                          "PLC_Area=Output (Q)",
                          "PLC_Add=4",
                          "PLC_Bit=7",
                          "PollTime=0",
                          "OnChange=Y",
                          "OnCMD=N",
                          "Position=1499",
                          "Bit=7",
                          "Swap=N",
                          "SwapWord=Y",
                          "Mnemonic=Valve"}}
        << kWriteHeader + "\r\nN,1.2.3.4,102,S71500,0,1,String,20,DB,9,Output (Q),4,7,0,Y,N,1499,7,N,Y,Valve\r\n";
    // Only comma, quote, CR and LF cause quoting. Blanks, a tab and ';' are written bare, inner
    // quotes are doubled, and non-ASCII is written as UTF-8. Fields come out in list order
    // whatever order the pairs were given in.
    QTest::newRow("quoted only for comma, quote, CR, LF")
        << read
        << QList<Sparse>{{"PLC_Address=a,b", "PLC_Port=say \"x\"", "PLC_Type=cr\rend", "Rack=lf\nend",
                          "Slot=crlf\r\nend", "Data_Type= blanks ", "String_Len=tab\there",
                          "Data_Identifier=semi;colon", "Mnemonic=\"", "PollTime=é€"}}
        << kReadHeader + "\r\nY,\"a,b\",\"say \"\"x\"\"\",\"cr\rend\",\"lf\nend\",\"crlf\r\nend\", blanks ,tab\there,"
                         "semi;colon,,,,,\xC3\xA9\xE2\x82\xAC,,,,,\"\"\"\"\r\n";
    // Output ends at the last rule that is not fresh, but fresh rules before it are written, so
    // rule 3 stays rule 3 when read back.
    QTest::newRow("fresh rules before the last used one are written")
        << read << QList<Sparse>{{}, {}, {"Enable=N"}}
        << kReadHeader + "\r\n" + freshRead + freshRead + "N" + QByteArray(18, ',') + "\r\n";
}

// Builds the list only through s7SetListRows, then requires the exact bytes and a read-back equal
// to the input rows.
void TestS7Csv::writerWritesExactBytes()
{
    QFETCH(int, kind);
    QFETCH(QList<Sparse>, rows);
    QFETCH(QByteArray, csv);

    S7RuleList list{S7ListKind(kind)};
    s7SetListRows(list, fullRows(S7ListKind(kind), rows));
    QCOMPARE(s7ListToCsv(list), csv);

    // What is written reads back as the same rules.
    const S7CsvRows back = s7ListFromCsv(csv, S7ListKind(kind));
    QVERIFY(back.ok());
    QCOMPARE(back.rows, fullRows(S7ListKind(kind), rows));
}

// The count is the number of the last rule that is not fresh. A single blank in rule 512 makes it
// 512, and clearing that blank again brings it back to 0.
void TestS7Csv::rowCountEndsAtTheLastRuleThatIsNotFresh()
{
    S7RuleList list{S7ListKind::Read};
    QCOMPARE(s7CsvRowCount(list), 0);
    list.setField(512, S7Field::Mnemonic, QStringLiteral(" "));
    QCOMPARE(s7CsvRowCount(list), 512);
    list.setField(512, S7Field::Mnemonic, QString());
    QCOMPARE(s7CsvRowCount(list), 0);

    // A check box alone makes a rule that is not fresh: an unticked Enable
    // is not the fresh "Y", and a ticked Swap is not the fresh empty text.
    list.setField(7, S7Field::Enable, QStringLiteral("N"));
    QCOMPARE(s7CsvRowCount(list), 7);
    // An empty Enable is also not the fresh "Y", so rule 7 still counts.
    list.setField(7, S7Field::Enable, QString());
    QCOMPARE(s7CsvRowCount(list), 7);
    list.setField(7, S7Field::Enable, QStringLiteral("Y"));
    list.setField(9, S7Field::Swap, QStringLiteral("Y"));
    QCOMPARE(s7CsvRowCount(list), 9);
}

// The expected bytes show that a leading apostrophe is added when the text, after any apostrophes
// it already starts with, begins with =, +, -, @, tab or CR. Plain signed numbers like -5, +3 and
// -1.25 are left alone, while -1+2 and +1. are guarded.
void TestS7Csv::formulaLikeTextsAreGuarded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field"); // as the file holds it
    QTest::newRow("sum") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    QTest::newRow("link, quoted for its comma")
        << QStringLiteral("=HYPERLINK(\"http://example.com\",\"click\")")
        << QByteArray("\"'=HYPERLINK(\"\"http://example.com\"\",\"\"click\"\")\"");
    QTest::newRow("web service") << QStringLiteral("=WEBSERVICE(A1)") << QByteArray("'=WEBSERVICE(A1)");
    QTest::newRow("plus") << QStringLiteral("+A1*1000") << QByteArray("'+A1*1000");
    QTest::newRow("minus") << QStringLiteral("-A1*1000") << QByteArray("'-A1*1000");
    QTest::newRow("sign alone") << QStringLiteral("-") << QByteArray("'-");
    QTest::newRow("at") << QStringLiteral("@SUM(A1:A9)") << QByteArray("'@SUM(A1:A9)");
    QTest::newRow("tab first") << QStringLiteral("\t=1+1") << QByteArray("'\t=1+1");
    QTest::newRow("CR first, quoted") << QStringLiteral("\r=1+1") << QByteArray("\"'\r=1+1\"");
    // An apostrophe the user typed before a formula gets one more, so import can drop exactly one
    // and give back "'=1+1".
    QTest::newRow("apostrophe before a formula") << QStringLiteral("'=1+1") << QByteArray("''=1+1");
    QTest::newRow("two apostrophes before a formula") << QStringLiteral("''-x") << QByteArray("'''-x");
    QTest::newRow("negative number") << QStringLiteral("-5") << QByteArray("-5");
    QTest::newRow("positive number") << QStringLiteral("+3") << QByteArray("+3");
    QTest::newRow("decimal point") << QStringLiteral("-1.25") << QByteArray("-1.25");
    QTest::newRow("decimal comma, quoted") << QStringLiteral("-1,25") << QByteArray("\"-1,25\"");
    QTest::newRow("a sum of numbers") << QStringLiteral("-1+2") << QByteArray("'-1+2");
    QTest::newRow("no digits after the point") << QStringLiteral("+1.") << QByteArray("'+1.");
    // Here the apostrophes are followed by no formula, so nothing is added, and the reader must
    // leave the single apostrophe alone.
    QTest::newRow("apostrophe before a number") << QStringLiteral("'-5") << QByteArray("'-5");
    QTest::newRow("apostrophe before text") << QStringLiteral("'quoted") << QByteArray("'quoted");
    QTest::newRow("apostrophe alone") << QStringLiteral("'") << QByteArray("'");
    QTest::newRow("equals later") << QStringLiteral("a=1+1") << QByteArray("a=1+1");
    QTest::newRow("blank first") << QStringLiteral(" =1+1") << QByteArray(" =1+1");
}

// A spreadsheet opening the file runs no formula, and import gives back the
// text exactly, in any field.
void TestS7Csv::formulaLikeTextsAreGuarded()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    // Tried in Mnemonic, the last column, and in PLC_Address, right after Enable. The comma counts
    // differ: 18 before Mnemonic, and 17 after PLC_Address.
    for (S7Field where : {S7Field::Mnemonic, S7Field::PLC_Address}) {
        S7RuleList list{S7ListKind::Read};
        list.setField(1, where, text);
        const QByteArray csv = s7ListToCsv(list);
        if (where == S7Field::Mnemonic)
            QCOMPARE(csv, kReadHeader + "\r\nY" + QByteArray(18, ',') + field + "\r\n");
        else
            QCOMPARE(csv, kReadHeader + "\r\nY," + field + QByteArray(17, ',') + "\r\n");

        // The read-back must equal the typed text. This requires the reader to drop one apostrophe
        // exactly where the writer adds one.
        const S7CsvRows back = s7ListFromCsv(csv, S7ListKind::Read);
        QVERIFY(back.ok());
        QCOMPARE(back.rows.size(), std::size_t(1));
        QCOMPARE(back.rows[0], fullRow(S7ListKind::Read, {s7FieldName(where).toString() + u'=' + text}));
    }
}

// s7SetListRows replaces every rule: given rows are set, and rules past them go back to fresh. It
// returns the span of rules whose content changed.
void TestS7Csv::setRowsReplacesTheWholeList()
{
    S7RuleList list{S7ListKind::Write};
    list.setField(2, S7Field::Mnemonic, QStringLiteral("kept"));
    list.setField(5, S7Field::PLC_Address, QStringLiteral("1.1.1.1"));
    list.setField(300, S7Field::Enable, QStringLiteral("N"));

    // Rule 1 gains a text, rule 2 stays, rule 3 is given fewer texts than
    // the list has fields, the rules below are reset.
    const QStringList short3 = fullRow(S7ListKind::Write, {"Enable=N", "PLC_Address=3.3.3.3"}).mid(0, 2);
    const std::vector<QStringList> rows = {fullRow(S7ListKind::Write, {"OnCMD=Y"}),
                                           fullRow(S7ListKind::Write, {"Mnemonic=kept"}), short3};
    const RowSpan changed = s7SetListRows(list, rows);
    // Rule 1 changes, and the span reaches 300 because rule 300's Enable "N" is reset to fresh.
    // Rule 2 already held "kept".
    QCOMPARE(changed.first, 1);
    QCOMPARE(changed.last, 300);

    S7RuleList expected{S7ListKind::Write};
    expected.setField(1, S7Field::OnCMD, QStringLiteral("Y"));
    expected.setField(2, S7Field::Mnemonic, QStringLiteral("kept"));
    expected.setField(3, S7Field::Enable, QStringLiteral("N"));
    expected.setField(3, S7Field::PLC_Address, QStringLiteral("3.3.3.3"));
    QCOMPARE(listText(list), listText(expected));

    // Setting the same rows again changes nothing.
    QVERIFY(s7SetListRows(list, rows).isEmpty());
    // With only two rows, rule 3 alone goes back to fresh, so the span is 3 to 3.
    const RowSpan onlyThird = s7SetListRows(list, {rows[0], rows[1]});
    QCOMPARE(onlyThird.first, 3);
    QCOMPARE(onlyThird.last, 3);

    // A later reset finds every rule fresh again.
    list.resetFresh();
    QCOMPARE(listText(list), listText(S7RuleList{S7ListKind::Write}));
}

// The fixed seed makes every run use the same random rules.
void TestS7Csv::roundTripThroughTheSavedFile()
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.xml"));
    const QString imported = dir.filePath(QStringLiteral("imported.xml"));
    QRandomGenerator random(20417);

    for (int round = 0; round < 12; ++round) {
        // Random rules, saved by the program: the file holds each list up to
        // its first rule without an address, whatever lies below.
        auto edited = std::make_unique<S7ProtocolModel>();
        for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
            S7RuleList& list = edited->list(kind);
            // Round 0 tries empty lists and round 1 a full 512 rules; the other rounds use 0 to 39
            // addressed rules.
            const int extent = round == 0 ? 0 : round == 1 ? 512 : int(random.bounded(40));
            // Up to three more rules, capped at 512, get random texts but the blank address " \t".
            // These are the rules below the first one without an address.
            const int filled = std::min(512, extent + int(random.bounded(4)));
            for (int rule = 1; rule <= filled; ++rule) {
                for (S7Field field : list.fields())
                    list.setField(rule, field, randomText(random));
                const QString address = randomText(random) + QStringLiteral("10.0.0.1");
                list.setField(rule, S7Field::PLC_Address, rule <= extent ? address : QStringLiteral(" \t"));
            }
        }
        QVERIFY(edited->Save(original));
        const QByteArray xml = readBytes(original);

        auto loaded = std::make_unique<S7ProtocolModel>();
        // Two loads of the same file: loaded is exported, and copy is filled only by importing
        // that export.
        QVERIFY(loaded->Load(original).status == S7LoadResult::Status::Loaded);
        auto copy = std::make_unique<S7ProtocolModel>();
        QVERIFY(copy->Load(original).status == S7LoadResult::Status::Loaded);
        for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
            copy->list(kind).resetFresh(); // the import alone fills it
            const QByteArray csv = s7ListToCsv(loaded->list(kind));
            const S7CsvRows rows = s7ListFromCsv(csv, kind);
            QVERIFY2(rows.ok(), qPrintable(describeCsvError(*rows.error, m_texts)));
            // The number of imported rules must equal the loaded list's extent(), so the export
            // stops where the saved file does.
            QCOMPARE(int(rows.rows.size()), loaded->list(kind).extent());
            s7SetListRows(copy->list(kind), rows.rows);
            QCOMPARE(listText(copy->list(kind)), listText(loaded->list(kind)));
            // Exporting the imported list again must give the same bytes, so export and import are
            // stable after one cycle.
            QCOMPARE(s7ListToCsv(copy->list(kind)), csv);
        }
        QVERIFY(copy->Save(imported));
        // The file saved after import must match the first save byte for byte. In this way the CSV
        // cycle loses nothing that the XML keeps.
        QCOMPARE(readBytes(imported), xml);
    }
}

// Runs the slots without a GUI application. The class is declared in this .cpp, so its moc output
// is included below.
QTEST_GUILESS_MAIN(TestS7Csv)
#include "tst_s7csv.moc"
