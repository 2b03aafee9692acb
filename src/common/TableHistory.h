#pragma once

#include "common/EditableTable.h"

#include <QString>

#include <vector>

// The undo and redo history of one editable table. A change of any kind (a
// typed cell, a check box, a row inserted or deleted, a paste, a fill, an
// import) is made between begin() and end(); the data cells it changed,
// before and after, become one step. Steps hold only the changed cells, so a
// deleted row near the top (which moves every row below it) costs a few
// thousand texts, shared with the table, and a typed cell costs one.
class TableHistory
{
public:
    // The cells a step changed, as a rectangle around them; an undo or redo
    // puts the focus there.
    using Area = CellArea;

    explicit TableHistory(EditableTable& table) : m_table(table) {}
    TableHistory(const TableHistory&) = delete;
    TableHistory& operator=(const TableHistory&) = delete;

    // Changes made while a Step lives form one undo step; steps opened inside
    // it join the outer one.
    class Step
    {
    public:
        explicit Step(TableHistory& history) : m_history(history) { m_history.begin(); }
        ~Step() { m_history.end(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        TableHistory& m_history;
    };

    void begin();
    // Records the step begun by the outermost begin(); a change that changed
    // nothing leaves no step. Any new step drops what could be redone.
    void end();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Puts the cells of the last step back; returns where they are (empty
    // when there was nothing to undo).
    Area undo();
    Area redo();
    // Forgets every step (a fresh load of the table).
    void clear();

    // Steps kept; the oldest go first beyond this.
    static constexpr std::size_t Max_Steps = 1000;

private:
    struct Change
    {
        int row;
        int column;
        QString before;
        QString after;
    };
    using Changes = std::vector<Change>;

    Area apply(const Changes& changes, bool forward);

    EditableTable& m_table;
    int m_depth = 0;
    std::vector<QString> m_before; // the data cells at the outermost begin()
    std::vector<Changes> m_undo;
    std::vector<Changes> m_redo;
};
