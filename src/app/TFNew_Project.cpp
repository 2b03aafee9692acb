#include "app/TFNew_Project.h"

#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFNew_Project::TFNew_Project(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FNew_Project"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    Label1->setBuddy(E_New_Proj);

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    // Enter in the name field acts as OK.
    Btn_OK->setDefault(true);
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_OK, Btn_Cancel});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->addWidget(Label1);
    body->addWidget(E_New_Proj);
    body->addStretch(1);
    body->addWidget(P_Button);

    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    setFixedSize(331, 162);
    uikit::keepOnScreen(this);

    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
}

void TFNew_Project::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(100));
    L_SW_Desc->setText(texts.text(101));
    Label1->setText(texts.text(102));
    uikit::setCaption(Btn_OK, texts.text(103));
    uikit::setCaption(Btn_Cancel, texts.text(104));
    uikit::setHint(E_New_Proj, texts.text(108));
    uikit::setHint(Btn_OK, texts.text(109));
    uikit::setHint(Btn_Cancel, texts.text(110));
}

void TFNew_Project::Btn_OKClick()
{
    const int refusal = Create_New_Configuration(m_state, E_New_Proj->text());
    if (refusal != 0) {
        m_messages.showError(this, m_state.Text_Table.text(refusal));
        return;
    }
    accept();
}

void TFNew_Project::showEvent(QShowEvent* event)
{
    E_New_Proj->clear();
    E_New_Proj->setFocus();
    QDialog::showEvent(event);
}
