/*
 * Builds a top-level window with a chart for each list, a legend, the findings list and the
 * connection table, all inside a scroll area. showMap copies the map into m_map, which both charts
 * then point at, keeps the rule model for texts, and refills captions, findings and connections.
 * Set_Lang redoes only the translated parts. Clicks on a chart or a finding become rowChosen with
 * the rule's list and row.
 */
#include "datamap/DataMapWindow.h"

#include "app/UiKit.h"
#include "common/IpParsers.h"
#include "datamap/DataFindingTexts.h"
#include "datamap/DataMapPainter.h"
#include "datamap/DataMapView.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Text table keys for the first two headers of the connection table.
constexpr int Text_Address_Header = 1218;
constexpr int Text_Port_Header = 1219;

// A small picture of a shared byte for the legend.
QPixmap sharedByteSample(int size)
{
    // paintSharedCell covers the whole pixmap, so none of its uninitialised content shows.
    QPixmap picture(size, size);
    QPainter painter(&picture);
    paintSharedCell(painter, picture.rect(), 1);
    painter.setPen(Qt::darkGray);
    // Shrunk by one so that the one-pixel outline stays inside the pixmap.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

} // namespace

// Qt::Window makes this a window of its own even though it has a parent.
DataMapWindow::DataMapWindow(const TextTable& texts, QWidget* parent) : QWidget(parent, Qt::Window), m_texts(texts)
{
    setObjectName(QStringLiteral("FDataMap"));
    uikit::applyWindowColours(this);

    const auto makeCaption = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    L_Read_Map = makeCaption("L_Read_Map");
    L_Write_Map = makeCaption("L_Write_Map");
    m_readView = new DataMapView(S7ListKind::Read, this);
    m_readView->setObjectName(QStringLiteral("DM_Read"));
    m_writeView = new DataMapView(S7ListKind::Write, this);
    m_writeView->setObjectName(QStringLiteral("DM_Write"));
    for (DataMapView* view : {m_readView, m_writeView}) {
        // Tool tips on both charts come from describe, so they carry the rule's mnemonic and data
        // type.
        view->setDescriber([this](const DataRecord& record) { return describe(record); });
        connect(view, &DataMapView::recordClicked, this, [this](int record) {
            // A chart reports a record number, and every record with that number is passed on as
            // its list and row.
            for (const DataRecord& r : m_map.records) {
                if (r.record == record)
                    Q_EMIT rowChosen(r.list, r.row);
            }
        });
    }
    L_Legend = new QLabel(this);
    L_Legend->setObjectName(QStringLiteral("L_Legend"));
    auto* legendSample = new QLabel(this);
    legendSample->setPixmap(sharedByteSample(fontMetrics().height() - 2));

    L_Findings = makeCaption("L_Findings");
    LB_Findings = new QListWidget(this);
    LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
    connect(LB_Findings, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The placeholder shown when there are no findings carries -1 and is ignored here, as is
        // any index beyond the current findings.
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < int(m_map.findings.size()))
            Q_EMIT rowChosen(m_map.findings[std::size_t(index)].list, m_map.findings[std::size_t(index)].row);
    });
    // Signal to signal: a single click acts as an activation too.
    connect(LB_Findings, &QListWidget::itemClicked, LB_Findings, &QListWidget::itemActivated);

    L_Connections = makeCaption("L_Connections");
    SG_Connections = new QTableWidget(0, 4, this);
    SG_Connections->setObjectName(QStringLiteral("SG_Connections"));
    SG_Connections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Connections->setSelectionMode(QAbstractItemView::NoSelection);
    // Row headers number the connections, and the table is for reading only.
    SG_Connections->verticalHeader()->setVisible(true);
    SG_Connections->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SG_Connections->horizontalHeader()->setStretchLastSection(true);

    auto* maps = new QGridLayout;
    maps->setHorizontalSpacing(24);
    maps->addWidget(L_Read_Map, 0, 0);
    maps->addWidget(L_Write_Map, 0, 1);
    maps->addWidget(m_readView, 1, 0);
    maps->addWidget(m_writeView, 1, 1);
    auto* legend = new QHBoxLayout;
    legend->addWidget(legendSample);
    legend->addWidget(L_Legend);
    legend->addStretch(1);
    // The legend spans both chart columns.
    maps->addLayout(legend, 2, 0, 1, 2);

    auto* findings = new QVBoxLayout;
    findings->addWidget(L_Findings);
    findings->addWidget(LB_Findings, 1);
    auto* connections = new QVBoxLayout;
    connections->addWidget(L_Connections);
    connections->addWidget(SG_Connections, 1);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(24);
    // Findings take three parts of the width and connections two.
    lists->addLayout(findings, 3);
    lists->addLayout(connections, 2);

    // Two charts side by side need more room than a small or scaled screen
    // has: there the window stays on the screen and its content scrolls.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("P_Content"));
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);
    page->addLayout(maps);
    page->addLayout(lists, 1);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("SB_Content"));
    // The content follows the viewport's size down to its own minimum; below that it scrolls.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // Its charts and lists take the focus; the area itself is no stop.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(content);
    // Neither part fills its background, so the window's colours show through.
    content->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroller);
    setMinimumSize(480, 320);
    resize(1400, 760);
    // Fills every text now, before any map is shown; captions and findings start from the empty
    // m_map.
    Set_Lang();
}

void DataMapWindow::Set_Lang()
{
    setWindowTitle(m_texts.text(Text_Data_Map));
    L_Legend->setText(m_texts.text(Text_Shared_Bytes));
    L_Findings->setText(m_texts.text(Text_Findings));
    uikit::setHint(m_readView, m_texts.text(Text_Map_Hint));
    uikit::setHint(m_writeView, m_texts.text(Text_Map_Hint));
    m_readView->setAccessibleName(m_texts.text(Text_Tab_Read));
    m_writeView->setAccessibleName(m_texts.text(Text_Tab_Write));
    LB_Findings->setAccessibleName(m_texts.text(Text_Findings));
    SG_Connections->setAccessibleName(m_texts.text(Text_Connections));
    SG_Connections->setHorizontalHeaderLabels({m_texts.text(Text_Address_Header), m_texts.text(Text_Port_Header),
                                               m_texts.text(Text_Read_Rules), m_texts.text(Text_Write_Rules)});
    // Captions and the findings list hold translated text, so they are rebuilt; the connection
    // cells hold only addresses and numbers.
    updateCaptions();
    fillFindings();
}

void DataMapWindow::showMap(const DataMap& map, const S7ProtocolModel& rules)
{
    // The charts point at this member rather than at the caller's map, so the caller's map may go
    // away. m_rules is only a pointer, though, and must outlive its use until the next showMap.
    m_map = map;
    m_rules = &rules;
    m_readView->setMap(&m_map);
    m_writeView->setMap(&m_map);
    updateCaptions();
    fillFindings();
    fillConnections();
}

void DataMapWindow::markRecord(int record)
{
    m_readView->setMarkedRecord(record);
    m_writeView->setMarkedRecord(record);
}

QString DataMapWindow::describe(const DataRecord& record) const
{
    QStringList parts = {datamaptexts::rowText(record.list, record.row, m_texts)};
    // The row is looked up in the rule list only when a model is set and the row does not exceed
    // S7RuleList::Rule_Count.
    if (m_rules && record.row <= S7RuleList::Rule_Count) {
        const S7RuleList& list = m_rules->list(record.list);
        const QString& mnemonic = list.field(record.row, S7Field::Mnemonic);
        if (!mnemonic.trimmed().isEmpty())
            parts.append(mnemonic);
        parts.append(list.field(record.row, S7Field::Data_Type));
    }
    QString bytes = datamaptexts::bytesText(record.firstByte, record.lastByte, m_texts);
    if (record.isBit())
        bytes += m_texts.text(Text_Finding_Bit) + QString::number(record.startBit);
    // Keeps what follows the first colon of the byte text. With no colon, indexOf gives -1, so mid
    // starts at 0 and the whole text stays.
    parts.append(bytes.mid(bytes.indexOf(QLatin1Char(':')) + 1).trimmed());
    // The parts are joined by an en dash with two spaces on each side.
    return parts.join(QStringLiteral("  \u2013  "));
}

void DataMapWindow::updateCaptions()
{
    // bytesUsed holds the read list at index 0 and the write list at index 1.
    L_Read_Map->setText(m_texts.text(Text_Tab_Read) + QStringLiteral(": ") + QString::number(m_map.bytesUsed[0]) +
                        m_texts.text(Text_Bytes_Used));
    L_Write_Map->setText(m_texts.text(Text_Tab_Write) + QStringLiteral(": ") + QString::number(m_map.bytesUsed[1]) +
                         m_texts.text(Text_Bytes_Used));
    L_Connections->setText(m_texts.text(Text_Connections) + QStringLiteral(": ") +
                           QString::number(m_map.connections.size()) + m_texts.text(Text_Of_10_Connections));
}

void DataMapWindow::fillFindings()
{
    LB_Findings->clear();
    // With no findings, the list shows one item saying so; it carries -1, so activating it does
    // nothing.
    if (m_map.findings.empty()) {
        auto* item = new QListWidgetItem(m_texts.text(Text_No_Findings), LB_Findings);
        item->setData(Qt::UserRole, -1);
        return;
    }
    for (std::size_t i = 0; i < m_map.findings.size(); ++i) {
        const DataFinding& finding = m_map.findings[i];
        // Mnemonics are added only when a rule model is set, and there is none until showMap.
        const QString mnemonic =
            m_rules ? datamaptexts::findingMnemonic(*m_rules, finding.list, finding.row) : QString();
        auto* item = new QListWidgetItem(datamaptexts::findingText(finding, m_texts, mnemonic), LB_Findings);
        // Each item stores its finding's index for the activation handler.
        item->setData(Qt::UserRole, int(i));
        item->setForeground(QColor(170, 20, 20));
    }
}

void DataMapWindow::fillConnections()
{
    // Resizing sets the row count, and setItem below replaces every cell's old item.
    SG_Connections->setRowCount(int(m_map.connections.size()));
    for (int row = 0; row < int(m_map.connections.size()); ++row) {
        const DataConnection& connection = m_map.connections[std::size_t(row)];
        const QStringList cells = {ipAddressText(connection.address), QString::number(connection.port),
                                   QString::number(connection.readRules), QString::number(connection.writeRules)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The port and the rule counts are right-aligned as numbers.
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SG_Connections->setItem(row, column, item);
        }
    }
}
