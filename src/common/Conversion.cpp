/*
 * Turns texts into whole numbers, trims blanks and control characters, and reads bytes as
 * Windows-1252 or UTF-8. strToIntDef is parseWholeNumber with a fallback. isValidUtf8 checks a
 * whole buffer through Qt's decoder, while utf8Sequence reads one sequence at a time for callers
 * that step through bytes themselves.
 */
#include "common/Conversion.h"

#include <QStringDecoder>

#include <cstdint>

std::optional<int> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, not tabs, so "\t5" is not a number.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The empty text, or blanks and a sign with no digit after them, end here.
    if (i == n)
        return std::nullopt;
    // The magnitude may reach 2^31 for the most negative number; stop as soon
    // as it passes that, so long digit strings cannot overflow.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    // Only the negative side may reach 2^31: "-2147483648" gives 2147483648 and becomes the
    // smallest int, while "2147483648" is refused.
    if (!negative && magnitude == limit)
        return std::nullopt;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QStringView trimmedBlanksAndControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code up to 0x20 counts, so tabs, line breaks and NUL go as well; an all-blank text
    // gives an empty view.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString trimBlanksAndControls(QStringView text)
{
    return trimmedBlanksAndControls(text).toString();
}

int strToIntDef(QStringView text, int fallback)
{
    return parseWholeNumber(text).value_or(fallback);
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 and from 0xA0 on keep their code, as in Latin-1; only 0x80..0x9F go
        // through the table.
        text.append(QChar(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte)));
    }
    return text;
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder decodes only when its result is taken.
    const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

int utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& code)
{
    // p must lie before end, since the lead byte is read unchecked; a byte below 0x80 is a whole
    // character.
    const unsigned lead = p[0];
    int length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        // Continuation bytes (0x80..0xBF), the leads 0xC0 and 0xC1 and every lead from 0xF5 on
        // start no sequence.
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        code = code << 6 | (p[i] & 0x3F);
    }
    // Three bytes must carry at least 0x800 and no surrogate, and four bytes at least 0x10000 and
    // at most 0x10FFFF, so no code point is accepted in a longer form than it needs.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        return 0;
    return length;
}
