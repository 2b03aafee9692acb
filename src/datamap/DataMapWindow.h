#pragma once

#include "datamap/DataFindingTexts.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QTableWidget;
class DataMapView;
class S7ProtocolModel;
class TextTable;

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
