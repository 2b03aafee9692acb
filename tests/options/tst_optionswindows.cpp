/*
 * Drives the options and About windows of a started program: language pages and flags, the
 * question asked before a language change, the connection boxes and the update timer, the update
 * check and the About links. Each test makes its own Program, which writes language files into its
 * LANGUAGE folder and plugs in ScriptedVersionCheck, so update answers arrive only when the test
 * calls answer. Modal dialogs are handled in callbacks given to whenModalOpens before the click
 * that opens them; values seen inside are copied to locals and compared after that click returns.
 * Questions go to a fake message service whose answers the test presets, and UrlCatcher takes the
 * place of the browser.
 */
#include "app/AppWindows.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "app/TFQuendileFirmWare.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "options/VersionCheck.h"

#include "FakeMessageService.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;
using guitest::child;
using guitest::labelText;
using guitest::whenModalOpens;

namespace {

// Folder of the language files shipped with the program, fixed by the build.
const QString kProgramLanguages = QStringLiteral(GC_PROGRAM_LANGUAGE_DIR);

QPushButton* button(const QWidget& window, const char* name)
{
    return child<QPushButton>(window, name);
}

QCheckBox* checkBox(const QWidget& window, const char* name)
{
    return child<QCheckBox>(window, name);
}

// A click on the box itself (a box may be wider than its text).
void clickBox(QCheckBox* box)
{
    // The point 8 pixels from the left edge, at half the height, lands on the box even when the
    // widget is stretched wider than its text; a box 20 high is clicked at (8, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A version check that answers only when the test says so.
class ScriptedVersionCheck : public VersionCheck
{
public:
    // Callbacks of unanswered checks, oldest first; answer hands the result to the oldest and
    // removes it, so it needs at least one check pending.
    QList<std::function<void(bool)>> pending;
    void checkForNewerVersion(std::function<void(bool)> done) override { pending.append(std::move(done)); }
    void answer(bool newer) { pending.takeFirst()(newer); }
};

// A plain BMP of one colour, to tell flags apart on screen.
void writeFlag(const QString& path, const QColor& colour, QSize size = QSize(48, 32))
{
    // RGB32 has no alpha, so the pixel read back compares equal to the opaque colour that was
    // written.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "BMP"));
}

QColor shownColour(const QLabel* picture)
{
    const QImage image = picture->pixmap().toImage();
    // Samples the centre pixel, so scaling the picture into its place does not change the tested
    // colour; a label with no picture gives an invalid colour, which equals no real colour.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The program as it starts, with a version check that answers on demand.
struct Program : guitest::Program
{
    ScriptedVersionCheck versionCheck;

    void start()
    {
        guitest::Program::start();
        // The window is created by the base start, so the version check can only be plugged in
        // after it.
        window->setVersionCheck(&versionCheck);
    }
    void writeLanguage(const QString& name, const QByteArray& lines = "STR0 = x\n")
    {
        // Language files go in the program's LANGUAGE folder as <name>.lng, holding a single STR0
        // line unless other lines are given.
        writeBytes(path(QStringLiteral("LANGUAGE/") + name + QStringLiteral(".lng")), lines);
    }
    // Both windows belong to the main window's set of windows; these helpers only hand out
    // references.
    TFSoftOptions& options() const { return *window->windows().softOptions; }
    TFAbout& about() const { return *window->windows().about; }
};

// Reads the name buttons L_L1 to L_L6 in slot order and keeps the visible ones, so empty slots on
// a short page drop out.
QStringList visibleLanguageNames(const TFSoftOptions& options)
{
    QStringList names;
    for (int k = 1; k <= 6; ++k) {
        const QPushButton* name = options.findChild<QPushButton*>(QStringLiteral("L_L%1").arg(k));
        if (name && name->isVisible())
            names.append(name->text());
    }
    return names;
}

} // namespace

// Catches the addresses handed to the browser for as long as it lives.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Takes every https address opened while this object lives; the destructor removes the
    // handler, so only one catcher should be alive at a time.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public Q_SLOTS:
    // Called in place of the browser, once for each https address opened.
    void open(const QUrl& url) { urls.append(url); }
};

class TestOptionsWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void languagePages_data();
    void languagePages();
    void pagingThroughSevenLanguages();
    void flagsAndTheirFallbacks();
    void confirmingALanguageChangesEveryWindowAndCancelKeepsTheSettings();
    void okMakesTheChosenLanguageTheRememberedOne();
    void answeringNoChangesNothing();
    void aLanguageFileGoneAfterListingGivesEnglish();
    void theShippedLanguages();
    void connectionBoxesAndButton();
    void okStoresTheOptionsAndDrivesTheTimer();
    void cancelKeepsTheOptions();
    void checkAvailableUpdate();
    void aboutWindow();
};

void TestOptionsWindows::languagePages_data()
{
    QTest::addColumn<int>("languages");
    QTest::addColumn<QString>("pageLine");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("shown");
    // With no languages the page line reads 1 / 0: page 1, but no pages counted and no arrows.
    QTest::newRow("none") << 0 << "Page 1 / 0" << false << false << 0;
    QTest::newRow("one") << 1 << "Page 1 / 1" << false << false << 1;
    QTest::newRow("six") << 6 << "Page 1 / 1" << false << false << 6;
    QTest::newRow("seven") << 7 << "Page 1 / 2" << false << true << 6;
}

void TestOptionsWindows::languagePages()
{
    QFETCH(int, languages);
    QFETCH(QString, pageLine);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    QFETCH(int, shown);
    Program program;
    program.start();
    for (int i = 0; i < languages; ++i)
        program.writeLanguage(QStringLiteral("Lang%1").arg(i));
    TFSoftOptions& options = program.options();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));

    // The window has a fixed size and title and opens on the language tab.
    QCOMPARE(options.size(), QSize(509, 373));
    QCOMPARE(options.windowTitle(), QStringLiteral("Software Options"));
    QCOMPARE(child<QTabWidget>(options, "PC_Options")->currentWidget()->objectName(), QStringLiteral("TS_Language"));
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("Selected Language : English"));
    QCOMPARE(labelText(options, "L_Page_Lang"), pageLine);
    QCOMPARE(button(options, "Btn_Prev")->isVisible(), previous);
    QCOMPARE(button(options, "Btn_Next")->isVisible(), next);
    QCOMPARE(visibleLanguageNames(options).size(), shown);
}

void TestOptionsWindows::pagingThroughSevenLanguages()
{
    Program program;
    program.start();
    // Mixed-case names show that sorting ignores case, and seven names force a second page.
    for (const char* name : {"delta", "Alpha", "echo", "Charlie", "bravo", "Golf", "foxtrot"})
        program.writeLanguage(QString::fromLatin1(name));
    TFSoftOptions& options = program.options();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));

    // Sorted ignoring case, slots 1 to 3 down the left column, 4 to 6 down the right.
    QCOMPARE(visibleLanguageNames(options), QStringList({"Alpha", "bravo", "Charlie", "delta", "echo", "foxtrot"}));
    // Slot 2 sits under slot 1, and slot 4 sits beside it on the same row.
    QVERIFY(button(options, "L_L2")->x() == button(options, "L_L1")->x());
    QVERIFY(button(options, "L_L4")->x() > button(options, "L_L1")->x());
    QCOMPARE(button(options, "L_L4")->y(), button(options, "L_L1")->y());

    QTest::mouseClick(button(options, "Btn_Next"), Qt::LeftButton);
    QCOMPARE(options.shownPage(), 2);
    QCOMPARE(visibleLanguageNames(options), QStringList({"Golf"}));
    QCOMPARE(labelText(options, "L_Page_Lang"), QStringLiteral("Page 2 / 2"));
    QVERIFY(button(options, "Btn_Prev")->isVisible());
    QVERIFY(!button(options, "Btn_Next")->isVisible());
    // The flag label of an empty slot is hidden together with its name.
    QVERIFY(!child<QLabel>(options, "I_L2")->isVisible());

    // The seventh language is reached from page 2, slot 1.
    program.messages.answers = {false};
    // The preset no declines the change, so the question's text can be checked without switching
    // language.
    QTest::mouseClick(button(options, "L_L1"), Qt::LeftButton);
    QCOMPARE(program.messages.messages.last().text,
             QStringLiteral("Do you want to change the Language from English to Golf?"));

    QTest::mouseClick(button(options, "Btn_Prev"), Qt::LeftButton);
    QCOMPARE(options.shownPage(), 1);
    QCOMPARE(labelText(options, "L_Page_Lang"), QStringLiteral("Page 1 / 2"));
    QVERIFY(!button(options, "Btn_Prev")->isVisible());

    // Every showing starts again at page 1.
    QTest::mouseClick(button(options, "Btn_Next"), Qt::LeftButton);
    options.hide();
    options.show();
    QCOMPARE(options.shownPage(), 1);
    // All six slots of page 1 are filled again.
    QCOMPARE(visibleLanguageNames(options).size(), 6);
}

void TestOptionsWindows::flagsAndTheirFallbacks()
{
    Program program;
    program.start();
    program.writeLanguage(QStringLiteral("Flagged"));
    program.writeLanguage(QStringLiteral("Plain"));
    writeFlag(program.path(QStringLiteral("LANGUAGE/Flagged.bmp")), Qt::red);
    // The default flag is 96 by 96, so it tests the fitting below.
    writeFlag(program.path(QStringLiteral("LANGUAGE/DefaultFlag.bmp")), Qt::green, QSize(96, 96));
    TFSoftOptions& options = program.options();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));

    const auto* flagged = child<QLabel>(options, "I_L1");
    const auto* plain = child<QLabel>(options, "I_L2");
    QVERIFY(flagged->isVisible());
    QCOMPARE(shownColour(flagged), QColor(Qt::red));
    QVERIFY(plain->isVisible());
    QCOMPARE(shownColour(plain), QColor(Qt::green));
    // A large picture is fitted into its 48 by 48 place.
    QVERIFY(plain->pixmap().width() <= 48 && plain->pixmap().height() <= 48);

    // Without the default flag only the name is left; a flag file that is no
    // picture counts as missing.
    QVERIFY(QFile::remove(program.path(QStringLiteral("LANGUAGE/DefaultFlag.bmp"))));
    // The flag file stays but holds no picture data.
    writeBytes(program.path(QStringLiteral("LANGUAGE/Flagged.bmp")), "not a picture");
    options.hide();
    options.show();
    QVERIFY(!child<QLabel>(options, "I_L1")->isVisible());
    QVERIFY(!child<QLabel>(options, "I_L2")->isVisible());
    QCOMPARE(visibleLanguageNames(options), QStringList({"Flagged", "Plain"}));
}

void TestOptionsWindows::confirmingALanguageChangesEveryWindowAndCancelKeepsTheSettings()
{
    Program program;
    program.start();
    QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("PROJECTS/Line 3")));
    Set_Active_Configuration(program.state, QStringLiteral("Line 3"));
    // markedLanguage fills the given ranges of STR numbers with marker texts, which the checks
    // read as T plus the number, e.g. STR0 as T0 and STR300 as T300; STR305 is then given its own
    // value.
    program.writeLanguage(QStringLiteral("Marked"), markedLanguage({{0, 26}, {100, 110}, {200, 207}, {300, 321}}) +
                                                        "STR305 = \xC2\xB6T305 \xC2\xB6\n");
    program.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));

    QString selectedInside;
    QString pageLineInside;
    QString titleInside;
    QString languageInside;
    // The click on Btn_Opz returns only after the dialog is closed, so what the dialog shows after
    // the language click is saved here for the checks below.
    whenModalOpens([&](QDialog* dialog) {
        QTest::mouseClick(button(*dialog, "L_L1"), Qt::LeftButton);
        selectedInside = labelText(*dialog, "L_Sel_Lang");
        pageLineInside = labelText(*dialog, "L_Page_Lang");
        titleInside = dialog->windowTitle();
        languageInside = program.state.Cur_Language;
        QTest::mouseClick(button(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Opz"), Qt::LeftButton);

    // Only the language click asks a question; Cancel asks nothing.
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().kind, FakeMessageService::Kind::Confirm);
    QCOMPARE(program.messages.messages.first().text,
             QStringLiteral("Do you want to change the Language from English to Marked?"));
    // The options window itself follows at once, Cur_Language only on OK.
    QCOMPARE(selectedInside, QStringLiteral("T304Marked"));
    // The page line is rebuilt from the new texts, with page 1 of 1 filled in.
    QCOMPARE(pageLineInside, QStringLiteral("T305 1T3061"));
    QCOMPARE(titleInside, QStringLiteral("T300"));
    QCOMPARE(languageInside, QStringLiteral("English"));

    // Every window shows the new language although Cancel was pressed.
    const TFQuendileFirmWare& window = *program.window;
    QCOMPARE(labelText(window, "L_Begin"), QStringLiteral("T0"));
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("T11"));
    QCOMPARE(button(window, "Btn_Opz")->toolTip(), QStringLiteral("T13"));
    QCOMPARE(program.window->windows().newProject->windowTitle(), QStringLiteral("T100"));
    QCOMPARE(labelText(*program.window->windows().openConf, "Label1"), QStringLiteral("T202"));
    const TFSoftOptions& options = program.options();
    QCOMPARE(child<QTabWidget>(options, "PC_Options")->tabText(1), QStringLiteral("T303"));
    QCOMPARE(checkBox(options, "CB_Soft_Set_Jump_Table")->text(), QStringLiteral("T320"));
    QCOMPARE(button(options, "Btn_Check_Update")->text(), QStringLiteral("T311"));
    // ... while the remembered language stays the old one.
    QCOMPARE(program.state.Cur_Language, QStringLiteral("English"));
    // Cancel writes no settings file; closing the main window writes one with the remembered
    // language, not the language on screen.
    QVERIFY(!QFileInfo::exists(program.path(QStringLiteral("Quendil.xml"))));
    QVERIFY(program.window->close());
    QVERIFY(readBytes(program.path(QStringLiteral("Quendil.xml"))).contains("<language>English</language>"));

    // The next showing names the remembered language again.
    program.options().show();
    // The texts stay in the new language, but the selected name goes back to the remembered
    // English.
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("T304English"));
}

void TestOptionsWindows::okMakesTheChosenLanguageTheRememberedOne()
{
    Program program;
    program.start();
    program.writeLanguage(QStringLiteral("Marked"), markedLanguage({{0, 26}, {300, 321}}));
    program.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));
    whenModalOpens([](QDialog* dialog) {
        QTest::mouseClick(button(*dialog, "L_L1"), Qt::LeftButton);
        QTest::mouseClick(button(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Opz"), Qt::LeftButton);

    QCOMPARE(program.state.Cur_Language, QStringLiteral("Marked"));
    // Saved as soon as the options are confirmed, not only at the end.
    QVERIFY(program.window->isVisible());
    QVERIFY(readBytes(program.path(QStringLiteral("Quendil.xml"))).contains("<language>Marked</language>"));
    // The main window keeps the new texts after OK.
    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("T0"));
}

void TestOptionsWindows::answeringNoChangesNothing()
{
    Program program;
    program.start();
    program.writeLanguage(QStringLiteral("Marked"), markedLanguage({{0, 26}, {300, 321}}));
    TFSoftOptions& options = program.options();
    options.show();
    program.messages.answers = {false};
    // The flag picture is a way in as well as the name.
    writeFlag(program.path(QStringLiteral("LANGUAGE/Marked.bmp")), Qt::blue);
    // The window is hidden and shown again because the slots are filled at each showing, and only
    // then does it pick up the new flag file.
    options.hide();
    options.show();
    QTest::mouseClick(child<QLabel>(options, "I_L1"), Qt::LeftButton);

    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().text,
             QStringLiteral("Do you want to change the Language from English to Marked?"));
    // Declining leaves every window in English, the options window's own title included.
    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("Begin"));
    QCOMPARE(options.windowTitle(), QStringLiteral("Software Options"));
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("Selected Language : English"));
    QCOMPARE(options.languageInUse(), QStringLiteral("English"));
}

void TestOptionsWindows::aLanguageFileGoneAfterListingGivesEnglish()
{
    Program program;
    program.start();
    program.writeLanguage(QStringLiteral("Fleeting"), "STR0 = Anfang\n");
    TFSoftOptions& options = program.options();
    options.show();
    // The file is removed after the list was shown, so the name is still offered but its file can
    // no longer be read.
    QVERIFY(QFile::remove(program.path(QStringLiteral("LANGUAGE/Fleeting.lng"))));
    QTest::mouseClick(button(options, "L_L1"), Qt::LeftButton);

    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("Begin"));
    // The window names the language that is really shown, and OK remembers it.
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("Selected Language : English"));
    QTest::mouseClick(button(options, "Btn_OK"), Qt::LeftButton);
    QCOMPARE(program.state.Cur_Language, QStringLiteral("English"));
}

void TestOptionsWindows::theShippedLanguages()
{
    Program program;
    program.start();
    const QDir shipped(kProgramLanguages);
    // Copies every shipped file, flags included, into the program's language folder.
    for (const QString& name : shipped.entryList(QDir::Files))
        QVERIFY(QFile::copy(shipped.filePath(name), program.path(QStringLiteral("LANGUAGE/") + name)));
    TFSoftOptions& options = program.options();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));

    // The five shipped languages fit on one page, each with a visible flag and no next arrow.
    QCOMPARE(visibleLanguageNames(options), QStringList({"Deutsch", "English", "Español", "Français", "Italiano"}));
    for (int k = 1; k <= 5; ++k)
        QVERIFY(options.findChild<QLabel*>(QStringLiteral("I_L%1").arg(k))->isVisible());
    QVERIFY(!button(options, "Btn_Next")->isVisible());

    // Slot 5 is Italiano in the sorted list; after the switch, the main window and the options
    // window both show its texts.
    QTest::mouseClick(button(options, "L_L5"), Qt::LeftButton);
    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("Inizio"));
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("Lingua selezionata: Italiano"));
    QCOMPARE(labelText(options, "L_Page_Lang"), QStringLiteral("Pagina 1 / 1"));

    // And back again, through the English file the build writes.
    QTest::mouseClick(button(options, "L_L2"), Qt::LeftButton);
    // The question is worded in Italian, because Italiano is the language in use when it is asked.
    QCOMPARE(program.messages.messages.last().text, QStringLiteral("Cambiare la lingua da Italiano a English?"));
    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("Begin"));
    QCOMPARE(labelText(options, "L_Sel_Lang"), QStringLiteral("Selected Language : English"));
}

void TestOptionsWindows::connectionBoxesAndButton()
{
    Program program;
    program.start();
    TFSoftOptions& options = program.options();
    options.show();
    // Index 1 is the connection tab.
    child<QTabWidget>(options, "PC_Options")->setCurrentIndex(1);
    QCheckBox* internet = checkBox(options, "CB_En_Con");
    QCheckBox* update = checkBox(options, "CB_Update");
    QPushButton* check = button(options, "Btn_Check_Update");
    QVERIFY(!internet->isChecked());
    QVERIFY(!update->isEnabled());
    QVERIFY(!check->isEnabled());

    // Ticking internet enables the update box, and the check button is enabled only when both
    // boxes are ticked; unticking internet disables the update box and the button but leaves the
    // update tick in place.
    clickBox(internet);
    QVERIFY(update->isEnabled());
    QVERIFY(!check->isEnabled());
    clickBox(update);
    QVERIFY(check->isEnabled());
    clickBox(internet);
    QVERIFY(!update->isEnabled());
    QVERIFY(update->isChecked());
    QVERIFY(!check->isEnabled());

    // The boxes start from the settings at every showing.
    program.state.enable_internet = true;
    program.state.enable_update = true;
    options.hide();
    options.show();
    QVERIFY(internet->isChecked());
    QVERIFY(update->isEnabled());
    QVERIFY(check->isEnabled());
    // Showing the window again also returns it to the first tab.
    QCOMPARE(child<QTabWidget>(options, "PC_Options")->currentIndex(), 0);
}

void TestOptionsWindows::okStoresTheOptionsAndDrivesTheTimer()
{
    Program program;
    // The settings are written before start, so the program begins with internet and updates
    // enabled, which starts the update timer.
    writeBytes(program.path(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
               "</lastinternet></Conf_Settings>");
    program.start();
    program.window->show();
    auto* timer = child<QTimer>(*program.window, "Timer_Update");
    QVERIFY(timer->isActive());

    whenModalOpens([](QDialog* dialog) {
        // Internet goes off while jump tables and double-click auto size go on; CB_Update is left
        // alone and becomes disabled once internet is off.
        checkBox(*dialog, "CB_En_Con")->click();
        checkBox(*dialog, "CB_Soft_Set_Jump_Table")->click();
        checkBox(*dialog, "CB_DoubleClick_Auto_Size")->click();
        QTest::mouseClick(button(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Opz"), Qt::LeftButton);

    QVERIFY(!program.state.enable_internet);
    QVERIFY(program.state.enable_update); // kept although its box could not be used
    QVERIFY(program.state.enable_jump_field_tables);
    QVERIFY(program.state.Double_Click_Auto_Size);
    // With internet off, the timer stops.
    QVERIFY(!timer->isActive());
    const QByteArray saved = readBytes(program.path(QStringLiteral("Quendil.xml")));
    // All four settings are saved together under lastinternet; the file content is printed if the
    // check fails.
    QVERIFY2(saved.contains("<lastinternet><enable_internet>0</enable_internet><enable_update>1</enable_update>"
                            "<enable_jump_field_tables>1</enable_jump_field_tables>"
                            "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet>"),
             saved.constData());

    // Internet on again: the timer runs with the interval it had.
    whenModalOpens([](QDialog* dialog) {
        checkBox(*dialog, "CB_En_Con")->click();
        QTest::mouseClick(button(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Opz"), Qt::LeftButton);
    QVERIFY(timer->isActive());
    // 60000 ms, i.e. one minute, is kept across the stop and the restart.
    QCOMPARE(timer->interval(), 60000);
    // Neither OK showed a message.
    QVERIFY(program.messages.messages.isEmpty());
}

void TestOptionsWindows::cancelKeepsTheOptions()
{
    Program program;
    program.start();
    program.window->show();
    auto* timer = child<QTimer>(*program.window, "Timer_Update");
    // Three boxes are changed and Cancel is pressed: no setting changes, the timer stays off and
    // no settings file is written.
    whenModalOpens([](QDialog* dialog) {
        checkBox(*dialog, "CB_En_Con")->click();
        checkBox(*dialog, "CB_Update")->click();
        checkBox(*dialog, "CB_Soft_Set_Jump_Table")->click();
        QTest::mouseClick(button(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Opz"), Qt::LeftButton);
    QVERIFY(!program.state.enable_internet);
    QVERIFY(!program.state.enable_update);
    QVERIFY(!program.state.enable_jump_field_tables);
    QVERIFY(!timer->isActive());
    QVERIFY(!QFileInfo::exists(program.path(QStringLiteral("Quendil.xml"))));
}

void TestOptionsWindows::checkAvailableUpdate()
{
    UrlCatcher catcher;
    Program program;
    program.start();
    // Both settings are set before showing, because the boxes are read from the settings at each
    // showing; this enables the check button.
    program.state.enable_internet = true;
    program.state.enable_update = true;
    TFSoftOptions& options = program.options();
    options.show();
    child<QTabWidget>(options, "PC_Options")->setCurrentIndex(1);
    QPushButton* check = button(options, "Btn_Check_Update");
    auto* result = child<QLabel>(options, "LL_Check_Update");
    QVERIFY(!result->isVisible());

    // While the site is asked the button waits; the answer shows the link.
    QTest::mouseClick(check, Qt::LeftButton);
    // One request waits unanswered, and the button stays disabled until it comes back.
    QCOMPARE(program.versionCheck.pending.size(), 1);
    QVERIFY(!check->isEnabled());
    QVERIFY(!result->isVisible());
    program.versionCheck.answer(true);
    QVERIFY(check->isEnabled());
    QVERIFY(result->isVisible());
    QVERIFY(result->text().contains(QStringLiteral("New Version Available. Click Here for more Details")));
    QVERIFY(result->text().contains(QStringLiteral("/Home/download/download.asp#GT20417")));
    // Emits the link as if it were clicked; the https address goes to the catcher instead of a
    // browser.
    Q_EMIT result->linkActivated(QStringLiteral("https://www.brelvo.com/Home/download/download.asp#GT20417"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().fragment(), QStringLiteral("GT20417"));

    QTest::mouseClick(check, Qt::LeftButton);
    program.versionCheck.answer(false);
    // A negative answer is shown as plain text, so it offers no link.
    QCOMPARE(result->text(), QStringLiteral("No Update Available"));
    QCOMPARE(result->textFormat(), Qt::PlainText);

    // An answer that comes after the window was closed and shown again is
    // dropped; the new showing starts without a result.
    QTest::mouseClick(check, Qt::LeftButton);
    options.hide();
    options.show();
    QVERIFY(!result->isVisible());
    // Showing the window again enables the button, even though the earlier request is still
    // pending.
    QVERIFY(check->isEnabled());
    // The old answer arrives only now and must not be shown.
    program.versionCheck.answer(true);
    QVERIFY(!result->isVisible());
}

void TestOptionsWindows::aboutWindow()
{
    UrlCatcher catcher;
    Program program;
    program.start();
    program.window->show();
    // The About window keeps its English texts whatever the language.
    program.writeLanguage(QStringLiteral("Marked"), markedLanguage({{0, 26}}));
    QString current = QStringLiteral("Marked");
    // Select_Lang loads the marked texts and Change_Language applies them to the windows before
    // the About window opens.
    Select_Lang(program.state.Text_Table, program.state.Language_Folder, current);
    program.window->Change_Language();

    QSize size;
    QString title;
    QStringList texts;
    whenModalOpens([&](QDialog* dialog) {
        size = dialog->size();
        title = dialog->windowTitle();
        // The label texts are collected in a fixed order: name, product line, codes and version.
        for (const char* name : {"Label1", "Label2", "Label6", "Label9", "Label3", "Label10", "Label8", "Label12"})
            texts.append(labelText(*dialog, name));
        QVERIFY(labelText(*dialog, "Label4").contains(QStringLiteral("www.brelvo.com")));
        // An empty link from Label4 and a click on Image2 each open the same address, so two
        // addresses are caught.
        Q_EMIT child<QLabel>(*dialog, "Label4")->linkActivated(QString());
        QTest::mouseClick(child<QLabel>(*dialog, "Image2"), Qt::LeftButton);
        // LbButton1 closes the window, which is checked below as hidden.
        QTest::mouseClick(button(*dialog, "LbButton1"), Qt::LeftButton);
    });
    QTest::mouseClick(button(*program.window, "Btn_Info"), Qt::LeftButton);

    // The About window has a fixed size, and its title stays English under the marked language.
    QCOMPARE(size, QSize(425, 148));
    QCOMPARE(title, QStringLiteral("About..."));
    QCOMPARE(texts, QStringList({"Software Quendil ", "Ethernet / S7comm - Converter", "Software Code : ", "GC20417",
                                 "Version :", "1.000", "Document Code :", "GM20417"}));
    QCOMPARE(catcher.urls.size(), 2);
    for (const QUrl& url : std::as_const(catcher.urls)) {
        QCOMPARE(url.host(), QStringLiteral("www.brelvo.com"));
        QCOMPARE(url.path(), QStringLiteral("/HOME/default.asp"));
        QCOMPARE(url.query(), QStringLiteral("frompg=GC20417"));
    }
    QVERIFY(!program.about().isVisible());
}

QTEST_MAIN(TestOptionsWindows)
#include "tst_optionswindows.moc"
