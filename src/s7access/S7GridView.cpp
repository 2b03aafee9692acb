#include "s7access/S7GridView.h"

#include "s7access/S7CellDelegate.h"
#include "s7access/S7GridAccessible.h"
#include "s7access/S7GridModel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include <algorithm>
#include <optional>

S7GridView::S7GridView(QWidget* parent) : QTableView(parent)
{
    installS7GridAccessibility();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Extended, because a click on a row number selects the whole row.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab is handled in event(), before Qt would move the focus on.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 10);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setHighlightSections(true);
    connect(rows, &QHeaderView::sectionClicked, this, &S7GridView::rowNumberClicked);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(true);
    columns->setMinimumSectionSize(24);
    // The table view sizes a column on a double click at its border by
    // itself; here that is left to the window, which honours the setting.
    disconnect(columns, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(columns, &QHeaderView::sectionHandleDoubleClicked, this, &S7GridView::headerDoubleClicked);
    connect(columns, &QHeaderView::sectionDoubleClicked, this, &S7GridView::headerDoubleClicked);

    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner)
        m_corner->installEventFilter(this);
}

void S7GridView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // Column 0 holds the row numbers, which the vertical header shows.
    if (model && model->columnCount() > 0)
        setColumnHidden(0, true);
    if (m_corner)
        m_corner->update();
    if (model) {
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
            if (orientation == Qt::Horizontal && m_corner)
                m_corner->update();
        });
    }
}

bool S7GridView::finishEditing(bool commit)
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    if (commit) {
        if (auto* list = qobject_cast<S7ListEditor*>(editor); list && !list->cellText()) {
            list->refuse();
            return false;
        }
        commitData(editor);
    }
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    return true;
}

bool S7GridView::editAcceptable() const
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    const auto* list = qobject_cast<const S7ListEditor*>(indexWidget(currentIndex()));
    return !list || list->cellText().has_value();
}

bool S7GridView::event(QEvent* event)
{
    // Tab reaches a widget's event() as a request to move the focus on; the
    // grid takes it first.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool forward = key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier);
            if (key->modifiers().testFlag(Qt::ControlModifier))
                QWidget::focusNextPrevChild(forward);
            else
                moveByTab(forward);
            key->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

QModelIndex S7GridView::tabNeighbour(const QModelIndex& from, bool forward) const
{
    const QAbstractItemModel* items = model();
    if (!items || !from.isValid())
        return from;
    const int columns = items->columnCount();
    int row = from.row();
    int column = from.column();
    // Column 0 (the row numbers) is hidden and never a stop.
    do {
        column += forward ? 1 : -1;
        if (column >= columns) {
            column = 1;
            ++row;
        } else if (column < 1) {
            column = columns - 1;
            --row;
        }
    } while (column > 0 && column < columns && isColumnHidden(column));
    if (row < 0 || row >= items->rowCount())
        return from;
    return items->index(row, column);
}

void S7GridView::moveByTab(bool forward)
{
    // A list editor holding a text its list does not offer keeps the cell.
    if (!finishEditing(true))
        return;
    const QModelIndex next = tabNeighbour(currentIndex(), forward);
    if (!next.isValid() || next == currentIndex())
        return;
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

void S7GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveByTab(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void S7GridView::jumpToFilledEnd(bool down, bool extend)
{
    const auto* grid = qobject_cast<const S7GridModel*>(model());
    const QModelIndex current = currentIndex();
    if (!grid || !current.isValid())
        return;
    const int column = current.column();
    const int row = down ? grid->table().lastFilledRow(column) : grid->table().firstFilledRow(column);
    const QModelIndex target = grid->indexOfCell(row, column);
    if (!target.isValid())
        return;
    if (!extend) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
        return;
    }
    // The anchor is the corner of the selected block across from the current
    // cell; a lone current cell is its own anchor.
    int anchorRow = current.row();
    int anchorColumn = column;
    const QItemSelection selected = selectionModel()->selection();
    for (const QItemSelectionRange& range : selected) {
        if (range.contains(current)) {
            anchorRow = current.row() == range.top() ? range.bottom() : range.top();
            anchorColumn = column == range.left() ? range.right() : range.left();
            break;
        }
    }
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    selectionModel()->select(
        QItemSelection(model()->index(std::min(anchorRow, target.row()), std::min(anchorColumn, column)),
                       model()->index(std::max(anchorRow, target.row()), std::max(anchorColumn, column))),
        QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void S7GridView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
        (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) &&
        state() != QAbstractItemView::EditingState) {
        jumpToFilledEnd(event->key() == Qt::Key_Down, modifiers.testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        state() != QAbstractItemView::EditingState) {
        emptySelectedCells();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void S7GridView::emptySelectedCells()
{
    QAbstractItemModel* items = model();
    if (!items)
        return;
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        cells.append(currentIndex());
    // All the cells emptied by one key are one undo step.
    std::optional<TableHistory::Step> step;
    if (auto* grid = qobject_cast<S7GridModel*>(items))
        step.emplace(grid->history());
    for (const QModelIndex& cell : std::as_const(cells)) {
        // Only text and list cells are editable; check boxes and the row
        // numbers are not.
        if (cell.isValid() && (cell.flags() & Qt::ItemIsEditable) && !cell.data(Qt::EditRole).toString().isEmpty())
            items->setData(cell, QString(), Qt::EditRole);
    }
}

int S7GridView::contentWidth(int column) const
{
    // The header's own hint covers its caption and margins; the cells are
    // measured one by one (sizeHintForColumn looks only at part of them).
    int width = horizontalHeader()->sectionSizeHint(column);
    QAbstractItemModel* items = model();
    if (!items)
        return width;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = items->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = items->index(row, column);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // One pixel for the grid line between the columns.
    return width + (showGrid() ? 1 : 0);
}

bool S7GridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        paintCorner(m_corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void S7GridView::paintCorner(QAbstractButton* corner)
{
    QStylePainter painter(corner);
    QStyleOptionHeader option;
    option.initFrom(corner);
    // The corner button is disabled (it would select everything); its
    // caption still reads like the other headers.
    option.palette = horizontalHeader()->palette();
    option.state = QStyle::State_Enabled;
    if (corner->isActiveWindow())
        option.state |= QStyle::State_Active;
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.textAlignment = Qt::AlignCenter;
    option.text = model() ? model()->headerData(0, Qt::Horizontal).toString() : QString();
    option.fontMetrics = horizontalHeader()->fontMetrics();
    painter.setFont(horizontalHeader()->font());
    painter.drawControl(QStyle::CE_Header, option);
}
