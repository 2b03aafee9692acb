#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class MessageService;
class VersionCheck;
struct Shared_State;

// The software options window: the language of the user interface, the
// internet options with an on-demand version check, and the table-editing
// options. A language chosen here applies to every window at once; OK makes
// it and the options the remembered settings (the main window saves them).
class TFSoftOptions : public QDialog
{
    Q_OBJECT

public:
    TFSoftOptions(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);

    // Re-applies the texts of every window (the main window's Change_Language).
    void setChangeLanguage(std::function<void()> changeLanguage) { m_changeLanguage = std::move(changeLanguage); }
    // Where Btn_Check_Update asks; none: never newer.
    void setVersionCheck(VersionCheck* check) { m_versionCheck = check; }

    void Set_Lang();
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(QObject* Sender);
    void LangClick(QObject* Sender);
    void Update_CheckBox();
    void Btn_Check_UpdateClick();
    void LL_Check_UpdateLinkClick(const QString& Link);
    void Btn_OKClick();

    const QStringList& languageFiles() const { return SL_Languages; }
    int shownPage() const { return Show_Page; }
    const QString& languageInUse() const { return Language_In_Use; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void showCheckResult();

    Shared_State& m_state;
    MessageService& m_messages;
    std::function<void()> m_changeLanguage;
    VersionCheck* m_versionCheck = nullptr;

    QStringList SL_Languages;
    int Show_Page = 1;
    QString Language_In_Use;

    // The on-demand check: whether one is on its way, and the last answer
    // shown (kept so a language change can re-word it). Answers that belong
    // to an earlier showing of the window are dropped.
    bool m_checkRunning = false;
    std::optional<bool> m_checkResult;
    quint64 m_showing = 0;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QWidget* TS_Soft_Settings = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    QList<QLabel*> I_L;      // I_L1 .. I_L6, the flags
    QList<QPushButton*> L_L; // L_L1 .. L_L6, the names (reachable with the keys)
    QPushButton* Btn_Prev = nullptr;
    QLabel* L_Page_Lang = nullptr;
    QPushButton* Btn_Next = nullptr;
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    QLabel* LL_Check_Update = nullptr;
    QCheckBox* CB_Soft_Set_Jump_Table = nullptr;
    QCheckBox* CB_DoubleClick_Auto_Size = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
