/*
 * Tests the language-choice helpers without any window: listing the .lng files of a folder,
 * cutting the sorted list into pages of six, finding each language's flag picture with a fallback,
 * and building the page, selection and confirmation lines from a text table. Each test builds its
 * own files in a temporary folder, so no state is shared between tests. The page test is
 * table-driven: pages_data supplies a language count and a wanted page, and pages checks the
 * returned page and also checks that languagePageCount gives the same total.
 */
#include "lang/TextTable.h"
#include "options/LanguagePages.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

// Collects the slot names of a page in slot order, so a whole page can be compared against one
// expected list; an empty page gives an empty list.
QStringList namesOf(const LanguagePage& page)
{
    QStringList names;
    for (const LanguageSlot& slot : page.languages)
        names.append(slot.name);
    return names;
}

// Makes count file names padded to two digits, e.g. count 3 gives L01.lng, L02.lng and L03.lng;
// the padding keeps text order equal to number order up to 99, and zero gives an empty list.
QStringList numberedFiles(int count)
{
    QStringList files;
    for (int i = 1; i <= count; ++i)
        files.append(QStringLiteral("L%1.lng").arg(i, 2, 10, QLatin1Char('0')));
    return files;
}

} // namespace

class TestLanguagePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheLanguageFilesSortedIgnoringCase();
    void leavesOutReadOnlyFiles();
    void missingFolderListsNothing();
    void pages_data();
    void pages();
    void flagPictures();
    void textsInTheTablesLanguage();
};

void TestLanguagePages::listsTheLanguageFilesSortedIgnoringCase()
{
    QTemporaryDir dir;
    // Every file gets the same valid line, so only name, type and link state decide what is
    // listed; notes.txt, Deutsch.bmp and lng lack the .lng ending, and Upper.LNG being left out
    // shows the ending is matched case-sensitively.
    for (const char* name : {"italiano.lng", "Deutsch.lng", "Español.lng", ".hidden.lng", "notes.txt", "Upper.LNG",
                             ".lng", "Deutsch.bmp", "lng"})
        writeBytes(dir.filePath(QString::fromUtf8(name)), "STR0 = x\n");
    // A folder whose name ends in .lng must not appear in the list.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Folder.lng")));
    // A link to a real language file is listed under the link's own name, while the dangling link
    // made next points at nothing and is left out.
    GC_MAKE_LINK(dir.filePath(QStringLiteral("Deutsch.lng")), dir.filePath(QStringLiteral("Linked.lng")));
    GC_MAKE_LINK(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("Dangling.lng")));

    // Only what the loader can open as "<name>.lng" is offered; ".lng" alone
    // would be a language without a name.
    QCOMPARE(listLanguageFiles(dir.path()),
             QStringList({QStringLiteral(".hidden.lng"), QStringLiteral("Deutsch.lng"), QStringLiteral("Español.lng"),
                          QStringLiteral("italiano.lng"), QStringLiteral("Linked.lng")}));

    // Names that differ only in case keep one order.
    writeBytes(dir.filePath(QStringLiteral("deutsch.lng")), "");
    // With deutsch.lng added, the two Deutsch names take places 1 and 2, right after .hidden.lng,
    // with the capitalised one first.
    const QStringList again = listLanguageFiles(dir.path());
    QCOMPARE(again.mid(1, 2), QStringList({QStringLiteral("Deutsch.lng"), QStringLiteral("deutsch.lng")}));
}

void TestLanguagePages::leavesOutReadOnlyFiles()
{
    // Read-only is made here with permission bits, so the test is skipped where they do not exist,
    // and also under root, which can write to any file.
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root may write to any file, so no file reads as read-only here");
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("Locked.lng")), "STR0 = x\n");
    writeBytes(dir.filePath(QStringLiteral("Open.lng")), "STR0 = x\n");
    // Only read bits are left, so Locked.lng stays readable but not writable and must be dropped
    // while Open.lng is kept.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("Locked.lng")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QCOMPARE(listLanguageFiles(dir.path()), QStringList({QStringLiteral("Open.lng")}));
}

void TestLanguagePages::missingFolderListsNothing()
{
    QTemporaryDir dir;
    // A folder that does not exist gives an empty list rather than an error.
    QVERIFY(listLanguageFiles(dir.filePath(QStringLiteral("nowhere"))).isEmpty());
}

void TestLanguagePages::pages_data()
{
    QTest::addColumn<int>("languages");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QStringList>("shown");
    // Six languages fit on a page: 13 languages give 3 pages, page 2 holds L07 to L12 with both
    // arrows, and page 3 holds L13 alone; zero languages give zero pages while the page number
    // stays 1.
    QTest::newRow("none") << 0 << 1 << 0 << false << false << QStringList();
    QTest::newRow("one") << 1 << 1 << 1 << false << false << QStringList({"L01"});
    QTest::newRow("six") << 6 << 1 << 1 << false << false << QStringList({"L01", "L02", "L03", "L04", "L05", "L06"});
    QTest::newRow("seven, page 1") << 7 << 1 << 2 << false << true
                                   << QStringList({"L01", "L02", "L03", "L04", "L05", "L06"});
    QTest::newRow("seven, page 2") << 7 << 2 << 2 << true << false << QStringList({"L07"});
    QTest::newRow("twelve, page 2") << 12 << 2 << 2 << true << false
                                    << QStringList({"L07", "L08", "L09", "L10", "L11", "L12"});
    QTest::newRow("thirteen, page 2") << 13 << 2 << 3 << true << true
                                      << QStringList({"L07", "L08", "L09", "L10", "L11", "L12"});
    QTest::newRow("thirteen, page 3") << 13 << 3 << 3 << true << false << QStringList({"L13"});
}

void TestLanguagePages::pages()
{
    QFETCH(int, languages);
    QFETCH(int, page);
    QFETCH(int, pageCount);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    QFETCH(QStringList, shown);
    // The flag folder does not exist, so flag lookup plays no part in these checks.
    const LanguagePage result = languagePage(numberedFiles(languages), page, QStringLiteral("/nowhere"));
    QCOMPARE(result.number, page);
    QCOMPARE(result.pageCount, pageCount);
    // The count helper must agree with the count the page itself reports.
    QCOMPARE(languagePageCount(languages), pageCount);
    QCOMPARE(result.showPrevious, previous);
    QCOMPARE(result.showNext, next);
    QCOMPARE(namesOf(result), shown);
}

void TestLanguagePages::flagPictures()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Only the second language gets its own picture; a two-byte file is already enough to count as
    // one here.
    writeBytes(dir.filePath(QStringLiteral("Italiano.bmp")), "BM");
    const QStringList files = {QStringLiteral("Deutsch.lng"), QStringLiteral("Italiano.lng")};

    // Without a default flag, a language without its own picture shows none.
    LanguagePage page = languagePage(files, 1, folder);
    QCOMPARE(page.languages.at(0).flagPath, QString());
    QCOMPARE(page.languages.at(1).flagPath, dir.filePath(QStringLiteral("Italiano.bmp")));

    // Once the default flag exists, it becomes the fallback for Deutsch, while Italiano keeps its
    // own picture.
    writeBytes(dir.filePath(QStringLiteral("DefaultFlag.bmp")), "BM");
    page = languagePage(files, 1, folder);
    QCOMPARE(page.languages.at(0).flagPath, dir.filePath(QStringLiteral("DefaultFlag.bmp")));
    QCOMPARE(page.languages.at(1).flagPath, dir.filePath(QStringLiteral("Italiano.bmp")));

    // A folder that happens to carry the picture's name is no picture.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("Deutsch.bmp")));
    // The lookup takes the language name without an ending; because Deutsch.bmp is a folder, it is
    // passed over and the default is returned.
    QCOMPARE(flagPicturePath(folder, QStringLiteral("Deutsch")), dir.filePath(QStringLiteral("DefaultFlag.bmp")));
}

void TestLanguagePages::textsInTheTablesLanguage()
{
    TextTable texts;
    // The default English texts give lines such as 'Page 2 / 3'.
    texts.Fill_Default_Texts();
    QCOMPARE(languagePageLine(texts, 2, 3), QStringLiteral("Page 2 / 3"));
    QCOMPARE(selectedLanguageLine(texts, QStringLiteral("Italiano")), QStringLiteral("Selected Language : Italiano"));
    QCOMPARE(languageChangeQuestion(texts, QStringLiteral("English"), QStringLiteral("Italiano")),
             QStringLiteral("Do you want to change the Language from English to Italiano?"));

    // Texts applied over the defaults take over the page line: the result keeps the no-break space
    // from STR305 and puts page 1 and count 2 into STR306's wording.
    texts.applyLanguageText(QStringLiteral("STR305 = Seite\u00A0\nSTR306 = \u00B6 von \u00B6\n"));
    QCOMPARE(languagePageLine(texts, 1, 2), QStringLiteral("Seite\u00A01 von 2"));
}

QTEST_GUILESS_MAIN(TestLanguagePages)
#include "tst_languagepages.moc"
