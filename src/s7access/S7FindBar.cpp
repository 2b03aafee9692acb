#include "s7access/S7FindBar.h"

#include "app/Icons.h"
#include "app/UiKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

S7FindBar::S7FindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Find"));
    E_Find = new QLineEdit(this);
    E_Find->setObjectName(QStringLiteral("E_Find"));
    E_Find->setClearButtonEnabled(true);
    E_Find->setMinimumWidth(260);
    L_Find_Count = new QLabel(this);
    L_Find_Count->setObjectName(QStringLiteral("L_Find_Count"));
    L_Find_Count->setMinimumWidth(L_Find_Count->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));

    const auto makeToolButton = [this](const QString& name, const QIcon& icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(icon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    Btn_Find_Previous = makeToolButton(QStringLiteral("Btn_Find_Previous"), programIcon(IconKind::Previous));
    Btn_Find_Next = makeToolButton(QStringLiteral("Btn_Find_Next"), programIcon(IconKind::Next));
    Btn_Find_Close = makeToolButton(QStringLiteral("Btn_Find_Close"), programIcon(IconKind::Cancel));

    CB_Whole_Cell = new QCheckBox(this);
    CB_Whole_Cell->setObjectName(QStringLiteral("CB_Whole_Cell"));
    CB_Match_Case = new QCheckBox(this);
    CB_Match_Case->setObjectName(QStringLiteral("CB_Match_Case"));

    P_Replace = new QWidget(this);
    P_Replace->setObjectName(QStringLiteral("P_Replace"));
    E_Replace = new QLineEdit(P_Replace);
    E_Replace->setObjectName(QStringLiteral("E_Replace"));
    E_Replace->setMinimumWidth(260);
    Btn_Replace = new QPushButton(P_Replace);
    Btn_Replace->setObjectName(QStringLiteral("Btn_Replace"));
    Btn_Replace_All = new QPushButton(P_Replace);
    Btn_Replace_All->setObjectName(QStringLiteral("Btn_Replace_All"));
    auto* replaceRow = new QHBoxLayout(P_Replace);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    replaceRow->addWidget(E_Replace);
    replaceRow->addWidget(Btn_Replace);
    replaceRow->addWidget(Btn_Replace_All);
    replaceRow->addStretch(1);
    P_Replace->hide();

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(4);
    findRow->addWidget(E_Find);
    findRow->addWidget(Btn_Find_Previous);
    findRow->addWidget(Btn_Find_Next);
    findRow->addWidget(L_Find_Count);
    findRow->addWidget(CB_Whole_Cell);
    findRow->addWidget(CB_Match_Case);
    findRow->addStretch(1);
    findRow->addWidget(Btn_Find_Close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(findRow);
    layout->addWidget(P_Replace);

    connect(CB_Whole_Cell, &QCheckBox::toggled, this, &S7FindBar::optionsChanged);
    connect(CB_Match_Case, &QCheckBox::toggled, this, &S7FindBar::optionsChanged);
    connect(Btn_Replace, &QPushButton::clicked, this, &S7FindBar::replaceRequested);
    connect(Btn_Replace_All, &QPushButton::clicked, this, &S7FindBar::replaceAllRequested);
    E_Replace->installEventFilter(this);

    connect(E_Find, &QLineEdit::textEdited, this, &S7FindBar::textEdited);
    connect(Btn_Find_Next, &QToolButton::clicked, this, &S7FindBar::nextRequested);
    connect(Btn_Find_Previous, &QToolButton::clicked, this, &S7FindBar::previousRequested);
    connect(Btn_Find_Close, &QToolButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });
    E_Find->installEventFilter(this);
    hide();
}

QString S7FindBar::text() const
{
    return E_Find->text();
}

QString S7FindBar::replacement() const
{
    return E_Replace->text();
}

FindOptions S7FindBar::options() const
{
    return {CB_Whole_Cell->isChecked(), CB_Match_Case->isChecked()};
}

bool S7FindBar::replacing() const
{
    return isVisible() && P_Replace->isVisible();
}

void S7FindBar::open(bool withReplace)
{
    P_Replace->setVisible(withReplace);
    show();
    QLineEdit* first = withReplace && !E_Find->text().isEmpty() ? E_Replace : E_Find;
    first->setFocus(Qt::ShortcutFocusReason);
    first->selectAll();
}

void S7FindBar::showCount(int current, int count, const QString& noMatch)
{
    if (count == 0)
        L_Find_Count->setText(E_Find->text().isEmpty() ? QString() : noMatch);
    else
        L_Find_Count->setText(QStringLiteral("%1 / %2").arg(current).arg(count));
    // A search that finds nothing is marked in the field as well.
    QPalette palette = E_Find->palette();
    const bool missed = count == 0 && !E_Find->text().isEmpty();
    palette.setColor(QPalette::Base,
                     missed ? QColor(255, 215, 215) : E_Find->style()->standardPalette().color(QPalette::Base));
    E_Find->setPalette(palette);
}

void S7FindBar::setTexts(const QString& placeholder, const QString& previous, const QString& next, const QString& close)
{
    E_Find->setPlaceholderText(placeholder);
    uikit::setHintAsName(E_Find, placeholder);
    uikit::setHintAsName(Btn_Find_Previous, previous);
    uikit::setHintAsName(Btn_Find_Next, next);
    uikit::setHintAsName(Btn_Find_Close, close);
    L_Find_Count->setAccessibleName(placeholder);
}

void S7FindBar::setReplaceTexts(const QString& placeholder, const QString& wholeCell, const QString& matchCase,
                                const QString& replace, const QString& replaceHint, const QString& replaceAll,
                                const QString& replaceAllHint)
{
    E_Replace->setPlaceholderText(placeholder);
    uikit::setHintAsName(E_Replace, placeholder);
    CB_Whole_Cell->setText(wholeCell);
    CB_Match_Case->setText(matchCase);
    Btn_Replace->setText(replace);
    uikit::setHint(Btn_Replace, replaceHint);
    Btn_Replace_All->setText(replaceAll);
    uikit::setHint(Btn_Replace_All, replaceAllHint);
}

bool S7FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == E_Replace && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT replaceRequested();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            Q_EMIT closed();
            return true;
        }
    }
    if (watched == E_Find && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (modifiers == Qt::ShiftModifier)
                Q_EMIT previousRequested();
            else
                Q_EMIT nextRequested();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            Q_EMIT closed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
