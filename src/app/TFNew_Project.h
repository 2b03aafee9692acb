#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class MessageService;
struct Shared_State;

// The new configuration dialog: a name, checked and created on OK; the new
// configuration becomes the active one.
class TFNew_Project : public QDialog
{
    Q_OBJECT

public:
    TFNew_Project(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);

    void Set_Lang();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Shared_State& m_state;
    MessageService& m_messages;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* E_New_Proj = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
