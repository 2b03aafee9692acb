#include "app/MessageService.h"
#include "lang/EnglishTexts.h"
#include "lang/TextTable.h"

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

#include <set>

using namespace testsupport;

namespace {

const QString kSourceFolder = QStringLiteral(GC_SHIPPED_LANGUAGES_DIR);
const QString kProgramLanguageFolder = QStringLiteral(GC_PROGRAM_LANGUAGE_DIR);

bool blankAt(const QString& text, bool atStart)
{
    return !text.isEmpty() && (atStart ? text.front() : text.back()).unicode() <= u' ';
}

std::set<int> englishIndexes()
{
    std::set<int> indexes;
    for (const EnglishText& entry : englishTexts())
        indexes.insert(entry.index);
    return indexes;
}

} // namespace

class TestShippedLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyLanguageFile_data();
    void everyLanguageFile();
    void theProgramFolderHoldsTheCurrentFiles();
    void flagsAreBitmaps_data();
    void flagsAreBitmaps();
    void messageBoxesSpeakTheLanguage_data();
    void messageBoxesSpeakTheLanguage();
};

void TestShippedLanguages::everyLanguageFile_data()
{
    QTest::addColumn<QString>("path");
    const QStringList shipped = QDir(kSourceFolder).entryList({QStringLiteral("*.lng")}, QDir::Files);
    QCOMPARE(shipped.size(), 4);
    for (const QString& name : shipped)
        QTest::newRow(qPrintable(name)) << QDir(kSourceFolder).filePath(name);
    // Written by the build from the built-in table.
    QTest::newRow("English.lng") << QDir(kProgramLanguageFolder).filePath(QStringLiteral("English.lng"));
}

void TestShippedLanguages::everyLanguageFile()
{
    QFETCH(QString, path);
    const QByteArray bytes = readBytes(path);
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), "UTF-8 with a byte-order mark");
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString content = utf8.decode(bytes.sliced(3));
    QVERIFY(!utf8.hasError());

    // Every line that looks like an entry is one the loader takes, and each
    // index comes once: a mistyped line would be skipped without a word.
    static const QRegularExpression entryLine(QStringLiteral("^STR(\\d+) = \\S"));
    std::set<int> indexes;
    for (const QString& line : content.split(u'\n')) {
        if (!line.startsWith(u"STR"))
            continue;
        const QRegularExpressionMatch match = entryLine.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY2(indexes.insert(match.captured(1).toInt()).second, qPrintable(line));
    }
    QVERIFY(indexes == englishIndexes());

    TextTable english;
    english.Fill_Default_Texts();
    TextTable table;
    table.Fill_Default_Texts();
    QVERIFY(table.Load_Lang_File(path));
    for (int i = 0; i < table.count(); ++i) {
        const QString expected = english.text(i);
        const QString loaded = table.text(i);
        const QByteArray where = QByteArray::number(i) + ": \"" + loaded.toUtf8() + '"';
        if (!indexes.count(i)) {
            QCOMPARE(loaded, expected);
            continue;
        }
        QVERIFY2(!loaded.trimmed().isEmpty(), where.constData());
        // Texts joined to a name or a number keep the blanks that separate them.
        if (blankAt(expected, true))
            QVERIFY2(blankAt(loaded, true), where.constData());
        if (blankAt(expected, false))
            QVERIFY2(blankAt(loaded, false), where.constData());
    }
}

void TestShippedLanguages::theProgramFolderHoldsTheCurrentFiles()
{
    const QStringList shipped = QDir(kSourceFolder).entryList({QStringLiteral("*.lng")}, QDir::Files);
    for (const QString& name : shipped) {
        const QString copy = QDir(kProgramLanguageFolder).filePath(name);
        QVERIFY2(readBytes(copy) == readBytes(QDir(kSourceFolder).filePath(name)), qPrintable(copy));
    }
    // English.lng gives back exactly the built-in table.
    TextTable english;
    english.Fill_Default_Texts();
    TextTable loaded;
    loaded.Fill_Default_Texts();
    for (int i = 0; i < loaded.count(); ++i)
        loaded.applyLanguageText(QStringLiteral("STR%1 = x\n").arg(i));
    QVERIFY(loaded.Load_Lang_File(QDir(kProgramLanguageFolder).filePath(QStringLiteral("English.lng"))));
    for (const EnglishText& entry : englishTexts())
        QCOMPARE(loaded.text(entry.index), english.text(entry.index));
}

void TestShippedLanguages::flagsAreBitmaps_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"Italiano", "Deutsch", "Français", "Español", "English", "DefaultFlag"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestShippedLanguages::flagsAreBitmaps()
{
    QFETCH(QString, name);
    const QString path = QDir(kProgramLanguageFolder).filePath(name + QStringLiteral(".bmp"));
    QVERIFY2(readBytes(path).startsWith("BM"), qPrintable(path));
    const QImage flag(path);
    QVERIFY2(!flag.isNull(), qPrintable(path));
    QVERIFY(flag.width() <= 48 && flag.height() <= 48);
}

void TestShippedLanguages::messageBoxesSpeakTheLanguage_data()
{
    everyLanguageFile_data();
}

void TestShippedLanguages::messageBoxesSpeakTheLanguage()
{
    QFETCH(QString, path);
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(path));
    DialogMessageService boxes(texts);

    // What each box showed, read while it is open; then its last button is
    // clicked (No for a question).
    struct Seen
    {
        QString title;
        QStringList buttons;
    };
    const auto look = [](Seen& seen) {
        guitest::whenModalOpens([&seen](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return;
            seen.title = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                seen.buttons.append(button->text());
            seen.buttons.sort();
            QTest::mouseClick(box->buttons().size() > 1 ? box->button(QMessageBox::No) : box->buttons().first(),
                              Qt::LeftButton);
        });
    };
    Seen question;
    look(question);
    QVERIFY(!boxes.confirm(nullptr, QStringLiteral("?")));
    QCOMPARE(question.title, texts.text(Text_Box_Confirm));
    QStringList yesNo = {texts.text(Text_Box_Yes), texts.text(Text_Box_No)};
    yesNo.sort();
    QCOMPARE(question.buttons, yesNo);
    Seen error;
    look(error);
    boxes.showError(nullptr, QStringLiteral("!"));
    QCOMPARE(error.title, texts.text(Text_Box_Error));
    QCOMPARE(error.buttons, QStringList{texts.text(Text_Box_OK)});
    Seen warning;
    look(warning);
    boxes.showWarning(nullptr, QStringLiteral("!"));
    QCOMPARE(warning.title, texts.text(Text_Box_Warning));
    if (!path.endsWith(QStringLiteral("English.lng"))) {
        QVERIFY(question.title != QStringLiteral("Confirm"));
        QVERIFY(!question.buttons.contains(QStringLiteral("Yes")));
    }
}

QTEST_MAIN(TestShippedLanguages)
#include "tst_shipped_languages.moc"
