#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

#include <functional>

// The one delegate of the S7 grids. It edits a cell with its column's editor:
// a line edit for free text, a drop-down list for a list column, and a check
// box drawn in the middle of the cell for a check-box column.
//
// The drop-down is created only while a cell is being edited, so a column
// with a long list (the 1500 positions) costs nothing per row. It lets the
// user pick one of the column's entries and nothing else; a cell that holds
// another text (read from a file) keeps it unless an entry is picked.
class S7CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit S7CellDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Asked when Enter is pressed in an open editor; returning true means the
    // key was used (to move to another cell) and the editor has no part in it.
    void setEnterHandler(std::function<bool()> handler) { m_enterHandler = std::move(handler); }

    // Where the check box of a check-box cell is drawn: in the middle.
    static QRect checkBoxRect(const QStyleOptionViewItem& option);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    std::function<bool()> m_enterHandler;
    // Whether the editor being opened was asked for by a double click or the
    // edit key rather than by typing: then the list opens at once.
    bool m_openListAtOnce = false;
};

// The drop-down editor of a list cell. A pick from its open list ends the
// edit; choosing with the keyboard while it is closed (arrows, typing the
// first letters) only changes the choice, so "149" can be typed out in full.
class S7ListEditor : public QComboBox
{
    Q_OBJECT

public:
    explicit S7ListEditor(QWidget* parent = nullptr);

    void hidePopup() override;

Q_SIGNALS:
    // An entry was picked from the open list.
    void pickedFromList();

private:
    bool m_listClosing = false;
};
