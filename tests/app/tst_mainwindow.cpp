#include "app/AppWindows.h"
#include "app/Configurator.h"
#include "app/Projects.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartProgram.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "app/TFQuendileFirmWare.h"
#include "datamap/DataMapWindow.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "options/VersionCheck.h"
#include "params/TFParGen.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"

#include "FakeMessageService.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace testsupport;
using namespace guitest;

namespace {

// Quendil.xml as the first start writes it.
const QByteArray kDefaultSettings =
    testsupport::readBytes(testsupport::fixture(QStringLiteral("app/DefaultSettings.xml")));

class AnsweringVersionCheck : public VersionCheck
{
public:
    bool newer = false;
    int calls = 0;
    void checkForNewerVersion(std::function<void(bool)> done) override
    {
        ++calls;
        done(newer);
    }
};

} // namespace

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartInAnEmptyFolder();
    void showsTheReopenedConfiguration();
    void laterStepsNeedAConfiguration_data();
    void laterStepsNeedAConfiguration();
    void newConfigurationBecomesActive();
    void newConfigurationRefusalKeepsTheDialogOpen();
    void openPreselectsTheActiveConfiguration();
    void openWithoutActiveTakesTheFirstAndEmptyListClears();
    void closingWritesTheSettings_data();
    void closingWritesTheSettings();
    void closeReportsASettingsFileThatCannotBeWritten();
    void languageChangeReappliesEveryText();
    void updateTimer();
    void makerLinks();
    void startProgramBlocksInputButKeepsPainting();
    void updateDeviceCompilesOrStops();
    void updateDeviceWaitsForAConfigurationInUse_data();
    void updateDeviceWaitsForAConfigurationInUse();
    void reportIsWrittenAndShown();
    void otherWindowsComeRightAfterTheFirstPaint();
    void startingLoadsNoNetworkLibrary();
    void everyWindowOpensWithinTheScreen();
    void resizableWindowsKeepTheSizeTheUserGave();
};

void TestMainWindow::firstStartInAnEmptyFolder()
{
    Program program;
    program.start();
    TFQuendileFirmWare& window = *program.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY2(QFileInfo(program.path(QString::fromLatin1(folder))).isDir(), folder);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brelvo - Configurator GC20417 - Ethernet / S7comm "));
    QCOMPARE(window.size(), QSize(694, 396));
    QCOMPARE(labelText(window, "L_SW_Code"), QStringLiteral("GC20417"));
    QCOMPARE(labelText(window, "L_SW_Desc"), QStringLiteral("Ethernet / S7comm - Converter"));
    QCOMPARE(labelText(window, "L_Begin"), QStringLiteral("Begin"));
    QCOMPARE(labelText(window, "L_Step_4"), QStringLiteral("Step 4"));
    QVERIFY(!child<QLabel>(window, "L_Step_5")->isVisible());
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
    QCOMPARE(labelText(window, "L_Name_Conf_L2"), QStringLiteral("Use Step1 to open or create new configuration"));
    QCOMPARE(program.button("Btn_CreateBin")->text(), QStringLiteral("Update Device UDP"));
    QCOMPARE(program.button("Btn_Close")->toolTip(), QStringLiteral("Close Configurator"));
    QCOMPARE(program.button("Btn_Close")->accessibleName(), QStringLiteral("Close Configurator"));
    QVERIFY(!child<QLabel>(window, "LL_Update")->isVisible());
    QVERIFY(!child<QTimer>(window, "Timer_Update")->isActive());
    // The steps fill the window: the line under Step 4 closes it, a little
    // above the bottom edge, with Step 4 above the line.
    const QRect line = child<QFrame>(window, "Shape_Bottom")->geometry();
    QVERIFY2(window.height() - line.bottom() <= 20, qPrintable(QString::number(window.height() - line.bottom())));
    QVERIFY(program.button("Btn_CreateBin")->geometry().bottom() < line.top());

    QVERIFY(window.close());
    QVERIFY(program.messages.messages.isEmpty());
    QCOMPARE(readBytes(program.path(QStringLiteral("Quendil.xml"))), kDefaultSettings);
}

void TestMainWindow::showsTheReopenedConfiguration()
{
    Program program;
    QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("PROJECTS/Line 3")));
    writeBytes(program.path(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastproj><projectname>Line 3</projectname></lastproj></Conf_Settings>");
    writeBytes(program.path(QStringLiteral("LANGUAGE/English.lng")), "STR0 = Start\nSTR11 = Open: ");
    program.start();
    QVERIFY(program.state.configurationActive());
    QCOMPARE(labelText(*program.window, "L_Begin"), QStringLiteral("Start"));
    QCOMPARE(labelText(*program.window, "L_Name_Conf"), QStringLiteral("Open:"));
    QCOMPARE(labelText(*program.window, "L_Name_Conf_L2"), QStringLiteral("Line 3"));
}

void TestMainWindow::laterStepsNeedAConfiguration_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Set Communication") << "Btn_Prm_Gen";
    QTest::newRow("S7comm Access") << "Btn_S7_Protocol_Access";
    QTest::newRow("Update Device UDP") << "Btn_CreateBin";
    QTest::newRow("Report") << "Btn_Report";
}

void TestMainWindow::laterStepsNeedAConfiguration()
{
    QFETCH(QString, button);
    Program program;
    // The remembered configuration's folder is gone: no configuration.
    writeBytes(program.path(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj></Conf_Settings>");
    program.start();
    program.window->show();
    QTest::mouseClick(program.window->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QCOMPARE(program.messages.messages.first().text, QStringLiteral("Error! Project not Valid"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::newConfigurationBecomesActive()
{
    Program program;
    program.start();
    program.window->show();
    whenModalOpens([](QWidget* dialog) {
        QVERIFY(qobject_cast<TFNew_Project*>(dialog));
        auto* edit = child<QLineEdit>(*dialog, "E_New_Proj");
        QVERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("Boiler house"));
        QTest::keyClick(edit, Qt::Key_Return); // Enter acts as OK
    });
    QTest::mouseClick(program.button("Btn_New"), Qt::LeftButton);

    QVERIFY(program.messages.messages.isEmpty());
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Boiler house"));
    QVERIFY(QFileInfo(program.path(QStringLiteral("PROJECTS/Boiler house/bin"))).isDir());
    QCOMPARE(labelText(*program.window, "L_Name_Conf"), QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(labelText(*program.window, "L_Name_Conf_L2"), QStringLiteral("Boiler house"));

    // The next opening starts with an empty name again.
    whenModalOpens([](QWidget* dialog) {
        QCOMPARE(child<QLineEdit>(*dialog, "E_New_Proj")->text(), QString());
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_New"), Qt::LeftButton);
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Boiler house"));
}

void TestMainWindow::newConfigurationRefusalKeepsTheDialogOpen()
{
    Program program;
    program.start();
    QVERIFY(QDir(program.state.Projects_Folder).mkdir(QStringLiteral("Taken")));
    program.window->show();
    bool stillOpen = false;
    QString keptText;
    whenModalOpens([&](QWidget* dialog) {
        auto* edit = child<QLineEdit>(*dialog, "E_New_Proj");
        QTest::keyClicks(edit, QStringLiteral("Taken"));
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
        stillOpen = dialog->isVisible();
        keptText = edit->text();
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_New"), Qt::LeftButton);
    QVERIFY(stillOpen);
    QCOMPARE(keptText, QStringLiteral("Taken"));
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().text,
             QStringLiteral("Error! Name project is not valid because directory already exists"));
    QVERIFY(!program.state.configurationActive());
}

void TestMainWindow::openPreselectsTheActiveConfiguration()
{
    Program program;
    for (const char* name : {"Alpha", "Line 3", "Zulu"})
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("PROJECTS/") + QString::fromLatin1(name)));
    program.start();
    // Remembered in another letter case, as a case-blind system would give it.
    Set_Active_Configuration(program.state, QStringLiteral("LINE 3"));
    program.window->show();
    QString selected;
    whenModalOpens([&](QWidget* dialog) {
        auto* list = child<QListWidget>(*dialog, "ListBox1");
        selected = list->currentItem() ? list->currentItem()->text() : QString();
        QCOMPARE(list->count(), 3);
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QCOMPARE(selected, QStringLiteral("Line 3"));
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Line 3"));
    QCOMPARE(labelText(*program.window, "L_Name_Conf_L2"), QStringLiteral("Line 3"));

    // Choosing another entry with the keys opens that one; Cancel changes nothing.
    whenModalOpens([](QWidget* dialog) {
        QTest::keyClick(child<QListWidget>(*dialog, "ListBox1"), Qt::Key_Down);
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Zulu"));
    whenModalOpens([](QWidget* dialog) {
        QTest::keyClick(child<QListWidget>(*dialog, "ListBox1"), Qt::Key_Up);
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Zulu"));
}

void TestMainWindow::openWithoutActiveTakesTheFirstAndEmptyListClears()
{
    Program program;
    for (const char* name : {"beta", "Alpha"})
        QVERIFY(QDir(program.dir.path()).mkpath(QStringLiteral("PROJECTS/") + QString::fromLatin1(name)));
    program.start();
    program.window->show();
    whenModalOpens([](QWidget* dialog) { QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton); });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Alpha"));

    QVERIFY(QDir(program.path(QStringLiteral("PROJECTS/Alpha"))).removeRecursively());
    QVERIFY(QDir(program.path(QStringLiteral("PROJECTS/beta"))).removeRecursively());
    whenModalOpens([](QWidget* dialog) {
        QCOMPARE(child<QListWidget>(*dialog, "ListBox1")->count(), 0);
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QVERIFY(!program.state.configurationActive());
    QCOMPARE(labelText(*program.window, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
    QCOMPARE(labelText(*program.window, "L_Name_Conf_L2"),
             QStringLiteral("Use Step1 to open or create new configuration"));
}

void TestMainWindow::closingWritesTheSettings_data()
{
    QTest::addColumn<bool>("throughButton");
    QTest::newRow("Btn_Close") << true;
    QTest::newRow("title bar") << false;
}

void TestMainWindow::closingWritesTheSettings()
{
    QFETCH(bool, throughButton);
    Program program;
    program.start();
    program.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    program.state.Last_IP_Address = QStringLiteral("10.0.0.7");
    if (throughButton)
        QTest::mouseClick(program.button("Btn_Close"), Qt::LeftButton);
    else
        QVERIFY(program.window->close()); // what the title bar's close button sends
    QVERIFY(!program.window->isVisible());
    const QByteArray written = readBytes(program.path(QStringLiteral("Quendil.xml")));
    QVERIFY2(written.contains("<projectname>Line 3</projectname>"), written.constData());
    QVERIFY2(written.contains("<ipaddress>10.0.0.7</ipaddress>"), written.constData());
}

void TestMainWindow::closeReportsASettingsFileThatCannotBeWritten()
{
    Program program;
    QVERIFY(QDir(program.dir.path()).mkdir(QStringLiteral("Quendil.xml"))); // cannot be replaced by a file
    program.start();
    program.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));
    QVERIFY(program.window->close());
    QVERIFY(!program.window->isVisible());
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY2(program.messages.messages.first().text.contains(QStringLiteral("Quendil.xml")),
             qPrintable(program.messages.messages.first().text));
}

void TestMainWindow::languageChangeReappliesEveryText()
{
    Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    AnsweringVersionCheck check;
    check.newer = true;
    program.window->setVersionCheck(&check);
    program.window->Timer_UpdateTimer(); // shows the update link

    // Every entry the main window and the two dialogs read, marked with its index.
    writeBytes(program.path(QStringLiteral("LANGUAGE/Test.lng")),
               markedLanguage({{0, 26}, {100, 110}, {200, 207}, {1614, 1615}}));
    QString current = QStringLiteral("Test");
    Select_Lang(program.state.Text_Table, program.state.Language_Folder, current);
    program.window->Change_Language();

    const TFQuendileFirmWare& window = *program.window;
    QCOMPARE(labelText(window, "L_Begin"), QStringLiteral("T0"));
    QCOMPARE(labelText(window, "L_Step_3"), QStringLiteral("T3"));
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("T11"));
    QCOMPARE(labelText(window, "L_Name_Conf_L2"), QStringLiteral("Line 3"));
    const QList<std::tuple<const char*, int, int>> buttons = {
        {"Btn_New", 15, 22},        {"Btn_Open", 16, 23},
        {"Btn_Prm_Gen", 20, 24},    {"Btn_S7_Protocol_Access", 21, 25},
        {"Btn_Report", 1614, 1615}, {"Btn_CreateBin", 17, 26}};
    for (const auto& [name, caption, hint] : buttons) {
        QCOMPARE(program.button(name)->text(), QStringLiteral("T%1").arg(caption));
        QCOMPARE(program.button(name)->toolTip(), QStringLiteral("T%1").arg(hint));
    }
    QCOMPARE(program.button("Btn_Info")->toolTip(), QStringLiteral("T12"));
    QCOMPARE(program.button("Btn_Opz")->toolTip(), QStringLiteral("T13"));
    QCOMPARE(program.button("Btn_Close")->toolTip(), QStringLiteral("T14"));
    QVERIFY(labelText(window, "LL_Update").contains(QStringLiteral("T19")));

    const TFNew_Project& newProject = *program.window->windows().newProject;
    QCOMPARE(newProject.windowTitle(), QStringLiteral("T100"));
    QCOMPARE(labelText(newProject, "L_SW_Desc"), QStringLiteral("T101"));
    QCOMPARE(labelText(newProject, "Label1"), QStringLiteral("T102"));
    QCOMPARE(child<QPushButton>(newProject, "Btn_OK")->text(), QStringLiteral("T103"));
    QCOMPARE(child<QPushButton>(newProject, "Btn_Cancel")->toolTip(), QStringLiteral("T110"));
    QCOMPARE(child<QLineEdit>(newProject, "E_New_Proj")->toolTip(), QStringLiteral("T108"));
    const TFOpenConf& openConf = *program.window->windows().openConf;
    QCOMPARE(openConf.windowTitle(), QStringLiteral("T200"));
    QCOMPARE(labelText(openConf, "Label1"), QStringLiteral("T202"));
    QCOMPARE(child<QListWidget>(openConf, "ListBox1")->toolTip(), QStringLiteral("T205"));
    QCOMPARE(child<QPushButton>(openConf, "Btn_Cancel")->text(), QStringLiteral("T204"));

    // Without a configuration the status lines follow the language too.
    Set_Active_Configuration(program.state, QString());
    program.window->Change_Language();
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("T9"));
    QCOMPARE(labelText(window, "L_Name_Conf_L2"), QStringLiteral("T10"));
}

void TestMainWindow::updateTimer()
{
    Program program;
    writeBytes(program.path(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
               "</lastinternet></Conf_Settings>");
    program.start();
    program.window->show();
    auto* timer = child<QTimer>(*program.window, "Timer_Update");
    auto* link = child<QLabel>(*program.window, "LL_Update");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60000);

    AnsweringVersionCheck check;
    program.window->setVersionCheck(&check);
    check.newer = true;
    program.window->Timer_UpdateTimer();
    QCOMPARE(check.calls, 1);
    QVERIFY(link->isVisible());
    // It looks like a link: the link colour, underlined, the hand over it.
    const QColor linkColour = link->palette().color(QPalette::Link);
    QVERIFY2(link->text().contains(QStringLiteral("color: rgb(%1, %2, %3); text-decoration: underline")
                                       .arg(linkColour.red())
                                       .arg(linkColour.green())
                                       .arg(linkColour.blue())),
             qPrintable(link->text()));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 7200000);

    // Stopping the checks leaves a shown link alone; restarting keeps the interval.
    program.state.enable_update = false;
    program.window->applyUpdateTimerSetting();
    QVERIFY(!timer->isActive());
    QVERIFY(link->isVisible());
    program.state.enable_update = true;
    program.window->applyUpdateTimerSetting();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 7200000);

    check.newer = false;
    program.window->Timer_UpdateTimer();
    QVERIFY(!link->isVisible());
    QVERIFY(timer->isActive());
}

void TestMainWindow::makerLinks()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    Program program;
    program.start();
    AnsweringVersionCheck check;
    program.window->setVersionCheck(&check);
    program.window->Timer_UpdateTimer();
    QVERIFY2(labelText(*program.window, "LL_Update").isEmpty(), "a hidden link is laid out for nothing");
    check.newer = true;
    program.window->Timer_UpdateTimer();
    program.window->L_BrelvoClick();
    program.window->LL_UpdateLinkClick(QStringLiteral("https://www.brelvo.com/Home/download/download.asp#GT20417"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls[0].path(), QStringLiteral("/HOME/default.asp"));
    QCOMPARE(catcher.urls[0].query(), QStringLiteral("frompg=GC20417"));
    QCOMPARE(catcher.urls[1].fragment(), QStringLiteral("GT20417"));
    QVERIFY(labelText(*program.window, "LL_Update").contains(QStringLiteral("/Home/download/download.asp#GT20417")));
}

void TestMainWindow::startProgramBlocksInputButKeepsPainting()
{
    // A program that runs for 800 ms of real time, and looks, while it runs,
    // at what the user could reach.
    class SlowLauncher : public ProgramLauncher
    {
    public:
        QElapsedTimer running;
        bool sawIndicator = false;
        int timerTicks = 0;
        bool start(const QString&, const QString&, bool) override
        {
            running.start();
            return true;
        }
        bool isRunning() override
        {
            if (QWidget* modal = QApplication::activeModalWidget())
                sawIndicator = sawIndicator || modal->objectName() == QStringLiteral("BusyIndicator");
            return running.elapsed() < 800;
        }
    };

    Program program;
    program.start();
    program.window->show();
    auto owned = std::make_unique<SlowLauncher>();
    SlowLauncher* launcher = owned.get();
    program.window->setProgramLauncher(std::move(owned));

    QTimer ticking; // events keep flowing while we wait
    QObject::connect(&ticking, &QTimer::timeout, [launcher] { ++launcher->timerTicks; });
    ticking.start(20);
    QCOMPARE(program.window->Start_Program(QStringLiteral("updater"), QString(), false).outcome, StartOutcome::Ended);
    QVERIFY(launcher->running.elapsed() >= 800);
    QVERIFY(launcher->sawIndicator);
    QVERIFY(launcher->timerTicks > 5);
    QVERIFY(!QApplication::activeModalWidget()); // the indicator is gone again
}

void TestMainWindow::updateDeviceCompilesOrStops()
{
    Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    program.window->show();
    const QString bank1 = program.path(QStringLiteral("PROJECTS/Line 3/bin/bank1.bin"));
    const QString bank2 = program.path(QStringLiteral("PROJECTS/Line 3/bin/bank2.bin"));

    // A file that cannot be loaded stops the step: its text, no bank file.
    writeBytes(program.state.File_ParGen, "<Par_Gen><S7_Protocol_IP1>");
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(program.messages.messages.size(), 1);
    QVERIFY2(program.messages.messages.first().text.contains(QStringLiteral("ParGen.xml")),
             qPrintable(program.messages.messages.first().text));
    QVERIFY(!QFileInfo::exists(bank1));
    QVERIFY(!QFileInfo::exists(bank2));

    QVERIFY(QFile::remove(program.state.File_ParGen));
    program.messages.messages.clear();
    // With both images written the update window opens.
    QString opened;
    whenModalOpens([&](QWidget* dialog) {
        opened = dialog->objectName();
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("FBoot"));
    QVERIFY(program.messages.messages.isEmpty());
    QCOMPARE(QFileInfo(bank1).size(), 2048);
    QCOMPARE(QFileInfo(bank2).size(), 28672);
}

void TestMainWindow::updateDeviceWaitsForAConfigurationInUse_data()
{
    QTest::addColumn<int>("releasedAfterMs"); // -1: held past the wait
    // Released before the busy indicator shows, so the next modal window
    // is the update window.
    QTest::newRow("released meanwhile") << 100;
    QTest::newRow("held past the wait") << -1;
}

void TestMainWindow::updateDeviceWaitsForAConfigurationInUse()
{
    // A compile or save of another program holds the configuration: the
    // Update Device compile waits for it, and past the wait says so and
    // writes no bank file.
    QFETCH(int, releasedAfterMs);
    Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    program.window->show();
    const QString bank1 = program.path(QStringLiteral("PROJECTS/Line 3/bin/bank1.bin"));
    const OtherWriter other(program.state.Conf_Folder, releasedAfterMs);
    QVERIFY(other.holds());
    QString opened;
    if (releasedAfterMs >= 0) {
        whenModalOpens([&](QWidget* dialog) {
            opened = dialog->objectName();
            QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
        });
    }

    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    if (releasedAfterMs >= 0) {
        QCOMPARE(opened, QStringLiteral("FBoot"));
        QVERIFY(program.messages.messages.isEmpty());
        QCOMPARE(QFileInfo(bank1).size(), 2048);
        return;
    }
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QCOMPARE(program.messages.messages.first().text,
             QStringLiteral("Another compile or save of the configuration %1 is running, so nothing was written. Try "
                            "again when it has finished.")
                 .arg(QDir::toNativeSeparators(program.state.Conf_Folder)));
    QVERIFY(!QFileInfo::exists(bank1));
}

void TestMainWindow::reportIsWrittenAndShown()
{
    Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    program.window->show();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const auto clickReport = [&] { QTest::mouseClick(program.button("Btn_Report"), Qt::LeftButton); };

    // The dialog proposes a PDF in the configuration's folder; the HTML the
    // user picks instead is written and shown.
    const QString html = program.path(QStringLiteral("out/Line 3.html"));
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("out"))));
    program.messages.chosenFiles = {html};
    clickReport();
    QCOMPARE(program.messages.fileDialogs.size(), 1);
    QCOMPARE(program.messages.fileDialogs[0],
             QStringLiteral("Save the Configuration Report|") +
                 program.path(QStringLiteral("PROJECTS/Line 3/Line 3 - Configuration Report.pdf")));
    QVERIFY(program.messages.messages.isEmpty());
    const QByteArray page = readBytes(html);
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains("<td>Line 3</td>"));
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl::fromLocalFile(html)}));
    // The status frame says where it went, whatever the viewer does.
    const auto* reportLine = child<QLabel>(*program.window, "L_Report_File");
    QVERIFY(reportLine && reportLine->isVisible());
    QCOMPARE(reportLine->toolTip(), QStringLiteral("Report saved to: ") + QDir::toNativeSeparators(html));
    QVERIFY(!reportLine->text().isEmpty());
    QVERIFY(reportLine->width() <= program.window->width());

    // A name without a known ending becomes a PDF.
    program.messages.chosenFiles = {program.path(QStringLiteral("out/paper"))};
    clickReport();
    QVERIFY(readBytes(program.path(QStringLiteral("out/paper.pdf"))).startsWith("%PDF-"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls[1], QUrl::fromLocalFile(program.path(QStringLiteral("out/paper.pdf"))));

    // A cancelled dialog does nothing; a file that cannot be written or a
    // configuration that cannot be loaded is an error, and nothing is shown.
    clickReport();
    program.messages.chosenFiles = {program.path(QStringLiteral("missing/r.pdf"))};
    clickReport();
    writeBytes(program.state.File_ParGen, "<Par_Gen><S7_Protocol_IP1>");
    program.messages.chosenFiles = {program.path(QStringLiteral("out/broken.html"))};
    clickReport();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(program.messages.messages.size(), 2);
    QCOMPARE(program.messages.messages[0].kind, FakeMessageService::Kind::Error);
    QVERIFY2(program.messages.messages[0].text.contains(QStringLiteral("r.pdf")),
             qPrintable(program.messages.messages[0].text));
    QVERIFY2(program.messages.messages[1].text.contains(QStringLiteral("ParGen.xml")),
             qPrintable(program.messages.messages[1].text));
    QVERIFY(!QFileInfo::exists(program.path(QStringLiteral("out/broken.html"))));
    // Failures leave the line naming the last report written.
    const QString paper = QDir::toNativeSeparators(program.path(QStringLiteral("out/paper.pdf")));
    QCOMPARE(reportLine->toolTip(), QStringLiteral("Report saved to: ") + paper);

    // No viewer to start: the warning says where the report is.
    QVERIFY(QFile::remove(program.state.File_ParGen));
    QList<QUrl> opened;
    program.window->setDocumentOpener([&opened](const QUrl& url) {
        opened.append(url);
        return false;
    });
    program.messages.messages.clear();
    const QString unseen = program.path(QStringLiteral("out/unseen.pdf"));
    program.messages.chosenFiles = {unseen};
    clickReport();
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(unseen)}));
    QVERIFY(readBytes(unseen).startsWith("%PDF-"));
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages[0].kind, FakeMessageService::Kind::Warning);
    QCOMPARE(program.messages.messages[0].text,
             QStringLiteral("The report is written, but no program was found to show it: ") +
                 QDir::toNativeSeparators(unseen));
    QCOMPARE(reportLine->toolTip(), QStringLiteral("Report saved to: ") + QDir::toNativeSeparators(unseen));

    // The line follows the language, and belongs to its configuration.
    QVERIFY(program.state.Text_Table.Load_Lang_File(QStringLiteral(GC_SHIPPED_LANGUAGES_DIR "/Deutsch.lng")));
    program.window->Change_Language();
    QCOMPARE(reportLine->toolTip(), program.state.Text_Table.text(1620) + QDir::toNativeSeparators(unseen));
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 4")), 0);
    program.window->Set_Lang();
    QVERIFY(!reportLine->isVisible());
}

void TestMainWindow::otherWindowsComeRightAfterTheFirstPaint()
{
    {
        QTemporaryDir dir;
        Configurator configurator(dir.path());
        TFQuendileFirmWare& window = configurator.mainWindow();
        QVERIFY(!window.findChild<TFNew_Project*>());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.findChild<TFS7_Protocol_Set_Access*>());
        // All of them, in their start-up order.
        const AppWindows& windows = window.windows();
        QVERIFY(windows.about && windows.newProject && windows.openConf && windows.softOptions && windows.parGen &&
                windows.boot);
        QVERIFY(window.close());
    }
    {
        // A click before they came makes them at once.
        QTemporaryDir dir;
        Configurator configurator(dir.path());
        TFQuendileFirmWare& window = configurator.mainWindow();
        bool opened = false;
        whenModalOpens([&](QDialog* dialog) {
            opened = qobject_cast<TFNew_Project*>(dialog) != nullptr;
            dialog->reject();
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Btn_New")), Qt::LeftButton);
        QVERIFY(opened);
    }
}

void TestMainWindow::startingLoadsNoNetworkLibrary()
{
    // The network library (and the dozen libraries it needs) is loaded by the
    // version check module at the first check, never for a start.
#ifdef Q_OS_WIN
    const auto isLoaded = [](const wchar_t* library) { return GetModuleHandleW(library) != nullptr; };
    const wchar_t* widgets = L"Qt6Widgets.dll";
    const wchar_t* network = L"Qt6Network.dll";
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("this system does not list the libraries a process has loaded");
    maps.close();
    const auto isLoaded = [&maps](const char* library) {
        maps.close();
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    };
    const char* widgets = "libQt6Widgets";
    const char* network = "libQt6Network";
#endif

    QTemporaryDir dir;
    Configurator configurator(dir.path());
    TFQuendileFirmWare& window = configurator.mainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.findChild<TFS7_Protocol_Set_Access*>());

    QVERIFY(isLoaded(widgets));
    QVERIFY2(!isLoaded(network), "a start loaded the network library");
    QVERIFY(window.close());
}

void TestMainWindow::everyWindowOpensWithinTheScreen()
{
    // The test platform's screen is smaller than a laptop's: a window made
    // for a large screen (the data map asks for 1400 x 760) must fit it.
    Program program;
    program.start();
    const QList<QWidget*> windows = program.showEveryWindow();
    QCOMPARE(windows.size(), 11);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(area.width() < 1400 || area.height() < 760);
    for (QWidget* window : std::as_const(windows)) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on a screen of %6x%7")
                                .arg(window->objectName())
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
    }
    for (QWidget* window : std::as_const(windows))
        window->hide();
}

void TestMainWindow::resizableWindowsKeepTheSizeTheUserGave()
{
    QTemporaryDir folder;
    QSize given;
    {
        Program program;
        program.start();
        QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 1")), 0);
        program.window->show();
        TFS7_Protocol_Set_Access* editor = program.window->windows().s7Access;
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        given = editor->minimumSize() + QSize(37, 21);
        editor->resize(given);
        editor->reject();
        // Reopened, it has the size it was closed at.
        editor->show();
        QCOMPARE(editor->size(), given);
        editor->reject();
        program.window->close();
        QVERIFY(readBytes(settingsFilePath(program.state))
                    .contains(QStringLiteral("<FS7_Protocol_Set_Access>%1x%2</FS7_Protocol_Set_Access>")
                                  .arg(given.width())
                                  .arg(given.height())
                                  .toUtf8()));
        QVERIFY(QFile::copy(settingsFilePath(program.state), folder.filePath(QStringLiteral("Quendil.xml"))));
    }
    // The next start opens it at that size too.
    Program again;
    QFile::remove(again.path(QStringLiteral("Quendil.xml")));
    QVERIFY(QFile::copy(folder.filePath(QStringLiteral("Quendil.xml")), again.path(QStringLiteral("Quendil.xml"))));
    again.start();
    QCOMPARE(again.state.Window_Sizes.value(QStringLiteral("FS7_Protocol_Set_Access")), given);
    TFS7_Protocol_Set_Access* editor = again.window->windows().s7Access;
    editor->show();
    QCOMPARE(editor->size(), given);
    editor->reject();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
