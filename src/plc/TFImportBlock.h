#pragma once

#include "plc/DbLayout.h"
#include "plc/RulesFromBlock.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class MessageService;
struct Shared_State;

// Import from PLC Block: reads a data block's source files, shows the block
// as a tree of its variables with their addresses, and makes a rule of each
// variable checked, with the PLC connection, DB number and first Position
// given here. The rules go to the end of the editor's active list; the
// editor adds them as one step, and only its OK writes the file.
class TFImportBlock : public QDialog
{
    Q_OBJECT

public:
    // prefill: the connection of the editor's current row; firstPosition:
    // after every byte the list uses; freeRows: the rows left in the list.
    TFImportBlock(Shared_State& state, MessageService& messages, S7ListKind list, const plc::BlockRuleSettings& prefill,
                  int firstPosition, int freeRows, QWidget* parent = nullptr);

    void Set_Lang();
    // Reads the files and shows their first block.
    void loadSources(const QStringList& files);

    // Once accepted: the rules, in the list's field order, and the block.
    const std::vector<QStringList>& rules() const { return m_rules; }
    QString blockName() const;

private:
    void Btn_SourcesClick();
    void Btn_OKClick();
    void showBlock(int index);
    void updateSummary();
    std::vector<const plc::DbElement*> checkedElements() const;
    std::optional<plc::BlockRuleSettings> settings() const;

    Shared_State& m_state;
    MessageService& m_messages;
    S7ListKind m_list;
    int m_freeRows;
    std::optional<plc::DbSources> m_sources;
    std::optional<plc::DbLayout> m_layout;
    std::vector<QStringList> m_rules;
    QTimer* m_summaryTimer = nullptr;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QPushButton* Btn_Sources = nullptr;
    QLabel* L_Files = nullptr;
    QLabel* L_Block = nullptr;
    QComboBox* CB_Block = nullptr;
    QTreeWidget* TV_Variables = nullptr;
    QLabel* L_PLC_Address = nullptr;
    QLineEdit* E_PLC_Address = nullptr;
    QLabel* L_PLC_Port = nullptr;
    QLineEdit* E_PLC_Port = nullptr;
    QLabel* L_PLC_Type = nullptr;
    QComboBox* CB_PLC_Type = nullptr;
    QLabel* L_Rack = nullptr;
    QLineEdit* E_Rack = nullptr;
    QLabel* L_Slot = nullptr;
    QLineEdit* E_Slot = nullptr;
    QLabel* L_DB_Number = nullptr;
    QLineEdit* E_DB_Number = nullptr;
    QLabel* L_Position = nullptr;
    QLineEdit* E_Position = nullptr;
    QLabel* L_PollTime = nullptr;
    QLineEdit* E_PollTime = nullptr;
    QLabel* L_Summary = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

// The texts of the window and of the editor's button.
inline constexpr int Text_Import_Block = 1721; // the editor's button
inline constexpr int Text_Import_Block_Hint = 1722;
inline constexpr int Text_Import_Block_Title = 1723;
inline constexpr int Text_Import_Block_Desc = 1724;
inline constexpr int Text_Block_Sources = 1725;
inline constexpr int Text_Block_Sources_Hint = 1726;
inline constexpr int Text_Block = 1727;
inline constexpr int Text_Block_Variable = 1728;
inline constexpr int Text_Block_Type = 1729;
inline constexpr int Text_Block_Address = 1730;
inline constexpr int Text_Block_Comment = 1731;
inline constexpr int Text_Block_First_Position = 1732;
inline constexpr int Text_Block_Summary = 1733; // %1 of %2 checked: rows %3 to %4 ...
inline constexpr int Text_Block_Not_Readable = 1734;
inline constexpr int Text_Block_None_Checked = 1735;
inline constexpr int Text_Block_Too_Many = 1736;    // %1 rules would pass row 512
inline constexpr int Text_Block_Rules_Added = 1737; // %1 rules of %2 added in rows %3 to %4
inline constexpr int Text_Block_Filter = 1738;
inline constexpr int Text_Block_OK_Hint = 1739;
inline constexpr int Text_Block_Cancel_Hint = 1740;
inline constexpr int Text_Block_Bad_Position = 1741;
