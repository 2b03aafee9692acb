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

    // Delete and Backspace: the text and list cells of the selection (or the
    // current cell) become empty, as one undo step; check boxes stay as they
    // are.
    void emptySelectedCells();

Q_SIGNALS:
    void headerDoubleClicked(int column);
    void rowNumberClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintCorner(QAbstractButton* corner);

    QAbstractButton* m_corner = nullptr;
};
