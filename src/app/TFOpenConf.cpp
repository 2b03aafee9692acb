#include "app/TFOpenConf.h"

#include "app/Icons.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/TFCompare.h"
#include "app/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFOpenConf::TFOpenConf(Shared_State& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("FOpenConf"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Label1->setBuddy(ListBox1);

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    Btn_OK->setDefault(true);
    Btn_Compare = uikit::makeButton(this, QStringLiteral("Btn_Compare"), programIcon(IconKind::DataMap));
    Btn_Compare->setAutoDefault(false);
    QWidget* P_Button = uikit::makeButtonBar(this, {Btn_Compare}, {Btn_OK, Btn_Cancel});

    // The list takes every pixel the user gives the window.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->addWidget(Label1);
    body->addWidget(ListBox1, 1);
    body->addWidget(P_Button);

    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(377, 351);
    setMinimumSize(260, 240);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);

    // Selecting an entry, with the mouse or the keys, names the configuration.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < SL.size())
            Name_Conf = SL.at(row);
    });
    connect(ListBox1, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Compare, &QPushButton::clicked, this, &TFOpenConf::Btn_CompareClick);

    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
}

void TFOpenConf::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(200));
    L_SW_Desc->setText(texts.text(201));
    Label1->setText(texts.text(202));
    // A list is not named by its buddy label for screen readers.
    ListBox1->setAccessibleName(texts.text(202));
    uikit::setCaption(Btn_OK, texts.text(203));
    uikit::setCaption(Btn_Cancel, texts.text(204));
    uikit::setHint(ListBox1, texts.text(205));
    uikit::setHint(Btn_OK, texts.text(206));
    uikit::setHint(Btn_Cancel, texts.text(207));
    uikit::setCaption(Btn_Compare, texts.text(1825));
    uikit::setHint(Btn_Compare, texts.text(1826));
}

void TFOpenConf::Btn_CompareClick()
{
    if (SL.isEmpty())
        return;
    const QString a = Name_Conf.isEmpty() ? SL.first() : Name_Conf;
    // The other side: the open configuration when another one is chosen,
    // else the next one of the list.
    QString b = m_state.Conf_Name;
    if (b.isEmpty() || b == a || !SL.contains(b))
        b = SL.value((SL.indexOf(a) + 1) % SL.size());
    TFCompare window(m_state, SL, a, b, this);
    window.exec();
}

void TFOpenConf::FormShow()
{
    SL = Load_Existing_Configuration(m_state.Projects_Folder);
    Name_Conf.clear();
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(SL);
    }
    const int preselected = Preselected_Configuration(SL, m_state);
    if (preselected >= 0) {
        ListBox1->setCurrentRow(preselected);
        Name_Conf = SL.at(preselected);
    }
    ListBox1->setFocus();
}

void TFOpenConf::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}
