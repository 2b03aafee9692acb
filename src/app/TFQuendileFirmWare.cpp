#include "app/TFQuendileFirmWare.h"

#include "app/MessageService.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartUp.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QColor kWindowColour(248, 247, 237);
const QString kGreyText = QStringLiteral("color: rgb(110, 110, 110);");

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

} // namespace

TFQuendileFirmWare::TFQuendileFirmWare(Shared_State& state, MessageService& messages, const QString& progFolder,
                                       QWidget* parent)
    : QWidget(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FQuendileFirmWare"));
    buildControls();
    Start_Shared_State(m_state, progFolder);

    setWindowTitle(Shared_State::SW_Title);
    L_SW_Code->setText(Shared_State::SW_Code);
    L_SW_Desc->setText(Shared_State::SW_Desc);
    Set_Lang();
}

void TFQuendileFirmWare::buildControls()
{
    // Fixed size, close button only: the window is a hub, not a workspace.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(694, 396);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kWindowColour);
    colours.setColor(QPalette::Button, kWindowColour);
    setPalette(colours);

    L_SW_Code = makeLabel(this, QStringLiteral("L_SW_Code"), kGreyText + QStringLiteral("font-size: 22pt;"));
    L_SW_Desc = makeLabel(this, QStringLiteral("L_SW_Desc"), kGreyText + QStringLiteral("font-weight: bold;"));
    L_Begin = makeLabel(this, QStringLiteral("L_Begin"), kGreyText + QStringLiteral("font-weight: bold;"));

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setStyleSheet(QStringLiteral("QFrame#Shape2 { border: 1px solid silver; }"));
    L_Name_Conf = makeLabel(Shape2, QStringLiteral("L_Name_Conf"), QString());
    L_Name_Conf_L2 = makeLabel(Shape2, QStringLiteral("L_Name_Conf_L2"), QStringLiteral("font-weight: bold;"));
    auto* statusLines = new QVBoxLayout(Shape2);
    statusLines->setContentsMargins(8, 4, 8, 4);
    statusLines->addWidget(L_Name_Conf);
    statusLines->addWidget(L_Name_Conf_L2);

    auto* titleArea = new QVBoxLayout;
    titleArea->setSpacing(0);
    titleArea->addWidget(L_SW_Code);
    titleArea->addWidget(L_SW_Desc);

    auto* beginRow = new QHBoxLayout;
    beginRow->addWidget(L_Begin, 0, Qt::AlignVCenter);
    beginRow->addSpacing(24);
    beginRow->addWidget(Shape2, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 10, 16, 10);
    page->addLayout(titleArea);
    page->addSpacing(10);
    page->addLayout(beginRow);
    page->addStretch(1);
}

void TFQuendileFirmWare::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    L_Begin->setText(texts.text(0));
    showStatusLines();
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
}

void TFQuendileFirmWare::FormClose()
{
    // A settings file that cannot be written must not keep the user from
    // leaving: say so, then close all the same.
    const WriteResult saved = Save_Setting(m_state);
    if (!saved)
        m_messages.showError(this, saved.error);
}

void TFQuendileFirmWare::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TFQuendileFirmWare::showEvent(QShowEvent* event)
{
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}
