#include "app/SharedState.h"
#include "app/TFQuendileFirmWare.h"

#include "FakeMessageService.h"
#include "TestSupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

QString labelText(const QWidget& window, const char* name)
{
    const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartInAnEmptyFolder();
    void showsTheReopenedConfiguration();
    void closeReportsASettingsFileThatCannotBeWritten();
};

void TestMainWindow::firstStartInAnEmptyFolder()
{
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare window(state, messages, dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY2(QFileInfo(dir.filePath(QString::fromLatin1(folder))).isDir(), folder);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brelvo - Configurator GC20417 - Ethernet / S7comm "));
    QCOMPARE(window.size(), QSize(694, 396));
    QCOMPARE(labelText(window, "L_SW_Code"), QStringLiteral("GC20417"));
    QCOMPARE(labelText(window, "L_SW_Desc"), QStringLiteral("Ethernet / S7comm - Converter"));
    QCOMPARE(labelText(window, "L_Begin"), QStringLiteral("Begin"));
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
    QCOMPARE(labelText(window, "L_Name_Conf_L2"), QStringLiteral("Use Step1 to open or create new configuration"));

    QVERIFY(window.close());
    QVERIFY(messages.messages.isEmpty());
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("Quendil.xml"))),
             QByteArray("<Conf_Settings><lastproj><projectname/></lastproj><lastipadd><ipaddress>192.168.2.205"
                        "</ipaddress></lastipadd><lastlang><language>English</language></lastlang><lastinternet>"
                        "<enable_internet>0</enable_internet><enable_update>0</enable_update>"
                        "<enable_jump_field_tables>0</enable_jump_field_tables><Double_Click_Auto_Size>0"
                        "</Double_Click_Auto_Size></lastinternet></Conf_Settings>"));
}

void TestMainWindow::showsTheReopenedConfiguration()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PROJECTS/Line 3")));
    writeBytes(dir.filePath(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastproj><projectname>Line 3</projectname></lastproj></Conf_Settings>");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/English.lng")), "STR0 = Start\nSTR11 = Open: ");

    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare window(state, messages, dir.path());
    QVERIFY(state.configurationActive());
    QCOMPARE(labelText(window, "L_Begin"), QStringLiteral("Start"));
    QCOMPARE(labelText(window, "L_Name_Conf"), QStringLiteral("Open:"));
    QCOMPARE(labelText(window, "L_Name_Conf_L2"), QStringLiteral("Line 3"));
}

void TestMainWindow::closeReportsASettingsFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Quendil.xml"))); // cannot be replaced by a file

    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare window(state, messages, dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY2(messages.messages.first().text.contains(QStringLiteral("Quendil.xml")),
             qPrintable(messages.messages.first().text));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
