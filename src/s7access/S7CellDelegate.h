#pragma once

#include "common/EditableTable.h"

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// The one delegate of the S7 grids. It edits a cell with its column's editor:
// a line edit for free text, a drop-down list for a list column, and a check
// box drawn in the middle of the cell for a check-box column.
//
// The drop-down is created only while a cell is being edited, so a column
// with a long list (the 1500 positions) costs nothing per row. It lets the
// user type or pick one of the column's entries and nothing else; a cell that
// holds another text (read from a file) keeps it unless an entry is chosen.
class QLabel;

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

    // The words before a list's entries when a typed text is refused
    // ("Type one of: "), in the language of the window.
    void setRefusalLead(const QString& lead) { m_refusalLead = lead; }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    std::function<bool()> m_enterHandler;
    QString m_refusalLead;
    // Whether the editor being opened was asked for by a double click or the
    // edit key rather than by typing: then the list opens at once.
    bool m_openListAtOnce = false;
};

// The editor of a list cell: a drop-down list whose text can also be typed.
// What is typed stays exactly as typed; there is no search that picks an
// entry while the user types, so "2" never turns into "20" whatever the cell
// held. The cell takes the typed text only when it names an entry (or is
// empty, to clear the cell); any other text is refused and stays in the
// editor, marked, until it is corrected or Esc drops it. A refusal says in
// words, just below the cell, which texts the column takes.
class S7ListEditor : public QComboBox
{
    Q_OBJECT

public:
    // refusal is what the column takes, shown beside the cell with a refusal.
    S7ListEditor(const ColumnEditor& column, const QString& refusal, QWidget* parent = nullptr);
    ~S7ListEditor() override;

    // Shows a cell's text, selected, so that typing replaces it. A text that
    // is no entry (read from a file) is shown as it stands.
    void setCellText(const QString& text);
    // The text the cell would take: the entry typed or picked, or the empty
    // text; nullopt while the editor holds a text that is no entry.
    std::optional<QString> cellText() const;
    // Marks the text as refused, keeps the focus here and shows what the
    // column takes next to the cell.
    void refuse();
    // The note shown with a refusal; null while none is shown.
    QLabel* refusalNote() const;

    void hidePopup() override;

Q_SIGNALS:
    // An entry was picked from the open list.
    void pickedFromList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRefused(bool refused);

    void placeRefusalNote();

    ColumnEditor m_column;
    QString m_refusal;
    // A child of the grid's viewport, so it can stand beside the cell rather
    // than inside the editor; it goes with the editor.
    QPointer<QLabel> m_refusalNote;
    bool m_listClosing = false;
};
