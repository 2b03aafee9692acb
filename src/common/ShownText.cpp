#include "common/ShownText.h"

#include <QDir>
#include <QJsonDocument>

namespace {

bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Where pathFromBytes keeps a byte that is no UTF-8.
bool isKeptByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

void appendEscape(QString& out, char16_t unit)
{
    if (unit < 0x80 || isKeptByte(unit))
        out += QStringLiteral("\\x%1").arg(unit & 0xFF, 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
}

// The length of the code unit run at i that stays as it is: a surrogate pair
// is 2, a unit to escape 0, any other unit 1.
int keptLength(const QString& text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
        return 2;
    return isEscapedWhenShown(unit) ? 0 : 1;
}

} // namespace

bool isEscapedWhenShown(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiControl(c) || c == 0xFFFE || c == 0xFFFF ||
           (c >= 0xD800 && c <= 0xDFFF);
}

QString shownText(const QString& text)
{
    // Nearly every text holds nothing to escape and is given back as it is,
    // without a copy.
    qsizetype i = 0;
    int length = 0;
    while (i < text.size() && (length = keptLength(text, i)) > 0)
        i += length;
    if (i == text.size())
        return text;
    QString shown = text.first(i);
    while (i < text.size()) {
        length = keptLength(text, i);
        if (length == 0)
            appendEscape(shown, text[i].unicode());
        else
            shown += QStringView(text).sliced(i, length);
        i += length == 0 ? 1 : length;
    }
    return shown;
}

QString shownPath(const QString& path)
{
    return shownText(QDir::toNativeSeparators(path));
}

QString shownJson(const QJsonDocument& document)
{
    // A control character below U+0020 is the layout's own line end here:
    // inside strings the writer has escaped them all already.
    const QString json = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    QString shown;
    shown.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const int length = json[i].unicode() < 0x20 ? 1 : keptLength(json, i);
        if (length == 0) {
            shown += QStringLiteral("\\u%1").arg(json[i].unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += QStringView(json).sliced(i, length);
            i += length - 1;
        }
    }
    return shown;
}

QString shownJsonString(const QString& text)
{
    QString json;
    json.reserve(text.size() + 2);
    json += u'"';
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        const int length = keptLength(text, i);
        if (c == u'"' || c == u'\\') {
            json += u'\\';
            json += QChar(c);
            ++i;
        } else if (length == 0) {
            json += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
            ++i;
        } else {
            json += QStringView(text).sliced(i, length);
            i += length;
        }
    }
    json += u'"';
    return json;
}
