#pragma once

#include "params/ParGenModel.h"

#include <QDialog>
#include <QHash>

class CollapsiblePanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class MessageService;
struct Shared_State;

// The Set Communication window (step 2): shows the communication parameters
// of the active configuration in three collapsible panels, and on OK checks
// them with Controllo_Dati and writes them to ParGen.xml. Created once at
// start and reused; every opening reloads the file. Cancel, Esc and the close
// command ask before they drop values that differ from what was shown at the
// opening.
class TFParGen : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Client_Width = 460;
    static constexpr int Client_Height = 700;

    TFParGen(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);

    void Set_Lang();
    // Loads File_ParGen into the controls; runs at every opening.
    void FormShow();
    // Checks, saves and closes with the OK result; stays open on a refusal.
    void Btn_OKClick();
    // The layout and enable rule: DHCP greys out the fixed addresses.
    void Move_GroupBoxs();
    // One wheel notch at the global position MousePos. Returns true when the
    // panel group took it (the pointer is over it), false to leave it to the
    // default handling.
    bool FormMouseWheel(const QPoint& MousePos, int WheelDelta);
    // A character typed into an edit. Returns true when it is consumed (a
    // '.' in an octet edit), false when it goes into the edit.
    bool KeyPress(QLineEdit* Sender, const QString& Key);

    // The controls as a record, and a record into the controls.
    ParGenModel readControls() const;
    void showModel(const ParGenModel& model);

    // Whether the controls differ from what the last opening showed.
    bool hasUnsavedChanges() const { return readControls() != m_opened; }
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's width for the captions of the language in use: the usual
    // width, or more when they need it.
    void fitWidthToCaptions();
    int m_clientWidth = Client_Width;

    void buildControls();
    void Order_TAB_Panels();
    void RePosition_Object_Ethernet_Connection();
    void RePosition_Object_S7_Protocol();
    void RePosition_Object_Ethernet();
    void applyDhcpRule(int panel);
    void FormResize();
    void On_Click(QCheckBox* Sender);
    void focusFirstControl();

    QLineEdit* edit(QStringView name) const;
    QCheckBox* checkBox(QStringView name) const;
    QWidget* control(QStringView name) const;

    Shared_State& m_state;
    MessageService& m_messages;
    // The values as the last opening showed them.
    ParGenModel m_opened;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QScrollArea* CPG = nullptr;
    QList<CollapsiblePanel*> m_panels; // top to bottom
    QWidget* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // Every named control of the panels, by its name.
    QHash<QString, QWidget*> m_controls;
    // The keyboard order: panel headers, then their rows left to right.
    QList<QWidget*> m_tabOrder;
    // Wheel turns finer than a notch (touchpads) add up here until they make one.
    int m_wheelRemainder = 0;
};
