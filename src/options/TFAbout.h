#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: who the configurator is, its version and the code of the
// converter's manual, with links to the maker's home page. Its texts are
// fixed English; it has no Set_Lang.
class TFAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TFAbout(QWidget* parent = nullptr);

    void FormShow();
    // The web address and the logo open the maker's home page.
    void Label4Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label12 = nullptr;
    QPushButton* LbButton1 = nullptr;
};
