#include "app/TFQuendileFirmWare.h"

#include "app/BusyWaitClock.h"
#include "app/Icons.h"
#include "app/LockForWriting.h"
#include "app/MessageService.h"
#include "app/Projects.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartUp.h"
#include "app/TFDuplicate.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "app/UiKit.h"
#include "common/Paths.h"
#include "datamap/DataFindingTexts.h"
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "options/MakerSite.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "options/VersionCheck.h"
#include "params/TFParGen.h"
#include "report/ConfigReport.h"
#include "report/ReportPdf.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kFirstCheckMs = 60000;
constexpr int kLaterChecksMs = 7200000;
constexpr int kStepButtonWidth = 236;
constexpr int kStepOneButtonWidth = 206;
constexpr int kDuplicateButtonWidth = 140;

// The maker's address reads as part of the window (grey, bold); the update
// link must stand out as something to click (link colour, underlined).
enum class LinkLook
{
    Address,
    Link,
};

QString linkHtml(const QString& target, const QString& text, LinkLook look, const QColor& linkColour = {})
{
    const QColor colour = look == LinkLook::Address ? uikit::Grey_Text : linkColour;
    return QStringLiteral("<a href=\"%1\" style=\"color: rgb(%2, %3, %4); text-decoration: %5;%6\">%7</a>")
        .arg(target.toHtmlEscaped())
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(look == LinkLook::Address ? QStringLiteral("none") : QStringLiteral("underline"),
             look == LinkLook::Address ? QStringLiteral(" font-weight: bold;") : QString(), text.toHtmlEscaped());
}

// The thin silver frame on white around the two status lines.
class StatusFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(192, 192, 192));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TFQuendileFirmWare::TFQuendileFirmWare(Shared_State& state, MessageService& messages, const QString& progFolder,
                                       QWidget* parent)
    : TFQuendileFirmWare(state, messages, DataFolders::inOneFolder(progFolder), parent)
{}

TFQuendileFirmWare::TFQuendileFirmWare(Shared_State& state, MessageService& messages, const DataFolders& folders,
                                       QWidget* parent)
    : QWidget(parent), m_state(state), m_messages(messages), m_launcher(std::make_unique<ChildProgramLauncher>()),
      m_openDocument([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("FQuendileFirmWare"));
    buildControls();
    Start_Shared_State(m_state, folders);
    applyUpdateTimerSetting();

    setWindowTitle(Shared_State::SW_Title);
    L_SW_Code->setText(Shared_State::SW_Code);
    L_SW_Desc->setText(Shared_State::SW_Desc);
    Set_Lang();
    Btn_New->setFocus();
}

TFQuendileFirmWare::~TFQuendileFirmWare() = default;

void TFQuendileFirmWare::buildControls()
{
    // Fixed size, close button only: the window is a hub, not a workspace.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(694, 396);
    uikit::applyWindowColours(this);
    uikit::keepOnScreen(this);

    L_SW_Code = uikit::makeGreyLabel(this, QStringLiteral("L_SW_Code"), false, 22);
    L_SW_Desc = uikit::makeGreyLabel(this, QStringLiteral("L_SW_Desc"), true);
    L_Begin = uikit::makeGreyLabel(this, QStringLiteral("L_Begin"), true);

    LL_Update = new QLabel(this);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    LL_Update->setTextInteractionFlags(Qt::TextBrowserInteraction);
    LL_Update->setOpenExternalLinks(false);
    LL_Update->setCursor(Qt::PointingHandCursor);
    // Longer translations take a second line instead of being cut off.
    LL_Update->setWordWrap(true);
    LL_Update->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QSizePolicy linkRoom(QSizePolicy::Expanding, QSizePolicy::Preferred);
    linkRoom.setRetainSizeWhenHidden(true); // keeps the picture buttons in the corner
    LL_Update->setSizePolicy(linkRoom);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, &TFQuendileFirmWare::LL_UpdateLinkClick);

    Btn_Info = uikit::makePictureButton(this, QStringLiteral("Btn_Info"), programIcon(IconKind::Information));
    Btn_Opz = uikit::makePictureButton(this, QStringLiteral("Btn_Opz"), programIcon(IconKind::Options));
    Btn_Close = uikit::makePictureButton(this, QStringLiteral("Btn_Close"), programIcon(IconKind::Close));

    Shape2 = new StatusFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    // Two lines of status, however much room the window has.
    Shape2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    L_Name_Conf = new QLabel(Shape2);
    L_Name_Conf->setObjectName(QStringLiteral("L_Name_Conf"));
    L_Name_Conf_L2 = new QLabel(Shape2);
    L_Name_Conf_L2->setObjectName(QStringLiteral("L_Name_Conf_L2"));
    QFont bold = L_Name_Conf_L2->font();
    bold.setBold(true);
    L_Name_Conf_L2->setFont(bold);
    L_Name_Conf_L2->setTextFormat(Qt::PlainText);
    // Where the last report of this configuration went, once there is one.
    L_Report_File = uikit::makeElidedLabel(Shape2, QStringLiteral("L_Report_File"));
    L_Report_File->hide();
    auto* statusLines = new QVBoxLayout(Shape2);
    statusLines->setContentsMargins(10, 5, 10, 5);
    statusLines->setSpacing(2);
    statusLines->addWidget(L_Name_Conf);
    statusLines->addWidget(L_Name_Conf_L2);
    statusLines->addWidget(L_Report_File);

    for (int i = 1; i <= 8; ++i) {
        QLabel* step = uikit::makeGreyLabel(this, QStringLiteral("L_Step_%1").arg(i), true);
        step->setVisible(i <= 4);
        L_Steps.append(step);
    }
    Btn_New = uikit::makeButton(this, QStringLiteral("Btn_New"), programIcon(IconKind::NewConfiguration));
    Btn_Open = uikit::makeButton(this, QStringLiteral("Btn_Open"), programIcon(IconKind::OpenConfiguration));
    Btn_Duplicate = uikit::makeButton(this, QStringLiteral("Btn_Duplicate"), programIcon(IconKind::CopyRow));
    Btn_Prm_Gen = uikit::makeButton(this, QStringLiteral("Btn_Prm_Gen"), programIcon(IconKind::Communication));
    Btn_S7_Protocol_Access =
        uikit::makeButton(this, QStringLiteral("Btn_S7_Protocol_Access"), programIcon(IconKind::S7Access));
    Btn_Report = uikit::makeButton(this, QStringLiteral("Btn_Report"), programIcon(IconKind::Report));
    Btn_CreateBin = uikit::makeButton(this, QStringLiteral("Btn_CreateBin"), programIcon(IconKind::UpdateDevice));
    for (QPushButton* button : {Btn_New, Btn_Open, Btn_Prm_Gen, Btn_S7_Protocol_Access, Btn_Report, Btn_CreateBin})
        button->setFixedSize(kStepButtonWidth, 38);
    // Step 1 holds three buttons in the width of the others' two and a half.
    for (QPushButton* button : {Btn_New, Btn_Open})
        button->setFixedSize(kStepOneButtonWidth, 38);
    Btn_Duplicate->setFixedSize(kDuplicateButtonWidth, 38);

    L_Brelvo = new QLabel(this);
    L_Brelvo->setObjectName(QStringLiteral("L_Brelvo"));
    L_Brelvo->setTextInteractionFlags(Qt::TextBrowserInteraction);
    L_Brelvo->setOpenExternalLinks(false);
    L_Brelvo->setCursor(Qt::PointingHandCursor);
    L_Brelvo->setText(linkHtml(makerHomePageUrl(Shared_State::SW_Code).toString(), makerSiteText(), LinkLook::Address));
    L_Brelvo->setAccessibleName(makerSiteText());
    connect(L_Brelvo, &QLabel::linkActivated, this, [this] { L_BrelvoClick(); });

    for (QPushButton* button : {Btn_New, Btn_Open, Btn_Duplicate, Btn_Prm_Gen, Btn_S7_Protocol_Access, Btn_Report,
                                Btn_CreateBin, Btn_Info, Btn_Opz, Btn_Close})
        connect(button, &QPushButton::clicked, this, [this, button] { Btn_Click(button); });

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(kFirstCheckMs);
    connect(Timer_Update, &QTimer::timeout, this, &TFQuendileFirmWare::Timer_UpdateTimer);

    // Layout: title area with the picture buttons, the framed status lines,
    // then one row per step.
    auto* title = new QVBoxLayout;
    title->setSpacing(0);
    title->addWidget(L_SW_Code);
    title->addWidget(L_SW_Desc);
    auto* header = new QHBoxLayout;
    header->addLayout(title);
    header->addSpacing(24);
    header->addWidget(LL_Update, 1, Qt::AlignVCenter);
    header->addSpacing(12);
    header->addWidget(Btn_Info, 0, Qt::AlignTop);
    header->addWidget(Btn_Opz, 0, Qt::AlignTop);
    header->addWidget(Btn_Close, 0, Qt::AlignTop);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(10);
    rows->setColumnMinimumWidth(0, 70);
    rows->setColumnStretch(1, 1);
    rows->addWidget(L_Begin, 0, 0, Qt::AlignVCenter);
    rows->addWidget(Shape2, 0, 1);
    auto addStep = [&](int row, std::initializer_list<QWidget*> widgets, QWidget* trailing = nullptr) {
        rows->addWidget(L_Steps.at(row - 1), row, 0, Qt::AlignVCenter);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        // Lets the row grow with the window, the buttons centred in it.
        line->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
        for (QWidget* widget : widgets)
            line->addWidget(widget);
        line->addStretch(1);
        if (trailing)
            line->addWidget(trailing, 0, Qt::AlignBottom);
        rows->addLayout(line, row, 1);
    };
    addStep(1, {Btn_New, Btn_Open, Btn_Duplicate});
    addStep(2, {Btn_Prm_Gen});
    addStep(3, {Btn_S7_Protocol_Access, Btn_Report});
    addStep(4, {Btn_CreateBin}, L_Brelvo);

    QFrame* rule = uikit::makeRule(this, QColor(200, 197, 182));
    rule->setObjectName(QStringLiteral("Shape_Bottom"));

    // The rows share the window's height, so the line under Step 4 closes
    // the window rather than leaving an empty band below it.
    for (int row = 1; row <= 4; ++row)
        rows->setRowStretch(row, 1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(18, 10, 18, 14);
    page->setSpacing(0);
    page->addLayout(header);
    page->addSpacing(14);
    page->addLayout(rows, 1);
    page->addSpacing(10);
    page->addWidget(rule);
}

void TFQuendileFirmWare::setWindows(const AppWindows& windows)
{
    m_windows = windows;
    // The update window starts the updater through this window's service.
    if (m_windows.boot) {
        m_windows.boot->setProgramStarter([this](const QString& program, const QString& parameter, bool hidden) {
            return Start_Program(program, parameter, hidden);
        });
    }
    if (m_windows.softOptions) {
        m_windows.softOptions->setChangeLanguage([this] { Change_Language(); });
        m_windows.softOptions->setVersionCheck(m_versionCheck);
    }
}

void TFQuendileFirmWare::createWindowsAfterFirstPaint(std::function<AppWindows()> factory)
{
    m_windowFactory = std::move(factory);
}

const AppWindows& TFQuendileFirmWare::windows()
{
    if (m_windowFactory) {
        const std::function<AppWindows()> factory = std::move(m_windowFactory);
        m_windowFactory = nullptr;
        setWindows(factory());
    }
    return m_windows;
}

void TFQuendileFirmWare::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_windowFactory && !m_creationPosted) {
        m_creationPosted = true;
        QTimer::singleShot(0, this, [this] { windows(); });
    }
}

void TFQuendileFirmWare::setVersionCheck(VersionCheck* check)
{
    m_versionCheck = check;
    // Windows made later get it in setWindows.
    if (m_windows.softOptions)
        m_windows.softOptions->setVersionCheck(check);
}

void TFQuendileFirmWare::setProgramLauncher(std::unique_ptr<ProgramLauncher> launcher)
{
    m_launcher = std::move(launcher);
}

void TFQuendileFirmWare::Btn_Click(QObject* Sender)
{
    const AppWindows& w = windows();

    if (Sender == Btn_New) {
        Create_New_Project();
    } else if (Sender == Btn_Open) {
        Open_Project();
    } else if (Sender == Btn_Duplicate && m_state.configurationActive()) {
        Duplicate_Project();
    } else if (Sender == Btn_Close) {
        close();
    } else if (Sender == Btn_Info) {
        if (w.about)
            w.about->exec();
    } else if (Sender == Btn_Opz) {
        if (w.softOptions && w.softOptions->exec() == QDialog::Accepted) {
            saveSettingsReporting();
            applyUpdateTimerSetting();
        }
    } else if (!m_state.configurationActive()) {
        m_messages.showError(this, m_state.Text_Table.text(18));
    } else if (Sender == Btn_Prm_Gen) {
        if (w.parGen)
            w.parGen->exec();
    } else if (Sender == Btn_S7_Protocol_Access) {
        if (w.s7Access)
            w.s7Access->exec();
    } else if (Sender == Btn_Report) {
        Create_Report();
    } else if (Sender == Btn_CreateBin) {
        Update_Device();
    }
}

void TFQuendileFirmWare::Create_New_Project()
{
    const AppWindows& w = windows();

    if (!w.newProject)
        return;
    if (w.newProject->exec() == QDialog::Accepted)
        showStatusLines();
}

void TFQuendileFirmWare::Duplicate_Project()
{
    const AppWindows& w = windows();

    if (!w.duplicate || !w.duplicate->FormShow())
        return;
    if (w.duplicate->exec() == QDialog::Accepted)
        showStatusLines();
}

void TFQuendileFirmWare::Open_Project()
{
    const AppWindows& w = windows();

    if (!w.openConf)
        return;
    if (w.openConf->exec() != QDialog::Accepted)
        return;
    Set_Active_Configuration(m_state, w.openConf->Name_Conf);
    showStatusLines();
}

QString TFQuendileFirmWare::findingsQuestion(const DataMap& map) const
{
    constexpr std::size_t Listed = 5;
    const TextTable& texts = m_state.Text_Table;
    QString question = texts.text(Text_Findings_Before_Update) + QLatin1Char('\n');
    for (std::size_t i = 0; i < map.findings.size() && i < Listed; ++i)
        question += QStringLiteral("\n\u2022 ") + datamaptexts::findingText(map.findings[i], texts);
    if (map.findings.size() > Listed)
        question += QStringLiteral("\n\u2026 (+%1)").arg(map.findings.size() - Listed);
    return question + QStringLiteral("\n\n") + texts.text(Text_Update_Anyway);
}

void TFQuendileFirmWare::Update_Device()
{
    // What reaches the device is what was saved: compile the two files, and
    // stop at any fault rather than update with images that are not there.
    const CompileResult compiled = Compile_Images(m_state.File_ParGen, m_state.File_S7_Protocol);
    if (!compiled.ok) {
        m_messages.showError(this, compiled.error);
        return;
    }
    // Two rules that share bytes of the data array overwrite each other on
    // the device; the checks accept it, so the user decides here, before
    // anything is written.
    const DataMap map = analyseImages(compiled.images);
    if (!map.findings.empty() && !m_messages.confirm(this, findingsQuestion(map)))
        return;
    // Taken after the question: a compile of another program must not wait
    // for the user's answer.
    const std::optional<ConfigurationLock> lock =
        lockForWriting(this, m_messages, m_state.Text_Table, joinPath(m_state.Conf_Folder, QStringLiteral("bin")));
    if (!lock)
        return;
    const WriteResult written = Write_Bank_Files(compiled.images, m_state.Conf_Folder);
    if (!written) {
        m_messages.showError(this, writeFailureText(written, m_state.Text_Table));
        return;
    }
    if (TFBoot* boot = windows().boot) {
        boot->Form_Type = 1;
        boot->exec();
    }
}

void TFQuendileFirmWare::Create_Report()
{
    const TextTable& texts = m_state.Text_Table;
    QString path = m_messages.chooseFileToSave(
        this, texts.text(Text_Report_Save_Title),
        joinPath(m_state.Conf_Folder,
                 m_state.Conf_Name + QStringLiteral(" - ") + texts.text(Text_Report_Title) + QStringLiteral(".pdf")),
        texts.text(Text_Report_Pdf_Files) + QStringLiteral(";;") + texts.text(Text_Report_Html_Files));
    if (path.isEmpty())
        return;
    // A name typed without a known ending gets the PDF's.
    if (reportFormatOf(path) == ReportFormat::Unknown)
        path += QStringLiteral(".pdf");
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportBuild build = buildConfigReport(m_state.Conf_Folder, texts, QDateTime::currentDateTime());
    const WriteResult written = build.ok ? writeReportFile(build.report, path) : WriteResult::failure(build.error);
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        m_messages.showError(this, writeFailureText(written, texts));
        return;
    }
    // The status frame always says where the report went: a true from
    // openUrl only means that a launcher started (xdg-open on Linux, which
    // may then find no viewer and say so only on its standard error), not
    // that anything shows the file. A false is sure, and said at once.
    m_reportFolder = m_state.Conf_Folder;
    m_reportPath = path;
    showStatusLines();
    if (!m_openDocument(QUrl::fromLocalFile(path)))
        m_messages.showWarning(this, texts.text(Text_Report_Not_Shown) + QDir::toNativeSeparators(path));
}

void TFQuendileFirmWare::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    L_Begin->setText(texts.text(0));
    for (int i = 0; i < L_Steps.size(); ++i)
        L_Steps.at(i)->setText(texts.text(i + 1));
    uikit::setCaption(Btn_New, texts.text(15));
    uikit::setHint(Btn_New, texts.text(22));
    uikit::setCaption(Btn_Open, texts.text(16));
    uikit::setHint(Btn_Open, texts.text(23));
    uikit::setCaption(Btn_Duplicate, texts.text(1810));
    uikit::setHint(Btn_Duplicate, texts.text(1811));
    uikit::setCaption(Btn_Prm_Gen, texts.text(20));
    uikit::setHint(Btn_Prm_Gen, texts.text(24));
    uikit::setCaption(Btn_S7_Protocol_Access, texts.text(21));
    uikit::setHint(Btn_S7_Protocol_Access, texts.text(25));
    uikit::setCaption(Btn_Report, texts.text(Text_Report_Button));
    uikit::setHint(Btn_Report, texts.text(Text_Report_Button_Hint));
    uikit::setCaption(Btn_CreateBin, texts.text(17));
    uikit::setHint(Btn_CreateBin, texts.text(26));
    uikit::setHintAsName(Btn_Info, texts.text(12));
    uikit::setHintAsName(Btn_Opz, texts.text(13));
    uikit::setHintAsName(Btn_Close, texts.text(14));
    showUpdateLink(!LL_Update->isHidden());
    showStatusLines();
}

// The link holds its text only while it is shown: a hidden label that wraps
// rich text would still be laid out, in every language, at every start.
void TFQuendileFirmWare::showUpdateLink(bool shown)
{
    LL_Update->setText(shown ? linkHtml(makerDownloadPageUrl().toString(), m_state.Text_Table.text(19), LinkLook::Link,
                                        LL_Update->palette().color(QPalette::Link))
                             : QString());
    LL_Update->setVisible(shown);
}

void TFQuendileFirmWare::Change_Language()
{
    const AppWindows& w = windows();

    Set_Lang();
    if (w.newProject)
        w.newProject->Set_Lang();
    if (w.openConf)
        w.openConf->Set_Lang();
    if (w.duplicate)
        w.duplicate->Set_Lang();
    if (w.softOptions)
        w.softOptions->Set_Lang();
    if (w.boot)
        w.boot->Set_Lang();
    if (w.parGen)
        w.parGen->Set_Lang();
    if (w.s7Access)
        w.s7Access->Set_Lang();
}

void TFQuendileFirmWare::showStatusLines()
{
    const TextTable& texts = m_state.Text_Table;
    if (m_state.configurationActive()) {
        L_Name_Conf->setText(texts.text(11));
        L_Name_Conf_L2->setText(m_state.Conf_Name);
    } else {
        L_Name_Conf->setText(texts.text(9));
        L_Name_Conf_L2->setText(texts.text(10));
    }
    // Only while the configuration the report is of stays open.
    const bool reported = !m_reportPath.isEmpty() && m_reportFolder == m_state.Conf_Folder;
    if (reported)
        uikit::setElidedText(L_Report_File, texts.text(Text_Report_Saved_To) + QDir::toNativeSeparators(m_reportPath));
    L_Report_File->setVisible(reported);
}

StartResult TFQuendileFirmWare::Start_Program(const QString& NomeSW, const QString& Parameter, bool tipo)
{
    BusyWaitClock clock(this);
    return ::Start_Program(*m_launcher, clock, NomeSW, Parameter, tipo);
}

void TFQuendileFirmWare::applyUpdateTimerSetting()
{
    if (m_state.enable_internet && m_state.enable_update)
        Timer_Update->start();
    else
        Timer_Update->stop();
}

void TFQuendileFirmWare::Timer_UpdateTimer()
{
    Timer_Update->stop();
    auto answered = [window = QPointer<TFQuendileFirmWare>(this)](bool newer) {
        if (!window)
            return;
        window->showUpdateLink(newer);
        window->Timer_Update->setInterval(kLaterChecksMs);
        window->Timer_Update->start();
    };
    if (m_versionCheck)
        m_versionCheck->checkForNewerVersion(answered);
    else
        answered(false);
}

void TFQuendileFirmWare::LL_UpdateLinkClick(const QString& Link)
{
    QDesktopServices::openUrl(QUrl(Link));
}

void TFQuendileFirmWare::L_BrelvoClick()
{
    QDesktopServices::openUrl(makerHomePageUrl(Shared_State::SW_Code));
}

void TFQuendileFirmWare::saveSettingsReporting()
{
    const WriteResult saved = Save_Setting(m_state);
    if (!saved)
        m_messages.showError(this, writeFailureText(saved, m_state.Text_Table));
}

void TFQuendileFirmWare::FormClose()
{
    // A settings file that cannot be written must not keep the user from
    // leaving: say so, then close all the same.
    saveSettingsReporting();
}

void TFQuendileFirmWare::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}
