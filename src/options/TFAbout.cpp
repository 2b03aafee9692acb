/*
 * Builds a small fixed-size About dialog showing the logo, a link to the maker's home page and the
 * program's description, software code and version from Shared_State, plus a constant document
 * code. The constructor creates the widgets and layouts, then calls FormShow. showEvent calls
 * FormShow again on each showing, so the labels follow the current shared values. The link label
 * and the logo both lead to Label4Click: the label through linkActivated, the logo through the
 * dialog's event filter.
 */
#include "options/TFAbout.h"

#include "app/Icons.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "options/MakerSite.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's fixed size is applied in FormShow. kLogoSize is the square used for both the logo
// pixmap and its label.
constexpr int kClientWidth = 425;
constexpr int kClientHeight = 148;
constexpr int kLogoSize = 80;

// Shown as the document code in Label12; unlike the other values it does not come from
// Shared_State.
const QString kManualCode = QStringLiteral("GM20417");

// Plain text format shows the shared values literally, so a text containing markup is never
// rendered as rich text.
QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text, bool bold = false)
{
    QLabel* label = uikit::makeGreyLabel(parent, QString::fromLatin1(objectName), bold);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

TFAbout::TFAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About..."));
    uikit::applyWindowColours(this);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(programIcon(IconKind::Logo).pixmap(kLogoSize, kLogoSize));
    Image2->setFixedSize(kLogoSize, kLogoSize);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setAccessibleName(makerSiteText());
    // The filter lets eventFilter turn a left click on the logo into the same action as the link.
    Image2->installEventFilter(this);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Software Quendil "), true);
    // Labels left empty here get their text in FormShow.
    Label2 = makeLabel(this, "Label2", QString(), true);
    Label6 = makeLabel(this, "Label6", QStringLiteral("Software Code : "));
    Label9 = makeLabel(this, "Label9", QString(), true);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Version :"));
    Label10 = makeLabel(this, "Label10", QString(), true);
    Label8 = makeLabel(this, "Label8", QStringLiteral("Document Code :"));
    Label12 = makeLabel(this, "Label12", QString(), true);

    // The web address reads as a link and is reachable with the keys.
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::RichText);
    // The address and text are HTML-escaped because the label is rich text. With external links
    // off, activating the link only emits linkActivated, so opening always goes through
    // Label4Click.
    Label4->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: rgb(41, 98, 176);\">%2</a>")
            .arg(makerHomePageUrl(Shared_State::SW_Code).toString().toHtmlEscaped(), makerSiteText().toHtmlEscaped()));
    Label4->setTextInteractionFlags(Qt::TextBrowserInteraction);
    Label4->setOpenExternalLinks(false);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setAccessibleName(makerSiteText());
    // The link string is ignored; Label4Click builds the address again from SW_Code.
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });

    LbButton1 = uikit::makeButton(this, QStringLiteral("LbButton1"), programIcon(IconKind::Ok));
    uikit::setCaption(LbButton1, QStringLiteral("OK"));
    LbButton1->setDefault(true);
    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Who the program is on the left of the logo's column, the OK button in
    // the bottom right corner: everything fits the small fixed window.
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(1);
    facts->addWidget(Label6, 0, 0);
    facts->addWidget(Label9, 0, 1);
    facts->addWidget(Label3, 1, 0);
    facts->addWidget(Label10, 1, 1);
    facts->addWidget(Label8, 2, 0);
    facts->addWidget(Label12, 2, 1);
    facts->setColumnStretch(2, 1);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(Label1);
    text->addWidget(Label2);
    text->addSpacing(6);
    text->addLayout(facts);
    text->addStretch(1);
    text->addWidget(Label4, 0, Qt::AlignLeft);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(12, 10, 12, 10);
    page->setSpacing(14);
    page->addWidget(Image2, 0, Qt::AlignTop);
    page->addLayout(text, 1);
    page->addWidget(LbButton1, 0, Qt::AlignBottom);

    // Gives the labels their text and the window its size before the first showing.
    FormShow();
}

void TFAbout::FormShow()
{
    Label2->setText(Shared_State::SW_Desc);
    Label9->setText(Shared_State::SW_Code);
    Label10->setText(Shared_State::SW_Version);
    Label12->setText(kManualCode);
    setFixedSize(kClientWidth, kClientHeight);
    uikit::keepOnScreen(this);
}

void TFAbout::Label4Click()
{
    QDesktopServices::openUrl(makerHomePageUrl(Shared_State::SW_Code));
}

void TFAbout::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a release inside the logo counts, so pressing and dragging off it does nothing.
        // Returning true stops the event from going further.
        if (mouse->button() == Qt::LeftButton && Image2->rect().contains(mouse->position().toPoint())) {
            Label4Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
