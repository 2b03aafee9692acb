#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class MessageService;
struct Shared_State;

// The main window: who the program is, which configuration is active and the
// steps of the work. Its creation builds the shared state; closing it saves
// the settings and ends the program.
class TFQuendileFirmWare : public QWidget
{
    Q_OBJECT

public:
    TFQuendileFirmWare(Shared_State& state, MessageService& messages, const QString& progFolder,
                       QWidget* parent = nullptr);

    // Applies the texts of the table to captions, hints and status lines.
    void Set_Lang();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void showStatusLines();
    void FormClose();

    Shared_State& m_state;
    MessageService& m_messages;
    bool m_centred = false;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
};
