#include "options/HttpVersionCheck.h"

#include "app/SharedState.h"
#include "options/HttpReplyReader.h"
#include "options/VersionReply.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

// What the socket takes from the system before this thread has read it.
constexpr qint64 Read_Buffer_Bytes = 16 * 1024;

// One check: the query, the redirections it follows and its time limit. It
// answers once and then deletes itself; deleted before, it never answers.
class Query final : public QObject
{
public:
    Query(const QUrl& url, int timeLimitMs, std::function<void(bool newer)> done, QObject* parent)
        : QObject(parent), m_done(std::move(done))
    {
        // One limit for the whole check, however slowly the bytes trickle in.
        auto* limit = new QTimer(this);
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
        connect(limit, &QTimer::timeout, this, [this] { answer(false); });
        limit->start(timeLimitMs);
        open(url);
    }

    ~Query() override { dropSocket(); }

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

private:
    void open(const QUrl& url)
    {
        dropSocket();
        const QString scheme = url.scheme().toLower();
        const bool secure = scheme == u"https";
        if ((!secure && scheme != u"http") || url.host().isEmpty()) {
            answer(false);
            return;
        }
        m_url = url;
        m_reader.emplace(HttpVersionCheck::Max_Reply_Bytes);
        auto* tls = secure ? new QSslSocket(this) : nullptr;
        m_socket = tls ? tls : new QTcpSocket(this);
        // While nothing here reads, the rest waits in the system's buffers,
        // which hold the site back.
        m_socket->setReadBufferSize(Read_Buffer_Bytes);
        connect(m_socket, &QAbstractSocket::readyRead, this, &Query::readAvailable);
        connect(m_socket, &QAbstractSocket::disconnected, this, &Query::closed);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                closed();
            else
                answer(false);
        });
        if (tls) {
            connect(tls, &QSslSocket::encrypted, this, &Query::sendRequest);
            tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            connect(m_socket, &QAbstractSocket::connected, this, &Query::sendRequest);
            m_socket->connectToHost(url.host(), quint16(url.port(80)));
        }
    }

    void dropSocket()
    {
        if (!m_socket)
            return;
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }

    void sendRequest()
    {
        QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int defaultPort = m_url.scheme().toLower() == u"https" ? 443 : 80;
        if (m_url.port(defaultPort) != defaultPort)
            host += ':' + QByteArray::number(m_url.port());
        // The reply is one short line: nothing to gain from compression, and
        // a compressed body could inflate far past the limit it was read in.
        // Cookies are neither sent nor kept: the query tells the site nothing
        // about earlier visits.
        m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                        "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"
                        "\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)"
                        "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
    }

    void readAvailable()
    {
        while (m_socket && m_socket->bytesAvailable() > 0) {
            if (m_reader->feed(m_socket->read(Read_Buffer_Bytes)) != HttpReplyReader::State::Reading) {
                replyEnded();
                return;
            }
        }
    }

    void closed()
    {
        // What is left to read may end the reply, or redirect it to a
        // connection of its own.
        const QTcpSocket* const socket = m_socket;
        readAvailable();
        if (socket && m_socket == socket && m_reader->finish() != HttpReplyReader::State::Reading)
            replyEnded();
    }

    void replyEnded()
    {
        const HttpReplyReader& reply = *m_reader;
        const int status = reply.status();
        if (reply.state() != HttpReplyReader::State::Done) {
            answer(false);
        } else if (status >= 200 && status < 300) {
            answer(Check_Version_Reply(QString::fromUtf8(reply.body()), Shared_State::SW_Version));
        } else if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                   !reply.header("Location").isEmpty() && m_redirectsLeft > 0) {
            --m_redirectsLeft;
            const QUrl next = m_url.resolved(QUrl::fromEncoded(reply.header("Location")));
            // Never from an encrypted connection to a plain one.
            if (m_url.scheme().toLower() == u"https" && next.scheme().toLower() != u"https")
                answer(false);
            else
                open(next);
        } else {
            answer(false);
        }
    }

    // The answer is handed over from the event loop, never from within a
    // socket's signal: whoever asked may delete the check when it comes,
    // and with it this query and its socket. A check deleted before then
    // never answers.
    void answer(bool newer)
    {
        if (!m_done)
            return;
        dropSocket();
        deleteLater();
        QMetaObject::invokeMethod(
            parent(), [done = std::exchange(m_done, nullptr), newer] { done(newer); }, Qt::QueuedConnection);
    }

    std::function<void(bool newer)> m_done;
    QUrl m_url;
    QTcpSocket* m_socket = nullptr;
    std::optional<HttpReplyReader> m_reader;
    int m_redirectsLeft = HttpVersionCheck::Max_Redirects;
};

} // namespace

HttpVersionCheck::HttpVersionCheck(const QUrl& site, int timeLimitMs, QObject* parent)
    : QObject(parent), m_site(site), m_timeLimitMs(timeLimitMs)
{}

// The checks still running are this object's children and go with it,
// without answering: whoever asked may be gone by now.
HttpVersionCheck::~HttpVersionCheck() = default;

void HttpVersionCheck::checkForNewerVersion(std::function<void(bool newer)> done)
{
    new Query(makerVersionQueryUrl(Shared_State::SW_Code, m_site), m_timeLimitMs, std::move(done), this);
}
