#include "app/TFCompare.h"

#include "app/ConfigDiff.h"
#include "app/Icons.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "common/Paths.h"
#include "common/ShownText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int Text_Read_List = 1214;
constexpr int Text_Write_List = 1215;
constexpr int Text_Close = 1787;
constexpr int Text_Title = 1827;
constexpr int Text_Desc = 1828;
constexpr int Text_Compare = 1829;
constexpr int Text_With = 1830;
constexpr int Text_File = 1831;
constexpr int Text_List = 1832;
constexpr int Text_Row = 1833;
constexpr int Text_Field = 1834;
constexpr int Text_Differences = 1835;
constexpr int Text_Same = 1836;
constexpr int Text_None = 1837;

enum Column
{
    Column_File,
    Column_List,
    Column_Row,
    Column_Field,
    Column_A,
    Column_B,
    Column_Count,
};

} // namespace

TFCompare::TFCompare(Shared_State& state, const QStringList& configurations, const QString& a, const QString& b,
                     QWidget* parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("FCompare"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this, Qt::WindowMaximizeButtonHint);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    L_Compare = new QLabel(this);
    L_Compare->setObjectName(QStringLiteral("L_Compare"));
    CB_Conf_A = new QComboBox(this);
    CB_Conf_A->setObjectName(QStringLiteral("CB_Conf_A"));
    L_With = new QLabel(this);
    L_With->setObjectName(QStringLiteral("L_With"));
    CB_Conf_B = new QComboBox(this);
    CB_Conf_B->setObjectName(QStringLiteral("CB_Conf_B"));
    for (QComboBox* box : {CB_Conf_A, CB_Conf_B}) {
        box->addItems(configurations);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    CB_Conf_A->setCurrentText(a);
    CB_Conf_B->setCurrentText(b);
    L_Compare->setBuddy(CB_Conf_A);
    L_With->setBuddy(CB_Conf_B);

    SG_Changes = new QTableWidget(0, Column_Count, this);
    SG_Changes->setObjectName(QStringLiteral("SG_Changes"));
    SG_Changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_Changes->verticalHeader()->setVisible(false);
    SG_Changes->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG_Changes->horizontalHeader()->setStretchLastSection(true);
    SG_Changes->setWordWrap(false);
    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setTextFormat(Qt::PlainText);
    L_Summary->setWordWrap(true);

    Btn_Close = uikit::makeButton(this, QStringLiteral("Btn_Close"), programIcon(IconKind::Close));
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_Close});

    auto* choice = new QHBoxLayout;
    choice->setSpacing(8);
    choice->addWidget(L_Compare);
    choice->addWidget(CB_Conf_A);
    choice->addWidget(L_With);
    choice->addWidget(CB_Conf_B);
    choice->addStretch(1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->addLayout(choice);
    body->addWidget(SG_Changes, 1);
    body->addWidget(L_Summary);
    body->addWidget(P_Button);
    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(820, 520);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);

    connect(CB_Conf_A, &QComboBox::currentTextChanged, this, &TFCompare::compare);
    connect(CB_Conf_B, &QComboBox::currentTextChanged, this, &TFCompare::compare);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::accept);
    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
}

void TFCompare::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(Text_Title));
    L_SW_Desc->setText(texts.text(Text_Desc));
    L_Compare->setText(texts.text(Text_Compare));
    L_With->setText(texts.text(Text_With));
    CB_Conf_A->setAccessibleName(texts.text(Text_Compare));
    CB_Conf_B->setAccessibleName(texts.text(Text_With));
    uikit::setCaption(Btn_Close, texts.text(Text_Close));
    uikit::setHint(Btn_Close, texts.text(Text_Close));
    SG_Changes->setAccessibleName(texts.text(Text_Title));
    compare();
}

void TFCompare::compare()
{
    const TextTable& texts = m_state.Text_Table;
    const QString nameA = CB_Conf_A->currentText();
    const QString nameB = CB_Conf_B->currentText();
    SG_Changes->setHorizontalHeaderLabels(
        {texts.text(Text_File), texts.text(Text_List), texts.text(Text_Row), texts.text(Text_Field), nameA, nameB});
    SG_Changes->setRowCount(0);
    DiffInput a = loadDiffInput(joinPath(m_state.Projects_Folder, nameA));
    DiffInput b = loadDiffInput(joinPath(m_state.Projects_Folder, nameB));
    for (const DiffInput* input : {&a, &b}) {
        if (!input->ok()) {
            L_Summary->setText(input->error);
            return;
        }
    }
    if (const QString mismatch = matchDiffInputs(a, b); !mismatch.isEmpty()) {
        L_Summary->setText(mismatch);
        return;
    }
    const std::vector<ConfigChange> changes = diffConfigurations(a.side, b.side);
    SG_Changes->setRowCount(int(changes.size()));
    const auto value = [&](const std::optional<QString>& text) {
        return text ? shownText(*text) : texts.text(Text_None);
    };
    for (int line = 0; line < int(changes.size()); ++line) {
        const ConfigChange& change = changes[std::size_t(line)];
        const QString cells[Column_Count] = {
            change.file,
            change.list ? texts.text(*change.list == S7ListKind::Read ? Text_Read_List : Text_Write_List) : QString(),
            change.list ? QString::number(change.row) : QString(),
            change.field,
            value(change.a),
            value(change.b),
        };
        for (int column = 0; column < Column_Count; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            if (column == Column_Row)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SG_Changes->setItem(line, column, item);
        }
    }
    SG_Changes->resizeColumnsToContents();
    L_Summary->setText(changes.empty() ? texts.text(Text_Same) : texts.text(Text_Differences).arg(changes.size()));
}
