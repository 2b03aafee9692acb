#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class MessageService;
struct Shared_State;

// Duplicate: a new configuration from the active one, under a new name, with
// new addresses and a new device name. The table lists every address the
// configuration uses; a new address typed beside one replaces it in every
// field that holds it. OK makes the configuration (the core's
// duplicateConfiguration, with New Configuration's name rules) and opens it.
class TFDuplicate : public QDialog
{
    Q_OBJECT

public:
    TFDuplicate(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);

    void Set_Lang();
    // Fills the table from the active configuration; false, after saying
    // why, when its files cannot be read.
    bool FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Shared_State& m_state;
    MessageService& m_messages;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_New_Name = nullptr;
    QLineEdit* E_New_Proj = nullptr;
    QLabel* L_Device_Name = nullptr;
    QLineEdit* E_Device_Name = nullptr;
    QLabel* L_Addresses = nullptr;
    QTableWidget* SG_Addresses = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
