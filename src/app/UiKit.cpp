#include "app/UiKit.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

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

QWidget* makeButtonBar(QWidget* parent, const QList<QPushButton*>& leading, const QList<QPushButton*>& trailing,
                       const QMargins& margins)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("P_Button"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(margins);
    for (QPushButton* button : leading)
        layout->addWidget(button);
    layout->addStretch(1);
    for (QPushButton* button : trailing)
        layout->addWidget(button);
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

} // namespace uikit
