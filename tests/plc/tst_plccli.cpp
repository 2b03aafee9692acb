#include "common/Paths.h"

#include "CliRun.h"
#include "PlcTestServer.h"
#include "S7TestData.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace clitest;
using namespace testsupport;

class TestPlcCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutPrintsEveryElement();
    void layoutJson();
    void layoutOfABlockAmongSeveralFiles();
    void layoutRefusals_data();
    void layoutRefusals();
    void importDbMakesRulesThatPassTheChecks();
    void importDbRefusalsWriteNothing_data();
    void importDbRefusalsWriteNothing();
    void plcTestReadsEveryRule();
    void plcTestUsage_data();
    void plcTestUsage();
};

void TestPlcCli::layoutPrintsEveryElement()
{
    const Run run = runCli({QStringLiteral("layout"), fixture(QStringLiteral("plc/Lines.db"))});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.first(), QByteArray("0.0  Line  ARRAY"));
    QVERIFY(lines.contains("104.0  Line[0].inner.ready  BOOL"));
    QVERIFY(lines.contains("2.0  Line[0].inner.label  STRING[100]"));
    QCOMPARE(lines.at(lines.size() - 2), QByteArray("504.0  Lines in use  INT"));
    QCOMPARE(lines.last(), QByteArray());
}

void TestPlcCli::layoutJson()
{
    const Run run =
        runCli({QStringLiteral("layout"), QStringLiteral("--json"), fixture(QStringLiteral("plc/Recipe.awl"))});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(json.value(QStringLiteral("block")).toString(), QStringLiteral("DB20"));
    QCOMPARE(json.value(QStringLiteral("number")).toInt(), 20);
    QCOMPARE(json.value(QStringLiteral("length")).toInt(), 2382);
    const QJsonArray elements = json.value(QStringLiteral("elements")).toArray();
    // rows, 10 x (the row, id, name, setpoints and its 8, three BOOLs), count
    QCOMPARE(elements.size(), 1 + 10 * (1 + 3 + 8 + 3) + 1);
    const QJsonObject row = elements.at(1).toObject();
    QCOMPARE(row.value(QStringLiteral("path")).toString(), QStringLiteral("rows[1]"));
    QCOMPARE(row.value(QStringLiteral("type")).toString(), QStringLiteral("\"UDT 7\""));
    QCOMPARE(row.value(QStringLiteral("size")).toInt(), 238);
    const QJsonObject name = elements.at(3).toObject();
    QCOMPARE(name.value(QStringLiteral("path")).toString(), QStringLiteral("rows[1].name"));
    QCOMPARE(name.value(QStringLiteral("type")).toString(), QStringLiteral("STRING[200]"));
    QCOMPARE(name.value(QStringLiteral("byte")).toInt(), 2);
    QCOMPARE(name.value(QStringLiteral("comment")).toString(), QStringLiteral("shown on the panel"));
    const QJsonObject done = elements.at(1 + 15 - 1).toObject();
    QCOMPARE(done.value(QStringLiteral("path")).toString(), QStringLiteral("rows[1].done"));
    QCOMPARE(done.value(QStringLiteral("byte")).toInt(), 236);
    QCOMPARE(done.value(QStringLiteral("bit")).toInt(), 2);
    QVERIFY(done.value(QStringLiteral("size")).isNull());
}

void TestPlcCli::layoutOfABlockAmongSeveralFiles()
{
    // The data type in one file, two blocks in another; --block picks one.
    QTemporaryDir dir;
    const QString types = dir.filePath(QStringLiteral("Motor.udt"));
    const QString blocks = dir.filePath(QStringLiteral("Blocks.db"));
    writeBytes(types, "TYPE \"Motor\"\nVERSION : 0.1\n   STRUCT\n      on : Bool;\n      speed : Int;\n   END_STRUCT;\n"
                      "\nEND_TYPE\n");
    writeBytes(blocks, "DATA_BLOCK \"First\"\nSTRUCT\n a : Byte;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n"
                       "DATA_BLOCK \"Motors\"\n{ S7_Optimized_Access := 'FALSE' }\nSTRUCT\n m : Array[1..2] of "
                       "\"Motor\";\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n");
    const Run run =
        runCli({QStringLiteral("layout"), blocks, types, QStringLiteral("--block"), QStringLiteral("motors")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("0.0  m  ARRAY\n0.0  m[1]  \"Motor\"\n0.0  m[1].on  BOOL\n2.0  m[1].speed  INT\n"
                                 "4.0  m[2]  \"Motor\"\n4.0  m[2].on  BOOL\n6.0  m[2].speed  INT\n"));
}

void TestPlcCli::layoutRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("source"); // written to the file named "SOURCE" in args
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("no file") << QStringList{} << QByteArray() << 2 << QByteArray("usage: gc20417-cli layout");
    QTest::newRow("an unknown option") << QStringList{"SOURCE", "--xml"} << QByteArray("x") << 2
                                       << QByteArray("gc20417-cli: unknown option '--xml'");
    QTest::newRow("--block without a name")
        << QStringList{"SOURCE", "--block"} << QByteArray("x") << 2 << QByteArray("gc20417-cli: --block needs a value");
    QTest::newRow("a missing file") << QStringList{"MISSING"} << QByteArray() << 1
                                    << QByteArray(": there is no such file");
    QTest::newRow("optimized access")
        << QStringList{"SOURCE"}
        << QByteArray("DATA_BLOCK \"D\"\r\n{ S7_Optimized_Access := 'TRUE' }\r\nSTRUCT\r\n a : Bool;\r\nEND_STRUCT;\r\n"
                      "BEGIN\r\nEND_DATA_BLOCK\r\n")
        << 1 << QByteArray(".db, line 2: optimized access: its addresses are not fixed");
    QTest::newRow("no such block") << QStringList{"SOURCE", "--block", "DB 9"}
                                   << QByteArray(
                                          "DATA_BLOCK DB 8\nSTRUCT\n a : INT ;\nEND_STRUCT ;\nBEGIN\nEND_DATA_BLOCK\n")
                                   << 1 << QByteArray(".db: no data block named DB 9 in the files");
    QTest::newRow("an escape in a name is shown, not sent")
        << QStringList{"SOURCE"} << QByteArray("DATA_BLOCK \"D\"\nSTRUCT\n a\x1b[2J : Bool;\nEND_STRUCT;\n") << 1
        << QByteArray(".db, line 3: expected :, found \\x1b");
}

void TestPlcCli::layoutRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, source);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Block.db"));
    if (!source.isNull())
        writeBytes(path, source);
    args.replaceInStrings(QStringLiteral("SOURCE"), path);
    args.replaceInStrings(QStringLiteral("MISSING"), dir.filePath(QStringLiteral("missing.db")));
    const Run run = runCli(QStringList{QStringLiteral("layout")} + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY2(!run.err.contains('\x1b'), run.err.constData());
}

namespace {

// A block of a few hundred elements of every kind a rule can read, and some
// it cannot.
QByteArray plantBlock()
{
    QByteArray members;
    members += "      running : Bool;   // pump runs\n      alarms : Array[0..10] of Bool;\n";
    members += "      level : Int;\n      flow : Real;\n      counter : DInt;\n      mode : Byte;\n";
    members += "      code : Char;\n      status : Word;\n      total : DWord;\n      on_time : Time;\n";
    members += "      precise : LReal;   // the converter has no 8-byte type\n";
    members += "      batch : String[40];\n      note : String;\n";
    members += "      zones : Array[1..60] of Struct\n         t : Real;\n         ok : Bool;\n         n : Int;\n"
               "      END_STRUCT;\n";
    return "DATA_BLOCK \"Plant\"\n{ S7_Optimized_Access := 'FALSE' }\nVERSION : 0.1\nNON_RETAIN\n   STRUCT\n" +
           members + "   END_STRUCT;\n\nBEGIN\nEND_DATA_BLOCK\n";
}

QStringList csvRows(const QString& folder, const char* list)
{
    const Run run = runCli({QStringLiteral("export"), folder, QStringLiteral("--list"), QString::fromLatin1(list)});
    QStringList rows = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!rows.isEmpty())
        rows.removeFirst(); // the header
    return rows;
}

QStringList importDbArgs(const QString& folder, const QString& source)
{
    return {QStringLiteral("import-db"),
            folder,
            QStringLiteral("--list"),
            QStringLiteral("write"),
            source,
            "--plc",
            "127.0.0.1",
            "--plc-type",
            "S71200",
            "--rack",
            "0",
            "--slot",
            "1",
            "--db-number",
            "5"};
}

} // namespace

void TestPlcCli::importDbMakesRulesThatPassTheChecks()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Line"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = dir.filePath(QStringLiteral("Plant.db"));
    writeBytes(source, plantBlock());
    // A rule of the user's first, using bytes 0 to 9 of the write array.
    writeBytes(joinPath(folder, QStringLiteral("S7_Protocol.xml")),
               "<S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write>"
               "<row Enable=\"Y\" PLC_Address=\"127.0.0.2\" PLC_Port=\"102\" PLC_Type=\"S7300\" Rack=\"0\" "
               "Slot=\"2\" Data_Type=\"String\" String_Len=\"10\" Data_Identifier=\"DB\" DB_Number=\"1\" "
               "PLC_Area=\"Direct peripheral access (P)\" PLC_Add=\"0\" PLC_Bit=\"0\" PollTime=\"100\" "
               "OnChange=\"N\" OnCMD=\"N\" Position=\"0\" Bit=\"0\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"mine\"/>"
               "</S7_Protocol_Write></S7_Protocol>");

    const Run run = runCli(importDbArgs(folder, source));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // 1 + 11 BOOLs, 8 other elementary, a STRING[40], 60 x 3: 201 rules.
    QVERIFY2(run.out.contains("imported 201 rules of Plant into rows 2 to 202 of the write list"), run.out.constData());
    QVERIFY2(run.err.contains("skipped precise (LREAL)") && run.err.contains("skipped note (STRING)"),
             run.err.constData());

    const QStringList rows = csvRows(folder, "write");
    QCOMPARE(rows.size(), 202);
    QVERIFY(rows.first().endsWith(QStringLiteral(",mine")));
    // Enable .. Slot, Data_Type, String_Len, Data_Identifier, DB_Number,
    // PLC_Area, PLC_Add, PLC_Bit, PollTime, OnChange, OnCMD, Position, Bit,
    // Swap, SwapWord, Mnemonic
    const QString common = QStringLiteral("Y,127.0.0.1,102,S71200,0,1,");
    const QString area = QStringLiteral(",DB,5,Direct peripheral access (P),");
    QCOMPARE(rows.at(1),
             common + QStringLiteral("Bit,") + area + QStringLiteral("0,0,1000,N,N,10,0,N,N,running \u2014 pump runs"));
    QCOMPARE(rows.at(2), common + QStringLiteral("Bit,") + area + QStringLiteral("2,0,1000,N,N,10,1,N,N,alarms[0]"));
    QCOMPARE(rows.at(9), common + QStringLiteral("Bit,") + area + QStringLiteral("2,7,1000,N,N,11,0,N,N,alarms[7]"));
    QCOMPARE(rows.at(12), common + QStringLiteral("Bit,") + area + QStringLiteral("3,2,1000,N,N,11,3,N,N,alarms[10]"));
    QCOMPARE(rows.at(13), common + QStringLiteral("Int,") + area + QStringLiteral("4,0,1000,N,N,12,0,N,N,level"));
    QCOMPARE(rows.at(14), common + QStringLiteral("Real,") + area + QStringLiteral("6,0,1000,N,N,14,0,N,N,flow"));
    QCOMPARE(rows.at(16), common + QStringLiteral("Byte,") + area + QStringLiteral("14,0,1000,N,N,22,0,N,N,mode"));
    QCOMPARE(rows.at(17), common + QStringLiteral("Char,") + area + QStringLiteral("15,0,1000,N,N,23,0,N,N,code"));
    QCOMPARE(rows.at(20), common + QStringLiteral("DInt,") + area + QStringLiteral("22,0,1000,N,N,30,0,N,N,on_time"));
    QCOMPARE(rows.at(21), common + QStringLiteral("String,40") + area + QStringLiteral("34,0,1000,N,N,34,0,N,N,batch"));
    // note (STRING[254]) at 76 is skipped; zones start at 332.
    QCOMPARE(rows.at(22),
             common + QStringLiteral("Real,") + area + QStringLiteral("332,0,1000,N,N,74,0,N,N,zones[1].t"));
    QCOMPARE(rows.at(23),
             common + QStringLiteral("Bit,") + area + QStringLiteral("336,0,1000,N,N,78,0,N,N,zones[1].ok"));
    QCOMPARE(rows.at(24),
             common + QStringLiteral("Int,") + area + QStringLiteral("338,0,1000,N,N,79,0,N,N,zones[1].n"));
    QCOMPARE(rows.at(25),
             common + QStringLiteral("Real,") + area + QStringLiteral("340,0,1000,N,N,81,0,N,N,zones[2].t"));

    // The checks of the editor and of the data map find nothing.
    QCOMPARE(runCli({QStringLiteral("validate"), folder}).exitCode, 0);
    const Run check = runCli({QStringLiteral("check"), folder});
    QVERIFY2(check.exitCode == 0, check.out.constData());

    // --select takes some; a second import goes after the first.
    const Run some = runCli(importDbArgs(folder, source) + QStringList{"--select", "zones[6?].*", "--select", "lev*"});
    QVERIFY2(some.exitCode == 0, some.err.constData());
    const QStringList more = csvRows(folder, "write");
    QCOMPARE(more.size(), 202 + 1 + 3);
    QVERIFY(more.at(202).endsWith(QStringLiteral(",level")));
    QVERIFY(more.at(203).endsWith(QStringLiteral(",zones[60].t")));
    QCOMPARE(more.at(202).section(u',', 16, 17), QStringLiteral("494,0")); // after zones[60].n at 492
    QCOMPARE(runCli({QStringLiteral("check"), folder}).exitCode, 0);
}

void TestPlcCli::importDbRefusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("extra"); // after the arguments that work
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("no PLC address") << QStringList{"--plc"} << plantBlock() << 2 << QByteArray("--plc needs a value");
    QTest::newRow("a PLC type not offered") << QStringList{"--plc-type", "S5"} << plantBlock() << 2
                                            << QByteArray("--plc-type is one of Logo0BA8, S7200, S7300, S7400, "
                                                          "S71200, S71500, not 'S5'");
    QTest::newRow("an option twice") << QStringList{"--poll", "10", "--poll", "20"} << plantBlock() << 2
                                     << QByteArray("--poll is given twice");
    QTest::newRow("a position outside the array") << QStringList{"--position", "1500"} << plantBlock() << 2
                                                  << QByteArray("--position is a byte of the data array, 0 to 1499");
    QTest::newRow("an address that is none")
        << QStringList{"--plc", "300.1.1.1"} << plantBlock() << 1
        << QByteArray("Error row 1!! [S7comm Write] PLC Address must be a valid TCP IP Address (Ex. 192.168.1.125); "
                      "nothing was written");
    QTest::newRow("no number for the block") << QStringList{"--db-number", ""} << plantBlock() << 1
                                             << QByteArray("the source gives no number for the block Plant");
    QTest::newRow("rules past the data array")
        << QStringList{"--position", "1400"} << plantBlock() << 1
        << QByteArray("Position must be between 0 and 1499; nothing was written");
    QTest::newRow("nothing selected") << QStringList{"--select", "nothing*"} << plantBlock() << 1
                                      << QByteArray("no element of the block makes a rule; nothing was written");
    QByteArray many = "DATA_BLOCK \"Many\"\nSTRUCT\n a : Array[1..600] of Bool;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n";
    QTest::newRow("more than 512 rows") << QStringList{} << many << 1
                                        << QByteArray("600 rules after row 0 would pass row 512; nothing was written");
    QTest::newRow("a malformed source") << QStringList{} << QByteArray("DATA_BLOCK \"D\"\nSTRUCT\n a Bool;\n") << 1
                                        << QByteArray("Plant.db, line 3: expected :, found Bool");
}

void TestPlcCli::importDbRefusalsWriteNothing()
{
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, source);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Line"));
    QVERIFY(QDir().mkpath(folder));
    const QString rules = joinPath(folder, QStringLiteral("S7_Protocol.xml"));
    const QByteArray before = "<S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write/></S7_Protocol>";
    writeBytes(rules, before);
    const QString path = dir.filePath(QStringLiteral("Plant.db"));
    writeBytes(path, source);
    // Each option of extra takes the place of the one the working arguments
    // give; the others are added.
    QStringList args = importDbArgs(folder, path);
    for (qsizetype i = 0; i < extra.size(); ++i) {
        const qsizetype at = args.indexOf(extra.at(i));
        if (at >= 0 && i + 1 < extra.size() && at + 1 < args.size()) {
            if (extra.at(i + 1).isEmpty())
                args.remove(at, 2); // an empty value leaves the option out
            else
                args[at + 1] = extra.at(i + 1);
            extra.remove(i, 2);
            --i;
        }
    }
    const Run run = runCli(args + extra);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err.constData());
    QCOMPARE(readBytes(rules), before);
}

// plc-test against snap7's server on 127.0.0.1: the lines, the JSON and the
// exit codes; the server saw no write.
void TestPlcCli::plcTestReadsEveryRule()
{
    plctest::TestServer server;
    QVERIFY(server.start(1));
    const int port = server.plcPort();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Press"));
    QVERIFY(QDir().mkpath(folder));
    S7ProtocolModel model;
    plctest::setRule(model.readList(), 1, port, QStringLiteral("Word"), s7test::Word_At);
    plctest::setRule(model.readList(), 2, port, QStringLiteral("String"), s7test::String_At);
    plctest::setRule(model.writeList(), 1, port, QStringLiteral("Int"), s7test::Int_At);
    QVERIFY(model.Save(joinPath(folder, QStringLiteral("S7_Protocol.xml"))));

    Run run = runCli({QStringLiteral("plc-test"), folder});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("read row 1  DB10.DBW2  ok  4660\n"
                                                        "read row 2  DB10.DBB20  ok  Gr\u00fc\u00dfe\n"
                                                        "write row 1  DB10.DBW4  ok  -2\n"));
    run = runCli({QStringLiteral("plc-test"), QStringLiteral("--list"), QStringLiteral("write"), folder});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("write row 1  DB10.DBW4  ok  -2\n"));

    // A missing DB: exit 1, and in the JSON the error in words.
    plctest::setRule(model.readList(), 3, port, QStringLiteral("Real"), 0, 99);
    QVERIFY(model.Save(joinPath(folder, QStringLiteral("S7_Protocol.xml"))));
    run = runCli({QStringLiteral("plc-test"), QStringLiteral("--json"), folder});
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error;
    const QJsonArray rules = QJsonDocument::fromJson(run.out, &error).object().value(QStringLiteral("rules")).toArray();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(rules.size(), 4);
    const QJsonObject word = rules.at(0).toObject();
    QCOMPARE(word.value(QStringLiteral("list")).toString(), QStringLiteral("read"));
    QCOMPARE(word.value(QStringLiteral("row")).toInt(), 1);
    QCOMPARE(word.value(QStringLiteral("address")).toString(), QStringLiteral("DB10.DBW2"));
    QCOMPARE(word.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    QVERIFY(word.value(QStringLiteral("error")).isNull());
    QVERIFY(word.value(QStringLiteral("value")).isDouble());
    QCOMPARE(word.value(QStringLiteral("value")).toInt(), 4660);
    QCOMPARE(rules.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("Gr\u00fc\u00dfe"));
    const QJsonObject missing = rules.at(2).toObject();
    QCOMPARE(missing.value(QStringLiteral("row")).toInt(), 3);
    QCOMPARE(missing.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
    QCOMPARE(missing.value(QStringLiteral("error")).toString(), QStringLiteral("DB 99 does not exist"));
    QVERIFY(missing.value(QStringLiteral("value")).isNull());
    const QJsonObject write = rules.at(3).toObject();
    QCOMPARE(write.value(QStringLiteral("list")).toString(), QStringLiteral("write"));
    QCOMPARE(write.value(QStringLiteral("value")).toInt(), -2);

    QCOMPARE(server.counts().second, 0);
}

void TestPlcCli::plcTestUsage_data()
{
    QTest::addColumn<QStringList>("args"); // FOLDER stands for a configuration folder
    QTest::addColumn<QByteArray>("rulesFile");
    QTest::addColumn<QByteArray>("errorPart");
    const QByteArray none;
    QTest::newRow("no folder") << QStringList{} << none << QByteArray("one configuration folder");
    QTest::newRow("two folders") << QStringList{"FOLDER", "FOLDER"} << none << QByteArray("one configuration folder");
    QTest::newRow("unknown list") << QStringList{"FOLDER", "--list", "all"} << none << QByteArray("--list takes");
    QTest::newRow("no time") << QStringList{"FOLDER", "--timeout", "0"} << none << QByteArray("--timeout takes");
    QTest::newRow("time no number") << QStringList{"FOLDER", "--timeout", "3s"} << none << QByteArray("--timeout");
    QTest::newRow("unknown option") << QStringList{"FOLDER", "--write"} << none << QByteArray("unknown option");
    QTest::newRow("missing folder") << QStringList{"FOLDER/nowhere"} << none << QByteArray("nowhere");
    QTest::newRow("malformed rules") << QStringList{"FOLDER"} << QByteArray("<S7_Protocol><S7_Pro") << QByteArray("");
}

void TestPlcCli::plcTestUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, rulesFile);
    QFETCH(QByteArray, errorPart);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Press"));
    QVERIFY(QDir().mkpath(folder));
    if (!rulesFile.isEmpty())
        writeBytes(joinPath(folder, QStringLiteral("S7_Protocol.xml")), rulesFile);
    for (QString& arg : args)
        arg.replace(QStringLiteral("FOLDER"), folder);
    const Run run = runCli(QStringList{QStringLiteral("plc-test")} + args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(errorPart), run.err.constData());
}

QTEST_GUILESS_MAIN(TestPlcCli)
#include "tst_plccli.moc"
