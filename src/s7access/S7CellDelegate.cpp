#include "s7access/S7CellDelegate.h"

#include "s7access/S7GridModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

const EditableTable* tableOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const S7GridModel*>(index.model());
    return model ? &model->table() : nullptr;
}

EditorKind kindOf(const QModelIndex& index)
{
    const EditableTable* table = tableOf(index);
    return table ? table->editorKind(index.column()) : EditorKind::Text;
}

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

S7ListEditor::S7ListEditor(const ColumnEditor& column, const QString& refusal, QWidget* parent)
    : QComboBox(parent), m_column(column), m_refusal(refusal)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The completer of an editable combo box finishes a typed beginning into
    // the first entry that starts with it ("S7" into "S7200"); the cell must
    // get what was typed or nothing.
    setCompleter(nullptr);
    setFrame(false);
    setMaxVisibleItems(12);
    addItems(m_column.entries);
    connect(this, &QComboBox::activated, this, [this] {
        if (m_listClosing)
            Q_EMIT pickedFromList();
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        showRefused(false);
        // The arrow keys step on from an entry typed out in full.
        const int entry = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0 && entry != currentIndex())
            setCurrentIndex(entry);
    });
    view()->installEventFilter(this);
}

void S7ListEditor::setCellText(const QString& text)
{
    const int entry = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(entry);
    if (entry < 0)
        setEditText(text);
    lineEdit()->selectAll();
}

std::optional<QString> S7ListEditor::cellText() const
{
    return List_Entry_For(m_column, currentText());
}

S7ListEditor::~S7ListEditor()
{
    delete m_refusalNote;
}

void S7ListEditor::refuse()
{
    showRefused(true);
    setFocus(Qt::OtherFocusReason);
    // A tooltip would vanish at the next move of the pointer; the note stays
    // until the text changes or the edit ends.
    if (!m_refusalNote && parentWidget()) {
        m_refusalNote = new QLabel(parentWidget());
        m_refusalNote->setObjectName(QStringLiteral("L_Refusal"));
        m_refusalNote->setWordWrap(true);
        // The colours of the marked text, so note and text read as one.
        m_refusalNote->setStyleSheet(
            QStringLiteral("QLabel { background: #fff0f0; color: #a00000; border: 1px solid #d08080; padding: 3px; }"));
    }
    if (!m_refusalNote)
        return;
    m_refusalNote->setText(m_refusal);
    m_refusalNote->setAccessibleName(m_refusal);
    placeRefusalNote();
    m_refusalNote->show();
    m_refusalNote->raise();
}

void S7ListEditor::hideEvent(QHideEvent* event)
{
    // The view hides an editor it closes and deletes it later.
    if (m_refusalNote)
        m_refusalNote->hide();
    QComboBox::hideEvent(event);
}

QLabel* S7ListEditor::refusalNote() const
{
    return m_refusalNote && m_refusalNote->isVisible() ? m_refusalNote.data() : nullptr;
}

void S7ListEditor::placeRefusalNote()
{
    const QWidget* area = parentWidget();
    const QRect cell = geometry();
    const int width = std::clamp(cell.width() * 3, 240, std::max(240, area->width() - 8));
    const int height = m_refusalNote->heightForWidth(width);
    // Below the cell, or above it when the cell is at the bottom of the grid.
    int top = cell.bottom() + 2;
    if (top + height > area->height() && cell.top() - height - 2 >= 0)
        top = cell.top() - height - 2;
    const int left = std::clamp(cell.left(), 0, std::max(0, area->width() - width));
    m_refusalNote->setGeometry(left, top, width, height);
}

void S7ListEditor::showRefused(bool refused)
{
    // Red while the text is one the cell will not take; the line edit's own
    // colours otherwise.
    if (!refused) {
        lineEdit()->setPalette(palette());
        if (m_refusalNote)
            m_refusalNote->hide();
        return;
    }
    QPalette marked = palette();
    marked.setColor(QPalette::Base, QColor(255, 221, 221));
    marked.setColor(QPalette::Text, QColor(160, 0, 0));
    lineEdit()->setPalette(marked);
}

void S7ListEditor::hidePopup()
{
    // The list reports a pick right after it has closed itself; a pick seen
    // before the event loop turns again came from the list.
    m_listClosing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_listClosing = false; });
}

bool S7ListEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Typing into the open list would search it from the highlighted entry;
    // the list closes instead and the key starts a new text.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        if (plain && !key->text().isEmpty() && key->text().front().isPrint()) {
            hidePopup();
            lineEdit()->selectAll();
            QApplication::sendEvent(this, key);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

S7CellDelegate::S7CellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* S7CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Qt hands createEditor a const delegate, but the editor's signals and
    // the one-shot flag belong to this delegate.
    auto* self = const_cast<S7CellDelegate*>(this);
    const bool openListAtOnce = std::exchange(self->m_openListAtOnce, false);

    const EditableTable* table = tableOf(index);
    if (!table || table->editorKind(index.column()) != EditorKind::List)
        return QStyledItemDelegate::createEditor(parent, option, index);

    const ColumnEditor& column = table->columnEditor(index.column());
    auto* list = new S7ListEditor(column, m_refusalLead + List_Entries_Summary(column.entries), parent);
    connect(list, &S7ListEditor::pickedFromList, self, [self, list] {
        Q_EMIT self->commitData(list);
        Q_EMIT self->closeEditor(list, QAbstractItemDelegate::NoHint);
    });
    if (openListAtOnce) {
        // Open once the view has placed the editor over its cell.
        QTimer::singleShot(0, list, [list] {
            if (list->isVisible())
                list->showPopup();
        });
    }
    return list;
}

void S7CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* list = qobject_cast<S7ListEditor*>(editor)) {
        list->setCellText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void S7CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* list = qobject_cast<S7ListEditor*>(editor)) {
        // A text that is no entry never reaches the cell.
        const std::optional<QString> text = list->cellText();
        if (text && *text != index.data(Qt::EditRole).toString())
            model->setData(index, *text, Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QRect S7CellDelegate::checkBoxRect(const QStyleOptionViewItem& option)
{
    QStyleOptionViewItem probe = option;
    probe.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QSize size =
        styleOf(option)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &probe, option.widget).size();
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

void S7CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (kindOf(index) != EditorKind::CheckBox) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = styleOf(option);

    // Background, selection and focus as for any cell, then the box in the
    // middle instead of at the left edge.
    QStyleOptionViewItem background = cell;
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    QStyleOptionViewItem box = cell;
    box.rect = checkBoxRect(cell);
    box.state &= ~QStyle::State_HasFocus;
    box.state |= cell.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
}

bool S7CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        m_openListAtOnce = true;
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F2 and Alt+Down ask for the editor; a typed letter goes into it.
        m_openListAtOnce = key->key() == Qt::Key_F2 || key->key() == Qt::Key_F4 ||
                           (key->key() == Qt::Key_Down && key->modifiers().testFlag(Qt::AltModifier));
        break;
    }
    default:
        break;
    }

    if (kindOf(index) != EditorKind::CheckBox || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !checkBoxRect(option).contains(mouse->position().toPoint()))
            return false;
        // The second click of a double click toggles again, as two clicks do.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const bool ticked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool S7CellDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // A list editor holding a text that is no entry stays open with it: the
    // keys that would end the edit show the refusal instead, and losing the
    // focus (to a message, another window) keeps it as it is.
    auto* list = qobject_cast<S7ListEditor*>(editor);
    if (list && !list->cellText()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                list->refuse();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            return true;
        }
    }
    // Ctrl+Tab leaves the grid from an open editor too: the edit ends with
    // what was typed and the grid passes the key on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            auto* view = qobject_cast<QAbstractItemView*>(editor->parent() ? editor->parent()->parent() : nullptr);
            auto* widget = qobject_cast<QWidget*>(editor);
            Q_EMIT commitData(widget);
            Q_EMIT closeEditor(widget, QAbstractItemDelegate::NoHint);
            if (view) {
                QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QApplication::sendEvent(view, &again);
            }
            return true;
        }
    }
    // Moving on with Enter ends the edit through the view, which keeps what
    // was typed; the editor must then not end it a second time.
    if (event->type() == QEvent::KeyPress && m_enterHandler) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain && m_enterHandler())
            return true;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

bool S7CellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);

    // A value wider than its column shows in full under the pointer.
    const QString text = index.data(Qt::DisplayRole).toString();
    const int margin = styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    if (!text.isEmpty() && option.fontMetrics.horizontalAdvance(text) + 2 * margin > option.rect.width()) {
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}
