#pragma once

#include "s7access/S7ProtocolModel.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTabWidget;
class MessageService;
class S7GridModel;
class S7GridView;
struct Shared_State;

// The S7 access editor: the read list and the write list of the active
// configuration as two grids on two tabs, with row editing. Every opening
// reloads S7_Protocol.xml; OK checks both lists and saves them; Cancel drops
// the edits without asking.
class TFS7_Protocol_Set_Access : public QDialog
{
    Q_OBJECT

public:
    TFS7_Protocol_Set_Access(Shared_State& state, MessageService& messages, QWidget* parent = nullptr);
    ~TFS7_Protocol_Set_Access() override;

    void Set_Lang();
    // Fresh lists, the read tab, the position lists, the file, no copy yet.
    void FormShow();

    // Grid events; rows and columns are those of the rule lists (row 0 is the
    // header row, column 0 the row number).
    void ClickCell(S7ListKind grid, int ARow, int ACol);
    void DblClickCell(S7ListKind grid, int ARow, int ACol);
    // Returns whether the key was consumed (Key is then 0).
    bool KeyPress(S7ListKind grid, int& Key);

    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    void Btn_OKClick();

    // The list of the active tab.
    S7ListKind activeList() const;
    S7ProtocolModel& rules() { return m_rules; }
    S7GridModel* gridModel(S7ListKind grid) const;
    S7GridView* grid(S7ListKind grid) const;

    // A row of that grid was copied since the window was last shown.
    bool Do_Copy_In_Read = false;
    bool Do_Copy_In_Write = false;
    // Header hints, entry k for column k + 1.
    QStringList Hint_S7_Set_Access_Read;
    QStringList Hint_S7_Set_Access_Write;
    // Sizes of the converter's data arrays, set at every opening.
    int NByte_IN = 0;
    int NByte_OUT = 0;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid(S7ListKind kind);
    // Widths that show every header and the values a column usually holds.
    void fitColumnWidths(S7ListKind kind, bool onlyWiden);
    void reportLoadFault(const QString& error);
    // Ends an edit in progress, keeping what was typed, before a button acts.
    // False when an editor holds a text its list does not offer: the button
    // must then do nothing, and that editor is shown with its refusal.
    bool finishEditing();
    // The current row of the active grid, as the view has it.
    int currentRow(S7ListKind kind);
    void makeCurrent(S7ListKind kind, int row, int column);
    // Asks before rows below a list's end are dropped by the save; false
    // when the user keeps editing (that row is then made current).
    bool confirmRowsBelowListEnd();

    Shared_State& m_state;
    MessageService& m_messages;
    S7ProtocolModel m_rules;
    bool m_columnsFitted = false; // at the first opening

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TS_S7_Read = nullptr;
    QWidget* TS_S7_Write = nullptr;
    S7GridView* ACG_S7_Read = nullptr;
    S7GridView* ACG_S7_Write = nullptr;
    S7GridModel* m_readModel = nullptr;
    S7GridModel* m_writeModel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

// Text table entries of the question asked before a save drops rows below
// the end of a list: the list's part ("[S7comm Read] Row "), the row number,
// then the rest of the question.
inline constexpr int Text_Rows_Below_End_Read = 1331;
inline constexpr int Text_Rows_Below_End_Write = 1332;
inline constexpr int Text_Rows_Below_End_Question = 1333;
