#include "s7access/S7GridAccessible.h"

#include "s7access/S7GridView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace {

// A cell of the grid, a header section, the corner above the row numbers, or
// the empty cell that stands for anything past the ends.
class GridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    enum class Kind
    {
        Data,
        ColumnHeader,
        RowHeader,
        Corner,
        Outside,
    };

    GridCell(S7GridView* view, Kind kind, int row, int column)
        : m_view(view), m_kind(kind), m_row(row), m_column(column)
    {}

    bool isValid() const override
    {
        return m_view && m_kind != Kind::Outside && (m_kind != Kind::Data || index().isValid());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_view || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        const QAbstractItemModel* model = m_view->model();
        switch (m_kind) {
        case Kind::Data:
            return index().data(Qt::AccessibleTextRole).toString();
        case Kind::ColumnHeader:
            return model ? model->headerData(m_column, Qt::Horizontal).toString() : QString();
        case Kind::RowHeader:
            return model ? model->headerData(m_row, Qt::Vertical).toString() : QString();
        case Kind::Corner:
            return model ? model->headerData(0, Qt::Horizontal).toString() : QString();
        case Kind::Outside:
            return {};
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!m_view)
            return {};
        QRect area;
        QWidget* on = m_view->viewport();
        switch (m_kind) {
        case Kind::Data:
            area = m_view->visualRect(index());
            break;
        case Kind::ColumnHeader: {
            QHeaderView* header = m_view->horizontalHeader();
            area = QRect(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column), header->height());
            on = header;
            break;
        }
        case Kind::RowHeader: {
            QHeaderView* header = m_view->verticalHeader();
            area = QRect(0, header->sectionViewportPosition(m_row), header->width(), header->sectionSize(m_row));
            on = header;
            break;
        }
        case Kind::Corner:
        case Kind::Outside:
            return {};
        }
        return area.isValid() ? QRect(on->mapToGlobal(area.topLeft()), area.size()) : QRect();
    }

    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case Kind::ColumnHeader:
            return QAccessible::ColumnHeader;
        case Kind::RowHeader:
            return QAccessible::RowHeader;
        case Kind::Corner:
            return QAccessible::Pane;
        case Kind::Data:
        case Kind::Outside:
            break;
        }
        return QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (m_kind != Kind::Data)
            return state;
        const QModelIndex at = index();
        const QRect visible = m_view->viewport()->rect();
        state.invisible = m_view->isColumnHidden(m_column) || !visible.intersects(m_view->visualRect(at));
        state.offscreen = state.invisible;
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = m_view->hasFocus() && m_view->currentIndex() == at;
        if (at.flags() & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            state.checked = at.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        }
        state.editable = (at.flags() & Qt::ItemIsEditable) != 0;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && (m_kind == Kind::Data || m_kind == Kind::Outside))
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // The cell's part as a table cell.
    bool isSelected() const override
    {
        return m_kind == Kind::Data && m_view && m_view->selectionModel() &&
               m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    Kind kind() const { return m_kind; }

private:
    QModelIndex index() const
    {
        const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
        return model && m_kind == Kind::Data ? model->index(m_row, m_column) : QModelIndex();
    }

    QPointer<S7GridView> m_view;
    Kind m_kind;
    int m_row;
    int m_column;
};

// The grid as a table. Its children are laid out as the item view counts
// them when it reports focus and selection: the corner, then the column
// headers, then row by row the row header followed by the cells.
class GridTable final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridTable(S7GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

    ~GridTable() override
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }

    QAccessibleInterface* child(int logical) const override
    {
        const int width = columnCount() + 1;
        if (logical < 0 || logical >= childCount())
            return nullptr;
        const int row = logical / width - 1;
        const int column = logical % width - 1;
        if (row < 0 && column < 0)
            return cell(logical, GridCell::Kind::Corner, -1, -1);
        if (row < 0)
            return cell(logical, GridCell::Kind::ColumnHeader, -1, column);
        if (column < 0)
            return cell(logical, GridCell::Kind::RowHeader, row, -1);
        return cell(logical, GridCell::Kind::Data, row, column);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QAccessible::Id id = child ? QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) : 0;
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
            if (it.value() == id)
                return it.key();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return outside();
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }
    int selectedCellCount() const override { return int(selected().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        const QModelIndexList indexes = selected();
        for (const QModelIndex& index : indexes)
            cells.append(cellAt(index.row(), index.column()));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return model() ? model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    int columnCount() const override { return model() ? model()->columnCount() : 0; }
    int rowCount() const override { return model() ? model()->rowCount() : 0; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnSelected(column))
                columns.append(column);
        }
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (int row = 0; row < rowCount(); ++row) {
            if (isRowSelected(row))
                rows.append(row);
        }
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return column >= 0 && column < columnCount() && view()->selectionModel() &&
               view()->selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        return row >= 0 && row < rowCount() && view()->selectionModel() &&
               view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override { return select(row, -1, QItemSelectionModel::Select); }
    bool selectColumn(int column) override { return select(-1, column, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return select(row, -1, QItemSelectionModel::Deselect); }
    bool unselectColumn(int column) override { return select(-1, column, QItemSelectionModel::Deselect); }

    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // The lists keep their rows and columns; only a reset of the model
        // could leave cells behind that no longer stand where they did.
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset) {
            for (const QAccessible::Id id : std::as_const(m_cells))
                QAccessible::deleteAccessibleInterface(id);
            m_cells.clear();
        }
    }

private:
    S7GridView* view() const { return static_cast<S7GridView*>(widget()); }
    const QAbstractItemModel* model() const { return view()->model(); }

    QModelIndexList selected() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }

    bool select(int row, int column, QItemSelectionModel::SelectionFlag how)
    {
        QItemSelectionModel* selection = view()->selectionModel();
        if (!selection || (row < 0 && column < 0) || row >= rowCount() || column >= columnCount())
            return false;
        const QModelIndex any = model()->index(std::max(row, 0), std::max(column, 0));
        selection->select(any, how | (row >= 0 ? QItemSelectionModel::Rows : QItemSelectionModel::Columns));
        return true;
    }

    QAccessibleInterface* cell(int logical, GridCell::Kind kind, int row, int column) const
    {
        if (const QAccessible::Id id = m_cells.value(logical))
            return QAccessible::accessibleInterface(id);
        auto* made = new GridCell(view(), kind, row, column);
        m_cells.insert(logical, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    QAccessibleInterface* outside() const
    {
        // Every question past the ends gets the same empty cell.
        return cell(-1, GridCell::Kind::Outside, -1, -1);
    }

    mutable QHash<int, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    auto* grid = m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    if (!grid || m_kind != Kind::Data)
        return {};
    return {grid->child(m_column + 1)};
}

QList<QAccessibleInterface*> GridCell::rowHeaderCells() const
{
    auto* grid = m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    if (!grid || !grid->tableInterface() || m_kind != Kind::Data)
        return {};
    return {grid->child((m_row + 1) * (grid->tableInterface()->columnCount() + 1))};
}

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("S7GridView")) {
        if (auto* view = qobject_cast<S7GridView*>(object))
            return new GridTable(view);
    }
    return nullptr;
}

} // namespace

void installS7GridAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
