#pragma once

#include "app/AppWindows.h"
#include "app/StartProgram.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QUrl;
class MessageService;
struct DataMap;
class VersionCheck;
struct DataFolders;
struct Shared_State;

// The main window: who the program is, which configuration is active and the
// four steps of the work. Its creation builds the shared state; it opens every
// other window; closing it saves the settings and ends the program.
class TFQuendileFirmWare : public QWidget
{
    Q_OBJECT

public:
    TFQuendileFirmWare(Shared_State& state, MessageService& messages, const DataFolders& folders,
                       QWidget* parent = nullptr);
    // Everything in progFolder, as a portable program keeps it.
    TFQuendileFirmWare(Shared_State& state, MessageService& messages, const QString& progFolder,
                       QWidget* parent = nullptr);
    ~TFQuendileFirmWare() override;

    // The other windows, created after this one (see Create_Other_Windows).
    // The options window is given this window's Change_Language and version
    // check here.
    void setWindows(const AppWindows& windows);
    // Has the other windows made by factory just after this window is first
    // painted, so the program is on screen without waiting for them; anything
    // that needs them earlier makes them at once.
    void createWindowsAfterFirstPaint(std::function<AppWindows()> factory);
    const AppWindows& windows();
    // Where the update timer and the options window ask for a newer version;
    // none: never newer.
    void setVersionCheck(VersionCheck* check);
    // How Start_Program starts programs (tests put a fake here).
    void setProgramLauncher(std::unique_ptr<ProgramLauncher> launcher);
    // How a written report is shown: true when a viewer was started for it
    // (by default QDesktopServices::openUrl; tests put a fake here).
    void setDocumentOpener(std::function<bool(const QUrl&)> opener) { m_openDocument = std::move(opener); }

    // The one click handler of every button of the window.
    void Btn_Click(QObject* Sender);
    void Create_New_Project();
    void Open_Project();
    // A new configuration from the active one (Step 1's Duplicate).
    void Duplicate_Project();
    void Update_Device();
    // Asks where to save a report of the active configuration (PDF or HTML),
    // writes it, names it in the status frame and shows it with the system's
    // viewer.
    void Create_Report();

    void Set_Lang();
    // Re-applies the texts of every window after the text table was refilled.
    void Change_Language();

    // Starts a program and waits until it ends or the time limit passes,
    // keeping the screen painted while input is blocked.
    StartResult Start_Program(const QString& NomeSW, const QString& Parameter, bool tipo);

    // Runs the update timer exactly when both internet options are on.
    void applyUpdateTimerSetting();
    void Timer_UpdateTimer();

    void LL_UpdateLinkClick(const QString& Link);
    void L_BrelvoClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The question asked before an update whose rules overlap in the data
    // arrays: the first findings, then whether to go on.
    QString findingsQuestion(const DataMap& map) const;
    void buildControls();
    void showStatusLines();
    void showUpdateLink(bool shown);
    void FormClose();
    void saveSettingsReporting();

    Shared_State& m_state;
    MessageService& m_messages;
    AppWindows m_windows;
    std::function<AppWindows()> m_windowFactory;
    bool m_creationPosted = false;
    VersionCheck* m_versionCheck = nullptr;
    std::unique_ptr<ProgramLauncher> m_launcher;
    std::function<bool(const QUrl&)> m_openDocument;
    // The last report written, and the configuration folder it is of.
    QString m_reportPath;
    QString m_reportFolder;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QLabel* L_Report_File = nullptr;
    QList<QLabel*> L_Steps; // L_Step_1 .. L_Step_8; 5 to 8 stay hidden
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Open = nullptr;
    QPushButton* Btn_Duplicate = nullptr;
    QPushButton* Btn_Prm_Gen = nullptr;
    QPushButton* Btn_S7_Protocol_Access = nullptr;
    QPushButton* Btn_Report = nullptr;
    QPushButton* Btn_CreateBin = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QLabel* L_Brelvo = nullptr;
    QLabel* LL_Update = nullptr;
    QTimer* Timer_Update = nullptr;
};

// Text table entries of the question before an update with findings.
inline constexpr int Text_Findings_Before_Update = 27;
inline constexpr int Text_Update_Anyway = 28;
