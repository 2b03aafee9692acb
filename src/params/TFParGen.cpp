#include "params/TFParGen.h"

#include "app/Icons.h"
#include "app/LockForWriting.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "lang/TextTable.h"
#include "params/CollapsiblePanel.h"
#include "params/ParGenLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kDhcpCable = QStringLiteral("CB_EthConn_En_DHCP_Cable");
const QString kDhcpWiFi = QStringLiteral("CB_EthConn_En_DHCP_WiFi");

constexpr int kOctetWidth = 44;
constexpr int kNumberWidth = 90;
constexpr int kLeftColumnMinimum = 130;
constexpr int kMinimumHeight = 300;
// One notch of an ordinary mouse wheel, in eighths of a degree.
constexpr int kWheelNotch = 120;
// How many characters an edit takes when we set no limit of our own.
constexpr int kEditDefaultLength = 32767;

QString viewText(QStringView view)
{
    return view.toString();
}

QLabel* makeDot(QWidget* parent)
{
    auto* dot = new QLabel(QStringLiteral("."), parent);
    dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return dot;
}

// An edit limits what the user can type, never what a file held: a longer
// text loaded into it would otherwise be cut and saved cut.
void setEditText(QLineEdit* edit, int typingLimit, const QString& text)
{
    edit->setMaxLength(std::max(typingLimit, static_cast<int>(text.size())));
    edit->setText(text);
}

// Once the user shortens an over-long loaded text, the limit follows it
// down, so typing never makes a text longer than the limit allows.
void keepTypingLimit(QLineEdit* edit, int limit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
        edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    });
}

int typingLimit(const ParGenRow& row)
{
    return row.maxLength > 0 ? row.maxLength : kEditDefaultLength;
}

} // namespace

TFParGen::TFParGen(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FParGen"));
    buildControls();
    L_SW_Code->setText(Shared_State::SW_Code);
    // Until the first successful load the window holds the defaults, so a
    // damaged file at the first opening still leaves valid values to save.
    showModel(ParGenModel());
    Order_TAB_Panels();
    Move_GroupBoxs();
    Set_Lang();
}

void TFParGen::buildControls()
{
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    CPG = new QScrollArea(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->setWidgetResizable(true);
    // The window widens for a language with longer captions (Set_Lang);
    // the sideways scroll bar is only a last resort.
    CPG->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CPG->setFrameShape(QFrame::NoFrame);
    // The panels' own controls take the focus; the group itself is no stop.
    CPG->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("CPG_Content"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(6);
    CPG->setWidget(content);
    CPG->viewport()->installEventFilter(this);
    // The group and its panels show the window's own colour.
    CPG->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    for (const ParGenPanel& panelRows : ParGen_Panels) {
        auto* panel = new CollapsiblePanel(viewText(panelRows.name), content);
        m_panels.append(panel);
        stack->addWidget(panel);
        m_tabOrder.append(panel->header());

        QWidget* body = panel->body();
        body->setAutoFillBackground(true);
        QPalette bodyColours = body->palette();
        bodyColours.setColor(QPalette::Window, QColor(255, 255, 252));
        body->setPalette(bodyColours);
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(10, 8, 10, 8);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        grid->setColumnMinimumWidth(0, kLeftColumnMinimum);
        grid->setColumnStretch(1, 1);

        int gridRow = 0;
        for (const ParGenRow& row : panelRows.rows) {
            QWidget* left = nullptr;
            if (row.left == ParGenRow::Left::Label) {
                left = new QLabel(body);
            } else {
                auto* box = new QCheckBox(body);
                connect(box, &QCheckBox::clicked, this, [this, box] { On_Click(box); });
                m_tabOrder.append(box);
                left = box;
            }
            left->setObjectName(viewText(row.leftName));
            m_controls.insert(left->objectName(), left);

            QWidget* right = nullptr;
            QWidget* firstRight = nullptr;
            switch (row.right) {
            case ParGenRow::Right::Nothing:
                break;
            case ParGenRow::Right::Edit: {
                auto* value = new QLineEdit(body);
                value->setObjectName(viewText(row.rightName));
                value->setMaxLength(typingLimit(row));
                keepTypingLimit(value, typingLimit(row));
                // Short numbers get a short edit; the device name gets the row.
                if (row.maxLength == 0)
                    value->setFixedWidth(kNumberWidth);
                m_controls.insert(value->objectName(), value);
                m_tabOrder.append(value);
                right = firstRight = value;
                break;
            }
            case ParGenRow::Right::Octets: {
                right = new QWidget(body);
                auto* octets = new QHBoxLayout(right);
                octets->setContentsMargins(0, 0, 0, 0);
                octets->setSpacing(2);
                for (int n = 1; n <= 4; ++n) {
                    if (n > 1)
                        octets->addWidget(makeDot(right));
                    auto* octet = new QLineEdit(right);
                    octet->setObjectName(octetName(row.rightName, n));
                    octet->setFixedWidth(kOctetWidth);
                    octet->setAlignment(Qt::AlignCenter);
                    keepTypingLimit(octet, kEditDefaultLength);
                    octet->installEventFilter(this);
                    m_controls.insert(octet->objectName(), octet);
                    m_tabOrder.append(octet);
                    if (!firstRight)
                        firstRight = octet;
                    octets->addWidget(octet);
                }
                octets->addStretch(1);
                break;
            }
            }

            if (auto* label = qobject_cast<QLabel*>(left))
                label->setBuddy(firstRight);
            if (right) {
                grid->addWidget(left, gridRow, 0, Qt::AlignVCenter);
                if (row.right == ParGenRow::Right::Edit && row.maxLength == 0)
                    grid->addWidget(right, gridRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
                else
                    grid->addWidget(right, gridRow, 1);
            } else {
                grid->addWidget(left, gridRow, 0, 1, 2);
            }
            ++gridRow;
        }
    }
    stack->addStretch(1);

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    // A click leaves the focus where the user was typing, so a refused OK
    // finds the cursor still in place; Tab still reaches both buttons.
    Btn_OK->setFocusPolicy(Qt::TabFocus);
    Btn_Cancel->setFocusPolicy(Qt::TabFocus);
    m_tabOrder.append(Btn_OK);
    m_tabOrder.append(Btn_Cancel);
    P_Button = uikit::makeButtonBar(this, {}, {Btn_OK, Btn_Cancel}, QMargins(14, 8, 14, 10));

    QVBoxLayout* page = uikit::makeDialogPage(this, title);
    page->addWidget(CPG, 1);
    page->addWidget(P_Button);

    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Only the height is the user's to choose.
    setMinimumHeight(kMinimumHeight);
    setFixedWidth(Client_Width);
    resize(Client_Width, Client_Height);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);
}

void TFParGen::Order_TAB_Panels()
{
    const TextTable& texts = m_state.Text_Table;
    for (qsizetype i = 0; i < m_panels.size(); ++i) {
        const ParGenPanel& panel = ParGen_Panels.at(static_cast<std::size_t>(i));
        m_panels.at(i)->show();
        // Composed once, in the language of the start: Set_Lang leaves the
        // titles as they are.
        m_panels.at(i)->setTitle(viewText(panel.number) + texts.text(panel.title));
    }
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder.at(i - 1), m_tabOrder.at(i));
}

void TFParGen::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(400));
    L_SW_Desc->setText(texts.text(401));
    uikit::setCaption(Btn_OK, texts.text(402));
    uikit::setCaption(Btn_Cancel, texts.text(403));
    uikit::setHint(Btn_OK, texts.text(404));
    uikit::setHint(Btn_Cancel, texts.text(405));

    for (int panelIndex : ParGen_Set_Lang_Panel_Order) {
        const ParGenPanel& panel = ParGen_Panels.at(static_cast<std::size_t>(panelIndex));
        for (const ParGenRow& row : panel.rows) {
            if (auto* label = qobject_cast<QLabel*>(control(row.leftName))) {
                label->setText(texts.text(row.caption));
            } else if (QCheckBox* box = checkBox(row.leftName)) {
                box->setText(texts.text(row.caption));
                uikit::setHint(box, texts.text(row.leftHint));
            }
            if (row.right == ParGenRow::Right::Edit) {
                uikit::setHint(edit(row.rightName), texts.text(row.rightHint));
                // Named by its caption, also where that caption is a check
                // box rather than a label the edit could be the buddy of.
                edit(row.rightName)->setAccessibleName(texts.text(row.caption));
            } else if (row.right == ParGenRow::Right::Octets) {
                // An octet edit has no caption of its own: its hint names it.
                for (int n = 1; n <= 4; ++n)
                    uikit::setHintAsName(edit(octetName(row.rightName, n)), texts.text(row.rightHint + n - 1));
            }
        }
    }

    // Keep the value column of all three panels in line whatever the
    // length of the captions in this language.
    int leftWidth = kLeftColumnMinimum;
    for (const ParGenPanel& panel : ParGen_Panels) {
        for (const ParGenRow& row : panel.rows) {
            if (row.right != ParGenRow::Right::Nothing)
                leftWidth = std::max(leftWidth, control(row.leftName)->sizeHint().width());
        }
    }
    for (CollapsiblePanel* panel : std::as_const(m_panels)) {
        if (auto* grid = qobject_cast<QGridLayout*>(panel->body()->layout()))
            grid->setColumnMinimumWidth(0, leftWidth);
    }
    // Sizes are known only on a shown window; showing fits it too.
    if (isVisible())
        fitWidthToCaptions();
}

void TFParGen::fitWidthToCaptions()
{
    if (layout())
        layout()->activate();
    // Everything around the panels' content: margins, frame, the vertical
    // scroll bar that a long list of panels shows.
    const int around =
        width() - CPG->width() + 2 * CPG->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, CPG);
    const int needed = CPG->widget()->minimumSizeHint().width() + around;
    m_clientWidth = std::max(static_cast<int>(Client_Width), needed);
    if (width() != m_clientWidth) {
        setFixedWidth(m_clientWidth);
        resize(m_clientWidth, height());
    }
}

void TFParGen::FormShow()
{
    const ParGenLoad load = LoadParGen(m_state.File_ParGen);
    if (!load.ok()) {
        // Keep what the window shows: defaults here would hide that the file
        // is damaged, and OK would overwrite it with values nobody chose.
        m_opened = readControls();
        m_messages.showError(this, load.error);
        return;
    }
    showModel(load.model);
    checkBox(kDhcpWiFi)->setChecked(false);
    Move_GroupBoxs();
    m_opened = readControls();
}

void TFParGen::reject()
{
    // Cancel, Esc and the close command all end here.
    if (isVisible() && hasUnsavedChanges() && !m_messages.confirm(this, m_state.Text_Table.text(Text_Discard_Changes)))
        return;
    QDialog::reject();
}

void TFParGen::showModel(const ParGenModel& model)
{
    for (const ParGenPanel& panel : ParGen_Panels) {
        for (const ParGenRow& row : panel.rows) {
            if (row.left == ParGenRow::Left::CheckBox)
                checkBox(row.leftName)->setChecked(model.*findParGenField(row.flag)->flag);
            if (row.right == ParGenRow::Right::Edit) {
                setEditText(edit(row.rightName), typingLimit(row), model.*findParGenField(row.field)->text);
            } else if (row.right == ParGenRow::Right::Octets) {
                for (int n = 1; n <= 4; ++n) {
                    const QString& text = model.*findParGenField(octetName(row.field, n))->text;
                    setEditText(edit(octetName(row.rightName, n)), typingLimit(row), text);
                }
            }
        }
    }
}

ParGenModel TFParGen::readControls() const
{
    ParGenModel model;
    for (const ParGenPanel& panel : ParGen_Panels) {
        for (const ParGenRow& row : panel.rows) {
            if (row.left == ParGenRow::Left::CheckBox)
                model.*findParGenField(row.flag)->flag = checkBox(row.leftName)->isChecked();
            if (row.right == ParGenRow::Right::Edit) {
                model.*findParGenField(row.field)->text = edit(row.rightName)->text();
            } else if (row.right == ParGenRow::Right::Octets) {
                for (int n = 1; n <= 4; ++n)
                    model.*findParGenField(octetName(row.field, n))->text = edit(octetName(row.rightName, n))->text();
            }
        }
    }
    return model;
}

void TFParGen::Btn_OKClick()
{
    const ParGenModel model = readControls();
    const ParGenCheck check = Controllo_Dati(model);
    if (!check) {
        m_messages.showError(this, m_state.Text_Table.text(check.messageIndex));
        return;
    }
    const std::optional<ConfigurationLock> lock =
        lockForWriting(this, m_messages, m_state.Text_Table, m_state.File_ParGen);
    if (!lock)
        return;
    const WriteResult saved = SaveParGen(model, m_state.File_ParGen);
    if (!saved) {
        m_messages.showError(this, writeFailureText(saved, m_state.Text_Table));
        return;
    }
    accept();
}

void TFParGen::Move_GroupBoxs()
{
    RePosition_Object_Ethernet_Connection();
    RePosition_Object_S7_Protocol();
    RePosition_Object_Ethernet();
}

void TFParGen::RePosition_Object_Ethernet_Connection()
{
    // The panels take the height of their rows from their layouts.
    checkBox(kDhcpWiFi)->setEnabled(false);
}

void TFParGen::RePosition_Object_S7_Protocol()
{
    applyDhcpRule(1);
}

void TFParGen::RePosition_Object_Ethernet()
{
    for (QStringView name :
         {u"L_Ethernet_TCP_Port", u"E_Ethernet_TCP_Port", u"L_Ethernet_UDP_Port", u"E_Ethernet_UDP_Port"})
        control(name)->setVisible(true);
    applyDhcpRule(2);
}

void TFParGen::applyDhcpRule(int panel)
{
    const bool fixedAddress = !checkBox(kDhcpCable)->isChecked();
    for (const ParGenRow& row : ParGen_Panels.at(static_cast<std::size_t>(panel)).rows) {
        if (row.enabled != ParGenRow::Enabled::UnlessDhcp)
            continue;
        // The caption stays readable; the controls that take a value grey out.
        if (row.left == ParGenRow::Left::CheckBox)
            control(row.leftName)->setEnabled(fixedAddress);
        if (row.right == ParGenRow::Right::Edit)
            control(row.rightName)->setEnabled(fixedAddress);
        else if (row.right == ParGenRow::Right::Octets) {
            for (int n = 1; n <= 4; ++n)
                control(octetName(row.rightName, n))->setEnabled(fixedAddress);
        }
    }
}

void TFParGen::On_Click(QCheckBox* Sender)
{
    const QString name = Sender->objectName();
    if (name == kDhcpCable || name == kDhcpWiFi)
        Move_GroupBoxs();
}

bool TFParGen::KeyPress(QLineEdit* Sender, const QString& Key)
{
    if (Key != QStringLiteral("."))
        return false;
    const OctetKeyRule rule = octetKeyRule(Sender->objectName());
    if (!rule.octetEdit)
        return false;
    if (rule.successor.isEmpty())
        return true;
    QLineEdit* next = edit(rule.successor);
    if (next && next->isEnabled() && next->isVisible()) {
        next->setFocus(Qt::TabFocusReason);
        next->selectAll();
    }
    return true;
}

bool TFParGen::FormMouseWheel(const QPoint& MousePos, int WheelDelta)
{
    const QWidget* area = CPG->viewport();
    if (!area->isVisible() || !area->rect().contains(area->mapFromGlobal(MousePos)))
        return false;
    QScrollBar* bar = CPG->verticalScrollBar();
    const auto step = WheelDelta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    const int lines = QApplication::wheelScrollLines();
    for (int i = 0; i < lines; ++i)
        bar->triggerAction(step);
    return true;
}

void TFParGen::FormResize()
{
    if (width() != m_clientWidth)
        resize(m_clientWidth, height());
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (auto* target = qobject_cast<QLineEdit*>(watched)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (KeyPress(target, key->text()))
                return true;
        }
    } else if (event->type() == QEvent::Wheel && watched == CPG->viewport()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // A sideways tilt is no turn of the wheel: leave it alone.
        if (delta == 0)
            return QDialog::eventFilter(watched, event);
        const QPoint at = wheel->globalPosition().toPoint();
        if (!CPG->viewport()->rect().contains(CPG->viewport()->mapFromGlobal(at)))
            return QDialog::eventFilter(watched, event);
        // Fine-grained wheels (touchpads) send parts of a notch; scroll once
        // a whole notch has come together, so they do not race.
        if ((m_wheelRemainder > 0) != (delta > 0))
            m_wheelRemainder = 0;
        m_wheelRemainder += delta;
        while (std::abs(m_wheelRemainder) >= kWheelNotch) {
            FormMouseWheel(at, m_wheelRemainder);
            m_wheelRemainder -= m_wheelRemainder > 0 ? kWheelNotch : -kWheelNotch;
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFParGen::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        FormShow();
        // Wider captions widen the window after it was placed.
        fitWidthToCaptions();
        uikit::fitOnScreen(this);
        focusFirstControl();
    }
    QDialog::showEvent(event);
}

void TFParGen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TFParGen::focusFirstControl()
{
    for (QWidget* widget : std::as_const(m_tabOrder)) {
        // Start in the first value, not on a panel header.
        if (qobject_cast<QToolButton*>(widget))
            continue;
        if (widget->isEnabled() && !widget->isHidden() && widget->focusPolicy() != Qt::NoFocus &&
            widget->isVisibleTo(this)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget* TFParGen::control(QStringView name) const
{
    return m_controls.value(name.toString());
}

QLineEdit* TFParGen::edit(QStringView name) const
{
    return qobject_cast<QLineEdit*>(control(name));
}

QCheckBox* TFParGen::checkBox(QStringView name) const
{
    return qobject_cast<QCheckBox*>(control(name));
}
