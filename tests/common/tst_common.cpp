/*
 * Runs the common layer's helpers through Qt Test, mostly as table-driven pairs: each *_data slot
 * builds rows once, and its partner slot runs once per row and fetches the columns by name.
 * Covered are whole-number and flag parsing, escaping of text shown to a user, byte-exact path
 * round trips, the XML reader, tree-limit check and writer, the crash-safe writer with its backup
 * copy and leftover cleanup, the cross-process configuration lock, and the bounded whole-file
 * reader. Lock waits run on ScriptedClock, so a test can act inside each pause without really
 * sleeping, and peakMemory measures how far a large backup copy raises memory use. Cases that
 * Windows cannot express, such as byte-named paths and permission bits, are skipped there.
 */
#include "common/ConfigurationLock.h"
#include "common/Conversion.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/ShownText.h"
#include "common/WaitClock.h"
#include "common/XmlDom.h"
#include "common/XmlRead.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: psapi.h builds on its types.
#include <psapi.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#endif

using namespace testsupport;

namespace {

// The most memory this process has held at once so far, in bytes.
qint64 peakMemory()
{
#ifdef Q_OS_WIN
    // Zero-filled, then cb is set to the struct's size, which the Win32 call requires before it
    // fills in the counters.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    // The peak working set only ever rises, so the difference of two readings is the new peak
    // reached between them. It is not the memory used in between: a process that was already
    // larger earlier reads as no growth.
    return qint64(counters.PeakWorkingSetSize);
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kilobytes, as Linux reports it, and scaled to bytes: 2048 becomes
    // 2097152.
    return qint64(usage.ru_maxrss) * 1024;
#endif
}

// A clock that only counts; at each pause the test may act.
class ScriptedClock : public WaitClock
{
public:
    // Starts at 1000, so the callback can report the time waited as now minus 1000. elapsedMs
    // returns now unchanged.
    qint64 now = 1000;
    // Called after every pause with the total milliseconds paused so far. The lock tests use it to
    // release a lock part way or just to record the wait.
    std::function<void(qint64 waited)> duringPause;
    qint64 elapsedMs() const override { return now; }
    void pause(int ms) override
    {
        // There is no real sleep, only the count moves, so a wait of many seconds runs at once:
        // two pauses of 250 leave now at 1500 and report 500.
        now += ms;
        if (duringPause)
            duringPause(now - 1000);
    }
};

} // namespace

// Each private slot is one test. A slot ending in _data runs once to build rows, and its partner
// then runs once per row.
class TestCommon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumber_data();
    void wholeNumber();
    void flags();
    void shownTextEscapesWhatWouldAct_data();
    void shownTextEscapesWhatWouldAct();
    void pathBytesComeBackExactly_data();
    void pathBytesComeBackExactly();

    void firstNodeIsWhateverComesFirst_data();
    void firstNodeIsWhateverComesFirst();
    void elementTextCountsOnlyPlainContent_data();
    void elementTextCountsOnlyPlainContent();
    void malformedXmlGivesParserTextWithPosition();
    void deepNestingIsRefused();
    void prologIsReadWhereTheParserReadsIt_data();
    void prologIsReadWhereTheParserReadsIt();
    void limitsAreCountedOnTheParsedTree_data();
    void limitsAreCountedOnTheParsedTree();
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
    void fileFunctionsGoByThePathsBytes();
};

// Rows give a text, whether parseWholeNumber accepts it, and the expected value; refused rows
// carry 0 only to fill the column. Accepted: leading spaces, one sign, ASCII digits, any value
// inside int. Refused: trailing blanks, tabs, a blank after the sign, base prefixes, and values
// outside int's range.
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
    // A literal -2147483648 negates a value too large for int, so it is written as long long and
    // narrowed to int's minimum.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    // Twenty-one leading zeros must not count toward overflow: only the size of the value decides.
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
    // One past int's maximum is refused outright, not wrapped around to a negative number.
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

    // parseWholeNumber decides acceptance. strToIntDef must agree with it, returning the same
    // value or, on refusal, the default passed in.
    const std::optional<int> parsed = parseWholeNumber(text);
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*parsed, value);
        // No row expects -77, so getting -77 back can only mean the text was refused.
        QCOMPARE(strToIntDef(text, -77), value);
    } else {
        QCOMPARE(strToIntDef(text, -77), -77);
    }
}

void TestCommon::flags()
{
    // isFlagOne accepts exactly "1" and isFlagYes exactly "Y". The lists refuse blanks, leading
    // zeros, other words, lowercase and each other's true value, and the text functions write back
    // 1/0 and Y/N.
    QVERIFY(isFlagOne(u"1"));
    QVERIFY(isFlagYes(u"Y"));
    // The refused text is also the failure message, so a failing entry names itself.
    for (const char* off : {"", "0", " 1", "1 ", "01", "true", "Y"})
        QVERIFY2(!isFlagOne(QString::fromLatin1(off)), off);
    for (const char* off : {"", "N", "y", " Y", "Y ", "Yes", "1"})
        QVERIFY2(!isFlagYes(QString::fromLatin1(off)), off);
    QCOMPARE(flagOneText(true), QStringLiteral("1"));
    QCOMPARE(flagOneText(false), QStringLiteral("0"));
    QCOMPARE(flagYesText(true), QStringLiteral("Y"));
    QCOMPARE(flagYesText(false), QStringLiteral("N"));
}

void TestCommon::shownTextEscapesWhatWouldAct_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text stays") << QStringLiteral("press-7 \u00e9\u20ac\U0001D11E")
                                      << QStringLiteral("press-7 \u00e9\u20ac\U0001D11E");
    QTest::newRow("backslash stays") << QStringLiteral("C:\\x1b\\u") << QStringLiteral("C:\\x1b\\u");
    // ESC becomes \x1b, so the control sequence never starts; the printable rest of the sequence
    // is kept as text.
    QTest::newRow("terminal title") << QStringLiteral("\x1b]0;owned\x07") << QStringLiteral("\\x1b]0;owned\\x07");
    QTest::newRow("clear screen") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a\\x1b[2Jb");
    QTest::newRow("tab, CR, LF, NUL") << QString::fromLatin1("\t\r\n\0", 4) << QStringLiteral("\\x09\\x0d\\x0a\\x00");
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\\x7f");
    QTest::newRow("C1 controls") << QStringLiteral("\u0080\u009b\u009f") << QStringLiteral("\\u0080\\u009b\\u009f");
    QTest::newRow("right-to-left override") << QStringLiteral("devname\u202e?") << QStringLiteral("devname\\u202e?");
    QTest::newRow("every bidirectional control")
        << QStringLiteral("\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")
        << QStringLiteral("\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069");
    QTest::newRow("neighbours of the controls stay") << QStringLiteral(" ~\u00a0\u200d\u2029\u202f\u2065\u206a")
                                                     << QStringLiteral(" ~\u00a0\u200d\u2029\u202f\u2065\u206a");
    // U+FFFE and U+FFFF are escaped, while the replacement character U+FFFD is kept.
    QTest::newRow("no XML character") << QStringLiteral("\ufffe\uffff\ufffd") << QStringLiteral("\\ufffe\\uffff\ufffd");
    // Surrogates without a partner are escaped one by one; the 'a' between them keeps the two from
    // forming a pair.
    QTest::newRow("lone surrogates") << QString(QChar(0xD834)) + QChar(u'a') + QChar(0xDC00)
                                     << QStringLiteral("\\ud834a\\udc00");
    QTest::newRow("a path's bytes that are no UTF-8")
        << QStringLiteral("caf") + QChar(0xDCE9) + QChar(0xDCFF) << QStringLiteral("caf\\xe9\\xff");
}

void TestCommon::shownTextEscapesWhatWouldAct()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText(text), shown);
    QCOMPARE(shownText(shown), shown); // escaping twice changes nothing
    // Nothing left in the output may be a character shownText escapes, except surrogates. A valid
    // pair, as in the first row, stays, and isEscapedWhenShown, given a single code unit, cannot
    // tell a paired half from a lone one.
    for (const QChar c : shown)
        QVERIFY(!isEscapedWhenShown(c.unicode()) || c.isSurrogate());

    // JSON keeps the value and escapes the same characters its own way.
    const QJsonDocument document(QJsonArray{text});
    // Decoding shownJson's output must give the same string as decoding Qt's own toJson of the
    // document.
    const QString json = shownJson(document);
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).array().at(0).toString(),
             QJsonDocument::fromJson(document.toJson()).array().at(0).toString());
    // Walks the JSON by UTF-16 unit. A high surrogate followed by a low one is one allowed
    // character; every other unit must be one shownText keeps, apart from the newlines of toJson's
    // indented layout.
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json[i];
        const bool pair = c.isHighSurrogate() && i + 1 < json.size() && json[i + 1].isLowSurrogate();
        QVERIFY2(pair || c == u'\n' || !isEscapedWhenShown(c.unicode()), qPrintable(json)); // LF: the layout
        // Steps over the low half, so it is not checked again as if it stood alone.
        i += pair ? 1 : 0;
    }
}

// Rows give a path's raw bytes and how shownText shows the QString that pathFromBytes makes of
// them. Valid UTF-8 shows as its characters. Each byte outside valid UTF-8 (a lone Latin-1 byte, a
// cut sequence, an overlong form, an encoded surrogate) shows alone as \x and its hex.
void TestCommon::pathBytesComeBackExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown"); // the path as shownText shows it
    QTest::newRow("ASCII") << QByteArray("/tmp/conf 1/ParGen.xml") << QStringLiteral("/tmp/conf 1/ParGen.xml");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9/\xE2\x82\xAC\xF0\x9D\x84\x9E")
                           << QStringLiteral("caf\u00e9/\u20ac\U0001D11E");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << QStringLiteral("caf\\xe9");
    QTest::newRow("0xFF at the end") << QByteArray("out\xFF") << QStringLiteral("out\\xff");
    QTest::newRow("cut UTF-8") << QByteArray("a\xE2\x82") << QStringLiteral("a\\xe2\\x82");
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << QStringLiteral("a\\xc0\\xaf");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\xA9") << QStringLiteral("\\xed\\xb3\\xa9");
    // U+10080 is the pair D800 DC80 in UTF-16, and its low half lies among the units that are
    // shown as bytes (0xDCE9 showed as \xe9 above). The pair must still be taken as one character
    // both ways.
    QTest::newRow("a character whose second half looks like a byte")
        << QByteArray("\xF0\x90\x82\x80") << QStringLiteral("\U00010080");
    // The same character followed by a stray 0x80 byte: the pair stays a character and only the
    // extra byte is escaped.
    QTest::newRow("both, side by side") << QByteArray("\xF0\x90\x82\x80\x80") << QStringLiteral("\U00010080\\x80");
}

void TestCommon::pathBytesComeBackExactly()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names paths in UTF-16: no name there is bytes");
#endif
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // Bytes to QString and back must give the identical bytes, not merely an equivalent path.
    const QString path = pathFromBytes(bytes);
    QCOMPARE(pathBytes(path), bytes);
    QCOMPARE(shownText(path), shown);
}

// firstNode returns the document's first top-level node of any kind: declaration, comment,
// processing instruction, document type or element. The name column holds that node's name, which
// is empty for a comment. Whitespace and a UTF-8 byte-order mark before the root make no node.
void TestCommon::firstNodeIsWhateverComesFirst_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");

    QTest::newRow("root element") << QByteArray("<Par_Gen><a>1</a></Par_Gen>") << int(XmlNode::Kind::Element)
                                  << "Par_Gen";
    QTest::newRow("root of another name")
        << QByteArray("<Other><a>1</a></Other>") << int(XmlNode::Kind::Element) << "Other";
    // The XML declaration comes back as a node of its own, named xml.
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
    // QVERIFY returns at once on null, so first is only dereferenced when a node exists.
    QVERIFY(first);
    QCOMPARE(int(first->kind), kind);
    QCOMPARE(first->name, name);
}

// textContent has a value only when the element holds nothing but text, CDATA and comments; a
// child element makes it missing. The text is kept exactly, blanks included, with entities decoded
// and comments dropped, so 1<!--c-->2 reads 12.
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
    // firstChildElement takes the first child whose name matches exactly. A prefix is part of the
    // name, so p:v never matches v.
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
    // In every row the root is the document's first node, so the element is looked up under it.
    const XmlNode* v = document->firstNode()->firstChildElement(u"v");
    // A missing element counts as missing text, so both kinds of absence go through the one
    // comparison below.
    const std::optional<QString> content = v ? v->textContent() : std::nullopt;
    QCOMPARE(content.has_value(), present);
    if (present)
        QCOMPARE(*content, text);
}

void TestCommon::malformedXmlGivesParserTextWithPosition()
{
    // Each text is broken a different way: a mismatched end tag, an unclosed element, empty input,
    // two roots, an undefined entity. Each must fail with a message that mentions a line.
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
    // 100000 unclosed elements, far deeper than any real file. The input is also unclosed, so the
    // test only asks that it fails and gives some message.
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    QString error;
    QVERIFY(!parseXml(xml, &error));
    QVERIFY(!error.isEmpty());
}

void TestCommon::prologIsReadWhereTheParserReadsIt_data()
{
    // A document type or a declaration whose quotes, brackets or '>' the
    // parser reads otherwise than a walk over the text could hide the rest of
    // the file from the checks; each such shape is refused, the plain ones
    // our files could have are read.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("refusal"); // empty: the document is read

    // Refusals are matched by how the message starts, so whatever follows them may vary.
    const QString subset = QStringLiteral("Declarations in a document type");
    const QString onlyName = QStringLiteral("A document type may only name the root element");
    const QString declaration = QStringLiteral("Invalid XML declaration");
    QTest::newRow("document type naming the root") << QByteArray("<!DOCTYPE Par_Gen><Par_Gen/>") << QString();
    QTest::newRow("blanks around the name") << QByteArray("<!DOCTYPE\n Par_Gen\t><Par_Gen/>") << QString();
    // Even an empty internal subset is refused, the same as one that holds declarations.
    QTest::newRow("empty internal subset") << QByteArray("<!DOCTYPE Par_Gen []><Par_Gen/>") << subset;
    QTest::newRow("entity between comments holding quotes")
        << QByteArray("<!DOCTYPE Par_Gen [<!-- ' --><!ENTITY e \"v\"><!-- ' -->]><Par_Gen/>") << subset;
    QTest::newRow("comment holding '[' in the subset")
        << QByteArray("<!DOCTYPE Par_Gen [<!-- [ -->]><Par_Gen/>") << subset;
    QTest::newRow("processing instruction in the subset")
        << QByteArray("<!DOCTYPE Par_Gen [<?pi \" ?>]><Par_Gen/>") << subset;
    QTest::newRow("external identifier") << QByteArray("<!DOCTYPE Par_Gen SYSTEM \"ParGen.dtd\"><Par_Gen/>")
                                         << onlyName;
    QTest::newRow("public identifier") << QByteArray("<!DOCTYPE Par_Gen PUBLIC \"-//x//EN\" \"ParGen.dtd\"><Par_Gen/>")
                                       << onlyName;
    // The quote after the name could pair with the quote after the root, leaving the root inside a
    // quoted span for a walk over the text.
    QTest::newRow("quote after the name") << QByteArray("<!DOCTYPE Par_Gen'><Par_Gen/>'>") << onlyName;
    QTest::newRow("no name") << QByteArray("<!DOCTYPE><Par_Gen/>") << onlyName;
    QTest::newRow("no blank before the name") << QByteArray("<!DOCTYPEPar_Gen><Par_Gen/>") << onlyName;
    // An unclosed document type ends with the parser's own end-of-document message.
    QTest::newRow("document type never closed") << QByteArray("<!DOCTYPE Par_Gen") << "Premature end of document";

    QTest::newRow("declaration") << QByteArray("<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><r/>")
                                 << QString();
    // The parser ends this declaration at its first '>', so <a/> would be read as a node inside
    // it; a declaration shaped like this is refused.
    QTest::newRow("'>' in the declaration") << QByteArray("<?xml version=\"1.0\"><a/> ?></xml><r/>") << declaration;
    QTest::newRow("'?>' inside a declaration's value")
        << QByteArray("<?xml version=\"1.0\" encoding=\"?>\"/><r/>") << declaration;
    QTest::newRow("'<' in the declaration") << QByteArray("<?xml version=\"1<\"?><r/>") << declaration;
    // A declaration written in capitals is refused the same way.
    QTest::newRow("declaration in capitals") << QByteArray("<?XML version=\"1.0\"><a/> ?></XML><r/>") << declaration;
    // A processing instruction other than the declaration runs up to '?>', so it may hold '>' and
    // an unmatched quote.
    QTest::newRow("a processing instruction may hold '>'") << QByteArray("<?pi a > b ' ?><r/>") << QString();
}

void TestCommon::prologIsReadWhereTheParserReadsIt()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, refusal);

    QString error;
    const std::optional<XmlDocument> document = parseXml(xml, &error);
    // Accepted rows must give a document with a first node. Refused rows must fail with a message
    // that starts with the expected refusal.
    if (refusal.isEmpty()) {
        QVERIFY2(document, qPrintable(error));
        QVERIFY(document->firstNode());
    } else {
        QVERIFY(!document);
        QVERIFY2(error.startsWith(refusal), qPrintable(error));
    }
}

void TestCommon::limitsAreCountedOnTheParsedTree_data()
{
    // Trees made in memory, so that no walk over a text has seen them first:
    // the count on the tree alone must hold the limits.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("refusal"); // empty: within the limits

    // The messages spell the limit as 200000, while the rows count with Xml_Max_Markup and
    // Xml_Max_Attributes, so the constants must hold that value.
    const QString tags = QStringLiteral("The document holds more than 200000 tags");
    const QString attributes = QStringLiteral("The document holds more than 200000 attributes");
    const QString deep = QStringLiteral("Elements are nested too deeply");
    // A count equal to the limit passes and one more fails, so the check refuses only counts above
    // the limit.
    QTest::newRow("elements at the limit") << "elements" << int(Xml_Max_Markup) << QString();
    QTest::newRow("elements past the limit") << "elements" << int(Xml_Max_Markup + 1) << tags;
    QTest::newRow("comments and instructions past the limit")
        << "comments and instructions" << int(Xml_Max_Markup + 1) << tags;
    QTest::newRow("elements under the declaration") << "under the declaration" << int(Xml_Max_Markup + 1) << tags;
    // Text nodes are no tags: one more than the tag limit still passes.
    QTest::newRow("text is no tag") << "text" << int(Xml_Max_Markup + 1) << QString();
    QTest::newRow("attributes at the limit") << "attributes" << int(Xml_Max_Attributes) << QString();
    QTest::newRow("attributes past the limit") << "attributes" << int(Xml_Max_Attributes + 1) << attributes;
    QTest::newRow("attributes of the declaration")
        << "declaration attributes" << int(Xml_Max_Attributes + 1) << attributes;
    // Xml_Max_Depth nested elements pass, and one level more is refused.
    QTest::newRow("nesting at the limit") << "nesting" << Xml_Max_Depth << QString();
    QTest::newRow("nesting past the limit") << "nesting" << Xml_Max_Depth + 1 << deep;
}

void TestCommon::limitsAreCountedOnTheParsedTree()
{
    QFETCH(QString, shape);
    QFETCH(int, count);
    QFETCH(QString, refusal);

    // count nodes (or attributes, or levels) of the shape, the root and the
    // declaration included where they are part of it.
    pugi::xml_document document;
    if (shape == u"elements") {
        pugi::xml_node root = document.append_child("r");
        // The root counts as a tag, so count-1 children make count tags in all: with count 3, r
        // plus two a.
        for (int i = 1; i < count; ++i)
            root.append_child("a");
    } else if (shape == u"comments and instructions") {
        pugi::xml_node root = document.append_child("r");
        for (int i = 1; i < count; ++i)
            root.append_child(i % 2 ? pugi::node_comment : pugi::node_pi).set_value("x");
    } else if (shape == u"under the declaration") {
        // Only pugixml's parser hangs nodes under a declaration: one that a
        // '>' ends, as it would a start tag.
        const QByteArray text = "<?xml version=\"1.0\">" + QByteArray("<a/>").repeated(count - 2) + "?></xml><r/>";
        QVERIFY(document.load_buffer(text.constData(), std::size_t(text.size()),
                                     pugi::parse_default | pugi::parse_declaration));
        // Confirms that the parser really did hang nodes under the declaration; without that, this
        // row would check nothing.
        QCOMPARE(document.first_child().type(), pugi::node_declaration);
        QVERIFY(document.first_child().first_child());
    } else if (shape == u"text") {
        pugi::xml_node root = document.append_child("r");
        // count text nodes under a single root: r is the only tag, far under the limit.
        for (int i = 0; i < count; ++i)
            root.append_child(pugi::node_pcdata).set_value("x");
    } else if (shape == u"attributes" || shape == u"declaration attributes") {
        // The holder is an element r or a declaration named xml, beside a second element s. Even i
        // adds an attribute to the holder and odd i to s, so neither holds the whole count.
        pugi::xml_node holder =
            document.append_child(shape == u"attributes" ? pugi::node_element : pugi::node_declaration);
        holder.set_name(shape == u"attributes" ? "r" : "xml");
        pugi::xml_node second = document.append_child("s");
        // Spread over two nodes: the count is the document's, not a node's.
        for (int i = 0; i < count; ++i)
            (i % 2 ? second : holder).append_attribute(("a" + QByteArray::number(i)).constData());
    } else if (shape == u"nesting") {
        // Starts at the document itself, so the first a is a top-level node and each pass goes one
        // level deeper, making count levels.
        pugi::xml_node node = document;
        for (int i = 0; i < count; ++i)
            node = node.append_child("a");
    } else {
        QFAIL(qPrintable(shape));
    }

    const std::optional<XmlFault> fault = checkXmlTree(document);
    if (refusal.isEmpty()) {
        // The message is only read when a fault exists; otherwise an empty text is passed.
        QVERIFY2(!fault, fault ? qPrintable(fault->message) : "");
    } else {
        QVERIFY(fault);
        QVERIFY2(fault->message.startsWith(refusal), qPrintable(fault->message));
    }
}

void TestCommon::writerKeepsOrderAndRoundTripsTexts()
{
    // A raw CR, CRLF or LF would be folded to LF by any XML reader, and a tab in an attribute to a
    // space. The round trip below therefore holds only if the writer escapes them, and no raw CR
    // may appear in the output.
    const QString awkward = QStringLiteral(" a<b>&\"c'\td\ne\r\nf\rg ");
    XmlDocument document;
    XmlNode root = XmlNode::element(QStringLiteral("Root"));
    root.appendElement(QStringLiteral("zeta"), QStringLiteral("1"));
    root.appendElement(QStringLiteral("alpha"), awkward);
    root.appendElement(QStringLiteral("empty"));
    // appendElement returns the new child, so the attributes set through row land on it.
    XmlNode& row = root.appendElement(QStringLiteral("row"));
    row.setAttribute(QStringLiteral("z"), QStringLiteral("last?"));
    row.setAttribute(QStringLiteral("a"), awkward);
    // An empty attribute value must be written and read back as present, not dropped.
    row.setAttribute(QStringLiteral("m"), QString());
    document.nodes.push_back(root);
    // The comment after the root becomes the document's second top-level node.
    document.nodes.push_back(XmlNode::comment(QStringLiteral("SW_VERSION = 1.000")));

    QString error;
    const std::optional<QByteArray> bytes = serializeXml(document, &error);
    QVERIFY2(bytes, qPrintable(error));
    QVERIFY2(bytes->startsWith("<Root><zeta>1</zeta><alpha>"), bytes->constData());
    QVERIFY2(bytes->contains("<empty/>"), bytes->constData());
    // Attributes come out in the order they were set, z first, not sorted by name.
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
    // Reading back gives exactly the two top-level nodes written, the root and then the comment.
    QCOMPARE(back->nodes.size(), std::size_t(2));
    QCOMPARE(back->nodes[1].kind, XmlNode::Kind::Comment);
}

void TestCommon::writerRefusesCharactersXmlCannotHold()
{
    XmlDocument document;
    // U+0001 cannot appear in XML 1.0 even as a character reference, so serializing must fail with
    // a message rather than produce bytes.
    document.nodes.push_back(XmlNode::element(QStringLiteral("r"), QStringLiteral("a\x01z")));
    QString error;
    QVERIFY(!serializeXml(document, &error));
    QVERIFY(!error.isEmpty());
}

void TestCommon::safeWriteCreatesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    // The file is created, then replaced with longer content, then with empty content, and each
    // result is read back whole.
    QVERIFY(writeFileSafely(path, "first"));
    QCOMPARE(readBytes(path), QByteArray("first"));
    QVERIFY(writeFileSafely(path, "second, longer"));
    QCOMPARE(readBytes(path), QByteArray("second, longer"));
    // Empty data is a valid write that leaves an empty file, not a refusal.
    QVERIFY(writeFileSafely(path, ""));
    QCOMPARE(readBytes(path), QByteArray());
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.xml")});
}

void TestCommon::safeWriteFailsWithoutTouchingAnything_data()
{
    QTest::addColumn<QString>("target");
    // A target in a folder that does not exist, and a target that is itself a folder: both must
    // fail.
    QTest::newRow("missing folder") << "missing/f.xml";
    QTest::newRow("target is a folder") << "folder";
}

void TestCommon::safeWriteFailsWithoutTouchingAnything()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The full listing, hidden entries included, is taken before the write and compared after it,
    // so any temporary file left behind fails the test.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const WriteResult result = writeFileSafely(dir.filePath(target), "data");
    // WriteResult tests false on failure and carries the reason in error.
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
    // Permission bits do not exist on Windows, and root ignores them, so both cases skip.
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root ignores file permissions, so a read-only file or folder cannot be produced");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    writeBytes(path, "old");
    // Either the file alone becomes read-only (0444) or its folder does (0555). A folder without
    // write permission blocks creating or renaming entries in it.
    const QString locked = lockFolder ? dir.path() : path;
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), lockFolder ? 0555 : 0444) == 0);

    const WriteResult result = writeFileSafely(path, "new");
    ::chmod(QFile::encodeName(locked).constData(), lockFolder ? 0755 : 0644);
    QVERIFY(!result);
    // Matching "ermission" accepts the word with either a capital or a small P.
    QVERIFY2(result.error.contains(QStringLiteral("ermission")), qPrintable(result.error));
    // The old content survives the failed write.
    QCOMPARE(readBytes(path), QByteArray("old"));
}

void TestCommon::backupCopyKeepsTheBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    // With no file present there is nothing to back up: the call succeeds and makes no .bak.
    QVERIFY(keepBackupCopy(path)); // nothing to keep
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));

    writeBytes(path, "<Par_Gen><broken");
    writeBytes(path + QStringLiteral(".bak"), "older copy");
    // An existing .bak is overwritten with the file's current bytes, even bytes that no parser
    // would accept, and the file itself stays as it was.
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
    // 96 MiB is 100663296 bytes, six times the 16 MiB growth allowed at the end.
    constexpr qint64 size = 96 * 1024 * 1024;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("first") == 5);
        // Only the first and last few bytes are written; the resize leaves zeros between them,
        // which are checked in the middle of the copy below.
        QVERIFY(file.resize(size - 4)); // sparse in between
        QVERIFY(file.seek(size - 4));
        QVERIFY(file.write("last") == 4);
    }
    // Since peakMemory only rises, a copy that held the whole file would raise the peak by about
    // 96 MiB, unless the process had already been that large.
    const qint64 before = peakMemory();
    const WriteResult kept = keepBackupCopy(path);
    const qint64 grown = peakMemory() - before;
    QVERIFY2(kept, qPrintable(kept.error));

    QFile copy(path + QStringLiteral(".bak"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.size(), size);
    QCOMPARE(copy.read(5), QByteArray("first"));
    QVERIFY(copy.seek(size / 2));
    // The middle of the copy must hold the gap's zeros.
    QCOMPARE(copy.read(4), QByteArray(4, '\0'));
    QVERIFY(copy.seek(size - 4));
    QCOMPARE(copy.read(4), QByteArray("last"));
    QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QStringLiteral("the copy took %1 bytes more").arg(grown)));
}

void TestCommon::safeWriteRefusesWhatNoLoaderReads_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("written");
    // Max_Read_File_Size bytes are written and one more is refused, so the writer never leaves a
    // file that readWholeFile would refuse.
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

    // The buffer of size bytes is built in memory, as large as the read limit.
    const WriteResult result = writeFileSafely(path, QByteArray(size, 'x'));
    QCOMPARE(result.ok, written);
    if (written) {
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(readWholeFile(path).status, ReadResult::Status::Read);
    } else {
        // The refusal names the file, the size it was given and the limit.
        QVERIFY2(result.error.contains(QStringLiteral("S7_Protocol.xml")) &&
                     result.error.contains(QString::number(size)) &&
                     result.error.contains(QString::number(Max_Read_File_Size)),
                 qPrintable(result.error));
        // The old content stays and no temporary file remains.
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
    // Every name except the first kept one is dated a day back, so age alone separates that name
    // from the leftover.
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QStringList leftovers = {QStringLiteral(".gc20417-0123456789ab.tmp")};
    const QStringList kept = {
        QStringLiteral(".gc20417-abcdefghijkl.tmp"),  // new: another write may be under way
        QStringLiteral(".gc20417-0123456789XY.tmp"),  // not one of our names
        QStringLiteral(".gc20417-0123456789abc.tmp"), // nor this
        QStringLiteral("gc20417-0123456789ab.tmp"),   // nor this
        QStringLiteral(".gc20417-0123456789ab.txt"),  // nor this
    };
    for (const QString& name : leftovers + kept) {
        writeBytes(dir.filePath(name), "half");
        if (name != kept.first()) {
            // The file is opened read-write because setFileTime works on an open file.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }
    // A folder with a name of the same shape must also be left alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".gc20417-folder12abcd.tmp")));

    QVERIFY(writeFileSafely(dir.filePath(QStringLiteral("ParGen.xml")), "<Par_Gen/>"));
    // Only the leftover is gone: the kept files, the folder and the new target remain. Both lists
    // are sorted before the comparison.
    QStringList expected = kept;
    expected << QStringLiteral(".gc20417-folder12abcd.tmp") << QStringLiteral("ParGen.xml");
    expected.sort();
    QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    QCOMPARE(entries, expected);
}

void TestCommon::configurationLockLetsOneWriterAtATime_data()
{
    // Rows give when the first holder lets go, in scripted milliseconds, and whether the second
    // take should then get the lock.
    QTest::addColumn<int>("releasedAfterMs"); // -1: never
    QTest::addColumn<bool>("taken");
    QTest::newRow("never released") << -1 << false;
    QTest::newRow("released within the wait") << 2000 << true;
    // Released 500 ms after the waiting time ends, so by then the second take must already have
    // given up.
    QTest::newRow("released after the wait") << Configuration_Lock_Wait_Ms + 500 << false;
}

void TestCommon::configurationLockLetsOneWriterAtATime()
{
    QFETCH(int, releasedAfterMs);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("ParGen.xml"));
    SleepingWaitClock realClock;
    // Held in an optional, so the pause callback can release the lock through reset in the middle
    // of the second take's wait.
    std::optional<ConfigurationLock> first = ConfigurationLock::take(dir.path(), written, realClock);
    QVERIFY2(first->held(), qPrintable(first->result().error));

    ScriptedClock clock;
    qint64 waited = 0;
    // Runs in every pause of the second take: it records the total waited and drops the first lock
    // once the wait reaches releasedAfterMs.
    clock.duringPause = [&](qint64 ms) {
        waited = ms;
        if (releasedAfterMs >= 0 && ms >= releasedAfterMs)
            first.reset();
    };
    const ConfigurationLock second = ConfigurationLock::take(dir.path(), written, clock);
    QCOMPARE(second.held(), taken);
    if (taken) {
        // The release must be noticed within 1000 ms: released at 2000, the wait ends between 2000
        // and 2999.
        QVERIFY(waited >= releasedAfterMs && waited < releasedAfterMs + 1000);
    } else {
        QVERIFY(waited >= Configuration_Lock_Wait_Ms && waited < Configuration_Lock_Wait_Ms + 1000);
        // A refusal carries a message index and the folder in native separators as its argument,
        // alongside the readable text.
        QCOMPARE(second.result().messageIndex, Text_Configuration_Busy);
        QCOMPARE(second.result().arguments, QStringList{QDir::toNativeSeparators(dir.path())});
        QVERIFY2(second.result().error.startsWith(QStringLiteral("Another compile or save of the configuration ") +
                                                  QDir::toNativeSeparators(dir.path())),
                 qPrintable(second.result().error));
    }
}

void TestCommon::configurationLockIsNeverTakenThroughALink_data()
{
    // Each row puts something other than a plain file where the lock file belongs: a link to a
    // real file, a link to nothing, a folder, or a pipe.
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
    // victim lies outside conf, so a lock taken through the link would create or change a file
    // outside the configuration.
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString lockPath = joinPath(folder, QString::fromLatin1(Configuration_Lock_File));
    if (what == QStringLiteral("link")) {
        writeBytes(victim, "outside");
        GC_MAKE_LINK(victim, lockPath);
    } else if (what == QStringLiteral("dangling")) {
        GC_MAKE_LINK(victim, lockPath);
    } else if (what == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(lockPath));
    } else {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipe that lies in a folder like a file");
#else
        QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0644) == 0);
#endif
    }

    SleepingWaitClock clock;
    const QString written = joinPath(folder, QStringLiteral("S7_Protocol.xml"));
    const ConfigurationLock lock = ConfigurationLock::take(folder, written, clock, 0);
    QVERIFY(!lock.held());
    // The error names both the file about to be written and the lock path.
    QVERIFY2(lock.result().error.contains(QDir::toNativeSeparators(written)) &&
                 lock.result().error.contains(QDir::toNativeSeparators(lockPath)),
             qPrintable(lock.result().error));
    // The linked file still holds "outside", and for the dangling link no file was created at its
    // target.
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
    // conf is a link pointing to elsewhere.
    GC_MAKE_LINK(real, linked);
    SleepingWaitClock clock;
    const ConfigurationLock lock = ConfigurationLock::take(linked, joinPath(linked, QStringLiteral("bin")), clock, 0);
    QVERIFY2(lock.held(), qPrintable(lock.result().error));
    // The lock file is made in the real folder reached through the link, and it is a plain file.
    QVERIFY(QFileInfo(joinPath(real, QString::fromLatin1(Configuration_Lock_File))).isFile());
}

void TestCommon::configurationLockEndsWithAKilledHolder()
{
    // Another process holds the lock (with the system's own flock tool) and
    // is killed: the lock goes with it.
    GC_SKIP_ON_WINDOWS("the holder is a /bin/sh script around util-linux's flock, which Windows lacks");
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("the flock tool (util-linux) is not installed");
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QString::fromLatin1(Configuration_Lock_File));
    QProcess holder;
    // The shell opens the lock file for appending on descriptor 9, creating it, takes an exclusive
    // flock, prints held, and then becomes sleep, which inherits descriptor 9 and so keeps the
    // lock.
    holder.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock -x 9; echo held; exec sleep 60"), lockPath});
    // Waits for "held", so the lock is surely taken before the first attempt.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAll(), QByteArray("held\n"));

    ScriptedClock clock;
    const QString written = dir.filePath(QStringLiteral("bin"));
    // On the scripted clock the whole wait passes at once, and the take fails while the holder
    // lives.
    QVERIFY(!ConfigurationLock::take(dir.path(), written, clock).held());
    // Killing the process closes its descriptors, which releases a flock lock, so the next take
    // succeeds.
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
    // Sizes around a limit: anything up to and including the limit is read, one byte over fails,
    // and a limit of -1 reads any size.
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
        // A refused read returns no partial bytes, and its message names the file and the limit.
        QVERIFY(result.bytes.isEmpty());
        QVERIFY2(result.error.contains(QStringLiteral("ParGen.xml")) && result.error.contains(QString::number(limit)),
                 qPrintable(result.error));
    }
}

void TestCommon::wholeFileReadOfWhatIsNoFile()
{
    QTemporaryDir dir;
    // A missing path and a folder both count as Missing, not Failed.
    QCOMPARE(readWholeFile(dir.filePath(QStringLiteral("missing.xml"))).status, ReadResult::Status::Missing);
    QCOMPARE(readWholeFile(dir.path()).status, ReadResult::Status::Missing);

    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, "<Par_Gen/>");
    // The owner may write but not read, so opening for reading fails unless the process runs as
    // root.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    // The trial open decides whether the permission really holds, which covers root without asking
    // about it.
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("root ignores file permissions, so an unreadable file cannot be produced");
    const ReadResult result = readWholeFile(path);
    QCOMPARE(result.status, ReadResult::Status::Failed);
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read")) &&
                 result.error.contains(QStringLiteral("ParGen.xml")),
             qPrintable(result.error));
}

// A folder and files whose names are no UTF-8, made by their bytes: every
// file function of the program finds and writes them under their own names,
// where Qt's would look for "caf\uFFFD".
void TestCommon::fileFunctionsGoByThePathsBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names paths in UTF-16: no name there is bytes");
#else
    QTemporaryDir dir;
    // The temporary folder's raw bytes; a Latin-1 byte is added to them, so the folder's name is
    // not valid UTF-8.
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray folderBytes = root + "/caf\xE9";
    // The folder is made by mkdir on the raw bytes, so no Qt name conversion takes part.
    QCOMPARE(::mkdir(folderBytes.constData(), 0755), 0);
    const QString folder = pathFromBytes(folderBytes);
    QVERIFY(!QFileInfo(folder).isDir()); // what the program did before
    QVERIFY(isFolderAt(folder));
    // plainFileSize has no value for a folder.
    QVERIFY(!plainFileSize(folder));

    const QString file = pathFromBytes(folderBytes + "/list\xFF.csv");
    QVERIFY(checkReplaceable(file));
    QVERIFY(writeFileSafely(file, "first"));
    QVERIFY(writeFileSafely(file, "second"));
    // 6 is the length of "second", so the second write replaced the first.
    QCOMPARE(plainFileSize(file), std::optional<qint64>(6));
    const ReadResult read = readWholeFile(file);
    QCOMPARE(read.status, ReadResult::Status::Read);
    QCOMPARE(read.bytes, QByteArray("second"));
    QVERIFY(keepBackupCopy(file));
    QCOMPARE(readWholeFile(file + QStringLiteral(".bak")).bytes, QByteArray("second"));
    // The path mixes the folder's held byte with a real é from the literal, which reaches the disk
    // as the UTF-8 bytes C3 A9 checked below. The second call replaces both bank files in the
    // folder that now exists.
    QVERIFY(replaceFilesTogether(folder + QStringLiteral("/bin\xE9"),
                                 {{QStringLiteral("bank1.bin"), "1"}, {QStringLiteral("bank2.bin"), "2"}}));
    QVERIFY(replaceFilesTogether(folder + QStringLiteral("/bin\xE9"),
                                 {{QStringLiteral("bank1.bin"), "one"}, {QStringLiteral("bank2.bin"), "two"}}));
    QCOMPARE(readWholeFile(folder + QStringLiteral("/bin\xE9/bank2.bin")).bytes, QByteArray("two"));

    // What lies on the disk, by its bytes: the very names, and nothing else.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("caf\uFFFD"))));
    struct stat info;
    QCOMPARE(::stat((folderBytes + "/list\xFF.csv").constData(), &info), 0);
    QCOMPARE(::stat((folderBytes + "/list\xFF.csv.bak").constData(), &info), 0);
    QCOMPARE(::stat((folderBytes + "/bin\xC3\xA9/bank1.bin").constData(), &info), 0);
    // Counts the folder's entries, leaving out . and ..; the comparison adds each true test as 1.
    int entries = 0;
    if (DIR* listing = ::opendir(folderBytes.constData())) {
        while (const dirent* entry = ::readdir(listing))
            entries += QByteArrayView(entry->d_name) != "." && QByteArrayView(entry->d_name) != "..";
        ::closedir(listing);
    }
    QCOMPARE(entries, 3); // the file, its copy, the bin folder: no temporary file left
#endif
}

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
