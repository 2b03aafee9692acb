#include "common/ConfigurationLock.h"
#include "common/Conversion.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/WaitClock.h"
#include "common/XmlDom.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// The most memory this process has held at once so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A clock that only counts; at each pause the test may act.
class ScriptedClock : public WaitClock
{
public:
    qint64 now = 1000;
    std::function<void(qint64 waited)> duringPause;
    qint64 elapsedMs() const override { return now; }
    void pause(int ms) override
    {
        now += ms;
        if (duringPause)
            duringPause(now - 1000);
    }
};

} // namespace

class TestCommon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumber_data();
    void wholeNumber();
    void flags();

    void firstNodeIsWhateverComesFirst_data();
    void firstNodeIsWhateverComesFirst();
    void elementTextCountsOnlyPlainContent_data();
    void elementTextCountsOnlyPlainContent();
    void malformedXmlGivesParserTextWithPosition();
    void deepNestingIsRefused();
    void writerKeepsOrderAndRoundTripsTexts();
    void writerRefusesCharactersXmlCannotHold();

    void safeWriteCreatesAndReplaces();
    void safeWriteFailsWithoutTouchingAnything_data();
    void safeWriteFailsWithoutTouchingAnything();
    void safeWriteRespectsPermissions_data();
    void safeWriteRespectsPermissions();
    void backupCopyKeepsTheBytes();
    void backupCopyOfALargeFileTakesLittleMemory();
    void safeWriteRefusesWhatNoLoaderReads_data();
    void safeWriteRefusesWhatNoLoaderReads();
    void leftoversOfKilledWritesGo();
    void configurationLockLetsOneWriterAtATime_data();
    void configurationLockLetsOneWriterAtATime();
    void configurationLockIsNeverTakenThroughALink_data();
    void configurationLockIsNeverTakenThroughALink();
    void configurationLockMayLieInALinkedFolder();
    void configurationLockEndsWithAKilledHolder();
    void wholeFileReadStopsAtTheLimit_data();
    void wholeFileReadStopsAtTheLimit();
    void wholeFileReadOfWhatIsNoFile();
};

void TestCommon::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros kept as number") << "007" << true << 7;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("minus sign") << "-5" << true << -5;
    QTest::newRow("blank then sign") << " -5" << true << -5;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("long zeros") << "0000000000000000000001" << true << 1;

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("letters after digits") << "1a" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0;
    QTest::newRow("dollar hex") << "$10" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("leading tab") << "\t5" << false << 0;
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    QTest::newRow("very long") << "99999999999999999999999" << false << 0;
    QTest::newRow("non-ascii digits") << QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92") << false << 0;
}

void TestCommon::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);

    const std::optional<int> parsed = parseWholeNumber(text);
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*parsed, value);
        QCOMPARE(strToIntDef(text, -77), value);
    } else {
        QCOMPARE(strToIntDef(text, -77), -77);
    }
}

void TestCommon::flags()
{
    QVERIFY(isFlagOne(u"1"));
    QVERIFY(isFlagYes(u"Y"));
    for (const char* off : {"", "0", " 1", "1 ", "01", "true", "Y"})
        QVERIFY2(!isFlagOne(QString::fromLatin1(off)), off);
    for (const char* off : {"", "N", "y", " Y", "Y ", "Yes", "1"})
        QVERIFY2(!isFlagYes(QString::fromLatin1(off)), off);
    QCOMPARE(flagOneText(true), QStringLiteral("1"));
    QCOMPARE(flagOneText(false), QStringLiteral("0"));
    QCOMPARE(flagYesText(true), QStringLiteral("Y"));
    QCOMPARE(flagYesText(false), QStringLiteral("N"));
}

void TestCommon::firstNodeIsWhateverComesFirst_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");

    QTest::newRow("root element") << QByteArray("<Par_Gen><a>1</a></Par_Gen>") << int(XmlNode::Kind::Element)
                                  << "Par_Gen";
    QTest::newRow("root of another name")
        << QByteArray("<Other><a>1</a></Other>") << int(XmlNode::Kind::Element) << "Other";
    QTest::newRow("xml declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Par_Gen/>")
                                     << int(XmlNode::Kind::Declaration) << "xml";
    QTest::newRow("comment") << QByteArray("<!-- note --><Par_Gen/>") << int(XmlNode::Kind::Comment) << "";
    QTest::newRow("processing instruction")
        << QByteArray("<?style x?><Par_Gen/>") << int(XmlNode::Kind::ProcessingInstruction) << "style";
    QTest::newRow("document type") << QByteArray("<!DOCTYPE Par_Gen><Par_Gen/>") << int(XmlNode::Kind::DocumentType)
                                   << "Par_Gen";
    QTest::newRow("whitespace before root is no node")
        << QByteArray("\n\n  <Par_Gen/>") << int(XmlNode::Kind::Element) << "Par_Gen";
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF<Par_Gen/>") << int(XmlNode::Kind::Element) << "Par_Gen";
}

void TestCommon::firstNodeIsWhateverComesFirst()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, kind);
    QFETCH(QString, name);

    QString error;
    const std::optional<XmlDocument> document = parseXml(xml, &error);
    QVERIFY2(document, qPrintable(error));
    const XmlNode* first = document->firstNode();
    QVERIFY(first);
    QCOMPARE(int(first->kind), kind);
    QCOMPARE(first->name, name);
}

void TestCommon::elementTextCountsOnlyPlainContent_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("<r><v>abc</v></r>") << true << "abc";
    QTest::newRow("blank only is kept") << QByteArray("<r><v> </v></r>") << true << " ";
    QTest::newRow("blanks around kept") << QByteArray("<r><v>  7 </v></r>") << true << "  7 ";
    QTest::newRow("empty element") << QByteArray("<r><v/></r>") << true << "";
    QTest::newRow("empty pair") << QByteArray("<r><v></v></r>") << true << "";
    QTest::newRow("escaped characters") << QByteArray("<r><v>a&lt;b&amp;c&gt;&quot;</v></r>") << true << "a<b&c>\"";
    QTest::newRow("cdata") << QByteArray("<r><v><![CDATA[<x>]]></v></r>") << true << "<x>";
    QTest::newRow("comment inside is skipped") << QByteArray("<r><v>1<!--c-->2</v></r>") << true << "12";
    QTest::newRow("child element makes it missing") << QByteArray("<r><v>1<w/></v></r>") << false << "";
    QTest::newRow("no element") << QByteArray("<r><w>1</w></r>") << false << "";
    QTest::newRow("first of a name counts") << QByteArray("<r><v>first</v><v>second</v></r>") << true << "first";
    QTest::newRow("name is case-sensitive") << QByteArray("<r><V>1</V></r>") << false << "";
    QTest::newRow("prefixed name is a plain name") << QByteArray("<r><p:v>x</p:v><v>y</v></r>") << true << "y";
}

void TestCommon::elementTextCountsOnlyPlainContent()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, present);
    QFETCH(QString, text);

    QString error;
    const std::optional<XmlDocument> document = parseXml(xml, &error);
    QVERIFY2(document, qPrintable(error));
    const XmlNode* v = document->firstNode()->firstChildElement(u"v");
    const std::optional<QString> content = v ? v->textContent() : std::nullopt;
    QCOMPARE(content.has_value(), present);
    if (present)
        QCOMPARE(*content, text);
}

void TestCommon::malformedXmlGivesParserTextWithPosition()
{
    for (const QByteArray& xml : {QByteArray("<a><b></a>"), QByteArray("<a>"), QByteArray(""), QByteArray("<a/><b/>"),
                                  QByteArray("<a>&undefined;</a>")}) {
        QString error;
        QVERIFY2(!parseXml(xml, &error), xml.constData());
        QVERIFY2(error.contains(QStringLiteral("line")), qPrintable(error));
    }
}

void TestCommon::deepNestingIsRefused()
{
    QByteArray xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    QString error;
    QVERIFY(!parseXml(xml, &error));
    QVERIFY(!error.isEmpty());
}

void TestCommon::writerKeepsOrderAndRoundTripsTexts()
{
    const QString awkward = QStringLiteral(" a<b>&\"c'\td\ne\r\nf\rg ");
    XmlDocument document;
    XmlNode root = XmlNode::element(QStringLiteral("Root"));
    root.appendElement(QStringLiteral("zeta"), QStringLiteral("1"));
    root.appendElement(QStringLiteral("alpha"), awkward);
    root.appendElement(QStringLiteral("empty"));
    XmlNode& row = root.appendElement(QStringLiteral("row"));
    row.setAttribute(QStringLiteral("z"), QStringLiteral("last?"));
    row.setAttribute(QStringLiteral("a"), awkward);
    row.setAttribute(QStringLiteral("m"), QString());
    document.nodes.push_back(root);
    document.nodes.push_back(XmlNode::comment(QStringLiteral("SW_VERSION = 1.000")));

    QString error;
    const std::optional<QByteArray> bytes = serializeXml(document, &error);
    QVERIFY2(bytes, qPrintable(error));
    QVERIFY2(bytes->startsWith("<Root><zeta>1</zeta><alpha>"), bytes->constData());
    QVERIFY2(bytes->contains("<empty/>"), bytes->constData());
    QVERIFY2(bytes->contains("<row z=\"last?\" a=\""), bytes->constData());
    QVERIFY2(bytes->endsWith("</Root><!--SW_VERSION = 1.000-->"), bytes->constData());
    QVERIFY(!bytes->contains("<?xml"));
    QVERIFY(!bytes->contains('\r'));

    const std::optional<XmlDocument> back = parseXml(*bytes, &error);
    QVERIFY2(back, qPrintable(error));
    const XmlNode* readRoot = back->firstNode();
    QCOMPARE(readRoot->firstChildElement(u"alpha")->textContent().value(), awkward);
    QCOMPARE(readRoot->firstChildElement(u"row")->attribute(u"a").value(), awkward);
    QCOMPARE(readRoot->firstChildElement(u"row")->attribute(u"m").value(), QString());
    QCOMPARE(back->nodes.size(), std::size_t(2));
    QCOMPARE(back->nodes[1].kind, XmlNode::Kind::Comment);
}

void TestCommon::writerRefusesCharactersXmlCannotHold()
{
    XmlDocument document;
    document.nodes.push_back(XmlNode::element(QStringLiteral("r"), QStringLiteral("a\x01z")));
    QString error;
    QVERIFY(!serializeXml(document, &error));
    QVERIFY(!error.isEmpty());
}

void TestCommon::safeWriteCreatesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    QVERIFY(writeFileSafely(path, "first"));
    QCOMPARE(readBytes(path), QByteArray("first"));
    QVERIFY(writeFileSafely(path, "second, longer"));
    QCOMPARE(readBytes(path), QByteArray("second, longer"));
    QVERIFY(writeFileSafely(path, ""));
    QCOMPARE(readBytes(path), QByteArray());
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.xml")});
}

void TestCommon::safeWriteFailsWithoutTouchingAnything_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << "missing/f.xml";
    QTest::newRow("target is a folder") << "folder";
}

void TestCommon::safeWriteFailsWithoutTouchingAnything()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const WriteResult result = writeFileSafely(dir.filePath(target), "data");
    QVERIFY(!result);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestCommon::safeWriteRespectsPermissions_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestCommon::safeWriteRespectsPermissions()
{
    QFETCH(bool, lockFolder);
    if (runningAsRoot())
        QSKIP("root ignores file permissions, so a read-only file or folder cannot be produced");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    writeBytes(path, "old");
    const QString locked = lockFolder ? dir.path() : path;
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), lockFolder ? 0555 : 0444) == 0);

    const WriteResult result = writeFileSafely(path, "new");
    ::chmod(QFile::encodeName(locked).constData(), lockFolder ? 0755 : 0644);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("ermission")), qPrintable(result.error));
    QCOMPARE(readBytes(path), QByteArray("old"));
}

void TestCommon::backupCopyKeepsTheBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    QVERIFY(keepBackupCopy(path)); // nothing to keep
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));

    writeBytes(path, "<Par_Gen><broken");
    writeBytes(path + QStringLiteral(".bak"), "older copy");
    QVERIFY(keepBackupCopy(path));
    QCOMPARE(readBytes(path + QStringLiteral(".bak")), QByteArray("<Par_Gen><broken"));
    QCOMPARE(readBytes(path), QByteArray("<Par_Gen><broken"));
}

void TestCommon::backupCopyOfALargeFileTakesLittleMemory()
{
    // A file far beyond what the program reads (Set Communication refuses
    // it) is kept all the same before it is replaced; the copy goes piece
    // by piece, never the whole file in memory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    constexpr qint64 size = 96 * 1024 * 1024;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("first") == 5);
        QVERIFY(file.resize(size - 4)); // sparse in between
        QVERIFY(file.seek(size - 4));
        QVERIFY(file.write("last") == 4);
    }
    const qint64 before = peakMemory();
    const WriteResult kept = keepBackupCopy(path);
    const qint64 grown = peakMemory() - before;
    QVERIFY2(kept, qPrintable(kept.error));

    QFile copy(path + QStringLiteral(".bak"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.size(), size);
    QCOMPARE(copy.read(5), QByteArray("first"));
    QVERIFY(copy.seek(size / 2));
    QCOMPARE(copy.read(4), QByteArray(4, '\0'));
    QVERIFY(copy.seek(size - 4));
    QCOMPARE(copy.read(4), QByteArray("last"));
    QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QStringLiteral("the copy took %1 bytes more").arg(grown)));
}

void TestCommon::safeWriteRefusesWhatNoLoaderReads_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("written");
    QTest::newRow("exactly the limit") << Max_Read_File_Size << true;
    QTest::newRow("one byte over") << Max_Read_File_Size + 1 << false;
}

void TestCommon::safeWriteRefusesWhatNoLoaderReads()
{
    QFETCH(qint64, size);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S7_Protocol.xml"));
    writeBytes(path, "old");

    const WriteResult result = writeFileSafely(path, QByteArray(size, 'x'));
    QCOMPARE(result.ok, written);
    if (written) {
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(readWholeFile(path).status, ReadResult::Status::Read);
    } else {
        QVERIFY2(result.error.contains(QStringLiteral("S7_Protocol.xml")) &&
                     result.error.contains(QString::number(size)) &&
                     result.error.contains(QString::number(Max_Read_File_Size)),
                 qPrintable(result.error));
        QCOMPARE(readBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("S7_Protocol.xml")});
    }
}

void TestCommon::leftoversOfKilledWritesGo()
{
    // A write killed part way leaves its temporary file; the next write into
    // that folder removes it once it is clearly nobody's write under way.
    // Nothing else goes, however alike its name.
    QTemporaryDir dir;
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QStringList leftovers = {QStringLiteral(".gc20417-0123456789ab.tmp")};
    const QStringList kept = {
        QStringLiteral(".gc20417-abcdefghijkl.tmp"),  // new: another write may be under way
        QStringLiteral(".gc20417-0123456789AB.tmp"),  // not one of our names
        QStringLiteral(".gc20417-0123456789abc.tmp"), // nor this
        QStringLiteral("gc20417-0123456789ab.tmp"),   // nor this
        QStringLiteral(".gc20417-0123456789ab.txt"),  // nor this
    };
    for (const QString& name : leftovers + kept) {
        writeBytes(dir.filePath(name), "half");
        if (name != kept.first()) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".gc20417-folder12abcd.tmp")));

    QVERIFY(writeFileSafely(dir.filePath(QStringLiteral("ParGen.xml")), "<Par_Gen/>"));
    QStringList expected = kept;
    expected << QStringLiteral(".gc20417-folder12abcd.tmp") << QStringLiteral("ParGen.xml");
    expected.sort();
    QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    QCOMPARE(entries, expected);
}

void TestCommon::configurationLockLetsOneWriterAtATime_data()
{
    QTest::addColumn<int>("releasedAfterMs"); // -1: never
    QTest::addColumn<bool>("taken");
    QTest::newRow("never released") << -1 << false;
    QTest::newRow("released within the wait") << 2000 << true;
    QTest::newRow("released after the wait") << Configuration_Lock_Wait_Ms + 500 << false;
}

void TestCommon::configurationLockLetsOneWriterAtATime()
{
    QFETCH(int, releasedAfterMs);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("ParGen.xml"));
    SleepingWaitClock realClock;
    std::optional<ConfigurationLock> first = ConfigurationLock::take(dir.path(), written, realClock);
    QVERIFY2(first->held(), qPrintable(first->result().error));

    ScriptedClock clock;
    qint64 waited = 0;
    clock.duringPause = [&](qint64 ms) {
        waited = ms;
        if (releasedAfterMs >= 0 && ms >= releasedAfterMs)
            first.reset();
    };
    const ConfigurationLock second = ConfigurationLock::take(dir.path(), written, clock);
    QCOMPARE(second.held(), taken);
    if (taken) {
        QVERIFY(waited >= releasedAfterMs && waited < releasedAfterMs + 1000);
    } else {
        QVERIFY(waited >= Configuration_Lock_Wait_Ms && waited < Configuration_Lock_Wait_Ms + 1000);
        QCOMPARE(second.result().messageIndex, Text_Configuration_Busy);
        QCOMPARE(second.result().arguments, QStringList{QDir::toNativeSeparators(dir.path())});
        QVERIFY2(second.result().error.startsWith(QStringLiteral("Another compile or save of the configuration ") +
                                                  QDir::toNativeSeparators(dir.path())),
                 qPrintable(second.result().error));
    }
}

void TestCommon::configurationLockIsNeverTakenThroughALink_data()
{
    QTest::addColumn<QString>("what"); // what stands where the lock file belongs
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe") << "pipe";
}

void TestCommon::configurationLockIsNeverTakenThroughALink()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("conf"));
    QVERIFY(QDir().mkpath(folder));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString lockPath = joinPath(folder, QString::fromLatin1(Configuration_Lock_File));
    if (what == QStringLiteral("link")) {
        writeBytes(victim, "outside");
        QVERIFY(QFile::link(victim, lockPath));
    } else if (what == QStringLiteral("dangling")) {
        QVERIFY(QFile::link(victim, lockPath));
    } else if (what == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(lockPath));
    } else {
        QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0644) == 0);
    }

    SleepingWaitClock clock;
    const QString written = joinPath(folder, QStringLiteral("S7_Protocol.xml"));
    const ConfigurationLock lock = ConfigurationLock::take(folder, written, clock, 0);
    QVERIFY(!lock.held());
    QVERIFY2(lock.result().error.contains(QDir::toNativeSeparators(written)) &&
                 lock.result().error.contains(QDir::toNativeSeparators(lockPath)),
             qPrintable(lock.result().error));
    QCOMPARE(readBytes(victim), QByteArray(what == QStringLiteral("link") ? "outside" : ""));
    QCOMPARE(QFileInfo::exists(victim), what == QStringLiteral("link"));
}

void TestCommon::configurationLockMayLieInALinkedFolder()
{
    // Where a configuration lives is the user's choice: the folder itself
    // may be a link, and its lock lies in the folder it points to.
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("elsewhere"));
    const QString linked = dir.filePath(QStringLiteral("conf"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(real, linked));
    SleepingWaitClock clock;
    const ConfigurationLock lock = ConfigurationLock::take(linked, joinPath(linked, QStringLiteral("bin")), clock, 0);
    QVERIFY2(lock.held(), qPrintable(lock.result().error));
    QVERIFY(QFileInfo(joinPath(real, QString::fromLatin1(Configuration_Lock_File))).isFile());
}

void TestCommon::configurationLockEndsWithAKilledHolder()
{
    // Another process holds the lock (with the system's own flock tool) and
    // is killed: the lock goes with it.
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("the flock tool (util-linux) is not installed");
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QString::fromLatin1(Configuration_Lock_File));
    QProcess holder;
    holder.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock -x 9; echo held; exec sleep 60"), lockPath});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAll(), QByteArray("held\n"));

    ScriptedClock clock;
    const QString written = dir.filePath(QStringLiteral("bin"));
    QVERIFY(!ConfigurationLock::take(dir.path(), written, clock).held());
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    const ConfigurationLock lock = ConfigurationLock::take(dir.path(), written, clock, 0);
    QVERIFY2(lock.held(), qPrintable(lock.result().error));
}

void TestCommon::wholeFileReadStopsAtTheLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit"); // -1: none
    QTest::addColumn<bool>("read");
    QTest::newRow("empty file") << qint64(0) << qint64(100) << true;
    QTest::newRow("just under the limit") << qint64(99) << qint64(100) << true;
    QTest::newRow("exactly the limit") << qint64(100) << qint64(100) << true;
    QTest::newRow("one byte over") << qint64(101) << qint64(100) << false;
    // Sizes that take several reads of the file.
    QTest::newRow("exactly a larger limit") << qint64(200'000) << qint64(200'000) << true;
    QTest::newRow("one byte over a larger limit") << qint64(200'001) << qint64(200'000) << false;
    QTest::newRow("no limit") << qint64(1'000'001) << qint64(-1) << true;
}

void TestCommon::wholeFileReadStopsAtTheLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23); // a pattern that shows a misplaced chunk
    writeBytes(path, bytes);

    const ReadResult result = readWholeFile(path, limit);
    if (read) {
        QCOMPARE(result.status, ReadResult::Status::Read);
        QVERIFY(result.bytes == bytes);
        QVERIFY(result.error.isEmpty());
    } else {
        QCOMPARE(result.status, ReadResult::Status::Failed);
        QVERIFY(result.bytes.isEmpty());
        QVERIFY2(result.error.contains(QStringLiteral("ParGen.xml")) &&
                     result.error.contains(QString::number(limit)),
                 qPrintable(result.error));
    }
}

void TestCommon::wholeFileReadOfWhatIsNoFile()
{
    QTemporaryDir dir;
    QCOMPARE(readWholeFile(dir.filePath(QStringLiteral("missing.xml"))).status, ReadResult::Status::Missing);
    QCOMPARE(readWholeFile(dir.path()).status, ReadResult::Status::Missing);

    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, "<Par_Gen/>");
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("root ignores file permissions, so an unreadable file cannot be produced");
    const ReadResult result = readWholeFile(path);
    QCOMPARE(result.status, ReadResult::Status::Failed);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read")) && result.error.contains(QStringLiteral("ParGen.xml")),
             qPrintable(result.error));
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
