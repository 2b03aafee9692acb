#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
struct Shared_State;

// The open configuration dialog: lists the configuration folders and returns
// the chosen name in Name_Conf.
class TFOpenConf : public QDialog
{
    Q_OBJECT

public:
    explicit TFOpenConf(Shared_State& state, QWidget* parent = nullptr);

    void Set_Lang();
    QString Name_Conf;
    // Compare with...: the selected configuration and another one, in a
    // window of their differences.
    void Btn_CompareClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    Shared_State& m_state;
    QStringList SL;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Btn_Compare = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
