#include "update/TFBoot.h"

#include "app/BusyWaitClock.h"
#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "common/IpParsers.h"
#include "lang/TextTable.h"
#include "update/IcmpEcho.h"
#include "update/JobFile.h"
#include "update/PingSession.h"
#include "update/UpdaterEnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

TFBoot::TFBoot(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_echoClient(std::make_unique<IcmpEchoClient>())
{
    setObjectName(QStringLiteral("FBoot"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    auto* P_IP_Address = new QWidget(this);
    P_IP_Address->setObjectName(QStringLiteral("P_IP_Address"));
    L_IP_Address = new QLabel(P_IP_Address);
    L_IP_Address->setObjectName(QStringLiteral("L_IP_Address"));
    auto* octets = new QHBoxLayout;
    octets->setSpacing(4);
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        if (i > 0)
            octets->addWidget(new QLabel(QStringLiteral("."), P_IP_Address));
        E_IP[i] = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        E_IP[i]->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        E_IP[i]->setFixedWidth(52);
        E_IP[i]->setAlignment(Qt::AlignCenter);
        E_IP[i]->installEventFilter(this);
        octets->addWidget(E_IP[i]);
    }
    octets->addStretch(1);
    L_IP_Address->setBuddy(E_IP[0]);
    auto* addressLayout = new QVBoxLayout(P_IP_Address);
    addressLayout->setContentsMargins(14, 10, 14, 4);
    addressLayout->addWidget(L_IP_Address);
    addressLayout->addLayout(octets);

    auto* P_Options = new QWidget(this);
    P_Options->setObjectName(QStringLiteral("P_Options"));
    L_Update_Option = new QLabel(P_Options);
    L_Update_Option->setObjectName(QStringLiteral("L_Update_Option"));
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setMinimumWidth(220);
    L_Update_Option->setBuddy(CB_Update_Options);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    auto* optionsLayout = new QVBoxLayout(P_Options);
    optionsLayout->setContentsMargins(14, 6, 14, 6);
    optionsLayout->addWidget(L_Update_Option);
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(CB_Update_Options);
    optionRow->addSpacing(12);
    optionRow->addWidget(CB_Update_Option_Read_Back);
    optionRow->addStretch(1);
    optionsLayout->addLayout(optionRow);

    // Made in the order they stand on screen, which is the order Tab takes.
    Btn_Update = uikit::makeButton(this, QStringLiteral("Btn_Update"), programIcon(IconKind::UpdateDevice));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_Update, Btn_Cancel}, QMargins(14, 8, 14, 12));

    // What the window is doing while the ping runs; hidden otherwise.
    auto* P_Ping = new QWidget(this);
    P_Ping->setObjectName(QStringLiteral("P_Ping"));
    L_Ping_Status = new QLabel(P_Ping);
    L_Ping_Status->setObjectName(QStringLiteral("L_Ping_Status"));
    PB_Ping = new QProgressBar(P_Ping);
    PB_Ping->setObjectName(QStringLiteral("PB_Ping"));
    PB_Ping->setRange(0, 0); // no steps to count: a busy indicator
    PB_Ping->setTextVisible(false);
    PB_Ping->setFixedWidth(120);
    PB_Ping->setMaximumHeight(L_Ping_Status->sizeHint().height());
    auto* pingLayout = new QHBoxLayout(P_Ping);
    pingLayout->setContentsMargins(14, 4, 14, 0);
    pingLayout->addWidget(PB_Ping);
    pingLayout->addWidget(L_Ping_Status, 1);
    L_Ping_Status->hide();
    PB_Ping->hide();

    QVBoxLayout* page = uikit::makeDialogPage(this, title);
    page->addWidget(P_IP_Address);
    page->addWidget(P_Options);
    page->addWidget(P_Ping);
    page->addWidget(P_Button);
    page->setSizeConstraint(QLayout::SetFixedSize);
    uikit::keepOnScreen(this);

    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

TFBoot::~TFBoot() = default;

void TFBoot::setEchoClient(std::unique_ptr<EchoClient> client)
{
    m_echoClient = std::move(client);
}

void TFBoot::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(1002));
    L_SW_Desc->setText(texts.text(1003));
    L_IP_Address->setText(texts.text(1006));
    for (std::size_t i = 0; i < E_IP.size(); ++i)
        uikit::setHintAsName(E_IP[i], texts.text(1021 + static_cast<int>(i)));
    L_Update_Option->setText(texts.text(1014));
    CB_Update_Options->clear();
    CB_Update_Options->addItems({texts.text(1015), texts.text(1016), texts.text(1017)});
    CB_Update_Options->setCurrentIndex(0);
    uikit::setHint(CB_Update_Options, texts.text(1032));
    CB_Update_Option_Read_Back->setText(texts.text(1018));
    uikit::setHint(CB_Update_Option_Read_Back, texts.text(1033));
    uikit::setCaption(Btn_Cancel, texts.text(1019));
    uikit::setHint(Btn_Cancel, texts.text(1034));
    uikit::setCaption(Btn_Update, texts.text(1020));
    uikit::setHint(Btn_Update, texts.text(1035));
}

void TFBoot::FormShow()
{
    Set_Lang();
    L_SW_Code->setText(Shared_State::SW_Code);
    std::array<QString, 4> parts;
    if (!m_state.Last_IP_Address.isEmpty() && Check_IP_Text(m_state.Last_IP_Address, parts)) {
        for (std::size_t i = 0; i < E_IP.size(); ++i)
            E_IP[i]->setText(parts[i]);
    }
    CB_Update_Options->setCurrentIndex(qBound(0, m_state.Update_Option, CB_Update_Options->count() - 1));
    CB_Update_Option_Read_Back->setChecked(m_state.Update_Read_Back);
    E_IP[0]->setFocus();
    E_IP[0]->selectAll();
}

void TFBoot::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event)
{
    // A '.' never enters an octet: it moves on to the next octet, whose text
    // is selected so the digits typed next replace it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        for (std::size_t i = 0; i + 1 < E_IP.size(); ++i) {
            QLineEdit* next = E_IP[i + 1];
            if (watched == E_IP[i] && next->isEnabled() && next->isVisible()) {
                next->setFocus(Qt::TabFocusReason);
                next->selectAll();
            }
        }
        return std::find(E_IP.begin(), E_IP.end(), watched) != E_IP.end();
    }
    return QDialog::eventFilter(watched, event);
}

void TFBoot::done(int result)
{
    if (m_busy)
        m_cancelRequested = true;
    QDialog::done(result);
}

QString TFBoot::octetHost() const
{
    QStringList texts;
    for (const QLineEdit* edit : E_IP)
        texts.append(edit->text());
    return texts.join(u'.');
}

void TFBoot::showPinging(const QString& host)
{
    const TextTable& texts = m_state.Text_Table;
    L_Ping_Status->setText(texts.text(Text_Looking_For_Device) + host + texts.text(Text_Looking_For_Device_End));
    L_Ping_Status->show();
    PB_Ping->show();
    Btn_Update->setEnabled(false);
}

void TFBoot::hidePinging()
{
    L_Ping_Status->hide();
    L_Ping_Status->clear();
    PB_Ping->hide();
    Btn_Update->setEnabled(true);
}

QString TFBoot::notPermittedText(const QString& systemError) const
{
    const TextTable& texts = m_state.Text_Table;
    if (systemError.isEmpty())
        return texts.text(Text_Ping_Not_Supported);
    return texts.text(Text_Ping_Not_Permitted) + systemError + texts.text(Text_Ping_Not_Permitted_Fix) +
           QStringLiteral("\n  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n") +
           texts.text(Text_Ping_Not_Permitted_Or) +
           QStringLiteral("\n  sudo setcap cap_net_raw+ep \"%1\"").arg(QCoreApplication::applicationFilePath());
}

void TFBoot::Btn_UpdateClick()
{
    // The ping lets the window handle events; a second click meanwhile must
    // not start a second ping or update.
    if (m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    m_cancelRequested = false;

    // Pinging first would only make the user wait for a job that cannot be
    // written.
    if (!firmwareAvailable())
        return;

    const QString host = octetHost();
    ResponsiveWaitClock responsive;
    WaitClock& clock = m_pingClock ? *m_pingClock : responsive;
    showPinging(host);
    const PingOutcome ping = Send_Ping(*m_echoClient, clock, host, [this] { return m_cancelRequested; });
    hidePinging();
    // The window went away during the ping: the user has given up on this
    // update, so neither a job nor a message may follow.
    if (ping.cancelled || m_cancelRequested)
        return;
    if (!ping.answered) {
        // The second line says where the ping went and what usually keeps a
        // converter from answering.
        const QString causes = QLatin1Char('\n') + m_state.Text_Table.text(Text_Ping_No_Answer_Causes).arg(host);
        if (ping.notPermitted)
            m_messages.showError(this, notPermittedText(ping.systemError));
        else if (ping.ping_res == 2)
            m_messages.showWarning(this, m_state.Text_Table.text(1036) + causes);
        else
            m_messages.showError(this, m_state.Text_Table.text(1037) + causes);
        return;
    }

    m_state.Last_IP_Address = host;
    m_state.Update_Option = CB_Update_Options->currentIndex();
    m_state.Update_Read_Back = CB_Update_Option_Read_Back->isChecked();
    UpdateJob job;
    for (std::size_t i = 0; i < E_IP.size(); ++i)
        job.octets[i] = E_IP[i]->text();
    job.updateOption = m_state.Update_Option;
    job.readBack = m_state.Update_Read_Back;
    job.Job_Folder = m_state.Data_Folder;
    job.Master_Folder = m_state.Master_Folder;
    job.Conf_Folder = m_state.Conf_Folder;
    const WriteResult written = Compile_XML_Parameter_New_Boot(job);
    if (!written) {
        m_messages.showError(this, writeFailureText(written, m_state.Text_Table));
        return;
    }
    if (!m_startProgram)
        return;
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // The updater is told where its job is: an installed program keeps it
    // in the user's folder, not beside the updater.
    const StartResult ended =
        m_startProgram(updaterProgramPath(m_state.Prog_Folder), updaterParameter(m_state.Data_Folder), false);
    showUpdaterEnd(ended, startedAt);
}

bool TFBoot::firmwareAvailable()
{
    const int option = CB_Update_Options->currentIndex();
    if (!jobNamesFirmware(option))
        return true;
    const QString firmware = firmwareFilePath(m_state.Master_Folder);
    if (QFileInfo(firmware).isFile())
        return true;
    const TextTable& texts = m_state.Text_Table;
    m_messages.showError(
        this, texts.text(Text_Firmware_Missing)
                  .arg(QDir::toNativeSeparators(firmware), CB_Update_Options->currentText(), texts.text(1017)));
    return false;
}

void TFBoot::showUpdaterEnd(const StartResult& result, const QDateTime& startedAt)
{
    const QString log = updaterLogPath(m_state.Data_Folder);
    const QStringList lines =
        result.outcome == StartOutcome::NotStarted ? QStringList() : updaterLogTail(log, startedAt);
    const UpdaterEndNote note =
        describeUpdaterEnd(result, updaterProgramPath(m_state.Prog_Folder), log, lines, m_state.Text_Table);
    switch (note.kind) {
    case UpdaterEndNote::Kind::Information:
        m_messages.showInformation(this, note.text);
        break;
    case UpdaterEndNote::Kind::Warning:
        m_messages.showWarning(this, note.text);
        break;
    case UpdaterEndNote::Kind::Error:
        m_messages.showError(this, note.text);
        break;
    }
}
