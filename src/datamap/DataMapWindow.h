#pragma once

#include "datamap/DataFindingTexts.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QTableWidget;
class DataMapView;
class S7ProtocolModel;
class TextTable;

// Text table entries of the data map window (the findings' own are in
// DataFindingTexts.h).
inline constexpr int Text_Data_Map = 1500;
inline constexpr int Text_Data_Map_Hint = 1501;
inline constexpr int Text_Bytes_Used = 1502;
inline constexpr int Text_Connections = 1503;
inline constexpr int Text_Read_Rules = 1504;
inline constexpr int Text_Write_Rules = 1505;
inline constexpr int Text_Of_10_Connections = 1506;
inline constexpr int Text_Findings = 1507;
inline constexpr int Text_Map_Hint = 1524;
inline constexpr int Text_Shared_Bytes = 1525;

// The data map: both data arrays as charts, the findings and the connection
// table, for the lists as they stand in the editor (saved or not). It is a
// window of the editor's own, so it stays usable beside the modal editor; a
// click on a byte or a finding asks the editor to show that row.
class DataMapWindow : public QWidget
{
    Q_OBJECT

public:
    DataMapWindow(const TextTable& texts, QWidget* parent = nullptr);

    void Set_Lang();
    // Shows a map of these lists (the rows give the mnemonics and types).
    void showMap(const DataMap& map, const S7ProtocolModel& rules);
    // Frames the rule of the editor's current row; -1 for none.
    void markRecord(int record);

    const DataMap& map() const { return m_map; }
    DataMapView* view(S7ListKind list) const { return list == S7ListKind::Read ? m_readView : m_writeView; }

Q_SIGNALS:
    void rowChosen(S7ListKind list, int row);

private:
    QString describe(const DataRecord& record) const;
    void fillFindings();
    void fillConnections();
    void updateCaptions();

    const TextTable& m_texts;
    const S7ProtocolModel* m_rules = nullptr;
    DataMap m_map;

    QLabel* L_Read_Map = nullptr;
    QLabel* L_Write_Map = nullptr;
    QLabel* L_Legend = nullptr;
    DataMapView* m_readView = nullptr;
    DataMapView* m_writeView = nullptr;
    QLabel* L_Findings = nullptr;
    QListWidget* LB_Findings = nullptr;
    QLabel* L_Connections = nullptr;
    QTableWidget* SG_Connections = nullptr;
};
