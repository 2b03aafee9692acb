/*
 * Checks the shipped language files against the built-in English table. Each data function builds
 * one row per .lng file. Each test fills a TextTable with the default texts, loads a file over it,
 * and compares the result with englishTexts() and with a second table that only holds the
 * defaults. The checks cover encoding and entry syntax, that the program-folder copies match the
 * sources, that the flags are small bitmaps, that message boxes take their words from the loaded
 * table, that no visible text stays in English, and that each language uses one word per concept.
 */
#include "app/MessageService.h"
#include "lang/EnglishTexts.h"
#include "lang/TextTable.h"

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

#include <set>

using namespace testsupport;

namespace {

// Both folders come from build definitions. Tests read the .lng sources from the first. They read
// the copies, the English.lng the build writes and the flag bitmaps from the second.
const QString kSourceFolder = QStringLiteral(GC_SHIPPED_LANGUAGES_DIR);
const QString kProgramLanguageFolder = QStringLiteral(GC_PROGRAM_LANGUAGE_DIR);

bool blankAt(const QString& text, bool atStart)
{
    // True only for a non-empty text whose first (atStart) or last code unit is U+0020 or below.
    // For example, "Name: " gives true at the end and "" gives false. A non-breaking space is
    // above U+0020, so it does not count.
    return !text.isEmpty() && (atStart ? text.front() : text.back()).unicode() <= u' ';
}

std::set<int> englishIndexes()
{
    // The indexes of every built-in English entry, held as a set so it can be compared with the
    // indexes a file defines.
    std::set<int> indexes;
    for (const EnglishText& entry : englishTexts())
        indexes.insert(entry.index);
    return indexes;
}

QStringList shippedFiles()
{
    // Returns bare file names, not paths, and only regular files directly in the source folder.
    return QDir(kSourceFolder).entryList({QStringLiteral("*.lng")}, QDir::Files);
}

QString entryLine(int index, const QString& text)
{
    // Builds the line as a file would write it, for failure messages; index 12 with "Open" gives
    // "STR12 = Open".
    return QStringLiteral("STR%1 = %2").arg(index).arg(text);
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
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void oneWordForEachThing_data();
    void oneWordForEachThing();
};

void TestShippedLanguages::everyLanguageFile_data()
{
    QTest::addColumn<QString>("path");
    const QStringList shipped = shippedFiles();
    // Pins the number of shipped languages at four, so a lost or stray .lng fails here instead of
    // quietly adding or dropping rows.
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
    // The three mark bytes are cut off before decoding, so the content holds no U+FEFF. hasError
    // then catches any invalid UTF-8 in the rest.
    const QString content = utf8.decode(bytes.sliced(3));
    QVERIFY(!utf8.hasError());

    // Every line that looks like an entry is one the loader takes, and each
    // index comes once: a mistyped line would be skipped without a word.
    static const QRegularExpression entryLine(QStringLiteral("^STR(\\d+) = \\S"));
    std::set<int> indexes;
    // Lines that do not start with STR are ignored. A CRLF file keeps a trailing '\r' on each
    // line, which the pattern allows because it only needs one non-blank after "= ".
    for (const QString& line : content.split(u'\n')) {
        if (!line.startsWith(u"STR"))
            continue;
        const QRegularExpressionMatch match = entryLine.match(line);
        // A line such as "STR12=Open" or "STR12 = " starts with STR but fails the pattern, so it
        // is reported here.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // insert() returns false as its second value when the index was already seen, which flags
        // a duplicate entry.
        QVERIFY2(indexes.insert(match.captured(1).toInt()).second, qPrintable(line));
    }
    // The file must define exactly the English indexes, none missing and none extra.
    QVERIFY(indexes == englishIndexes());

    // english stays at the defaults as the reference, while table gets the file loaded over its
    // defaults.
    TextTable english;
    english.Fill_Default_Texts();
    TextTable table;
    table.Fill_Default_Texts();
    QVERIFY(table.Load_Lang_File(path));
    for (int i = 0; i < table.count(); ++i) {
        const QString expected = english.text(i);
        const QString loaded = table.text(i);
        const QByteArray where = QByteArray::number(i) + ": \"" + loaded.toUtf8() + '"';
        // An index the file does not define must still hold its default text after loading.
        if (!indexes.count(i)) {
            QCOMPARE(loaded, expected);
            continue;
        }
        // A translation made only of blanks would show an empty caption.
        QVERIFY2(!loaded.trimmed().isEmpty(), where.constData());
        // Texts joined to a name or a number keep the blanks that separate them.
        if (blankAt(expected, true))
            QVERIFY2(blankAt(loaded, true), where.constData());
        if (blankAt(expected, false))
            QVERIFY2(blankAt(loaded, false), where.constData());
        // A text with places (%1, %2) keeps every one of them: a lost place
        // would drop a file name or a number from the message.
        const auto places = [](const QString& text) {
            // Only %1 to %9 are matched. Sorting lets a translation change their order ("%2 …
            // %1"), but a lost or doubled place still changes the list.
            static const QRegularExpression place(QStringLiteral("%[1-9]"));
            QStringList found;
            for (const QRegularExpressionMatch& m : place.globalMatch(text))
                found.append(m.captured());
            found.sort();
            return found;
        };
        QVERIFY2(places(loaded) == places(expected), where.constData());
    }
}

void TestShippedLanguages::theProgramFolderHoldsTheCurrentFiles()
{
    const QStringList shipped = shippedFiles();
    // Each program-folder copy must equal its source byte for byte.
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
    // Compared only at the indexes the English table defines.
    for (const EnglishText& entry : englishTexts())
        QCOMPARE(loaded.text(entry.index), english.text(entry.index));
}

void TestShippedLanguages::flagsAreBitmaps_data()
{
    QTest::addColumn<QString>("name");
    // DefaultFlag is among the names, so a default flag image must be present too.
    for (const char* name : {"Italiano", "Deutsch", "Français", "Español", "English", "DefaultFlag"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestShippedLanguages::flagsAreBitmaps()
{
    QFETCH(QString, name);
    const QString path = QDir(kProgramLanguageFolder).filePath(name + QStringLiteral(".bmp"));
    // "BM" is the BMP signature. A PNG renamed to .bmp fails here even though QImage would still
    // load it.
    QVERIFY2(readBytes(path).startsWith("BM"), qPrintable(path));
    const QImage flag(path);
    QVERIFY2(!flag.isNull(), qPrintable(path));
    // Flags may be at most 48 pixels on each side.
    QVERIFY(flag.width() <= 48 && flag.height() <= 48);
}

void TestShippedLanguages::messageBoxesSpeakTheLanguage_data()
{
    // Same rows as everyLanguageFile, including the English.lng in the program folder.
    everyLanguageFile_data();
}

void TestShippedLanguages::messageBoxesSpeakTheLanguage()
{
    QFETCH(QString, path);
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(path));
    // The service gets its titles and button texts from the loaded table.
    DialogMessageService boxes(texts);

    // What each box showed, read while it is open; then its last button is
    // clicked (No for a question).
    struct Seen
    {
        QString title;
        QStringList buttons;
    };
    const auto look = [](Seen& seen) {
        // The callback ignores dialogs that are not QMessageBox, and records the title and button
        // texts before clicking.
        guitest::whenModalOpens([&seen](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return;
            seen.title = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                seen.buttons.append(button->text());
            // Sorted so the comparison does not depend on the order the buttons are laid out in.
            seen.buttons.sort();
            // With more than one button the No button is clicked, otherwise the only one. The
            // click closes the box, so the call that opened it returns.
            QTest::mouseClick(box->buttons().size() > 1 ? box->button(QMessageBox::No) : box->buttons().first(),
                              Qt::LeftButton);
        });
    };
    Seen question;
    look(question);
    // confirm() must answer false because No was clicked.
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
    // Outside English, the question's title and buttons must differ from the English words, which
    // catches a box that ignores the table.
    if (!path.endsWith(QStringLiteral("English.lng"))) {
        QVERIFY(question.title != QStringLiteral("Confirm"));
        QVERIFY(!question.buttons.contains(QStringLiteral("Yes")));
    }
}

void TestShippedLanguages::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    // Words a translation may keep exactly as in English.
    QTest::addColumn<QStringList>("sameWords");
    // The words a language writes as English does: names (S7comm, Ethernet,
    // Firmware), OK, and words the two languages share (Italian networks have
    // a subnet mask). A text made only of these, or of no word at all (" / ",
    // ": "), may stay as it is.
    const QHash<QString, QStringList> sameWords = {
        {QStringLiteral("Deutsch.lng"),
         {QStringLiteral("OK"), QStringLiteral("S7comm"), QStringLiteral("Ethernet"), QStringLiteral("Gateway"),
          QStringLiteral("Firmware"), QStringLiteral("Position"), QStringLiteral("Rack"), QStringLiteral("Timeout"),
          QStringLiteral("Byte"), QStringLiteral("Bytes"), QStringLiteral("Bit"), QStringLiteral("Variable")}},
        {QStringLiteral("Italiano.lng"),
         {QStringLiteral("OK"), QStringLiteral("No"), QStringLiteral("N"), QStringLiteral("S7comm"),
          QStringLiteral("Ethernet"), QStringLiteral("Gateway"), QStringLiteral("Firmware"), QStringLiteral("Rack"),
          QStringLiteral("Slot"), QStringLiteral("byte"), QStringLiteral("bit"), QStringLiteral("Timeout"),
          QStringLiteral("Subnet"), QStringLiteral("mask")}},
        {QStringLiteral("Fran\u00E7ais.lng"),
         {QStringLiteral("OK"), QStringLiteral("S7comm"), QStringLiteral("Ethernet"), QStringLiteral("Firmware"),
          QStringLiteral("Options"), QStringLiteral("Page"), QStringLiteral("Configuration"), QStringLiteral("Date"),
          QStringLiteral("Position"), QStringLiteral("Rack"), QStringLiteral("bit"), QStringLiteral("Variable")}},
        {QStringLiteral("Espa\u00F1ol.lng"),
         {QStringLiteral("No"), QStringLiteral("Error"), QStringLiteral("S7comm"), QStringLiteral("Ethernet"),
          QStringLiteral("Firmware"), QStringLiteral("Rack"), QStringLiteral("Slot"), QStringLiteral("byte"),
          QStringLiteral("bytes"), QStringLiteral("bit"), QStringLiteral("Variable")}},
    };
    // A language file added later starts with no such words.
    for (const QString& file : shippedFiles())
        QTest::newRow(qPrintable(file)) << file << sameWords.value(file);
}

void TestShippedLanguages::everyTextIsTranslated()
{
    QFETCH(QString, file);
    QFETCH(QStringList, sameWords);
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(QDir(kSourceFolder).filePath(file)));

    // The built-in table holds just the texts that the windows, the message
    // boxes and the report show, so each of them is looked at here; one the
    // file left in English (in any case) is a caption the user sees in English.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList untranslated;
    for (const EnglishText& entry : englishTexts()) {
        const QString shown = texts.text(entry.index);
        // Only entries equal to the English text, ignoring case and outer blanks, go on. Any entry
        // that differs counts as translated.
        if (shown.trimmed().compare(QString::fromUtf8(entry.text).trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // A placeholder (%1) is no word of any language.
        static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
        // Places are removed first, so "%1" does not leave the word "1". In Español, "%1 bytes"
        // then has only "bytes", which is in its list.
        const QString words = QString(shown).remove(placeholder);
        for (QRegularExpressionMatchIterator it = word.globalMatch(words); it.hasNext();) {
            // The first word not on the list (compared case-insensitively) marks the entry. A text
            // with no word at all never matches, so it passes.
            if (!sameWords.contains(it.next().captured(), Qt::CaseInsensitive)) {
                untranslated.append(entryLine(entry.index, shown));
                break;
            }
        }
    }
    // All marked entries are listed in the failure message, one per line.
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
}

void TestShippedLanguages::oneWordForEachThing_data()
{
    // Each language names one thing with one word: wherever an English text
    // names it (pattern "english"), the translation says "word", and no
    // translation says any of the "synonyms" the file does not use. A user
    // who reads two words takes them for two things.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("synonyms"); // empty: none to look for
    // The row is named "file name", and ".lng" is added to form the file name.
    const auto thing = [](const char* file, const char* name, const char* english, const char* word,
                          const char* synonyms) {
        const QString language = QString::fromUtf8(file);
        QTest::addRow("%s %s", file, name) << language + QStringLiteral(".lng") << QString::fromUtf8(english)
                                           << QString::fromUtf8(word) << QString::fromUtf8(synonyms);
    };
    // The patterns are regular expressions matched without regard to case. Those with no trailing
    // \b also match longer forms, such as "converters".
    const char* const converter = "\\bconverter";
    const char* const device = "\\bdevice";
    const char* const configuration = "\\b(configuration|project)\\b"; // the English says both
    const char* const rule = "\\brules?\\b";
    const char* const list = "\\blists?\\b";
    const char* const dataArray = "\\bdata arrays?\\b";
    const char* const swap = "\\bswap\\b";
    const char* const findings = "\\bfindings?\\b";
    const char* const settings = "\\bsettings?\\b";

    // For example, any English text matching \bconverter needs "Konverter" in its German text, and
    // no German text may contain "Umsetzer" or "Wandler".
    thing("Deutsch", "converter", converter, "Konverter", "Umsetzer|Wandler");
    thing("Deutsch", "device", device, "Gerät", "");
    thing("Deutsch", "configuration", configuration, "Konfiguration", "Projekt");
    thing("Deutsch", "rule", rule, "Regel", "");
    thing("Deutsch", "list", list, "Liste", "");
    thing("Deutsch", "data array", dataArray, "Datenarray", "Datenfeld"); // a Feld is a field of a row
    // "\\bswap" as a synonym rejects a translation that keeps the English word.
    thing("Deutsch", "swap", swap, "tausch", "\\bswap");
    thing("Deutsch", "findings", findings, "Befund", "");
    thing("Deutsch", "settings", settings, "Einstellung", "");

    thing("Italiano", "converter", converter, "convertitore", "");
    thing("Italiano", "device", device, "dispositivo", "apparecchi");
    thing("Italiano", "configuration", configuration, "configurazione", "progett");
    // Unanchored stems such as "regol" accept both regola and regole.
    thing("Italiano", "rule", rule, "regol", "");
    thing("Italiano", "list", list, "elenco", "\\blist[ae]\\b");
    thing("Italiano", "data array", dataArray, "array dati", "");
    thing("Italiano", "swap", swap, "scambio", "\\bswap");
    thing("Italiano", "findings", findings, "segnalazion", ""); // a risultato is a match of the find bar
    thing("Italiano", "settings", settings, "impostazion", "");

    thing("Français", "converter", converter, "convertisseur", "");
    thing("Français", "device", device, "appareil", "périphérique|dispositif");
    thing("Français", "configuration", configuration, "configuration", "projet");
    thing("Français", "rule", rule, "règle", "");
    thing("Français", "list", list, "liste", "");
    thing("Français", "data array", dataArray, "tableaux? de données", "");
    thing("Français", "swap", swap, "inversion", "\\bswap");
    thing("Français", "findings", findings, "constat", "");
    thing("Français", "settings", settings, "paramètre", "réglage");
    // The thing and its word are both whole-word patterns here, so API is required and PLC is
    // rejected.
    thing("Français", "PLC", "\\bPLC\\b", "\\bAPI\\b", "\\bPLC\\b");
    thing("Français", "timeout", "\\btimeout\\b", "délai", "timeout");

    thing("Español", "converter", converter, "convertidor", "");
    thing("Español", "device", device, "dispositivo", "\\bequipo");
    thing("Español", "configuration", configuration, "configuración", "proyecto");
    thing("Español", "rule", rule, "regla", "");
    thing("Español", "list", list, "lista", "");
    thing("Español", "data array", dataArray, "matri(z|ces) de datos", "tablas? de datos"); // a tabla is the grid
    thing("Español", "swap", swap, "invert|inversión", "\\bswap");
    thing("Español", "findings", findings, "hallazgo", "");
    thing("Español", "settings", settings, "ajuste", "");
}

void TestShippedLanguages::oneWordForEachThing()
{
    QFETCH(QString, file);
    QFETCH(QString, english);
    QFETCH(QString, word);
    QFETCH(QString, synonyms);
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(QDir(kSourceFolder).filePath(file)));
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    const QRegularExpression inEnglish(english, options);
    const QRegularExpression inTranslation(word, options);
    // An empty pattern matches every text, which is why empty synonyms skip the match below.
    const QRegularExpression avoided(synonyms, options);
    QVERIFY(inEnglish.isValid() && inTranslation.isValid() && avoided.isValid());

    int named = 0;
    QStringList wrong;
    for (const EnglishText& entry : englishTexts()) {
        const QString shown = texts.text(entry.index);
        // The English text decides whether the thing is named; the translation must then contain
        // the word.
        if (inEnglish.match(QString::fromUtf8(entry.text)).hasMatch()) {
            ++named;
            if (!inTranslation.match(shown).hasMatch())
                wrong.append(entryLine(entry.index, shown) + QStringLiteral("  (without \"%1\")").arg(word));
        }
        // Synonyms are searched in every translated entry, not only in those that name the thing.
        const QRegularExpressionMatch synonym = synonyms.isEmpty() ? QRegularExpressionMatch() : avoided.match(shown);
        if (synonym.hasMatch())
            wrong.append(entryLine(entry.index, shown) + QStringLiteral("  (says \"%1\")").arg(synonym.captured()));
    }
    // The English still names the thing somewhere, or this row checks nothing.
    QVERIFY(named > 0);
    // All failures are reported together, each with its entry line and the reason.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestShippedLanguages)
#include "tst_shipped_languages.moc"
