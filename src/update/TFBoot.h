#pragma once

#include "app/StartProgram.h"

#include <QDateTime>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class EchoClient;
class MessageService;
class WaitClock;
struct Shared_State;

// The update window: the device's address, what to update and whether to
// read it back; the update button pings the device, writes the job file and
// starts the updater, then says how the updater ended.
class TFBoot : public QDialog
{
    Q_OBJECT

public:
    using ProgramStarter = std::function<StartResult(const QString& NomeSW, const QString& Parameter, bool tipo)>;

    TFBoot(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);
    ~TFBoot() override;

    // The window's mode; the main window sets 1 (update over Ethernet by
    // UDP), the only mode of this configurator, before every showing.
    int Form_Type = 1;

    // How the updater is started and waited for (the main window's
    // Start_Program).
    void setProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }
    // Where echo requests go, and the clock the ping waits on (tests use
    // fakes; by default the real ICMP client and a clock that keeps the
    // window responsive).
    void setEchoClient(std::unique_ptr<EchoClient> client);
    void setPingClock(WaitClock* clock) { m_pingClock = clock; }

    void Set_Lang();
    void Btn_UpdateClick();

    // Cancel, Esc and the close command; while a ping runs they also stop
    // it, so nothing is written or started after the window went away.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The message when the system lets the program send no ping, with the
    // commands that allow it.
    QString notPermittedText(const QString& systemError) const;
    // While the ping runs the window says so and Execute waits.
    void showPinging(const QString& host);
    void hidePinging();
    void FormShow();
    QString octetHost() const;
    // Refuses a job that names a firmware file MASTER does not hold.
    bool firmwareAvailable();
    void showUpdaterEnd(const StartResult& result, const QDateTime& startedAt);

    Shared_State& m_state;
    MessageService& m_messages;
    ProgramStarter m_startProgram;
    std::unique_ptr<EchoClient> m_echoClient;
    WaitClock* m_pingClock = nullptr;
    bool m_busy = false;
    bool m_cancelRequested = false;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_IP_Address = nullptr;
    std::array<QLineEdit*, 4> E_IP{};
    QLabel* L_Update_Option = nullptr;
    QComboBox* CB_Update_Options = nullptr;
    QCheckBox* CB_Update_Option_Read_Back = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Update = nullptr;
    QLabel* L_Ping_Status = nullptr;
    QProgressBar* PB_Ping = nullptr;
};

// Text table entries of the ping's progress and of a system that forbids it.
inline constexpr int Text_Ping_Not_Permitted = 1038;     // followed by the system's text
inline constexpr int Text_Ping_Not_Permitted_Fix = 1039; // then the first command
inline constexpr int Text_Ping_Not_Permitted_Or = 1040;  // then the second command
inline constexpr int Text_Ping_Not_Supported = 1041;
inline constexpr int Text_Looking_For_Device = 1042; // followed by the address
inline constexpr int Text_Looking_For_Device_End = 1043;
