#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(GC_CLI_PATH), args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestPlcCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutPrintsEveryElement();
    void layoutJson();
    void layoutOfABlockAmongSeveralFiles();
    void layoutRefusals_data();
    void layoutRefusals();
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
    const Run run = runCli({QStringLiteral("layout"), QStringLiteral("--json"), fixture(QStringLiteral("plc/Recipe.awl"))});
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
    const Run run = runCli({QStringLiteral("layout"), blocks, types, QStringLiteral("--block"), QStringLiteral("motors")});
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
    QTest::newRow("--block without a name") << QStringList{"SOURCE", "--block"} << QByteArray("x") << 2
                                            << QByteArray("gc20417-cli: --block needs a value");
    QTest::newRow("a missing file") << QStringList{"MISSING"} << QByteArray() << 1
                                    << QByteArray(": there is no such file");
    QTest::newRow("optimized access")
        << QStringList{"SOURCE"}
        << QByteArray("DATA_BLOCK \"D\"\r\n{ S7_Optimized_Access := 'TRUE' }\r\nSTRUCT\r\n a : Bool;\r\nEND_STRUCT;\r\n"
                      "BEGIN\r\nEND_DATA_BLOCK\r\n")
        << 1 << QByteArray(".db, line 2: optimized access: its addresses are not fixed");
    QTest::newRow("no such block") << QStringList{"SOURCE", "--block", "DB 9"}
                                   << QByteArray("DATA_BLOCK DB 8\nSTRUCT\n a : INT ;\nEND_STRUCT ;\nBEGIN\nEND_DATA_BLOCK\n")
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

QTEST_GUILESS_MAIN(TestPlcCli)
#include "tst_plccli.moc"
