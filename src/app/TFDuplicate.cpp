#include "app/TFDuplicate.h"

#include "app/DuplicateConfiguration.h"
#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "common/Paths.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int Text_New_Name = 102;
constexpr int Text_Device_Name = 930;
constexpr int Text_Ok = 103;
constexpr int Text_Cancel = 104;
constexpr int Text_Cannot_Read = 1790;
constexpr int Text_Title = 1812;
constexpr int Text_Desc = 1813;
constexpr int Text_Addresses = 1814;
constexpr int Text_Column_Address = 1815;
constexpr int Text_Column_Uses = 1816;
constexpr int Text_Column_New = 1817;
constexpr int Text_Addresses_Hint = 1818;
constexpr int Text_Ok_Hint = 1819;
constexpr int Text_Cancel_Hint = 1820;

enum Column
{
    Column_Address,
    Column_Uses,
    Column_New,
};

} // namespace

TFDuplicate::TFDuplicate(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FDuplicate"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    L_New_Name = new QLabel(this);
    L_New_Name->setObjectName(QStringLiteral("L_New_Name"));
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    L_New_Name->setBuddy(E_New_Proj);
    L_Device_Name = new QLabel(this);
    L_Device_Name->setObjectName(QStringLiteral("L_Device_Name"));
    E_Device_Name = new QLineEdit(this);
    E_Device_Name->setObjectName(QStringLiteral("E_Device_Name"));
    E_Device_Name->setMaxLength(deviceNameLength());
    L_Device_Name->setBuddy(E_Device_Name);

    L_Addresses = new QLabel(this);
    L_Addresses->setObjectName(QStringLiteral("L_Addresses"));
    SG_Addresses = new QTableWidget(0, 3, this);
    SG_Addresses->setObjectName(QStringLiteral("SG_Addresses"));
    SG_Addresses->verticalHeader()->setVisible(false);
    SG_Addresses->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SG_Addresses->horizontalHeader()->setStretchLastSection(true);
    SG_Addresses->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Addresses->setEditTriggers(QAbstractItemView::AllEditTriggers);
    L_Addresses->setBuddy(SG_Addresses);

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_OK, Btn_Cancel});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->addWidget(L_New_Name);
    body->addWidget(E_New_Proj);
    body->addWidget(L_Device_Name);
    body->addWidget(E_Device_Name);
    body->addWidget(L_Addresses);
    body->addWidget(SG_Addresses, 1);
    body->addWidget(P_Button);
    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(460, 480);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);

    connect(Btn_OK, &QPushButton::clicked, this, &TFDuplicate::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
}

void TFDuplicate::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(Text_Title));
    L_SW_Desc->setText(texts.text(Text_Desc));
    L_New_Name->setText(texts.text(Text_New_Name));
    uikit::setHint(E_New_Proj, texts.text(108));
    L_Device_Name->setText(texts.text(Text_Device_Name));
    uikit::setHint(E_Device_Name, texts.text(931));
    L_Addresses->setText(texts.text(Text_Addresses));
    // A table is not named by its buddy label for screen readers.
    SG_Addresses->setAccessibleName(texts.text(Text_Addresses));
    SG_Addresses->setHorizontalHeaderLabels(
        {texts.text(Text_Column_Address), texts.text(Text_Column_Uses), texts.text(Text_Column_New)});
    uikit::setHint(SG_Addresses, texts.text(Text_Addresses_Hint));
    uikit::setCaption(Btn_OK, texts.text(Text_Ok));
    uikit::setHint(Btn_OK, texts.text(Text_Ok_Hint));
    uikit::setCaption(Btn_Cancel, texts.text(Text_Cancel));
    uikit::setHint(Btn_Cancel, texts.text(Text_Cancel_Hint));
}

bool TFDuplicate::FormShow()
{
    const ParGenLoad parameters = LoadParGen(m_state.File_ParGen);
    S7ProtocolModel rules;
    const S7LoadResult loaded = rules.Load(m_state.File_S7_Protocol);
    if (!parameters.ok() || !loaded.ok()) {
        const DuplicateResult unreadable{
            false, Text_Cannot_Read, {m_state.Conf_Name, parameters.ok() ? loaded.error : parameters.error}};
        m_messages.showError(this, describeDuplicateResult(unreadable, m_state.Text_Table));
        return false;
    }
    E_New_Proj->clear();
    E_Device_Name->setText(parameters.model.Eth_Conn_Device_Name);
    const std::vector<ConfigAddress> addresses = configurationAddresses(parameters.model, rules);
    SG_Addresses->setRowCount(int(addresses.size()));
    for (int row = 0; row < int(addresses.size()); ++row) {
        auto* address = new QTableWidgetItem(addresses[std::size_t(row)].address);
        address->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* uses = new QTableWidgetItem(QString::number(addresses[std::size_t(row)].uses));
        uses->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        uses->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SG_Addresses->setItem(row, Column_Address, address);
        SG_Addresses->setItem(row, Column_Uses, uses);
        SG_Addresses->setItem(row, Column_New, new QTableWidgetItem);
    }
    return true;
}

void TFDuplicate::showEvent(QShowEvent* event)
{
    E_New_Proj->setFocus();
    QDialog::showEvent(event);
}

void TFDuplicate::Btn_OKClick()
{
    // A new address still being typed counts.
    if (QWidget* editor = SG_Addresses->focusWidget(); editor && editor != SG_Addresses)
        SG_Addresses->setFocus();
    DuplicateRequest request;
    request.source = m_state.Conf_Folder;
    const QString name = E_New_Proj->text();
    request.target = joinPath(m_state.Projects_Folder, name);
    request.deviceName = E_Device_Name->text();
    for (int row = 0; row < SG_Addresses->rowCount(); ++row) {
        const QString replacement = SG_Addresses->item(row, Column_New)->text().trimmed();
        if (!replacement.isEmpty())
            request.replacements.push_back({SG_Addresses->item(row, Column_Address)->text(), replacement});
    }
    const DuplicateResult result = duplicateConfiguration(request, m_state.Text_Table);
    if (!result.ok) {
        m_messages.showError(this, describeDuplicateResult(result, m_state.Text_Table));
        return;
    }
    Set_Active_Configuration(m_state, name);
    accept();
}
