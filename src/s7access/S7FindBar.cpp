#include "s7access/S7FindBar.h"

#include "app/Icons.h"
#include "app/UiKit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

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

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(E_Find);
    layout->addWidget(Btn_Find_Previous);
    layout->addWidget(Btn_Find_Next);
    layout->addWidget(L_Find_Count);
    layout->addStretch(1);
    layout->addWidget(Btn_Find_Close);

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

void S7FindBar::open()
{
    show();
    E_Find->setFocus(Qt::ShortcutFocusReason);
    E_Find->selectAll();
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

bool S7FindBar::eventFilter(QObject* watched, QEvent* event)
{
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
