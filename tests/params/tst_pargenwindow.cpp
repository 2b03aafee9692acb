/*
 * Drives the TFParGen settings dialog as a user would and checks what it shows, asks and writes.
 * Setup builds a temporary configuration folder, a Shared_State pointing into it, a
 * FakeMessageService that records each message and supplies answers, and the window. Tests click
 * and type through QTest, find controls by object name, and read the result back with LoadParGen
 * or the window's readControls. The cases cover the values shown on opening, OK running
 * Controllo_Dati and saving, and Cancel, Esc and close asking before dropping changes. They also
 * cover DHCP greying, the dot key moving along octet chains, text limits, wheel scrolling, sizing,
 * collapsing panels, tab order, language changes and opening from the main window.
 */
#include "app/AppWindows.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/TFQuendileFirmWare.h"
#include "params/CollapsiblePanel.h"
#include "params/ParGenModel.h"
#include "params/TFParGen.h"

#include "FakeMessageService.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

using guitest::whenModalOpens;

namespace {

// Keys sent to no widget go where the keyboard focus is.
QWidget* const kFocused = nullptr;

// The object names in the tables here are plain ASCII, so Latin-1 conversion gives them exactly.
QString name(const char* text)
{
    return QString::fromLatin1(text);
}

// The controls the DHCP check box greys out: the fixed addresses of the
// S7comm and the Ethernet side with their gateway check boxes.
const QStringList kDhcpGreyed = {
    u"E_S7_Protocol_IP1"_qs,     u"E_S7_Protocol_IP2"_qs,  u"E_S7_Protocol_IP3"_qs,  u"E_S7_Protocol_IP4"_qs,
    u"E_S7_Protocol_SM1"_qs,     u"E_S7_Protocol_SM2"_qs,  u"E_S7_Protocol_SM3"_qs,  u"E_S7_Protocol_SM4"_qs,
    u"CB_S7_Protocol_En_GAT"_qs, u"E_S7_Protocol_GAT1"_qs, u"E_S7_Protocol_GAT2"_qs, u"E_S7_Protocol_GAT3"_qs,
    u"E_S7_Protocol_GAT4"_qs,    u"E_Ethernet_IP1"_qs,     u"E_Ethernet_IP2"_qs,     u"E_Ethernet_IP3"_qs,
    u"E_Ethernet_IP4"_qs,        u"E_Ethernet_SM1"_qs,     u"E_Ethernet_SM2"_qs,     u"E_Ethernet_SM3"_qs,
    u"E_Ethernet_SM4"_qs,        u"CB_Ethernet_En_GAT"_qs, u"E_Ethernet_GAT1"_qs,    u"E_Ethernet_GAT2"_qs,
    u"E_Ethernet_GAT3"_qs,       u"E_Ethernet_GAT4"_qs,
};

// A configuration folder, the shared state pointing into it, and the window.
struct Setup
{
    // Members are built in order, so the folder exists before the state points into it. They are
    // destroyed in reverse, so the window goes before the state and messages it was given.
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    std::unique_ptr<TFParGen> window;

    Setup()
    {
        // Loads the built-in texts, so captions and messages appear in the English the tests
        // compare against.
        state.Text_Table.Fill_Default_Texts();
        state.Conf_Folder = dir.path();
        // Runs after Conf_Folder is set, so File_ParGen, which file() returns, lies inside the
        // temporary folder.
        state.Set_Files();
        // The window is built only once the state is complete.
        window = std::make_unique<TFParGen>(state, messages);
    }

    // The path the window loads from and saves to.
    QString file() const { return state.File_ParGen; }

    // Shows the window as an opening does, and makes it the active one so
    // typed keys reach its focused control.
    bool open()
    {
        // Each call shows the window again, and the later tests show that each showing reloads the
        // file.
        window->show();
        window->activateWindow();
        // Returns false if the window does not become active in time; every caller wraps open() in
        // QVERIFY.
        return QTest::qWaitForWindowActive(window.get());
    }

    // findChild returns null when no child has that name and type, which the callers check where
    // it matters.
    QLineEdit* edit(const QString& control) const { return window->findChild<QLineEdit*>(control); }
    QCheckBox* box(const QString& control) const { return window->findChild<QCheckBox*>(control); }
    QPushButton* button(const char* control) const { return window->findChild<QPushButton*>(name(control)); }

    // A real mouse click, so OK goes through the same signal path as for the user.
    void clickOk() const { QTest::mouseClick(button("Btn_OK"), Qt::LeftButton); }
    void clickBox(const QString& control) const
    {
        QCheckBox* target = box(control);
        // Clicks 8 pixels in from the left, halfway down, where the check indicator sits, rather
        // than at the centre of the widget.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
    }
    // Replaces an edit's text by typing, as the user does after selecting it.
    void retype(const QString& control, const QString& text) const
    {
        // Typing over a selection goes through the edit's key handling, so length limits and the
        // dot key behave as for the user, unlike setText.
        QLineEdit* target = edit(control);
        target->setFocus();
        target->selectAll();
        QTest::keyClicks(target, text);
    }
    QString focused() const
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QStringLiteral("<none>");
    }
    QStringList messageTexts() const
    {
        // Texts in the order the window sent them, so a test can check both how many there were
        // and which came last.
        QStringList texts;
        for (const FakeMessageService::Message& message : messages.messages)
            texts.append(message.text);
        return texts;
    }
};

// A file that does not load only gives a warning, and the model returned is then compared and
// fails with the warning as its explanation.
ParGenModel loadedFile(const QString& path)
{
    const ParGenLoad load = LoadParGen(path);
    if (load.status != ParGenLoad::Status::Loaded)
        qWarning("no loadable file at %s: %s", qPrintable(path), qPrintable(load.error));
    return load.model;
}

// A record unlike the defaults in every group.
ParGenModel customRecord()
{
    // Also keeps "007", to show that texts are shown and saved as written and not as numbers.
    ParGenModel model;
    model.Eth_Conn_Device_Name = QStringLiteral("Boiler-7");
    model.Eth_Conn_Enable_DNS = true;
    model.Eth_Conn_Primary_DNS1 = QStringLiteral("1");
    model.Eth_Conn_Secondary_DNS4 = QStringLiteral("9");
    model.S7_Protocol_IP1 = QStringLiteral("10");
    model.S7_Protocol_IP4 = QStringLiteral("007");
    model.S7_Protocol_EN_GAT = true;
    model.S7_Protocol_TimeOut = QStringLiteral("250");
    model.S7_Protocol_Enable_Reset_TimeOut = true;
    model.S7_Protocol_Reset_TimeOut = QStringLiteral("60");
    model.Ethernet_GAT3 = QStringLiteral("4");
    model.Ethernet_EN_GAT = true;
    model.Ethernet_UDP_Port = QStringLiteral("502");
    return model;
}

} // namespace

// Each slot builds its own Setup, so every test starts with a fresh folder and window.
class TestParGenWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newConfigurationOpensWithTheDefaultsAndOkWritesThem();
    void openingShowsTheFileAndCancelKeepsIt_data();
    void openingShowsTheFileAndCancelKeepsIt();
    void cancelEscAndCloseAskBeforeDroppingValues_data();
    void cancelEscAndCloseAskBeforeDroppingValues();
    void dhcpGreysOutTheFixedAddressesOnly();
    void aGreyedBadValueStillBlocksOk();
    void typingAnAddressWithDotsFillsTheOctets();
    void aDotMovesAlongItsChain_data();
    void aDotMovesAlongItsChain();
    void aDotIsAnOrdinaryCharacterElsewhere();
    void wrongValuesAreReportedOneAtATimeInCheckOrder();
    void dnsOctetsCountOnlyWhileDnsIsOn();
    void deviceNameTypingStopsAt31Characters();
    void aLongerDeviceNameFromTheFileIsKept();
    void malformedFileKeepsTheShownValues();
    void malformedFileAtTheFirstOpeningShowsTheDefaults();
    void failedWriteKeepsTheWindowOpen();
    void okWaitsForAConfigurationInUse_data();
    void okWaitsForAConfigurationInUse();
    void wheelScrollsThePanelGroupByTheDesktopLines();
    void onlyTheHeightCanChange();
    void collapsingAPanelMovesThoseBelow();
    void keyboardOrderAndAccessibleNames();
    void languageChangeUpdatesEveryTextButThePanelTitles();
    void opensFromStep2OfTheMainWindow();
};

// With no file present, the window opens with the defaults, and OK writes them unchanged.
void TestParGenWindow::newConfigurationOpensWithTheDefaultsAndOkWritesThem()
{
    Setup setup;
    // No file exists beforehand.
    QVERIFY(!QFileInfo::exists(setup.file()));
    QVERIFY(setup.open());

    QCOMPARE(setup.window->windowTitle(), QStringLiteral("Set Communication"));
    QCOMPARE(setup.window->findChild<QLabel*>(u"L_SW_Code"_qs)->text(), QStringLiteral("GC20417"));
    QCOMPARE(setup.window->findChild<QLabel*>(u"L_SW_Desc"_qs)->text(), QStringLiteral("Set Communication Setting"));
    // The starting size the window sets itself.
    QCOMPARE(setup.window->size(), QSize(460, 700));

    const QList<std::pair<const char*, const char*>> texts = {
        {"E_EthConn_Device_Name", ""},
        {"E_EthConn_Pri_DNS_IP1", "8"},
        {"E_EthConn_Pri_DNS_IP2", "8"},
        {"E_EthConn_Pri_DNS_IP3", "8"},
        {"E_EthConn_Pri_DNS_IP4", "8"},
        {"E_EthConn_Sec_DNS_IP1", "8"},
        {"E_EthConn_Sec_DNS_IP2", "8"},
        {"E_EthConn_Sec_DNS_IP3", "8"},
        {"E_EthConn_Sec_DNS_IP4", "8"},
        {"E_S7_Protocol_IP1", "192"},
        {"E_S7_Protocol_IP2", "168"},
        {"E_S7_Protocol_IP3", "0"},
        {"E_S7_Protocol_IP4", "5"},
        {"E_S7_Protocol_SM1", "255"},
        {"E_S7_Protocol_SM2", "255"},
        {"E_S7_Protocol_SM3", "255"},
        {"E_S7_Protocol_SM4", "0"},
        {"E_S7_Protocol_GAT1", "192"},
        {"E_S7_Protocol_GAT2", "168"},
        {"E_S7_Protocol_GAT3", "0"},
        {"E_S7_Protocol_GAT4", "1"},
        {"E_S7_Protocol_TimeOut", "100"},
        {"E_S7_Protocol_Reset_TimeOut", "100"},
        {"E_Ethernet_IP1", "192"},
        {"E_Ethernet_IP2", "168"},
        {"E_Ethernet_IP3", "0"},
        {"E_Ethernet_IP4", "10"},
        {"E_Ethernet_SM1", "255"},
        {"E_Ethernet_SM2", "255"},
        {"E_Ethernet_SM3", "255"},
        {"E_Ethernet_SM4", "0"},
        {"E_Ethernet_GAT1", "192"},
        {"E_Ethernet_GAT2", "168"},
        {"E_Ethernet_GAT3", "0"},
        {"E_Ethernet_GAT4", "1"},
        {"E_Ethernet_TCP_Port", "10001"},
        {"E_Ethernet_UDP_Port", "10001"},
    };
    // Every edit must exist under its name and show its default text.
    for (const auto& [control, text] : texts) {
        QLineEdit* value = setup.edit(name(control));
        QVERIFY2(value, control);
        QCOMPARE(value->text(), name(text));
    }
    // All six check boxes exist and start unticked.
    for (const char* control : {"CB_EthConn_En_DHCP_Cable", "CB_EthConn_En_DHCP_WiFi", "CB_EthConn_Enable_DNS",
                                "CB_S7_Protocol_En_GAT", "CB_S7_Protocol_Reset_TimeOut", "CB_Ethernet_En_GAT"}) {
        QVERIFY2(setup.box(name(control)), control);
        QVERIFY2(!setup.box(name(control))->isChecked(), control);
    }
    // The Wi-Fi box is disabled from the start.
    QVERIFY(!setup.box(u"CB_EthConn_En_DHCP_WiFi"_qs)->isEnabled());
    // The first control to get the keyboard focus is the device name.
    QCOMPARE(setup.focused(), QStringLiteral("E_EthConn_Device_Name"));

    // The defaults pass the checks, so OK shows no message, closes with Accepted, and writes the
    // file.
    setup.clickOk();
    QVERIFY(setup.messages.messages.isEmpty());
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(setup.window->result(), int(QDialog::Accepted));
    const QByteArray written = readBytes(setup.file());
    // The elements start with the S7 address, which fixes the file's element order.
    QVERIFY2(written.startsWith("<Par_Gen><S7_Protocol_IP1>192</S7_Protocol_IP1><S7_Protocol_IP2>168"),
             written.constData());
    QCOMPARE(loadedFile(setup.file()), ParGenModel());
}

// Every way of leaving combined with every kind of change: 3 times 4 rows.
void TestParGenWindow::cancelEscAndCloseAskBeforeDroppingValues_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("change"); // typed, box, retyped back, none
    for (const char* how : {"Cancel", "Esc", "close"}) {
        for (const char* change : {"typed", "box", "retyped back", "none"})
            QTest::addRow("%s, %s", how, change) << QString::fromLatin1(how) << QString::fromLatin1(change);
    }
}

void TestParGenWindow::cancelEscAndCloseAskBeforeDroppingValues()
{
    QFETCH(QString, how);
    QFETCH(QString, change);

    Setup setup;
    // The file holds a time-out of 250, so retyping 250 returns the control to the file's value.
    ParGenModel saved;
    saved.S7_Protocol_TimeOut = QStringLiteral("250");
    QVERIFY(SaveParGen(saved, setup.file()));
    const QByteArray file = readBytes(setup.file());
    QVERIFY(setup.open());
    if (change == QStringLiteral("typed")) {
        setup.retype(u"E_EthConn_Device_Name"_qs, QStringLiteral("press-7"));
    } else if (change == QStringLiteral("box")) {
        setup.clickBox(u"CB_EthConn_Enable_DNS"_qs);
    } else if (change == QStringLiteral("retyped back")) {
        setup.retype(u"E_S7_Protocol_TimeOut"_qs, QStringLiteral("900"));
        setup.retype(u"E_S7_Protocol_TimeOut"_qs, QStringLiteral("250"));
    }
    // The question comes only when the shown values differ from those loaded. Retyping a value
    // back leaves no difference, so the comparison is of values and not of edit history.
    const bool asks = change == QStringLiteral("typed") || change == QStringLiteral("box");
    // Cancel button, Escape at the focused control, or the window's own close.
    const auto leave = [&] {
        if (how == QStringLiteral("Cancel"))
            QTest::mouseClick(setup.button("Btn_Cancel"), Qt::LeftButton);
        else if (how == QStringLiteral("Esc"))
            QTest::keyClick(kFocused, Qt::Key_Escape);
        else
            setup.window->close();
    };

    // false stands for the No answer to the confirmation.
    setup.messages.answers = {false};
    leave();
    // With nothing changed, the window closes without asking.
    if (!asks) {
        QVERIFY(setup.messages.messages.isEmpty());
        QVERIFY(!setup.window->isVisible());
        return;
    }
    // No keeps the window open with the values as they were typed.
    QCOMPARE(setup.messageTexts(), QStringList{QStringLiteral("Discard your changes?")});
    QCOMPARE(setup.messages.messages.first().kind, FakeMessageService::Kind::Confirm);
    QVERIFY(setup.window->isVisible());
    QVERIFY(setup.window->readControls() != saved);

    // The answer Yes closes with Rejected and leaves the file's bytes as they were.
    setup.messages.answers = {true};
    leave();
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(setup.window->result(), int(QDialog::Rejected));
    QCOMPARE(readBytes(setup.file()), file);
}

void TestParGenWindow::openingShowsTheFileAndCancelKeepsIt_data()
{
    // true leaves through the Cancel button, false through the window's close.
    QTest::addColumn<bool>("throughCancel");
    QTest::newRow("Btn_Cancel") << true;
    QTest::newRow("close button") << false;
}

void TestParGenWindow::openingShowsTheFileAndCancelKeepsIt()
{
    QFETCH(bool, throughCancel);
    Setup setup;
    ParGenModel saved = customRecord();
    // The custom record differs from the defaults in every group, so each group's loading is
    // checked.
    QVERIFY(SaveParGen(saved, setup.file()));
    // A hand-set Wi-Fi flag never reaches the window.
    QByteArray bytes = readBytes(setup.file());
    // The Wi-Fi flag is set to 1 by hand in the file bytes.
    bytes.replace("<Eth_Conn_DHCP_WiFi>0<", "<Eth_Conn_DHCP_WiFi>1<");
    writeBytes(setup.file(), bytes);

    QVERIFY(setup.open());
    // The controls show the saved record exactly, so the file's Wi-Fi 1 is ignored and "007" is
    // kept as text.
    QCOMPARE(setup.window->readControls(), saved);
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP4"_qs)->text(), QStringLiteral("007"));
    QVERIFY(!setup.box(u"CB_EthConn_En_DHCP_WiFi"_qs)->isChecked());
    QVERIFY(!setup.box(u"CB_EthConn_En_DHCP_WiFi"_qs)->isEnabled());

    // Four changes of different kinds: two typed texts and two ticked boxes.
    setup.retype(u"E_S7_Protocol_TimeOut"_qs, QStringLiteral("900"));
    setup.retype(u"E_EthConn_Device_Name"_qs, QStringLiteral("Changed"));
    setup.clickBox(u"CB_EthConn_Enable_DNS"_qs);
    setup.clickBox(u"CB_EthConn_En_DHCP_Cable"_qs);
    QCOMPARE(setup.edit(u"E_S7_Protocol_TimeOut"_qs)->text(), QStringLiteral("900"));
    // The DNS box was on in the record, so the click turned it off.
    QVERIFY(!setup.box(u"CB_EthConn_Enable_DNS"_qs)->isChecked());

    if (throughCancel)
        QTest::mouseClick(setup.button("Btn_Cancel"), Qt::LeftButton);
    else
        QVERIFY(setup.window->close());
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(setup.window->result(), int(QDialog::Rejected));
    // The values were changed, so the window asked first (and was told Yes).
    QCOMPARE(setup.messages.messages.size(), 1);
    QCOMPARE(setup.messages.messages.first().text, QStringLiteral("Discard your changes?"));
    // Cancelling writes nothing: even the hand-set Wi-Fi 1 stays in the file.
    QCOMPARE(readBytes(setup.file()), bytes);

    // The next opening shows the file again, with the enable states that go with it.
    QVERIFY(setup.open());
    QCOMPARE(setup.window->readControls(), saved);
    // The DHCP tick was dropped with the changes, so the S7 address is enabled again, as the file
    // has DHCP off.
    QVERIFY(setup.edit(u"E_S7_Protocol_IP1"_qs)->isEnabled());
}

void TestParGenWindow::dhcpGreysOutTheFixedAddressesOnly()
{
    Setup setup;
    QVERIFY(setup.open());
    QList<QWidget*> controls;
    for (QLineEdit* edit : setup.window->findChildren<QLineEdit*>())
        controls.append(edit);
    for (QCheckBox* box : setup.window->findChildren<QCheckBox*>())
        controls.append(box);
    // 37 edits and 6 check boxes, so a control added later would change this count and fail the
    // test.
    QCOMPARE(controls.size(), 37 + 6);
    const ParGenModel before = setup.window->readControls();

    // Sorted names, so the comparison does not depend on the order of the children.
    auto disabledNames = [&] {
        QStringList names;
        for (const QWidget* control : std::as_const(controls)) {
            if (!control->isEnabled())
                names.append(control->objectName());
        }
        names.sort();
        return names;
    };
    // At the start only the Wi-Fi box is disabled.
    QCOMPARE(disabledNames(), QStringList{u"CB_EthConn_En_DHCP_WiFi"_qs});

    setup.clickBox(u"CB_EthConn_En_DHCP_Cable"_qs);
    QVERIFY(setup.box(u"CB_EthConn_En_DHCP_Cable"_qs)->isChecked());
    QStringList expected = kDhcpGreyed;
    expected.append(u"CB_EthConn_En_DHCP_WiFi"_qs);
    expected.sort();
    // Ticking DHCP greys exactly the fixed addresses of both sides and their gateway boxes, plus
    // the Wi-Fi box that was already disabled.
    QCOMPARE(disabledNames(), expected);
    ParGenModel withDhcp = before;
    withDhcp.Eth_Conn_DHCP_Cable = true;
    // Greying changes no values; the record differs only in the DHCP flag.
    QCOMPARE(setup.window->readControls(), withDhcp);

    // Only DHCP greys anything: the gateway, DNS and reset flags leave their
    // values editable.
    for (const char* control : {"CB_EthConn_Enable_DNS", "CB_S7_Protocol_Reset_TimeOut"})
        setup.clickBox(name(control));
    // DNS and reset-time-out boxes grey nothing more.
    QCOMPARE(disabledNames(), expected);

    setup.clickBox(u"CB_EthConn_En_DHCP_Cable"_qs);
    // Unticking DHCP enables everything again, and the gateway boxes leave their octets enabled
    // either way.
    QCOMPARE(disabledNames(), QStringList{u"CB_EthConn_En_DHCP_WiFi"_qs});
    setup.clickBox(u"CB_S7_Protocol_En_GAT"_qs);
    setup.clickBox(u"CB_Ethernet_En_GAT"_qs);
    QCOMPARE(disabledNames(), QStringList{u"CB_EthConn_En_DHCP_WiFi"_qs});
}

void TestParGenWindow::aGreyedBadValueStillBlocksOk()
{
    Setup setup;
    ParGenModel hand = ParGenModel();
    hand.Eth_Conn_DHCP_Cable = true;
    // 300 is outside 0 to 255, but SaveParGen does not check, so the file holds it.
    hand.S7_Protocol_SM2 = QStringLiteral("300");
    QVERIFY(SaveParGen(hand, setup.file()));
    const QByteArray bytes = readBytes(setup.file());

    QVERIFY(setup.open());
    QLineEdit* mask = setup.edit(u"E_S7_Protocol_SM2"_qs);
    QVERIFY(!mask->isEnabled());
    QCOMPARE(mask->text(), QStringLiteral("300"));
    // OK checks greyed controls too, so the bad mask stops it with an error, the window stays open
    // and the file is unchanged.
    setup.clickOk();
    QCOMPARE(setup.messageTexts(), QStringList{u"Error S7comm!! SubNet Mask 2 must be between 0 and 255"_qs});
    QCOMPARE(setup.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY(setup.window->isVisible());
    QCOMPARE(readBytes(setup.file()), bytes);

    // Unticking DHCP enables the mask so it can be corrected. After that OK passes with no further
    // message, and the file holds the defaults.
    setup.clickBox(u"CB_EthConn_En_DHCP_Cable"_qs);
    QVERIFY(mask->isEnabled());
    setup.retype(u"E_S7_Protocol_SM2"_qs, QStringLiteral("255"));
    setup.clickOk();
    QCOMPARE(setup.messages.messages.size(), 1);
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(loadedFile(setup.file()), ParGenModel());
}

void TestParGenWindow::typingAnAddressWithDotsFillsTheOctets()
{
    Setup setup;
    QVERIFY(setup.open());
    QLineEdit* first = setup.edit(u"E_S7_Protocol_IP1"_qs);
    first->setFocus();
    first->selectAll();
    // Typed at whatever has the focus, as the keyboard does.
    QTest::keyClicks(kFocused, QStringLiteral("192.168.0.7"));
    QCOMPARE(first->text(), QStringLiteral("192"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP2"_qs)->text(), QStringLiteral("168"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP3"_qs)->text(), QStringLiteral("0"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP4"_qs)->text(), QStringLiteral("7"));
    QCOMPARE(setup.focused(), QStringLiteral("E_S7_Protocol_IP4"));

    // The chain runs on from the address into the subnet mask: the dot leaves IP4 at 7 and "24"
    // lands in SM1.
    QTest::keyClicks(kFocused, QStringLiteral(".24"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP4"_qs)->text(), QStringLiteral("7"));
    QCOMPARE(setup.focused(), QStringLiteral("E_S7_Protocol_SM1"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_SM1"_qs)->text(), QStringLiteral("24"));

    setup.clickOk();
    // The typed values pass the checks, so OK saves them without a message.
    QCOMPARE(setup.messages.messages.size(), 0);
    const ParGenModel saved = loadedFile(setup.file());
    QCOMPARE(saved.S7_Protocol_IP4, QStringLiteral("7"));
    QCOMPARE(saved.S7_Protocol_SM1, QStringLiteral("24"));
}

void TestParGenWindow::aDotMovesAlongItsChain_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("successor"); // empty: the end of a chain
    // Three chains: primary then secondary DNS, and for each side address, mask and gateway. The
    // last edit of a chain has no successor.
    const QList<QStringList> chains = {
        {u"E_EthConn_Pri_DNS_IP1"_qs, u"E_EthConn_Pri_DNS_IP2"_qs, u"E_EthConn_Pri_DNS_IP3"_qs,
         u"E_EthConn_Pri_DNS_IP4"_qs, u"E_EthConn_Sec_DNS_IP1"_qs, u"E_EthConn_Sec_DNS_IP2"_qs,
         u"E_EthConn_Sec_DNS_IP3"_qs, u"E_EthConn_Sec_DNS_IP4"_qs},
        {u"E_S7_Protocol_IP1"_qs, u"E_S7_Protocol_IP2"_qs, u"E_S7_Protocol_IP3"_qs, u"E_S7_Protocol_IP4"_qs,
         u"E_S7_Protocol_SM1"_qs, u"E_S7_Protocol_SM2"_qs, u"E_S7_Protocol_SM3"_qs, u"E_S7_Protocol_SM4"_qs,
         u"E_S7_Protocol_GAT1"_qs, u"E_S7_Protocol_GAT2"_qs, u"E_S7_Protocol_GAT3"_qs, u"E_S7_Protocol_GAT4"_qs},
        {u"E_Ethernet_IP1"_qs, u"E_Ethernet_IP2"_qs, u"E_Ethernet_IP3"_qs, u"E_Ethernet_IP4"_qs, u"E_Ethernet_SM1"_qs,
         u"E_Ethernet_SM2"_qs, u"E_Ethernet_SM3"_qs, u"E_Ethernet_SM4"_qs, u"E_Ethernet_GAT1"_qs, u"E_Ethernet_GAT2"_qs,
         u"E_Ethernet_GAT3"_qs, u"E_Ethernet_GAT4"_qs},
    };
    for (const QStringList& chain : chains) {
        for (qsizetype i = 0; i < chain.size(); ++i) {
            // An empty successor marks the end of a chain.
            const QString next = i + 1 < chain.size() ? chain.at(i + 1) : QString();
            QTest::newRow(qPrintable(chain.at(i))) << chain.at(i) << next;
        }
    }
}

void TestParGenWindow::aDotMovesAlongItsChain()
{
    QFETCH(QString, edit);
    QFETCH(QString, successor);
    Setup setup;
    QVERIFY(setup.open());
    const ParGenModel before = setup.window->readControls();
    QLineEdit* from = setup.edit(edit);
    from->setFocus();
    // The cursor goes to the end without a selection, so a dot that were typed would be appended
    // and not replace the text.
    from->end(false);
    QTest::keyClick(kFocused, '.');

    // The dot adds no character and changes no value anywhere.
    QCOMPARE(setup.window->readControls(), before);
    if (successor.isEmpty()) {
        // At the end of a chain the focus stays where it was.
        QCOMPARE(setup.focused(), edit);
        return;
    }
    QCOMPARE(setup.focused(), successor);
    QLineEdit* to = setup.edit(successor);
    QVERIFY(!to->text().isEmpty());
    // The next edit has text and all of it is selected, so typing replaces it.
    QCOMPARE(to->selectedText(), to->text());
}

void TestParGenWindow::aDotIsAnOrdinaryCharacterElsewhere()
{
    Setup setup;
    QVERIFY(setup.open());
    // In the device name, port and time-out edits a dot is kept as typed and does not move the
    // focus.
    setup.retype(u"E_EthConn_Device_Name"_qs, QStringLiteral("plc.local"));
    setup.retype(u"E_Ethernet_TCP_Port"_qs, QStringLiteral("5.0"));
    setup.retype(u"E_S7_Protocol_TimeOut"_qs, QStringLiteral("1.5"));
    QCOMPARE(setup.edit(u"E_EthConn_Device_Name"_qs)->text(), QStringLiteral("plc.local"));
    QCOMPARE(setup.edit(u"E_Ethernet_TCP_Port"_qs)->text(), QStringLiteral("5.0"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_TimeOut"_qs)->text(), QStringLiteral("1.5"));
    QCOMPARE(setup.focused(), QStringLiteral("E_S7_Protocol_TimeOut"));

    setup.clickOk();
    // The time-out is checked before the ports, so "1.5" is reported and "5.0" is not. Nothing is
    // written, and no file existed before.
    QCOMPARE(setup.messageTexts(), QStringList{u"Error S7comm!! TimeOut must be between 1 and 60000 ms"_qs});
    QVERIFY(setup.window->isVisible());
    QVERIFY(!QFileInfo::exists(setup.file()));
}

void TestParGenWindow::wrongValuesAreReportedOneAtATimeInCheckOrder()
{
    Setup setup;
    QVERIFY(setup.open());
    // Entered in the reverse of the check order; letters reach an octet edit.
    setup.retype(u"E_Ethernet_UDP_Port"_qs, QStringLiteral("10000"));
    // An octet edit accepts letters; the error only comes from the checks on OK.
    setup.retype(u"E_S7_Protocol_IP2"_qs, QStringLiteral("1x"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_IP2"_qs)->text(), QStringLiteral("1x"));

    setup.clickOk();
    // S7 address 2 comes before the UDP port in check order, so it is reported first and the focus
    // moves to its edit.
    QCOMPARE(setup.messageTexts(), QStringList{u"Error S7comm!! IP Address 2 must be between 0 and 255"_qs});
    QVERIFY(setup.window->isVisible());
    QCOMPARE(setup.focused(), QStringLiteral("E_S7_Protocol_IP2"));
    // The failed OK leaves the other typed values as they were.
    QCOMPARE(setup.edit(u"E_Ethernet_UDP_Port"_qs)->text(), QStringLiteral("10000"));

    setup.retype(u"E_S7_Protocol_IP2"_qs, QStringLiteral("168"));
    setup.clickOk();
    // The second OK reports the UDP port, since 10000 is refused even though it is within 0 to
    // 65535.
    QCOMPARE(setup.messageTexts().size(), 2);
    QCOMPARE(setup.messageTexts().last(),
             QStringLiteral("Error Ethernet!! UDP Port must be between 0 and 65535 and different from 10000"));
    QVERIFY(setup.window->isVisible());
    QVERIFY(!QFileInfo::exists(setup.file()));

    setup.retype(u"E_Ethernet_UDP_Port"_qs, QStringLiteral("65535"));
    setup.clickOk();
    // 65535 passes, so the third OK adds no message, closes and saves it.
    QCOMPARE(setup.messageTexts().size(), 2);
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(loadedFile(setup.file()).Ethernet_UDP_Port, QStringLiteral("65535"));
}

void TestParGenWindow::dnsOctetsCountOnlyWhileDnsIsOn()
{
    Setup setup;
    QVERIFY(setup.open());
    // 999 is outside 0 to 255 but only counts once DNS is on.
    setup.retype(u"E_EthConn_Sec_DNS_IP3"_qs, QStringLiteral("999"));
    setup.clickBox(u"CB_EthConn_Enable_DNS"_qs);
    setup.clickOk();
    QCOMPARE(setup.messageTexts(), QStringList{u"Error Secondary DNS!! DNS 3 must be between 0 and 255"_qs});
    QVERIFY(setup.window->isVisible());

    // With DNS off again, OK saves, and the file keeps 999 next to the DNS flag off.
    setup.clickBox(u"CB_EthConn_Enable_DNS"_qs);
    setup.clickOk();
    QCOMPARE(setup.messages.messages.size(), 1);
    QVERIFY(!setup.window->isVisible());
    const ParGenModel saved = loadedFile(setup.file());
    QCOMPARE(saved.Eth_Conn_Secondary_DNS3, QStringLiteral("999"));
    QVERIFY(!saved.Eth_Conn_Enable_DNS);
}

void TestParGenWindow::deviceNameTypingStopsAt31Characters()
{
    Setup setup;
    QVERIFY(setup.open());
    // 40 characters; the device name edit keeps the first 31.
    const QString typed = QStringLiteral("abcdefghij").repeated(4);
    setup.retype(u"E_EthConn_Device_Name"_qs, typed);
    QCOMPARE(setup.edit(u"E_EthConn_Device_Name"_qs)->text(), typed.left(31));
    // The other edits set no limit of their own.
    setup.retype(u"E_Ethernet_TCP_Port"_qs, typed);
    QCOMPARE(setup.edit(u"E_Ethernet_TCP_Port"_qs)->text(), typed);
}

void TestParGenWindow::aLongerDeviceNameFromTheFileIsKept()
{
    Setup setup;
    ParGenModel model;
    // A 40-character name saved directly is shown in full and saved unchanged on OK.
    model.Eth_Conn_Device_Name = QStringLiteral("0123456789").repeated(4);
    QVERIFY(SaveParGen(model, setup.file()));
    QVERIFY(setup.open());
    QLineEdit* deviceName = setup.edit(u"E_EthConn_Device_Name"_qs);
    QCOMPARE(deviceName->text(), model.Eth_Conn_Device_Name);
    setup.clickOk();
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(loadedFile(setup.file()).Eth_Conn_Device_Name, model.Eth_Conn_Device_Name);

    // Typing can shorten it, never lengthen it.
    QVERIFY(setup.open());
    deviceName->setFocus();
    deviceName->end(false);
    // At 40 characters, which is over the limit, typing is refused.
    QTest::keyClick(deviceName, 'x');
    QCOMPARE(deviceName->text(), model.Eth_Conn_Device_Name);
    // 12 backspaces shorten 40 to 28, and then of "abcdef" only "abc" fits before 31.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(deviceName, Qt::Key_Backspace);
    QCOMPARE(deviceName->text().size(), 28);
    QTest::keyClicks(deviceName, QStringLiteral("abcdef"));
    QCOMPARE(deviceName->text(), model.Eth_Conn_Device_Name.left(28) + QStringLiteral("abc"));
}

void TestParGenWindow::malformedFileKeepsTheShownValues()
{
    Setup setup;
    ParGenModel shown = customRecord();
    // With DHCP on, the Ethernet address is greyed, which is checked after the failed reload.
    shown.Eth_Conn_DHCP_Cable = true;
    QVERIFY(SaveParGen(shown, setup.file()));
    QVERIFY(setup.open());
    // Nothing was changed, so Cancel closes without asking.
    QTest::mouseClick(setup.button("Btn_Cancel"), Qt::LeftButton);

    // The closing tag does not match the opening one, so the file is malformed.
    const QByteArray damaged = "<Par_Gen><S7_Protocol_IP1>1</S7_Protocol_IP2></Par_Gen>";
    writeBytes(setup.file(), damaged);
    // The parser's text is taken from the loader, so the test does not depend on its wording.
    const QString parserText = LoadParGen(setup.file()).error;
    QVERIFY(!parserText.isEmpty());
    // On reopening, the window shows the loader's error as its only message and keeps the values
    // and enable states from the last opening instead of defaults.
    QVERIFY(setup.open());
    QCOMPARE(setup.messageTexts(), QStringList{parserText});
    QCOMPARE(setup.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY(setup.window->isVisible());
    QCOMPARE(setup.window->readControls(), shown);
    QVERIFY(!setup.edit(u"E_Ethernet_IP1"_qs)->isEnabled());
    QVERIFY(setup.box(u"CB_EthConn_Enable_DNS"_qs)->isEnabled());

    // OK saves what the window shows; the damaged file is kept beside it.
    setup.clickOk();
    QCOMPARE(setup.messages.messages.size(), 1);
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(loadedFile(setup.file()), shown);
    QCOMPARE(readBytes(setup.file() + QStringLiteral(".bak")), damaged);
}

void TestParGenWindow::malformedFileAtTheFirstOpeningShowsTheDefaults()
{
    Setup setup;
    // A malformed file at the first opening, when no values have been shown before.
    writeBytes(setup.file(), "<Par_Gen>");
    QVERIFY(setup.open());
    // One error message, and the controls fall back to the defaults.
    QCOMPARE(setup.messages.messages.size(), 1);
    QCOMPARE(setup.window->readControls(), ParGenModel());
    QCOMPARE(setup.messageTexts(), QStringList{LoadParGen(setup.file()).error});
}

void TestParGenWindow::failedWriteKeepsTheWindowOpen()
{
    Setup setup;
    QVERIFY(setup.open());
    setup.retype(u"E_Ethernet_IP4"_qs, QStringLiteral("77"));
    // The configuration folder vanished while the window was open.
    QVERIFY(setup.dir.remove());

    setup.clickOk();
    // One error naming the file. The window stays open with the typed value, and no file is
    // created.
    QCOMPARE(setup.messages.messages.size(), 1);
    QCOMPARE(setup.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY2(setup.messages.messages.first().text.contains(QStringLiteral("ParGen.xml")),
             qPrintable(setup.messages.messages.first().text));
    QVERIFY(setup.window->isVisible());
    QCOMPARE(setup.edit(u"E_Ethernet_IP4"_qs)->text(), QStringLiteral("77"));
    QVERIFY(!QFileInfo::exists(setup.file()));

    // Once the folder is back, OK again saves.
    QVERIFY(QDir().mkpath(setup.state.Conf_Folder));
    setup.clickOk();
    QCOMPARE(setup.messages.messages.size(), 1);
    QVERIFY(!setup.window->isVisible());
    QCOMPARE(loadedFile(setup.file()).Ethernet_IP4, QStringLiteral("77"));
}

void TestParGenWindow::okWaitsForAConfigurationInUse_data()
{
    // A negative value holds the configuration past the window's wait.
    QTest::addColumn<int>("releasedAfterMs"); // -1: held past the wait
    QTest::newRow("released meanwhile") << 400;
    QTest::newRow("held past the wait") << -1;
}

void TestParGenWindow::okWaitsForAConfigurationInUse()
{
    // While another program compiles or saves the configuration, OK waits
    // for it; held past the wait, the window says so in the user's language
    // and stays open with what was typed, and nothing is written.
    QFETCH(int, releasedAfterMs);
    Setup setup;
    // Replaces entry 39 of the text table, so the busy message can be recognised; %1 stands for
    // the folder.
    setup.state.Text_Table.applyLanguageText(QStringLiteral("STR39 = Besetzt: %1"));
    QVERIFY(setup.open());
    setup.retype(u"E_Ethernet_IP4"_qs, QStringLiteral("77"));
    // Another writer holds the configuration folder and lets go after the given time, or not at
    // all for -1.
    const guitest::OtherWriter other(setup.state.Conf_Folder, releasedAfterMs);
    QVERIFY(other.holds());

    setup.clickOk();
    // Released within the wait, the save goes ahead with no message.
    if (releasedAfterMs >= 0) {
        QVERIFY(setup.messages.messages.isEmpty());
        QVERIFY(!setup.window->isVisible());
        QCOMPARE(loadedFile(setup.file()).Ethernet_IP4, QStringLiteral("77"));
        return;
    }
    // The busy text from entry 39, with the folder in native separators.
    QCOMPARE(setup.messageTexts(),
             QStringList{QStringLiteral("Besetzt: ") + QDir::toNativeSeparators(setup.state.Conf_Folder)});
    QCOMPARE(setup.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY(setup.window->isVisible());
    QCOMPARE(setup.edit(u"E_Ethernet_IP4"_qs)->text(), QStringLiteral("77"));
    QVERIFY(!QFileInfo::exists(setup.file()));
}

void TestParGenWindow::wheelScrollsThePanelGroupByTheDesktopLines()
{
    Setup setup;
    QVERIFY(setup.open());
    // At height 330 the panels overflow the scroll area, so there is room to scroll.
    setup.window->resize(460, 330);
    QCoreApplication::processEvents();
    auto* group = setup.window->findChild<QScrollArea*>(u"CPG"_qs);
    QScrollBar* bar = group->verticalScrollBar();
    // At least ten steps of room, so the six steps below cannot hit the end.
    QVERIFY2(bar->maximum() > 10 * bar->singleStep(), "the panels must overflow the group");
    const int savedLines = QApplication::wheelScrollLines();
    // Two lines per notch, so one notch of 120 moves two single steps. The desktop setting is
    // restored at the end.
    QApplication::setWheelScrollLines(2);

    // The wheel turned over an edit inside the group.
    QLineEdit* over = setup.edit(u"E_EthConn_Pri_DNS_IP2"_qs);
    // Builds a wheel event at the centre of the target, in its own and in global coordinates.
    auto turn = [&](QWidget* target, int delta) {
        const QPoint local = target->rect().center();
        QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered as from the window system: only such wheel events pass
        // up to the parents (sendEvent would clear the mark).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // notify delivers the event without clearing the spontaneous mark.
        qApp->notify(target, &wheel);
    };
    // One notch down (delta -120) moves two steps, the next two more, and one up goes back to two.
    turn(over, -120);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    turn(over, -120);
    QCOMPARE(bar->value(), 4 * bar->singleStep());
    turn(over, 120);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    // Parts of a notch add up to one.
    turn(over, -60);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    turn(over, -60);
    QCOMPARE(bar->value(), 4 * bar->singleStep());

    // A zero delta scrolls down; the pointer outside the group leaves the wheel alone.
    const QPoint inside = group->viewport()->mapToGlobal(group->viewport()->rect().center());
    // FormMouseWheel takes a global point and a delta and reports whether it scrolled. A zero
    // delta scrolls down one notch, from 4 to 6 steps.
    QVERIFY(setup.window->FormMouseWheel(inside, 0));
    QCOMPARE(bar->value(), 6 * bar->singleStep());
    QWidget* title = setup.window->findChild<QWidget*>(u"P_Title"_qs);
    // Over the title, outside the group, it does nothing and returns false.
    QVERIFY(!setup.window->FormMouseWheel(title->mapToGlobal(title->rect().center()), 120));
    QCOMPARE(bar->value(), 6 * bar->singleStep());
    QApplication::setWheelScrollLines(savedLines);
}

void TestParGenWindow::onlyTheHeightCanChange()
{
    Setup setup;
    QVERIFY(setup.open());
    // Width requests are ignored, keeping 460, while the height follows the request.
    setup.window->resize(700, 520);
    QCOMPARE(setup.window->size(), QSize(460, 520));
    setup.window->resize(300, 800);
    QCOMPARE(setup.window->size(), QSize(460, 800));
}

void TestParGenWindow::collapsingAPanelMovesThoseBelow()
{
    Setup setup;
    QVERIFY(setup.open());
    auto* s7 = setup.window->findChild<CollapsiblePanel*>(u"CP_S7_Protocol"_qs);
    auto* ethernet = setup.window->findChild<CollapsiblePanel*>(u"CP_Ethernet"_qs);
    QVERIFY(s7 && ethernet);
    QVERIFY(s7->isExpanded());
    const int expandedTop = ethernet->y();
    const ParGenModel before = setup.window->readControls();

    // A click on the header collapses the panel and hides its edits. The Ethernet panel moves up
    // later, so QTRY waits for it.
    QTest::mouseClick(s7->header(), Qt::LeftButton);
    QVERIFY(!s7->isExpanded());
    QVERIFY(!setup.edit(u"E_S7_Protocol_IP1"_qs)->isVisible());
    QTRY_VERIFY(ethernet->y() < expandedTop);
    QVERIFY(setup.edit(u"E_Ethernet_IP1"_qs)->isVisible());

    // The keyboard opens it again.
    s7->header()->setFocus();
    // Space on the focused header expands the panel again. The Ethernet panel returns to its
    // place, and no value changes.
    QTest::keyClick(s7->header(), Qt::Key_Space);
    QVERIFY(s7->isExpanded());
    QTRY_COMPARE(ethernet->y(), expandedTop);
    QCOMPARE(setup.window->readControls(), before);
    QVERIFY(setup.messages.messages.isEmpty());
}

void TestParGenWindow::keyboardOrderAndAccessibleNames()
{
    Setup setup;
    QVERIFY(setup.open());
    const QStringList expected = {
        u"E_EthConn_Device_Name"_qs,
        u"CB_EthConn_En_DHCP_Cable"_qs, // the Wi-Fi box is disabled and skipped
        u"CB_EthConn_Enable_DNS"_qs,
        u"E_EthConn_Pri_DNS_IP1"_qs,
        u"E_EthConn_Pri_DNS_IP2"_qs,
        u"E_EthConn_Pri_DNS_IP3"_qs,
        u"E_EthConn_Pri_DNS_IP4"_qs,
        u"E_EthConn_Sec_DNS_IP1"_qs,
        u"E_EthConn_Sec_DNS_IP2"_qs,
        u"E_EthConn_Sec_DNS_IP3"_qs,
        u"E_EthConn_Sec_DNS_IP4"_qs,
        u"CP_S7_Protocol_Header"_qs,
        u"E_S7_Protocol_IP1"_qs,
        u"E_S7_Protocol_IP2"_qs,
        u"E_S7_Protocol_IP3"_qs,
        u"E_S7_Protocol_IP4"_qs,
        u"E_S7_Protocol_SM1"_qs,
        u"E_S7_Protocol_SM2"_qs,
        u"E_S7_Protocol_SM3"_qs,
        u"E_S7_Protocol_SM4"_qs,
        u"CB_S7_Protocol_En_GAT"_qs,
        u"E_S7_Protocol_GAT1"_qs,
        u"E_S7_Protocol_GAT2"_qs,
        u"E_S7_Protocol_GAT3"_qs,
        u"E_S7_Protocol_GAT4"_qs,
        u"E_S7_Protocol_TimeOut"_qs,
        u"CB_S7_Protocol_Reset_TimeOut"_qs,
        u"E_S7_Protocol_Reset_TimeOut"_qs,
        u"CP_Ethernet_Header"_qs,
        u"E_Ethernet_IP1"_qs,
        u"E_Ethernet_IP2"_qs,
        u"E_Ethernet_IP3"_qs,
        u"E_Ethernet_IP4"_qs,
        u"E_Ethernet_SM1"_qs,
        u"E_Ethernet_SM2"_qs,
        u"E_Ethernet_SM3"_qs,
        u"E_Ethernet_SM4"_qs,
        u"CB_Ethernet_En_GAT"_qs,
        u"E_Ethernet_GAT1"_qs,
        u"E_Ethernet_GAT2"_qs,
        u"E_Ethernet_GAT3"_qs,
        u"E_Ethernet_GAT4"_qs,
        u"E_Ethernet_TCP_Port"_qs,
        u"E_Ethernet_UDP_Port"_qs,
        u"Btn_OK"_qs,
        u"Btn_Cancel"_qs,
        u"CP_Ethernet_Connection_Header"_qs,
        u"E_EthConn_Device_Name"_qs,
    };
    // Starts at the control focused on opening and presses Tab once for each further entry, 47
    // times. The last presses wrap from Cancel through the first panel's header back to the device
    // name.
    QStringList walked = {setup.focused()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(kFocused, Qt::Key_Tab);
        walked.append(setup.focused());
    }
    QCOMPARE(walked, expected);

    // Labels lead to their edits; an octet edit is named by its hint.
    const QList<std::pair<const char*, const char*>> buddies = {
        {"L_EthConn_Device_Name", "E_EthConn_Device_Name"},
        {"L_EthConn_Secondary_DNS", "E_EthConn_Sec_DNS_IP1"},
        {"L_S7_Protocol_SM", "E_S7_Protocol_SM1"},
        {"L_S7_Protocol_TimeOut", "E_S7_Protocol_TimeOut"},
        {"L_Ethernet_IP", "E_Ethernet_IP1"},
        {"L_Ethernet_UDP_Port", "E_Ethernet_UDP_Port"},
    };
    // Each label's buddy is its edit; for an octet group it is the first octet.
    for (const auto& [label, edit] : buddies) {
        const auto* caption = setup.window->findChild<QLabel*>(name(label));
        QVERIFY2(caption && caption->buddy(), label);
        QCOMPARE(caption->buddy()->objectName(), name(edit));
    }
    // An octet edit has no label of its own, so its accessible name equals its tooltip.
    QCOMPARE(setup.edit(u"E_S7_Protocol_GAT3"_qs)->accessibleName(),
             QStringLiteral("Insert Third byte of Default Gateway"));
    QCOMPARE(setup.edit(u"E_S7_Protocol_GAT3"_qs)->toolTip(), QStringLiteral("Insert Third byte of Default Gateway"));
}

void TestParGenWindow::languageChangeUpdatesEveryTextButThePanelTitles()
{
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    // The full main window with its other windows, so the language change reaches the dialog the
    // way it does in the program.
    TFQuendileFirmWare mainWindow(state, messages, dir.path());
    mainWindow.setWindows(Create_Other_Windows(state, messages, &mainWindow));
    TFParGen* window = mainWindow.windows().parGen;
    QVERIFY(window);

    // Every entry the window reads, marked with its index.
    QString language;
    // Each entry the window reads gets the text "T" plus its index, so every shown text tells
    // which entry it came from.
    for (int i = 400; i <= 422; ++i)
        language += QStringLiteral("STR%1 = T%1\n").arg(i);
    for (int i = 660; i <= 686; ++i)
        language += QStringLiteral("STR%1 = T%1\n").arg(i);
    for (int i = 929; i <= 961; ++i)
        language += QStringLiteral("STR%1 = T%1\n").arg(i);
    state.Text_Table.applyLanguageText(language);
    // Change_Language on the main window passes the new texts on to the dialog.
    mainWindow.Change_Language();

    auto t = [](int index) { return QStringLiteral("T%1").arg(index); };
    QCOMPARE(window->windowTitle(), t(400));
    QCOMPARE(window->findChild<QLabel*>(u"L_SW_Desc"_qs)->text(), t(401));
    // The software code stays as it is.
    QCOMPARE(window->findChild<QLabel*>(u"L_SW_Code"_qs)->text(), QStringLiteral("GC20417"));
    const auto* ok = window->findChild<QPushButton*>(u"Btn_OK"_qs);
    const auto* cancel = window->findChild<QPushButton*>(u"Btn_Cancel"_qs);
    QCOMPARE(ok->text(), t(402));
    QCOMPARE(cancel->text(), t(403));
    QCOMPARE(ok->toolTip(), t(404));
    QCOMPARE(cancel->toolTip(), t(405));

    struct Caption
    {
        const char* control;
        int caption;
        int hint; // 0: none
    };
    // Labels take a caption and no tooltip, while check boxes take a caption and a hint as their
    // tooltip.
    const QList<Caption> captions = {
        {"L_EthConn_Device_Name", 930, 0},
        {"CB_EthConn_En_DHCP_Cable", 932, 933},
        {"CB_EthConn_En_DHCP_WiFi", 934, 935},
        {"CB_EthConn_Enable_DNS", 936, 937},
        {"L_EthConn_Primary_DNS", 938, 0},
        {"L_EthConn_Secondary_DNS", 943, 0},
        {"L_S7_Protocol_IP", 407, 0},
        {"L_S7_Protocol_SM", 412, 0},
        {"CB_S7_Protocol_En_GAT", 417, 418},
        {"L_S7_Protocol_TimeOut", 956, 0},
        {"CB_S7_Protocol_Reset_TimeOut", 959, 960},
        {"L_Ethernet_IP", 661, 0},
        {"L_Ethernet_SM", 666, 0},
        {"CB_Ethernet_En_GAT", 671, 672},
        {"L_Ethernet_TCP_Port", 683, 0},
        {"L_Ethernet_UDP_Port", 685, 0},
    };
    for (const Caption& expected : captions) {
        const QWidget* control = window->findChild<QWidget*>(name(expected.control));
        QVERIFY2(control, expected.control);
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            QCOMPARE(label->text(), t(expected.caption));
            QCOMPARE(label->toolTip(), QString());
        } else {
            QCOMPARE(qobject_cast<const QCheckBox*>(control)->text(), t(expected.caption));
            QCOMPARE(control->toolTip(), t(expected.hint));
        }
    }
    const QList<std::pair<const char*, int>> editHints = {
        {"E_EthConn_Device_Name", 931}, {"E_S7_Protocol_TimeOut", 957}, {"E_S7_Protocol_Reset_TimeOut", 961},
        {"E_Ethernet_TCP_Port", 684},   {"E_Ethernet_UDP_Port", 686},
    };
    for (const auto& [control, hint] : editHints)
        QCOMPARE(window->findChild<QLineEdit*>(name(control))->toolTip(), t(hint));
    const QList<std::pair<const char*, int>> octetHints = {
        {"E_EthConn_Pri_DNS_IP", 939}, {"E_EthConn_Sec_DNS_IP", 944}, {"E_S7_Protocol_IP", 408},
        {"E_S7_Protocol_SM", 413},     {"E_S7_Protocol_GAT", 419},    {"E_Ethernet_IP", 662},
        {"E_Ethernet_SM", 667},        {"E_Ethernet_GAT", 673},
    };
    // The four octets of a group use consecutive entries: the S7 gateway starts at 419, so its
    // octets get 419 to 422 as tooltip and accessible name.
    for (const auto& [stem, first] : octetHints) {
        for (int n = 1; n <= 4; ++n) {
            const auto* octet = window->findChild<QLineEdit*>(name(stem) + QString::number(n));
            QVERIFY2(octet, stem);
            QCOMPARE(octet->toolTip(), t(first + n - 1));
            QCOMPARE(octet->accessibleName(), t(first + n - 1));
        }
    }

    // The titles keep the language of the start.
    QCOMPARE(window->findChild<CollapsiblePanel*>(u"CP_Ethernet_Connection"_qs)->title(),
             QStringLiteral("1. Ethernet Connection"));
    QCOMPARE(window->findChild<CollapsiblePanel*>(u"CP_S7_Protocol"_qs)->title(), QStringLiteral("2. S7comm"));
    QCOMPARE(window->findChild<CollapsiblePanel*>(u"CP_Ethernet"_qs)->title(), QStringLiteral("3. Ethernet"));
}

void TestParGenWindow::opensFromStep2OfTheMainWindow()
{
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare mainWindow(state, messages, dir.path());
    mainWindow.setWindows(Create_Other_Windows(state, messages, &mainWindow));
    mainWindow.show();
    QCOMPARE(Create_New_Configuration(state, QStringLiteral("Line 3")), 0);
    const QString file = dir.filePath(QStringLiteral("PROJECTS/Line 3/ParGen.xml"));
    auto* step2 = mainWindow.findChild<QPushButton*>(u"Btn_Prm_Gen"_qs);

    QString opened;
    QString shownAddress;
    // The click on step 2 does not return while the dialog is open, so the dialog is handled from
    // this callback when it appears.
    whenModalOpens([&](QWidget* dialog) {
        opened = dialog->metaObject()->className();
        shownAddress = dialog->findChild<QLineEdit*>(u"E_S7_Protocol_IP4"_qs)->text();
        auto* edit = dialog->findChild<QLineEdit*>(u"E_S7_Protocol_IP4"_qs);
        // setText is enough here, as only the saved value matters.
        edit->setText(QStringLiteral("44"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"Btn_OK"_qs), Qt::LeftButton);
    });
    QTest::mouseClick(step2, Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("TFParGen"));
    // A new configuration has no file yet, so the dialog shows the default 5.
    QCOMPARE(shownAddress, QStringLiteral("5"));
    QVERIFY(messages.messages.isEmpty());
    // OK saved the new value with no message.
    QCOMPARE(loadedFile(file).S7_Protocol_IP4, QStringLiteral("44"));

    // The next opening reads the file back.
    whenModalOpens([&](QWidget* dialog) {
        shownAddress = dialog->findChild<QLineEdit*>(u"E_S7_Protocol_IP4"_qs)->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"Btn_Cancel"_qs), Qt::LeftButton);
    });
    QTest::mouseClick(step2, Qt::LeftButton);
    // The second opening reads 44 back from the file, and Cancel closes it with no dialog left
    // open.
    QCOMPARE(shownAddress, QStringLiteral("44"));
    QVERIFY(!QApplication::activeModalWidget());
}

// A main with a full QApplication, as these tests create widgets.
QTEST_MAIN(TestParGenWindow)
#include "tst_pargenwindow.moc"
