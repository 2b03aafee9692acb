#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct Shared_State;

// Compare Configurations, from the Open dialog: the differences between two
// configurations of PROJECTS as gc20417-cli diff finds them, one line per
// difference with its file, list, row, field and the two texts. Choosing
// another configuration on either side compares again.
class TFCompare : public QDialog
{
    Q_OBJECT

public:
    TFCompare(Shared_State& state, const QStringList& configurations, const QString& a, const QString& b,
              QWidget* parent = nullptr);

    void Set_Lang();
    // Compares the two configurations chosen.
    void compare();

private:
    Shared_State& m_state;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Compare = nullptr;
    QComboBox* CB_Conf_A = nullptr;
    QLabel* L_With = nullptr;
    QComboBox* CB_Conf_B = nullptr;
    QTableWidget* SG_Changes = nullptr;
    QLabel* L_Summary = nullptr;
    QPushButton* Btn_Close = nullptr;
};
