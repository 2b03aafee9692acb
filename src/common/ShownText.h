#pragma once

#include <QString>

class QJsonDocument;

// Text from outside the program (a device name read from a bank file, a
// rule's Mnemonic, a language file's text, a path given on the command line)
// as a terminal or a page shows it. Such a text may hold characters that act
// rather than show: ESC starts a terminal sequence that can retitle or clear
// the window, most control characters cannot stand in XML at all, and a
// bidirectional override turns the text after it around, so the paper would
// read "?emandev" where the device holds "devname?". Each of them is shown as
// an escape instead:
//
//   \xHH    a control character below U+0080 (tab, CR and LF included) and DEL
//   \uHHHH  a control character U+0080 to U+009F; a bidirectional mark,
//           embedding, override or isolate (U+061C, U+200E, U+200F,
//           U+202A to U+202E, U+2066 to U+2069); U+FFFE and U+FFFF, which XML
//           cannot hold; a lone surrogate
//   \xHH    a byte of a path that is no UTF-8, as pathFromBytes keeps it
//           (U+DC80 to U+DCFF)
//
// Every other character is kept, the backslash too, so a text without such
// characters shows exactly as before, and escaping twice changes nothing.
QString shownText(const QString& text);

// A path the way its system writes it (backslashes on Windows), shown as
// shownText shows a text.
QString shownPath(const QString& path);

// Whether shownText escapes this character (a surrogate counts when it is not
// part of a pair).
bool isEscapedWhenShown(char32_t c);

// The document as indented JSON text, every character shownText escapes
// written as JSON's own \uHHHH escape: the same values for a JSON reader,
// nothing that acts for a terminal. (Qt's writer already escapes the control
// characters below U+0020; outside strings JSON holds only ASCII.)
QString shownJson(const QJsonDocument& document);

// text as one JSON string, quotes included, escaped as shownJson escapes:
// for output too large to build as a QJsonDocument first.
QString shownJsonString(const QString& text);
