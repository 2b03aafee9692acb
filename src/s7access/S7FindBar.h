#pragma once

#include "common/TableRanges.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The small find bar over the grids: a text field, the place of the current
// match among all matches, previous / next, whole cell and letter case, and a
// close button; below it, when opened for replacing, the replacement with
// Replace and Replace All. Enter goes to the next match (in the replacement:
// replaces), Shift+Enter to the previous one, Esc closes the bar. The bar
// only asks; the window finds, replaces and moves the current cell.
class S7FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit S7FindBar(QWidget* parent = nullptr);

    QString text() const;
    QString replacement() const;
    FindOptions options() const;
    bool replacing() const;
    // Shows the bar with its text selected, ready for typing; withReplace
    // shows the replacement too (the focus goes to it when there is a text
    // to find already).
    void open(bool withReplace = false);
    // "3 / 12"; noMatch when count is 0 and there is a text to find.
    void showCount(int current, int count, const QString& noMatch);
    // Captions, hints and the placeholder, in the language of the moment.
    void setTexts(const QString& placeholder, const QString& previous, const QString& next, const QString& close);
    void setReplaceTexts(const QString& placeholder, const QString& wholeCell, const QString& matchCase,
                         const QString& replace, const QString& replaceHint, const QString& replaceAll,
                         const QString& replaceAllHint);

    QLineEdit* edit() const { return E_Find; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void nextRequested();
    void previousRequested();
    void closed();
    void optionsChanged();
    void replaceRequested();
    void replaceAllRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* E_Find = nullptr;
    QLabel* L_Find_Count = nullptr;
    QToolButton* Btn_Find_Previous = nullptr;
    QToolButton* Btn_Find_Next = nullptr;
    QToolButton* Btn_Find_Close = nullptr;
    QCheckBox* CB_Whole_Cell = nullptr;
    QCheckBox* CB_Match_Case = nullptr;
    QWidget* P_Replace = nullptr;
    QLineEdit* E_Replace = nullptr;
    QPushButton* Btn_Replace = nullptr;
    QPushButton* Btn_Replace_All = nullptr;
};
