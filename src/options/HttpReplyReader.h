#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// One HTTP/1.x reply, read as its bytes arrive, within fixed limits: the
// status line and headers of each reply at most Max_Head_Bytes, a chunk-size
// line or the trailers no more, the body at most the limit given. Whatever a
// site sends, the reader holds no more than these limits and reads each byte
// once; past a limit, or on bytes that are no HTTP, it fails and takes no
// more.
//
// The body ends as the headers say: chunked (Transfer-Encoding), or after
// Content-Length bytes, or when the connection closes (finish()). Interim
// replies (1xx) are skipped. Content codings are not undone: the version
// check asks for none.
class HttpReplyReader
{
public:
    static constexpr qsizetype Max_Head_Bytes = 16 * 1024;

    enum class State
    {
        Reading,
        Done,
        Failed,
    };

    explicit HttpReplyReader(qsizetype maxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // Takes the next bytes of the connection; the state after them.
    State feed(QByteArrayView bytes);
    // The connection closed: a body that runs until then is complete, any
    // other reply not finished has failed.
    State finish();

    State state() const { return m_state; }
    int status() const { return m_status; }
    // The value of the first header of that name (any letter case), without
    // blanks around it; empty when there is none.
    QByteArray header(QByteArrayView name) const;
    const QByteArray& body() const { return m_body; }
    // Why the reader failed, for a developer's eyes.
    const QString& failure() const { return m_failure; }

private:
    enum class Part
    {
        Head,
        Body,      // Content-Length bytes, or until the connection closes
        ChunkSize, // a chunk-size line
        ChunkData, // the chunk's bytes
        ChunkEnd,  // the line end after them
        Trailers,  // header lines after the last chunk
    };

    State fail(const QString& why);
    // Takes bytes of the head; returns how many it used (all while the head
    // goes on).
    qsizetype readHead(QByteArrayView bytes);
    bool parseHead();
    void startBody();
    qsizetype readBody(QByteArrayView bytes);
    // A line that ends within bytes, added to m_line; returns the bytes used
    // and whether the line is complete.
    qsizetype readLine(QByteArrayView bytes, bool& complete);
    bool takeBody(QByteArrayView bytes);

    qsizetype m_maxBody;
    State m_state = State::Reading;
    Part m_part = Part::Head;
    QString m_failure;

    QByteArray m_head; // the head so far, or the line being read
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    bool m_untilClose = false;
    qint64 m_left = 0; // of the Content-Length or of the chunk
    qsizetype m_trailerBytes = 0;
    QByteArray m_body;
};
