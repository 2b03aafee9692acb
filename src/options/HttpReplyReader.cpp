/*
 * Reads one HTTP/1.x reply incrementally as its bytes arrive. feed() passes each slice to readHead
 * while the head is being read, and to readBody after that; each returns how many bytes it used,
 * and feed() loops until the bytes run out or the state leaves Reading. Once readHead finds the
 * blank line, parseHead takes the status and headers, and for a final reply startBody chooses
 * chunked, Content-Length or until-close framing. During chunked framing m_head is reused as the
 * line buffer through readLine. fail() records why and frees both buffers, and finish() decides
 * what a closed connection means.
 */
#include "options/HttpReplyReader.h"

#include <algorithm>

namespace {

// Strips one "\n" and then one "\r", so CRLF and bare LF lines come out alike.
QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A length of decimal digits only, or -1; anything beyond limit counts as
// limit + 1, so no length can overflow.
qint64 decimalLength(QByteArrayView text, qint64 limit)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        // With limit 999, the text "12345" reaches 1234, is clamped to 1000, and stays there;
        // callers read any result above limit as too long.
        value = std::min(value * 10 + (c - '0'), limit + 1);
    }
    return value;
}

} // namespace

// Returns Failed so that callers can write `return fail(...)`.
HttpReplyReader::State HttpReplyReader::fail(const QString& why)
{
    m_state = State::Failed;
    m_failure = why;
    m_head.clear();
    m_body.clear();
    return m_state;
}

// Headers are kept in arrival order, so a repeated name yields its first value.
QByteArray HttpReplyReader::header(QByteArrayView name) const
{
    for (const auto& [key, value] : m_headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes)
{
    while (m_state == State::Reading && !bytes.isEmpty()) {
        // Bytes left over after the reply is done or failed are never read.
        const qsizetype used = m_part == Part::Head ? readHead(bytes) : readBody(bytes);
        bytes = bytes.sliced(used);
    }
    return m_state;
}

HttpReplyReader::State HttpReplyReader::finish()
{
    if (m_state != State::Reading)
        return m_state;
    // Only a body framed by the close ends well here; an unfinished head, a short Content-Length
    // body or an open chunked body fails.
    if (m_part == Part::Body && m_untilClose) {
        m_state = State::Done;
        return m_state;
    }
    return fail(QStringLiteral("the connection closed before the reply ended"));
}

qsizetype HttpReplyReader::readHead(QByteArrayView bytes)
{
    // A few bytes of what came before may begin the blank line that ends the
    // head.
    const qsizetype before = m_head.size();
    // Takes at most one byte past the limit, which is enough to detect overflow without holding
    // more.
    const qsizetype taken = std::min(bytes.size(), Max_Head_Bytes + 1 - before);
    m_head += bytes.first(taken);
    // A terminator split across feeds can begin up to two bytes back, for example "\n\r" from the
    // previous call followed by "\n" from this one.
    const qsizetype from = std::max<qsizetype>(0, before - 2);
    const qsizetype crlf = m_head.indexOf("\n\r\n", from);
    const qsizetype lf = m_head.indexOf("\n\n", from);
    qsizetype end = -1;
    // Whichever terminator comes first ends the head.
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        end = crlf + 3;
    else if (lf >= 0)
        end = lf + 2;
    if (end < 0 || end > Max_Head_Bytes) {
        if (m_head.size() > Max_Head_Bytes)
            fail(QStringLiteral("the status line and headers run past %1 bytes").arg(Max_Head_Bytes));
        // All bytes are used while the head is still open and within the limit.
        return taken;
    }
    m_head.truncate(end);
    // After an interim reply m_part stays Head, and the cleared buffer collects the next head.
    if (parseHead())
        m_head.clear();
    // Only the head's own bytes count as used; bytes after it were cut off by truncate and are fed
    // again as body.
    return end - before;
}

bool HttpReplyReader::parseHead()
{
    const QList<QByteArray> lines = m_head.split('\n');
    const QByteArrayView statusLine = withoutLineEnd(lines.first());
    // HTTP/1.x, a blank, three digits, then a blank and the reason or nothing.
    const bool wellFormed = statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.") && statusLine[7] >= '0' &&
                            statusLine[7] <= '9' && statusLine[8] == ' ' &&
                            decimalLength(statusLine.sliced(9, 3), 999) >= 0 &&
                            (statusLine.size() == 12 || statusLine[12] == ' ');
    if (!wellFormed) {
        fail(QStringLiteral("no HTTP status line"));
        return false;
    }
    // "HTTP/1.1 404 Not Found" gives 404.
    m_status = int(decimalLength(statusLine.sliced(9, 3), 999));
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = withoutLineEnd(lines[i]);
        if (line.isEmpty())
            continue;
        if (isBlank(line.front())) {
            // A header folded onto the next line.
            if (m_headers.isEmpty()) {
                fail(QStringLiteral("a continuation line before any header"));
                return false;
            }
            // A folded line joins the previous header's value with one space.
            m_headers.back().second += ' ' + trimmedBlanks(line).toByteArray();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon > 0 ? line.first(colon) : QByteArrayView();
        // The colon must come after a name with no blanks, so ":x" and "Host :" both fail.
        if (name.isEmpty() || std::any_of(name.begin(), name.end(), isBlank)) {
            fail(QStringLiteral("a header line without a name"));
            return false;
        }
        m_headers.append({name.toByteArray(), trimmedBlanks(line.sliced(colon + 1)).toByteArray()});
    }
    // 101 fails instead of being skipped like the other 1xx codes.
    if (m_status == 101) {
        fail(QStringLiteral("the site switches protocols"));
        return false;
    }
    if (m_status >= 100 && m_status < 200)
        return true; // an interim reply: the real one follows
    startBody();
    return m_state != State::Failed;
}

void HttpReplyReader::startBody()
{
    m_part = Part::Body;
    // 204 and 304 carry no body, whatever the headers say.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    const QByteArray coding = header("Transfer-Encoding");
    if (!coding.isEmpty()) {
        // Chunked when it is the last coding; otherwise the body runs until
        // the connection closes.
        const QByteArrayView last = trimmedBlanks(QByteArrayView(coding).sliced(coding.lastIndexOf(',') + 1));
        // "gzip, chunked" gives "chunked"; with no comma, lastIndexOf returns -1, so the whole
        // value is used. Transfer-Encoding wins over Content-Length.
        if (last.compare("chunked", Qt::CaseInsensitive) == 0)
            m_part = Part::ChunkSize;
        else
            m_untilClose = true;
        return;
    }
    qint64 length = -1;
    for (const auto& [key, value] : std::as_const(m_headers)) {
        if (QByteArrayView(key).compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // Repeated Content-Length headers must agree; an oversized value clamps to m_maxBody + 1
        // and fails just below.
        const qint64 given = decimalLength(value, m_maxBody);
        if (given < 0 || (length >= 0 && given != length)) {
            fail(QStringLiteral("a Content-Length that is no length"));
            return;
        }
        length = given;
    }
    if (length > m_maxBody) {
        fail(QStringLiteral("a body longer than %1 bytes").arg(m_maxBody));
    } else if (length == 0) {
        m_state = State::Done;
    } else if (length > 0) {
        m_left = length;
    } else {
        m_untilClose = true;
    }
}

qsizetype HttpReplyReader::readLine(QByteArrayView bytes, bool& complete)
{
    const qsizetype lineEnd = bytes.indexOf('\n');
    const qsizetype used = lineEnd < 0 ? bytes.size() : lineEnd + 1;
    // The whole line counts as used even past the cap, so the feed loop does not re-feed it.
    m_head += bytes.first(std::min(used, Max_Head_Bytes + 1 - m_head.size()));
    complete = lineEnd >= 0 && m_head.size() <= Max_Head_Bytes;
    if (m_head.size() > Max_Head_Bytes)
        fail(QStringLiteral("a line of the chunked body runs past %1 bytes").arg(Max_Head_Bytes));
    return used;
}

bool HttpReplyReader::takeBody(QByteArrayView bytes)
{
    // Compared as a remainder so the sum cannot overflow.
    if (bytes.size() > m_maxBody - m_body.size()) {
        fail(QStringLiteral("a body longer than %1 bytes").arg(m_maxBody));
        return false;
    }
    m_body += bytes;
    return true;
}

qsizetype HttpReplyReader::readBody(QByteArrayView bytes)
{
    switch (m_part) {
    case Part::Head:
        break;
    case Part::Body:
    case Part::ChunkData: {
        const qsizetype used = m_untilClose ? bytes.size() : qsizetype(std::min<qint64>(m_left, bytes.size()));
        // The failed state stops the feed loop.
        if (!takeBody(bytes.first(used)))
            return used;
        m_left -= used;
        if (!m_untilClose && m_left == 0) {
            if (m_part == Part::Body)
                m_state = State::Done;
            else
                m_part = Part::ChunkEnd;
        }
        return used;
    }
    case Part::ChunkSize:
    case Part::ChunkEnd:
    case Part::Trailers: {
        bool complete = false;
        const qsizetype used = readLine(bytes, complete);
        if (!complete)
            return used;
        const QByteArray line = withoutLineEnd(m_head).toByteArray();
        m_head.clear();
        if (m_part == Part::ChunkEnd) {
            if (!line.isEmpty())
                fail(QStringLiteral("a chunk longer than its size"));
            m_part = Part::ChunkSize;
        } else if (m_part == Part::Trailers) {
            // Only the trailers' sizes are kept, not their text.
            m_trailerBytes += line.size();
            if (line.isEmpty())
                m_state = State::Done;
            else if (m_trailerBytes > Max_Head_Bytes)
                fail(QStringLiteral("the trailers run past %1 bytes").arg(Max_Head_Bytes));
        } else {
            // Hexadecimal digits, then maybe blanks and extensions.
            qint64 size = 0;
            qsizetype digits = 0;
            while (digits < line.size() && hexValue(line[digits]) >= 0) {
                // Clamped like decimalLength: with m_maxBody 65536, any long run of hex digits
                // stops at 65537.
                size = std::min<qint64>(size * 16 + hexValue(line[digits]), qint64(m_maxBody) + 1);
                ++digits;
            }
            // "1a;ext" and "1a " pass; "1g" fails.
            if (digits == 0 || (digits < line.size() && line[digits] != ';' && !isBlank(line[digits]))) {
                fail(QStringLiteral("a chunk size that is no number"));
            } else if (size > m_maxBody - m_body.size()) {
                fail(QStringLiteral("a body longer than %1 bytes").arg(m_maxBody));
            } else if (size == 0) {
                m_part = Part::Trailers;
            } else {
                m_part = Part::ChunkData;
                m_left = size;
            }
        }
        return used;
    }
    }
    // feed() calls this only outside the Head part, so the switch covers every part it receives.
    return bytes.size();
}
