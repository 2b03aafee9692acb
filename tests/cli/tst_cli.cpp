#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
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

QJsonArray textsOf(const Run& run)
{
    return QJsonDocument::fromJson(run.out).array();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpAndUsage();
    void textsPrintsTheEnglishTable();
    void textsAppliesALanguageFile();
    void textsRefusesAMissingFile();
};

void TestCli::helpAndUsage()
{
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("texts"));

    const Run none = runCli({});
    QCOMPARE(none.exitCode, 2);
    const Run unknown = runCli({QStringLiteral("frobnicate")});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.contains("frobnicate"));
}

void TestCli::textsPrintsTheEnglishTable()
{
    const Run run = runCli({QStringLiteral("texts")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray texts = textsOf(run);
    QCOMPARE(texts.size(), 2900);
    QCOMPARE(texts[0].toString(), QStringLiteral("Begin"));
    QCOMPARE(texts[5].toString(), QStringLiteral(" "));
    QCOMPARE(texts[9].toString(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(texts[1270].toString(), QStringLiteral("Error row "));
    QCOMPARE(texts[1460].toString(), QStringLiteral("Are you sure to delete the Row number "));
    QCOMPARE(texts[2899].toString(), QStringLiteral(" "));
}

void TestCli::textsAppliesALanguageFile()
{
    const Run run = runCli({QStringLiteral("texts"), fixture(QStringLiteral("lang/Tricky.lng"))});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray texts = textsOf(run);
    QCOMPARE(texts.size(), 2900);
    QCOMPARE(texts[12].toString(), QStringLiteral("Hello"));
    QCOMPARE(texts[13].toString(), QStringLiteral("Padded line"));
    QCOMPARE(texts[1].toString(), QStringLiteral("Hello")); // "STR15=Hello"
    QCOMPARE(texts[15].toString(), QStringLiteral("New Configuration"));
    QCOMPARE(texts[16].toString(), QStringLiteral("Spaced index"));
    QCOMPARE(texts[17].toString(), QStringLiteral("Update Device UDP")); // "str17" is no entry line
    QCOMPARE(texts[2899].toString(), QStringLiteral("Last entry"));
    QCOMPARE(texts[18].toString(), QStringLiteral("Error! Project not Valid"));
    QCOMPARE(texts[19].toString(), QStringLiteral("New Version Available. Click Here for more Details"));
    QCOMPARE(texts[20].toString(), QStringLiteral("Commented"));
    QCOMPARE(texts[21].toString(), QStringLiteral("a = b"));
    QCOMPARE(texts[9].toString(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(texts[22].toString(), QStringLiteral("Leading pilcrow"));
}

void TestCli::textsRefusesAMissingFile()
{
    const Run run = runCli({QStringLiteral("texts"), QStringLiteral("/nonexistent/Nothing.lng")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("Nothing.lng"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
