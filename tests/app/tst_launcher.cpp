#include "app/StartProgram.h"
#include "common/WaitClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// The real launcher on whatever system the tests run: the parameter text
// must reach the program as the arguments it spells, whatever blanks, quotes
// and backslashes it holds (on Windows it is written back into one command
// line, which the program splits again), and the exit status must come back.
class TestLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parametersArriveAsSpelled_data();
    void parametersArriveAsSpelled();
    void aMissingProgramSaysWhy();
};

void TestLauncher::parametersArriveAsSpelled_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("none") << QString() << QStringList() << 0 << false;
    QTest::newRow("plain words") << QStringLiteral("a bc d") << QStringList{"a", "bc", "d"} << 3 << true;
    QTest::newRow("blanks in quotes") << QStringLiteral("\"two words\" x \"tab\there\"")
                                      << QStringList{"two words", "x", "tab\there"} << 0 << true;
    QTest::newRow("quotes in the text") << QStringLiteral("\"\"\"quoted\"\"\" \"a \"\"\" b\"")
                                        << QStringList{"\"quoted\"", "a \" b"} << 200 << false;
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\file.txt \\\\server\\share")
                                 << QStringList{"C:\\dir\\file.txt", "\\\\server\\share"} << 0 << true;
    // A backslash before a closing quote, and backslashes before a quote of
    // the text: the places where a command line treats them specially.
    QTest::newRow("backslash at the end of a quoted text")
        << QStringLiteral("\"C:\\some dir\\\" \"end\\\\\"") << QStringList{"C:\\some dir\\", "end\\\\"} << 0 << false;
    QTest::newRow("backslashes before a quote")
        << QStringLiteral("\"a\\\"\"\"b c\" \"x\\\\\"\"\"\"") << QStringList{"a\\\"b c", "x\\\\\""} << 1 << true;
}

void TestLauncher::parametersArriveAsSpelled()
{
    QFETCH(QString, parameter);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, hidden);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("arguments.txt"));
    const QString all = QStringLiteral("\"%1\" %2 %3").arg(output).arg(exitCode).arg(parameter);

    ChildProgramLauncher launcher;
    SleepingWaitClock clock;
    const StartResult result = Start_Program(launcher, clock, QStringLiteral(GC_ARGS_TO_FILE_PATH), all, hidden);
    QCOMPARE(result.outcome, StartOutcome::Ended);
    QCOMPARE(result.exitCode, std::optional<int>(exitCode));
    QVERIFY(!launcher.isRunning());

    QFile file(output);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the program did not write its arguments");
    QStringList received = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(received.takeLast(), QString()); // each argument ends its line
    QCOMPARE(received, arguments);
}

void TestLauncher::aMissingProgramSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ChildProgramLauncher launcher;
    SleepingWaitClock clock;
    QCOMPARE(Start_Program(launcher, clock, QStringLiteral(GC_ARGS_TO_FILE_PATH),
                           QStringLiteral("\"%1\" 5").arg(dir.filePath(QStringLiteral("out"))), false)
                 .exitCode,
             std::optional<int>(5));

    const StartResult missing =
        Start_Program(launcher, clock, dir.filePath(QStringLiteral("no-such-program")), QStringLiteral("x"), true);
    QCOMPARE(missing.outcome, StartOutcome::NotStarted);
    QVERIFY(!missing.error.isEmpty());
    // Nothing of the program before is taken for this one's.
    QVERIFY(!launcher.isRunning());
    QVERIFY(!launcher.exitCode());
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
