#pragma once

#include <QTableView>

class QAbstractButton;

// The table view of one S7 list. The row numbers stand in the vertical
// header, so they stay in sight while the columns scroll sideways; the
// corner above them shows the header text of the row-number column.
//
// Double clicks on the column header (on a caption or on a border) are
// reported and nothing else: whether a column is sized to its content is the
// window's decision.
//
// Tab and Shift+Tab move from cell to cell as in a spreadsheet, whether a
// cell editor is open or not: a Tab that left the grid would walk on to the
// window's buttons, where the next space typed presses one of them.
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid.
class S7GridView : public QTableView
{
    Q_OBJECT

public:
    explicit S7GridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Whether a cell's editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Ends an edit in progress: commit writes what the editor holds into the
    // model, otherwise it is dropped. A list editor holding a text that is no
    // entry is not ended by a commit: it shows its refusal and false comes
    // back.
    bool finishEditing(bool commit);
    // False while an open list editor holds a text that is no entry.
    bool editAcceptable() const;

    // The width at which a column shows its header text and every value.
    int contentWidth(int column) const;

    // Ctrl+Down and Ctrl+Up move to the last and first filled row of the
    // current column, Ctrl+Shift+Down and Ctrl+Shift+Up extend the selection
    // there, as in a spreadsheet.
    //
    // Delete and Backspace: the text and list cells of the selection (or the
    // current cell) become empty, as one undo step; check boxes stay as they
    // are.
    void emptySelectedCells();

    // The cell Tab (forward) or Shift+Tab moves to from a cell: the next data
    // column of the row, then the first data column of the next row; the
    // first and the last cell of the grid stay where they are.
    QModelIndex tabNeighbour(const QModelIndex& from, bool forward) const;

Q_SIGNALS:
    void headerDoubleClicked(int column);
    void rowNumberClicked(int row);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // An editor ended by Tab moves on like Tab on the grid: to the next cell,
    // without opening its editor.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void paintCorner(QAbstractButton* corner);
    void moveByTab(bool forward);
    // Ctrl+Up / Ctrl+Down: to the first / last filled row of the column;
    // with Shift the selection grows from its anchor to there.
    void jumpToFilledEnd(bool down, bool extend);

    QAbstractButton* m_corner = nullptr;
};
