#include "app/UiKit.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace uikit {

namespace {

const QColor kFrame(196, 193, 178);
const QColor kFocusFrame(70, 110, 190);
const QColor kText(40, 40, 40);
const QColor kDisabledText(150, 150, 150);

// The program's button: its own colours (yellow under the pointer, orange
// while pressed), a picture and left-aligned text. It paints itself rather
// than through a style sheet, which would be parsed once per button and
// slows the start of every window.
class ProgramButton : public QPushButton
{
public:
    ProgramButton(QWidget* parent, bool framed) : QPushButton(parent), m_framed(framed)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int iconWidth = icon().isNull() ? 0 : iconSize().width();
        const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
        const int gap = iconWidth > 0 && textWidth > 0 ? kGap : 0;
        const int height = std::max(iconSize().height(), metrics.height()) + 2 * kPadding;
        return {iconWidth + gap + textWidth + 2 * kSidePadding, height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = isDown() || isChecked()       ? Pressed_Colour
                            : underMouse() && isEnabled() ? Hover_Colour
                                                          : Window_Colour;
        const QColor border = hasFocus() ? kFocusFrame : m_framed ? kFrame : fill;
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

        const bool onlyIcon = text().isEmpty();
        QRect area = rect().adjusted(onlyIcon ? 0 : kSidePadding, 0, onlyIcon ? 0 : -kSidePadding, 0);
        if (!icon().isNull()) {
            const QSize size = iconSize();
            const QRect iconRect(onlyIcon ? area.center().x() - size.width() / 2 + 1 : area.left(),
                                 area.center().y() - size.height() / 2 + 1, size.width(), size.height());
            icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
            area.setLeft(iconRect.right() + 1 + kGap);
        }
        if (!onlyIcon) {
            painter.setPen(isEnabled() ? kText : kDisabledText);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
        }
    }

private:
    static constexpr int kPadding = 4;
    static constexpr int kSidePadding = 10;
    static constexpr int kGap = 6;
    bool m_framed;
};

// Keeps its whole text and shows as much of it as its width holds.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setWholeText(const QString& text)
    {
        m_whole = text;
        setToolTip(text);
        setAccessibleName(text);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_whole, Qt::ElideMiddle, contentsRect().width())); }

    QString m_whole;
};

} // namespace

void applyWindowColours(QWidget* window)
{
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, Window_Colour);
    colours.setColor(QPalette::Button, Window_Colour);
    window->setPalette(colours);
    window->setAutoFillBackground(true);
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QIcon& icon)
{
    auto* button = new ProgramButton(parent, true);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    return button;
}

QPushButton* makePictureButton(QWidget* parent, const QString& objectName, const QIcon& icon, int size)
{
    auto* button = new ProgramButton(parent, false);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(size - 10, size - 10));
    button->setFixedSize(size, size);
    return button;
}

QLabel* makeElidedLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void setElidedText(QLabel* label, const QString& text)
{
    if (auto* elided = dynamic_cast<ElidedLabel*>(label))
        elided->setWholeText(text);
    else
        label->setText(text);
}

QLabel* makeGreyLabel(QWidget* parent, const QString& objectName, bool bold, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Grey_Text);
    label->setPalette(colours);
    QFont font = label->font();
    font.setBold(bold);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

QFrame* makeRule(QWidget* parent, const QColor& colour)
{
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette colours = rule->palette();
    colours.setColor(QPalette::Window, colour);
    rule->setPalette(colours);
    return rule;
}

TitleArea makeTitleArea(QWidget* parent)
{
    TitleArea area;
    area.panel = new QFrame(parent);
    area.panel->setObjectName(QStringLiteral("P_Title"));
    area.panel->setAutoFillBackground(true);
    QPalette white = area.panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    area.panel->setPalette(white);
    area.code = makeGreyLabel(area.panel, QStringLiteral("L_SW_Code"), false, 18);
    area.desc = makeGreyLabel(area.panel, QStringLiteral("L_SW_Desc"), true);
    auto* layout = new QVBoxLayout(area.panel);
    layout->setSpacing(0);
    layout->addWidget(area.code);
    layout->addWidget(area.desc);

    // A thin rule under the title, part of the panel so it moves with it.
    QFrame* rule = makeRule(area.panel, QColor(210, 207, 190));
    layout->addSpacing(6);
    layout->addWidget(rule);
    layout->setContentsMargins(14, 8, 14, 0);
    return area;
}

TitleArea makeDialogFrame(QDialog* dialog, Qt::WindowFlags extraButtons)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           extraButtons);
    applyWindowColours(dialog);
    return makeTitleArea(dialog);
}

QVBoxLayout* makeDialogPage(QDialog* dialog, const TitleArea& title)
{
    auto* page = new QVBoxLayout(dialog);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(title.panel);
    return page;
}

namespace {

// Lays its widgets out left to right at their preferred sizes and starts a
// new line where the width runs out, so a row of captioned buttons is never
// squeezed until its captions are cut off: on a narrow window it grows
// downwards instead.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        // All on one line.
        QSize size;
        for (const QLayoutItem* item : m_items) {
            const QSize hint = item->sizeHint();
            size.rwidth() += hint.width() + (size.width() > 0 ? spacing() : 0);
            size.setHeight(std::max(size.height(), hint.height()));
        }
        return size;
    }
    QSize minimumSize() const override
    {
        // The widest item, on a line of its own.
        QSize size;
        for (const QLayoutItem* item : m_items)
            size = size.expandedTo(item->sizeHint());
        return size;
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // The height the items take in rect's width; places them when apply.
    int arrange(const QRect& rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
};

} // namespace

QWidget* makeButtonBar(QWidget* parent, const QList<QPushButton*>& leading, const QList<QPushButton*>& trailing,
                       const QMargins& margins)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("P_Button"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(margins);
    if (!leading.isEmpty()) {
        auto* tools = new QWidget(bar);
        auto* flow = new FlowLayout(tools);
        flow->setSpacing(layout->spacing());
        for (QPushButton* button : leading)
            flow->addWidget(button);
        layout->addWidget(tools, 1);
    } else {
        layout->addStretch(1);
    }
    for (QPushButton* button : trailing)
        layout->addWidget(button, 0, Qt::AlignBottom);
    return bar;
}

void setHint(QWidget* control, const QString& hint)
{
    control->setToolTip(hint);
    control->setAccessibleDescription(hint);
}

void setHintAsName(QWidget* control, const QString& hint)
{
    setHint(control, hint);
    control->setAccessibleName(hint);
}

void setCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
}

namespace {

// Room for a title bar and borders, which a window manager adds only once
// the window is up.
const QMargins kFrameAllowance(8, 32, 8, 8);

bool resizable(const QWidget* window)
{
    return window->minimumSize() != window->maximumSize();
}

class ScreenFitter : public QObject
{
public:
    ScreenFitter(QWidget* window, QMap<QString, QSize>* sizes) : QObject(window), m_window(window), m_sizes(sizes) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show && !event->spontaneous())
                fitOnScreen(m_window, m_sizes);
            else if (event->type() == QEvent::Hide && !event->spontaneous())
                note();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note()
    {
        if (m_sizes && resizable(m_window) && !m_window->isMaximized() && !m_window->isFullScreen())
            m_sizes->insert(m_window->objectName(), m_window->size());
    }

    QWidget* m_window;
    QMap<QString, QSize>* m_sizes;
};

} // namespace

void keepOnScreen(QWidget* window, QMap<QString, QSize>* sizes)
{
    window->installEventFilter(new ScreenFitter(window, sizes));
}

void fitOnScreen(QWidget* window, const QMap<QString, QSize>* sizes)
{
    const QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (anchor && !anchor->isVisible())
        anchor = nullptr;
    const QScreen* screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry().marginsRemoved(kFrameAllowance);
    QSize size = window->size();
    if (sizes && resizable(window)) {
        const auto remembered = sizes->constFind(window->objectName());
        if (remembered != sizes->cend())
            size = remembered->expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    }
    // Never larger than the screen shows, and never below what the window
    // itself needs.
    size = size.boundedTo(area.size()).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // Where it was when that is still on the screen; else over the window
    // it belongs to, or in the middle of the screen; inside the area always.
    QRect placed(QPoint(), size);
    if (window->testAttribute(Qt::WA_Moved) && area.contains(QRect(window->pos(), size)))
        placed.moveTopLeft(window->pos());
    else
        placed.moveCenter(anchor ? anchor->frameGeometry().center() : area.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - size.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - size.height() + 1)));
    window->move(placed.topLeft());
}

} // namespace uikit
