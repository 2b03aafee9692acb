#pragma once

#include <QColor>
#include <QString>

#include <QList>
#include <QMap>
#include <QMargins>
#include <QSize>

class QDialog;
class QFrame;
class QIcon;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The look shared by every window: colours, the title area, the buttons, and
// how hints become tooltips and accessible texts.
namespace uikit {

inline const QColor Window_Colour(248, 247, 237);
inline const QColor Hover_Colour(255, 236, 110);
inline const QColor Pressed_Colour(255, 128, 0);
inline const QColor Grey_Text(105, 105, 105);

// Window background (and button face) in the program's colour.
void applyWindowColours(QWidget* window);

// A wide button with a picture and left-aligned text; yellow under the
// pointer, orange while pressed.
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QIcon& icon);

// A button that shows only its picture; its hint is its accessible name.
QPushButton* makePictureButton(QWidget* parent, const QString& objectName, const QIcon& icon, int size = 36);

// A label in the program's grey, optionally bold and at a point size.
QLabel* makeGreyLabel(QWidget* parent, const QString& objectName, bool bold, int pointSize = 0);

// A one-line label for a text that may be longer than its room, such as a
// path: shown cut in the middle where it must (its start and its file name
// stay), whole as its hint and accessible name. Its width is the layout's,
// never the text's.
QLabel* makeElidedLabel(QWidget* parent, const QString& objectName);
void setElidedText(QLabel* label, const QString& text);

// A thin horizontal line in the given colour.
QFrame* makeRule(QWidget* parent, const QColor& colour);

// The title area P_Title: the code label L_SW_Code over the description
// label L_SW_Desc, on white, with a line below.
struct TitleArea
{
    QWidget* panel = nullptr;
    QLabel* code = nullptr;
    QLabel* desc = nullptr;
};
TitleArea makeTitleArea(QWidget* parent);

// Gives a dialog the program's frame: a title bar with the close button (and
// any extra buttons asked for), the window colours and the title area.
TitleArea makeDialogFrame(QDialog* dialog, Qt::WindowFlags extraButtons = {});

// The dialog's page: the title area on top, edge to edge; the caller adds
// the body below it.
QVBoxLayout* makeDialogPage(QDialog* dialog, const TitleArea& title);

// The button bar P_Button: the leading buttons on the left, the trailing
// ones (OK, Cancel) on the right.
QWidget* makeButtonBar(QWidget* parent, const QList<QPushButton*>& leading, const QList<QPushButton*>& trailing,
                       const QMargins& margins = {});

// A hint is shown as the tooltip and read by screen readers. Controls
// without a caption of their own (picture buttons, octet edits) take it as
// their accessible name too.
void setHint(QWidget* control, const QString& hint);
void setHintAsName(QWidget* control, const QString& hint);

// Sets a caption and keeps the accessible name in step with it.
void setCaption(QPushButton* button, const QString& caption);

// Every opening of the window fits it, frame included, into the available
// area of its screen (a window made for a large screen must not run off a
// laptop's, nor off one scaled to 150 %). With sizes, a resizable window
// also opens at the size the user last gave it, kept under its object name,
// and its size is noted there whenever it closes.
void keepOnScreen(QWidget* window, QMap<QString, QSize>* sizes = nullptr);
// The same fit at once, for a window that changed its own size while opening.
void fitOnScreen(QWidget* window, const QMap<QString, QSize>* sizes = nullptr);

} // namespace uikit
