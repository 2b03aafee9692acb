#pragma once

#include "datamap/DataFindings.h"
#include "plc/PlcTest.h"
#include "s7access/S7ProtocolModel.h"

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QStringList>

#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class MessageService;
class S7GridModel;
class DataMapWindow;
class TFPlcTest;
class QTimer;
class S7FindBar;
class S7GridView;
struct CellRefusal;
struct RangeEdit;
struct Shared_State;

// The S7 access editor: the read list and the write list of the active
// configuration as two grids on two tabs, with row editing. Every opening
// reloads S7_Protocol.xml; OK checks both lists and saves them. Cancel, Esc
// and the close command drop the edits, after a question when the lists
// differ from what was loaded: an hour of rules must not go with one key.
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

    // The editing tools around the grids; each acts on the grid of the active
    // tab, and each change is one step that Undo takes back.
    void undo();
    void redo();
    void copyCells();
    void cutCells();
    void pasteCells();
    void emptyCells();
    void fillDown();
    void fillSeries();
    void openFind();
    void findNext();
    // Find and replace (Ctrl+H): the find bar with its replacement. Replace
    // changes the current cell when it matches, then goes to the next match;
    // Replace All changes every match of the selection (of the whole list
    // when no more than one cell is selected) as one step of Undo.
    void openReplace();
    void replaceCurrent();
    void replaceAll();
    void findPrevious();
    void exportCsv();
    void importCsv();
    // Import from PLC Block: rules from a data block's source, added at the
    // end of the active list as one step.
    void importFromBlock();

    // The data map of the lists as they stand: the findings line under the
    // grids and the map window follow every edit.
    void Btn_DataMapClick();
    // Shows a row of a list: its tab, its Position cell current.
    void showRow(S7ListKind list, int row);
    // Goes to the row of the first finding.
    void showFirstFinding();
    DataMapWindow* dataMapWindow() const { return m_mapWindow; }
    // Test on PLC: every enabled rule of the lists as they stand read once
    // from its PLC, in a window beside the editor.
    void Btn_TestPlcClick();
    TFPlcTest* plcTestWindow() const { return m_plcTestWindow; }
    // What the test window starts with (snap7's folder, the time limit).
    plc::PlcTestOptions plcTestOptions;
    const DataMap& dataMap() const { return m_map; }
    // Computes the map now rather than after the pending edits settle.
    void refreshDataMap();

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

    // Whether the lists differ from what the opening loaded (an edit undone
    // back counts as none); an open cell editor counts with what it holds.
    bool hasUnsavedChanges();

    void done(int result) override;
    void reject() override;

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
    void buildEditActions();
    QAction* makeAction(const QString& name, const QList<QKeySequence>& keys, void (TFS7_Protocol_Set_Access::*slot)());
    // The selected cells of the grid (the current cell when none is).
    std::vector<CellPos> selectedCells(S7ListKind kind) const;
    // Shows what a range edit did: its rows repainted and its cells
    // selected, or the refusal's message.
    void showRangeEdit(S7ListKind kind, const RangeEdit& edit);
    // A fill leaves the selection and the current cell as they were.
    void showFill(S7ListKind kind, const RangeEdit& edit);
    // A line beside the findings saying what the last tool did.
    void showNote(const QString& note);
    void selectArea(S7ListKind kind, const CellArea& area);
    QString refusalMessage(S7ListKind kind, const CellRefusal& refusal) const;
    // Moves to the next (or previous) cell holding the find bar's text.
    void findFrom(bool forward, bool includeCurrent = false);
    void updateFindCount();
    // The hint of a row button with its keyboard shortcut.
    QString hintWithShortcut(int hintIndex, const QAction* action) const;

    Shared_State& m_state;
    MessageService& m_messages;
    S7ProtocolModel m_rules;
    // The lists' data as the opening loaded it.
    std::vector<QString> m_loadedRead;
    std::vector<QString> m_loadedWrite;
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
    QPushButton* Btn_ExportCsv = nullptr;
    QPushButton* Btn_ImportCsv = nullptr;
    QPushButton* Btn_ImportDb = nullptr;
    QPushButton* Btn_DataMap = nullptr;
    QPushButton* Btn_TestPlc = nullptr;
    S7FindBar* P_Find = nullptr;
    QLabel* L_Findings = nullptr;
    QLabel* L_Note = nullptr;
    DataMapWindow* m_mapWindow = nullptr;
    TFPlcTest* m_plcTestWindow = nullptr;
    QTimer* m_mapTimer = nullptr;
    DataMap m_map;
    void markCurrentRecord();

    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_empty = nullptr;
    QAction* m_fillDown = nullptr;
    QAction* m_fillSeries = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_findPrevious = nullptr;
    QAction* m_replace = nullptr;
    QAction* m_deleteRow = nullptr;
    QAction* m_insertRow = nullptr;
    QAction* m_copyRow = nullptr;
    QAction* m_pasteRow = nullptr;
};

// Text table entries of the question asked before a save drops rows below
// the end of a list: the list's part ("[S7comm Read] Row "), the row number,
// then the rest of the question.
inline constexpr int Text_Rows_Below_End_Read = 1331;
inline constexpr int Text_Rows_Below_End_Write = 1332;
inline constexpr int Text_Rows_Below_End_Question = 1333;

// Text table entries of the editing tools.
inline constexpr int Text_Undo = 1334;
inline constexpr int Text_Redo = 1335;
inline constexpr int Text_Cut = 1336;
inline constexpr int Text_Copy = 1337;
inline constexpr int Text_Paste = 1338;
inline constexpr int Text_Empty_Cells = 1339;
inline constexpr int Text_Fill_Down = 1340;
inline constexpr int Text_Fill_Series = 1341;
inline constexpr int Text_Fill_Series_Hint = 1720;
inline constexpr int Text_Find = 1342;
inline constexpr int Text_Export_Csv = 1343;
inline constexpr int Text_Import_Csv = 1344;
inline constexpr int Text_Export_Csv_Hint = 1345;
inline constexpr int Text_Import_Csv_Hint = 1346;
inline constexpr int Text_Csv_Files = 1347;
inline constexpr int Text_Find_Placeholder = 1348;
inline constexpr int Text_No_Match = 1349;
inline constexpr int Text_Find_Next_Hint = 1370;
inline constexpr int Text_Find_Previous_Hint = 1371;
inline constexpr int Text_Find_Close_Hint = 1372;
inline constexpr int Text_Nothing_Changed_Row = 1373;
inline constexpr int Text_Not_In_List = 1374;
inline constexpr int Text_Not_A_Flag = 1375;
inline constexpr int Text_Not_A_Number = 1376;
inline constexpr int Text_Csv_Not_Saved = 1377;
inline constexpr int Text_Csv_Not_Read = 1378;
inline constexpr int Text_Find_Next = 1379;
inline constexpr int Text_Find_Previous = 1380;
inline constexpr int Text_Type_One_Of = 1381;
inline constexpr int Text_Csv_Replace_Read = 1382;  // %1 rules held, %2 rules of the file, %3 the file
inline constexpr int Text_Csv_Replace_Write = 1383; // the same for the write list
inline constexpr int Text_Csv_Rows_Read = 1384;     // %1 rows, %2 the file
inline constexpr int Text_Csv_Read_As_Windows1252 = 1385;
inline constexpr int Text_Replace_Command = 1800;
inline constexpr int Text_Replace_Placeholder = 1801;
inline constexpr int Text_Whole_Cell = 1802;
inline constexpr int Text_Match_Case = 1803;
inline constexpr int Text_Replace = 1804;
inline constexpr int Text_Replace_Hint = 1805;
inline constexpr int Text_Replace_All = 1806;
inline constexpr int Text_Replace_All_Hint = 1807;
inline constexpr int Text_Cells_Replaced = 1808; // %1 cells changed
