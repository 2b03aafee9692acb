#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The one whole-number conversion of the program. Every validation and the
// image compiler go through it, so a value that passes a check compiles to
// the very number that was checked.
//
// Accepted: leading blanks (spaces), an optional '+' or '-', then one or more
// decimal digits and nothing after them, within the signed 32-bit range.
// Anything else (the empty text, trailing blanks, hexadecimal, a number out of
// range) is not a number.
std::optional<int> parseWholeNumber(QStringView text);

// parseWholeNumber with a fallback for texts that are not a number.
int strToIntDef(QStringView text, int fallback);

// Removes blanks and control characters at both ends: every character whose
// code is at most that of the blank (so line breaks and tabs go too).
QString trimBlanksAndControls(QStringView text);
// The same as a view into text, without a copy.
QStringView trimmedBlanksAndControls(QStringView text);

// Flags in files: only "1" (settings, communication parameters) or "Y" (S7
// rules) means on; every other text, the empty one included, means off.
inline bool isFlagOne(QStringView text)
{
    return text == u"1";
}
inline bool isFlagYes(QStringView text)
{
    return text == u"Y";
}
inline QString flagOneText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
inline QString flagYesText(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Bytes as Windows-1252, the code page Windows programs save "ANSI" text in
// (a spreadsheet's CSV, a language file written with Notepad). Every byte
// gives one character; the five bytes the code page leaves undefined give
// the control character of the same code.
QString decodeWindows1252(QByteArrayView bytes);

// Whether the bytes are UTF-8 throughout (a byte-order mark included).
bool isValidUtf8(QByteArrayView bytes);

// The code point of the UTF-8 sequence at p and its length, or a length of 0
// when the bytes there are no UTF-8 (overlong forms and encoded surrogates
// included). The one UTF-8 reader of the byte-by-byte scans (CSV fields,
// path bytes).
int utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& code);
