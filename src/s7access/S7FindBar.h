#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The small find bar over the grids: a text field, the place of the current
// match among all matches, previous / next, and a close button. Enter goes to
// the next match, Shift+Enter to the previous one, Esc closes the bar. The
// bar only asks; the window finds and moves the current cell.
class S7FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit S7FindBar(QWidget* parent = nullptr);

    QString text() const;
    // Shows the bar with its text selected, ready for typing.
    void open();
    // "3 / 12"; noMatch when count is 0 and there is a text to find.
    void showCount(int current, int count, const QString& noMatch);
    // Captions, hints and the placeholder, in the language of the moment.
    void setTexts(const QString& placeholder, const QString& previous, const QString& next, const QString& close);

    QLineEdit* edit() const { return E_Find; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void nextRequested();
    void previousRequested();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* E_Find = nullptr;
    QLabel* L_Find_Count = nullptr;
    QToolButton* Btn_Find_Previous = nullptr;
    QToolButton* Btn_Find_Next = nullptr;
    QToolButton* Btn_Find_Close = nullptr;
};
