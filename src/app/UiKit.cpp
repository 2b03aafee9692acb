#include "app/UiKit.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace uikit {

namespace {

QString rgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

QString buttonStyle(bool withFrame)
{
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 3px;"
                          " padding: 4px 10px; text-align: left; color: rgb(40, 40, 40); }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:focus { border: 1px solid rgb(70, 110, 190); }"
                          "QPushButton:disabled { color: rgb(150, 150, 150); }")
        .arg(rgb(Window_Colour), withFrame ? QStringLiteral("rgb(196, 193, 178)") : rgb(Window_Colour),
             rgb(Hover_Colour), rgb(Pressed_Colour));
}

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
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(buttonStyle(true));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

QPushButton* makePictureButton(QWidget* parent, const QString& objectName, const QIcon& icon, int size)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(size - 10, size - 10));
    button->setFixedSize(size, size);
    button->setStyleSheet(buttonStyle(false) + QStringLiteral("QPushButton { padding: 0; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

QLabel* makeGreyLabel(QWidget* parent, const QString& objectName, bool bold, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QString style = QStringLiteral("color: %1;").arg(rgb(Grey_Text));
    if (bold)
        style += QStringLiteral(" font-weight: bold;");
    if (pointSize > 0)
        style += QStringLiteral(" font-size: %1pt;").arg(pointSize);
    label->setStyleSheet(style);
    return label;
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
    auto* rule = new QFrame(area.panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgb(210, 207, 190); border: none;"));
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
