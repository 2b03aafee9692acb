/*
 * Tests the version check at three levels: turning version text into numbers, an HTTP reply reader
 * fed whole or byte by byte, and complete checks run against a loopback server, either directly or
 * through a module loaded from a folder. VersionServer listens on a port the system picks, records
 * each request head, and answers from its routes or its default response. ask() starts a check,
 * and the QTRY waits then run the event loop until the callback arrives. The server's response,
 * routes and mode are read only when a request head completes, so each test sets them before it
 * asks.
 */
#include "options/HttpReplyReader.h"
#include "options/HttpVersionCheck.h"
#include "options/LoadedVersionCheck.h"
#include "options/MakerSite.h"
#include "options/VersionReply.h"

#include "FloodServer.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A stand-in for the maker's site on loopback, plain or over TLS: it records
// every request and answers it as told (by the request's target when a route
// names it), or not at all.
class VersionServer
{
public:
    // Answer writes the routed or default response and then closes the connection. Silent records
    // the request but never writes and leaves the connection open, which lets the client's time
    // limits and teardown be tested.
    enum class Mode
    {
        Answer,
        Silent,
    };

    Mode mode = Mode::Answer;
    // Sent for any target not found in routes.
    QByteArray response;
    QMap<QByteArray, QByteArray> routes; // request target -> response
    // Each complete request head in the order it arrived; tests count these to learn how many
    // requests reached the server.
    QList<QByteArray> requests;

    // secure: TLS with the certificate of tests/fixtures/options, which
    // names 127.0.0.1.
    bool start(bool secure = false)
    {
        // TLS branch: the key and certificate go into the server's configuration before listen().
        // If the key fixture cannot be opened, start() returns false and nothing listens.
        if (secure) {
            auto* server = new QSslServer;
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(serverCertificate());
            QFile key(testsupport::fixture(QStringLiteral("options/localhost-key.pem")));
            if (!key.open(QIODevice::ReadOnly))
                return false;
            // The fixture key is read as an elliptic-curve key in the default PEM encoding.
            configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // Kept so that site() can report https or http.
        m_secure = secure;
        // One batch of pending connections is handled per signal; the lambda captures this, which
        // holds because m_server is destroyed together with its owner.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, [this] { acceptAll(); });
        // Port 0 lets the system choose a free port; site() reads it back.
        return m_server->listen(QHostAddress::LocalHost, 0);
    }
    // Scheme, host and port only, with no path; the check adds the query path itself, which is why
    // routes are keyed by that path.
    QUrl site() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                        .arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server->serverPort()));
    }

    // Returns a null certificate if the fixture is missing, and the TLS tests then fail at the
    // handshake.
    static QSslCertificate serverCertificate()
    {
        const QList<QSslCertificate> found =
            QSslCertificate::fromPath(testsupport::fixture(QStringLiteral("options/localhost-cert.pem")));
        return found.isEmpty() ? QSslCertificate() : found.first();
    }

    // Always HTTP/1.0 with a Content-Length equal to the body's byte count. Each extra header must
    // end in CRLF, because the blank line follows it directly. Example: ("200 OK", "VER. 1.000")
    // gives "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10\r\n\r\nVER. 1.000".
    static QByteArray httpResponse(const QByteArray& status, const QByteArray& body,
                                   const QByteArray& extraHeaders = QByteArray())
    {
        return "HTTP/1.0 " + status +
               "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
               extraHeaders + "\r\n" + body;
    }

private:
    void acceptAll()
    {
        // Drains every queued connection; the sockets returned are children of the server.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Per-socket buffer shared with the lambda, so a head split across several readyRead
            // signals is joined before it is looked at.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                // Until the blank line that ends the head arrives, nothing is recorded or
                // answered.
                if (!received->contains("\r\n\r\n"))
                    return;
                requests.append(*received);
                // The second space-separated field of the request line, e.g. "GET /hop1 HTTP/1.1"
                // gives "/hop1", including any query string.
                const QByteArray target = received->split(' ').value(1);
                // Clearing the buffer means a second head on the same connection is recorded on
                // its own.
                received->clear();
                if (mode == Mode::Silent)
                    return; // keeps the connection open and says nothing
                socket->write(routes.value(target, response));
                // Closing after the write also ends replies that have no length.
                socket->disconnectFromHost();
            });
            // Each socket is freed once its peer hangs up, or earlier together with the server.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_secure = false;
};

// Runs one check and waits for its answer.
struct Answer
{
    // Set by the callback whenever it runs.
    bool arrived = false;
    bool newer = false;
    // Records whether the callback had already run before checkForNewerVersion returned; tests
    // require false, because the caller must never be kept waiting.
    bool arrivedDuringCall = false;
};

// The Answer is shared with the callback, so a callback that fires after ask() returns still
// writes to a live object, and a test can also see that it never arrived.
std::shared_ptr<Answer> ask(VersionCheck& check)
{
    auto answer = std::make_shared<Answer>();
    check.checkForNewerVersion([answer](bool newer) {
        answer->arrived = true;
        answer->newer = newer;
    });
    answer->arrivedDuringCall = answer->arrived;
    return answer;
}

QByteArray headerValue(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : request.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith(name.toLower() + ':'))
            return trimmed.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convVersion_data();
    void convVersion();
    void ownVersionThatCannotBeRead();

    void readerTakesRepliesWithinItsLimits_data();
    void readerTakesRepliesWithinItsLimits();
    void siteReplies_data();
    void siteReplies();
    void redirectionsAreFollowedSafely_data();
    void redirectionsAreFollowedSafely();
    void overHttps();
    void theQueryAsSent();
    void noCookiesTravel();
    void aSiteThatNeverAnswersRunsIntoTheTimeLimit();
    void noServer();
    void aCheckDroppedWithItsObjectNeverAnswers();
    void aReplyWithoutEndTakesBoundedMemory_data();
    void aReplyWithoutEndTakesBoundedMemory();

    void theModuleBesideTheProgramAsks();
    void withoutAUsableModuleTheAnswerIsNoNewerVersion_data();
    void withoutAUsableModuleTheAnswerIsNoNewerVersion();
};

// Expected number per text, with -1 meaning no readable version. The rows show the rule: one
// digit, a point or comma, then three digits gives major*1000+minor, so "1.0049" gives 1004 and
// "2.0" or "10.00" gives -1.
void TestVersionCheck::convVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("site reply") << "VER. 1.002" << 1002;
    QTest::newRow("bare version") << "1.000" << 1000;
    QTest::newRow("too short") << "VER. 2.0" << -1;
    QTest::newRow("comma instead of point") << "VER. 1,002" << 1002;
    QTest::newRow("two-digit major") << "VER. 10.00" << -1;
    QTest::newRow("blanks around the version") << "VER.   1.003  " << 1003;
    QTest::newRow("extra digits are ignored") << "1.0049" << 1004;
    QTest::newRow("text after the version") << "VER. 1.002 beta" << 1002;
    QTest::newRow("letters") << "VER. a.bcd" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("only the word") << "VER." << -1;
}

void TestVersionCheck::convVersion()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(Conv_Version(text), number);
}

// The second argument is the program's own version; "1.0" cannot be read, so even the newer reply
// 1.001 does not count as newer.
void TestVersionCheck::ownVersionThatCannotBeRead()
{
    QVERIFY(Check_Version_Reply(QStringLiteral("VER. 1.001"), QStringLiteral("1.000")));
    QVERIFY(!Check_Version_Reply(QStringLiteral("VER. 1.001"), QStringLiteral("1.0")));
}

// State is stored as an int because the enum is not registered for QTest columns.
void TestVersionCheck::readerTakesRepliesWithinItsLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed"); // the connection closes after the bytes
    QTest::addColumn<int>("state");   // HttpReplyReader::State
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const int reading = int(HttpReplyReader::State::Reading);
    const int done = int(HttpReplyReader::State::Done);
    const int failed = int(HttpReplyReader::State::Failed);
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";

    // Replies the reader accepts come first; failures begin at "a body past the limit".
    QTest::newRow("a length") << ok + "Content-Length: 10\r\n\r\nVER. 1.001" << false << done << 200
                              << QByteArray("VER. 1.001");
    QTest::newRow("bytes after the length are not the reply")
        << ok + "Content-Length: 3\r\n\r\nabcdef" << false << done << 200 << QByteArray("abc");
    QTest::newRow("LF line ends, header names in any case")
        << QByteArray("HTTP/1.0 200 OK\ncontent-LENGTH: 3\n\nabc") << false << done << 200 << QByteArray("abc");
    QTest::newRow("until the connection closes")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\nabc") << true << done << 200 << QByteArray("abc");
    QTest::newRow("still open") << QByteArray("HTTP/1.0 200 OK\r\n\r\nabc") << false << reading << 200
                                << QByteArray("abc");
    // The reader is built with a 16-byte limit, so 16 body bytes pass and 17 fail.
    QTest::newRow("a body as long as the limit")
        << ok + "\r\n" + QByteArray(16, 'x') << true << done << 200 << QByteArray(16, 'x');
    QTest::newRow("no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << done << 204 << QByteArray();
    // The extension after ';' and the blank after "6" are ignored; the chunks "VER." and " 1.001"
    // join to "VER. 1.001", and the trailer is skipped.
    QTest::newRow("chunks, extensions and trailers")
        << chunked + "4;name=value\r\nVER.\r\n6 \r\n 1.001\r\n0\r\nX-Trailer: 1\r\n\r\n"
        << false << done << 200 << QByteArray("VER. 1.001");
    // Chunked is recognised as the last coding in the list, whatever its letter case.
    QTest::newRow("chunked, codings before it")
        << ok + "Transfer-Encoding: identity, Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
        << false << done << 200 << QByteArray("abc");
    // A 1xx reply is skipped before the real one, but 101 below counts as a failure.
    QTest::newRow("an interim reply first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << false << done
        << 200 << QByteArray("ok");
    // A redirection ends as Done with status 302 and an empty body; the folded Location is checked
    // at the end of the test.
    QTest::newRow("a redirection") << QByteArray(
                                          "HTTP/1.1 302 Found\r\nLocation: /a\r\n b\r\nContent-Length: 0\r\n\r\n")
                                   << false << done << 302 << QByteArray();

    QTest::newRow("a body past the limit")
        << ok + "\r\n" + QByteArray(17, 'x') << true << failed << 200 << QByteArray();
    // With no body bytes and no close, the declared 17 alone is enough to fail.
    QTest::newRow("a length past the limit, refused before the body") << ok + "Content-Length: 17\r\n\r\n"
                                                                      << false << failed << 200 << QByteArray();
    QTest::newRow("a length too long for any number") << ok + "Content-Length: 99999999999999999999999999\r\n\r\n"
                                                      << false << failed << 200 << QByteArray();
    // Two 9-byte chunks make 18 bytes, past 16.
    QTest::newRow("chunks past the limit") << chunked + "9\r\n123456789\r\n9\r\n123456789\r\n"
                                           << false << failed << 200 << QByteArray();
    QTest::newRow("a chunk size past the limit") << chunked + "fffffffffffffffffffff\r\n"
                                                 << false << failed << 200 << QByteArray();
    QTest::newRow("a chunk size that is no number") << chunked + "zz\r\n" << false << failed << 200 << QByteArray();
    QTest::newRow("a chunk longer than its size") << chunked + "2\r\nabc\r\n" << false << failed << 200 << QByteArray();
    QTest::newRow("chunks broken off") << chunked + "3\r\nabc\r\n" << true << failed << 200 << QByteArray();
    QTest::newRow("a length broken off") << ok + "Content-Length: 10\r\n\r\nabc" << true << failed << 200
                                         << QByteArray();
    // Status stays 0 when the head never completes.
    QTest::newRow("a head broken off") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true << failed << 0
                                       << QByteArray();
    QTest::newRow("two lengths that differ")
        << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc" << false << failed << 200 << QByteArray();
    QTest::newRow("a length with a sign")
        << ok + "Content-Length: +3\r\n\r\nabc" << false << failed << 200 << QByteArray();
    QTest::newRow("no HTTP") << QByteArray("ICY 200 OK\r\n\r\nabc") << true << failed << 0 << QByteArray();
    QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << true << failed << 0 << QByteArray();
    QTest::newRow("a header without a name") << ok + ": x\r\n\r\n" << true << failed << 0 << QByteArray();
    QTest::newRow("switching protocols") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false << failed
                                         << 0 << QByteArray();
    // A single header line longer than the whole head limit.
    const QByteArray longLine = "X-Long: " + QByteArray(HttpReplyReader::Max_Head_Bytes, 'x') + "\r\n";
    QTest::newRow("a head past its limit") << ok + longLine + "\r\n" << false << failed << 0 << QByteArray();
    // The chunk-size line is bounded by the same head limit.
    QTest::newRow("a chunk line past its limit")
        << chunked + "1;" + QByteArray(HttpReplyReader::Max_Head_Bytes, 'x') + "\r\n"
        << false << failed << 200 << QByteArray();
    QTest::newRow("trailers past their limit")
        << chunked + "0\r\n" + longLine << false << failed << 200 << QByteArray();
}

// Fed in one piece or byte by byte, the same reply; never more held than the
// limits.
void TestVersionCheck::readerTakesRepliesWithinItsLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Each pass uses a fresh reader, so both ways of feeding must reach the same state.
    for (const bool byByte : {false, true}) {
        HttpReplyReader reader(16);
        if (byByte) {
            for (char c : std::as_const(bytes))
                reader.feed(QByteArrayView(&c, 1));
        } else {
            reader.feed(bytes);
        }
        // finish() tells the reader that the connection closed; without it, a reply that ends at
        // the close stays Reading.
        if (closed)
            reader.finish();
        QCOMPARE(int(reader.state()), state);
        if (state != int(HttpReplyReader::State::Failed)) {
            QCOMPARE(reader.status(), status);
            QCOMPARE(reader.body(), body);
        } else {
            // On failure the reader gives a reason and exposes no partial body.
            QVERIFY(!reader.failure().isEmpty());
            QVERIFY(reader.body().isEmpty());
        }
    }
    // The continuation line " b" joins "/a" with a single space, the lookup ignores case, and the
    // first of the two Location headers wins.
    HttpReplyReader folded(16);
    folded.feed("HTTP/1.1 302 Found\r\nLocation: /a\r\n b\r\nlocation: /c\r\n\r\n");
    QCOMPARE(folded.header("LOCATION"), QByteArray("/a b"));
}

void TestVersionCheck::siteReplies_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("newer");
    auto ok = [](const QByteArray& body) { return VersionServer::httpResponse("200 OK", body); };
    QTest::newRow("VER. 1.001") << ok("VER. 1.001") << true;
    QTest::newRow("VER. 1.000") << ok("VER. 1.000") << false;
    QTest::newRow("VER. 0.999") << ok("VER. 0.999") << false;
    QTest::newRow("ver. 0.000") << ok("ver. 0.000") << false;
    // The rows imply that the program's own version counts as 1.000: 1.001 is newer and 1.000 is
    // not.
    QTest::newRow("blanks and line breaks") << ok("\r\n  VER. 1.001 \r\n\r\n") << true;
    QTest::newRow("VER. 10.00") << ok("VER. 10.00") << false;
    // A comma reads like a point, so 2,000 gives 2000.
    QTest::newRow("comma") << ok("VER. 2,000") << true;
    QTest::newRow("empty body") << ok("") << false;
    QTest::newRow("an error page") << ok("<html><body>Not here</body></html>") << false;
    // A non-200 status is ignored even when its body holds a newer version.
    QTest::newRow("status 500") << VersionServer::httpResponse("500 Internal Server Error", "VER. 9.999") << false;
    QTest::newRow("status 404") << VersionServer::httpResponse("404 Not Found", "VER. 9.999") << false;
    // A body past Max_Reply_Bytes is refused even though it begins with a version.
    QTest::newRow("a body too long to be a version")
        << ok("VER. 9.999" + QByteArray(HttpVersionCheck::Max_Reply_Bytes, ' ')) << false;
    // Content-Length promises 100 bytes, but the server closes after 10.
    QTest::newRow("a transfer broken off")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nVER. 9.999") << false;
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n"
                                           "5\r\n9.999\r\n0\r\n\r\n")
                             << true;
    QTest::newRow("an interim reply first") << "HTTP/1.1 100 Continue\r\n\r\n" + ok("VER. 9.999") << true;
    // The check asks for no compression, and a compressed body is no version.
    QTest::newRow("compressed anyway") << VersionServer::httpResponse("200 OK", qCompress(QByteArray("VER. 9.999")),
                                                                      "Content-Encoding: gzip\r\n")
                                       << false;
}

void TestVersionCheck::siteReplies()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, newer);
    VersionServer server;
    QVERIFY(server.start());
    server.response = response;
    HttpVersionCheck check(server.site());

    const auto answer = ask(check);
    QVERIFY2(!answer->arrivedDuringCall, "the caller must not wait for the network");
    // The QTRY waits run the event loop, so the server and the check make progress in this one
    // thread.
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QCOMPARE(answer->newer, newer);
    // Exactly one request: the check does not retry.
    QCOMPARE(server.requests.size(), 1);
}

void TestVersionCheck::redirectionsAreFollowedSafely_data()
{
    QTest::addColumn<int>("hops");          // redirections before the reply
    QTest::addColumn<QByteArray>("status"); // of each redirection
    QTest::addColumn<bool>("absolute");     // Location with scheme and host
    QTest::addColumn<bool>("newer");
    QTest::newRow("302, a path") << 1 << QByteArray("302 Found") << false << true;
    QTest::newRow("301, an address") << 1 << QByteArray("301 Moved Permanently") << true << true;
    QTest::newRow("303") << 2 << QByteArray("303 See Other") << false << true;
    QTest::newRow("307") << 2 << QByteArray("307 Temporary Redirect") << true << true;
    QTest::newRow("308, as many as are followed")
        << HttpVersionCheck::Max_Redirects << QByteArray("308 Permanent Redirect") << false << true;
    QTest::newRow("one more than are followed")
        << HttpVersionCheck::Max_Redirects + 1 << QByteArray("302 Found") << false << false;
}

void TestVersionCheck::redirectionsAreFollowedSafely()
{
    QFETCH(int, hops);
    QFETCH(QByteArray, status);
    QFETCH(bool, absolute);
    QFETCH(bool, newer);
    VersionServer server;
    QVERIFY(server.start());
    // Any target outside the chain gets a 404.
    server.response = VersionServer::httpResponse("404 Not Found", "");
    const QByteArray query = "/home/download/GetversionSW.asp?nomesw=GC20417";
    // Builds the chain query -> /hop1 -> ... -> /hopN, where /hopN answers 200. With hops 2: the
    // query redirects to /hop1, /hop1 redirects to /hop2, and /hop2 gives the version.
    for (int hop = 0; hop < hops; ++hop) {
        const QByteArray next = "/hop" + QByteArray::number(hop + 1);
        // The site URL has no trailing slash, so "/hopN" is appended directly.
        const QByteArray location = absolute ? server.site().toEncoded() + next : next;
        server.routes.insert(hop == 0 ? query : "/hop" + QByteArray::number(hop),
                             VersionServer::httpResponse(status, "", "Location: " + location + "\r\n"));
    }
    server.routes.insert(hops == 0 ? query : "/hop" + QByteArray::number(hops),
                         VersionServer::httpResponse("200 OK", "VER. 9.999"));
    HttpVersionCheck check(server.site());
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QCOMPARE(answer->newer, newer);
    // Past Max_Redirects the check stops after Max_Redirects+1 requests, so the last route is
    // never fetched.
    QCOMPARE(server.requests.size(), std::min(hops, HttpVersionCheck::Max_Redirects) + 1);

    // A Location the check cannot follow, or none.
    for (const QByteArray& location : {QByteArray("ftp://127.0.0.1/x"), QByteArray()}) {
        VersionServer other;
        QVERIFY(other.start());
        other.response = VersionServer::httpResponse(
            "302 Found", "", location.isEmpty() ? QByteArray() : "Location: " + location + "\r\n");
        HttpVersionCheck refused(other.site());
        const auto none = ask(refused);
        QTRY_VERIFY_WITH_TIMEOUT(none->arrived, 8000);
        QVERIFY(!none->newer);
        QCOMPARE(other.requests.size(), 1);
    }
}

// The maker's site is HTTPS: the check verifies the site's certificate and
// never follows a redirection from HTTPS to plain HTTP.
void TestVersionCheck::overHttps()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS library here");
    if (testsupport::runningUnderWine())
        QSKIP("wine's Schannel cannot load the test server's certificate chain, so no TLS server can run here");
    const QSslConfiguration systemDefault = QSslConfiguration::defaultConfiguration();
    // The test changes the process-wide default TLS configuration; the scope guard puts it back on
    // every exit, including a failed QVERIFY.
    const auto restore = qScopeGuard([&systemDefault] { QSslConfiguration::setDefaultConfiguration(systemDefault); });

    VersionServer secure;
    QVERIFY(secure.start(true));
    secure.response = VersionServer::httpResponse("200 OK", "VER. 9.999");
    {
        // A certificate nobody vouches for: no answer but "no newer version".
        HttpVersionCheck check(secure.site());
        const auto answer = ask(check);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
        QVERIFY(!answer->newer);
        // The handshake fails before any head is sent, so the server records nothing.
        QVERIFY(secure.requests.isEmpty());
    }

    QSslConfiguration trusting = systemDefault;
    // The server's own certificate is added as a CA, so the second check can verify the site.
    trusting.addCaCertificate(VersionServer::serverCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        HttpVersionCheck check(secure.site());
        const auto answer = ask(check);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
        QVERIFY(answer->newer);
        QCOMPARE(secure.requests.size(), 1);
        // The Host header must carry the port, since the port is not the https default.
        QVERIFY2(headerValue(secure.requests.first(), "Host") ==
                     "127.0.0.1:" + QByteArray::number(secure.site().port()),
                 secure.requests.first().constData());
    }

    VersionServer plain;
    QVERIFY(plain.start());
    plain.response = VersionServer::httpResponse("200 OK", "VER. 9.999");
    // The trusted https site now redirects to the plain server, which must never be contacted.
    secure.response = VersionServer::httpResponse(
        "302 Found", "", "Location: " + plain.site().toEncoded() + "/home/download/GetversionSW.asp\r\n");
    HttpVersionCheck check(secure.site());
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QVERIFY(!answer->newer);
    QVERIFY(plain.requests.isEmpty());
}

void TestVersionCheck::theQueryAsSent()
{
    VersionServer server;
    QVERIFY(server.start());
    server.response = VersionServer::httpResponse("200 OK", "VER. 1.000");
    HttpVersionCheck check(server.site());
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);

    QCOMPARE(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    // Everything up to the first CRLF is the request line; only the HTTP/1 prefix of the version
    // is checked.
    const QByteArray requestLine = request.left(request.indexOf("\r\n"));
    QVERIFY2(requestLine.startsWith("GET /home/download/GetversionSW.asp?nomesw=GC20417 HTTP/1."),
             requestLine.constData());
    QCOMPARE(headerValue(request, "Accept"),
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(headerValue(request, "User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // A compressed reply would grow out of sight of the size limit.
    QCOMPARE(headerValue(request, "Accept-Encoding"), QByteArray("identity"));

    // The real query goes to the maker's site.
    const QUrl real = makerVersionQueryUrl(QStringLiteral("GC20417"));
    QCOMPARE(real.host(), QStringLiteral("www.brelvo.com"));
    QCOMPARE(real.path(), QStringLiteral("/home/download/GetversionSW.asp"));
    QCOMPARE(real.query(), QStringLiteral("nomesw=GC20417"));
}

void TestVersionCheck::noCookiesTravel()
{
    VersionServer server;
    QVERIFY(server.start());
    // The cookie sent in the first reply must not appear in the second request from the same check
    // object.
    server.response = VersionServer::httpResponse("200 OK", "VER. 1.000", "Set-Cookie: visit=42; Path=/\r\n");
    HttpVersionCheck check(server.site());
    for (int i = 0; i < 2; ++i) {
        const auto answer = ask(check);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    }
    QCOMPARE(server.requests.size(), 2);
    for (const QByteArray& request : std::as_const(server.requests))
        QVERIFY2(headerValue(request, "Cookie").isEmpty(), request.constData());
}

void TestVersionCheck::aSiteThatNeverAnswersRunsIntoTheTimeLimit()
{
    VersionServer server;
    QVERIFY(server.start());
    server.mode = VersionServer::Mode::Silent;
    constexpr int limitMs = 400;
    // The second argument is the time limit in milliseconds.
    HttpVersionCheck check(server.site(), limitMs);

    QElapsedTimer clock;
    clock.start();
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QVERIFY(!answer->newer);
    QCOMPARE(server.requests.size(), 1);
    // The check must have waited at least 90% of its limit, here 360 of 400 ms, which leaves room
    // for timer coarseness.
    QVERIFY2(clock.elapsed() >= limitMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
}

void TestVersionCheck::noServer()
{
    QUrl site;
    {
        // The server listens only to obtain a free port and is destroyed at the end of the block,
        // so connections to that port are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        site = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    }
    HttpVersionCheck check(site);
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QVERIFY(!answer->newer);
}

void TestVersionCheck::aCheckDroppedWithItsObjectNeverAnswers()
{
    VersionServer server;
    QVERIFY(server.start());
    server.mode = VersionServer::Mode::Silent;
    // A 200 ms limit, which the wait below goes beyond.
    auto check = std::make_unique<HttpVersionCheck>(server.site(), 200);
    const auto answer = ask(*check);
    // Waits until the request is in flight before dropping the check.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 8000);
    check.reset();
    QTest::qWait(400); // past the time limit the check would have had
    QVERIFY(!answer->arrived);
}

// The enum must be a metatype before it can serve as a QTest column.
Q_DECLARE_METATYPE(FloodServer::Shape)

void TestVersionCheck::aReplyWithoutEndTakesBoundedMemory_data()
{
    QTest::addColumn<FloodServer::Shape>("shape");
    // One row per flood shape, each named by FloodServer::name.
    for (FloodServer::Shape shape :
         {FloodServer::Shape::Chunked, FloodServer::Shape::UntilClosed, FloodServer::Shape::HugeLength,
          FloodServer::Shape::EndlessHeader, FloodServer::Shape::ManyHeaders, FloodServer::Shape::HugeCompressed})
        QTest::newRow(FloodServer::name(shape)) << shape;
}

// However much the site sends and however long this thread is busy, the
// check takes no more than its reply limit plus what the system buffers on
// the way: the site can hand over only what the client reads, so what the
// site got rid of bounds what the client can hold. Without a bound the client
// reads on at the speed of loopback, gigabytes in the second this thread
// sleeps.
void TestVersionCheck::aReplyWithoutEndTakesBoundedMemory()
{
    QFETCH(FloodServer::Shape, shape);
    // 32 * 1024 * 1024 = 33554432 bytes: the most the check may have drawn from the site.
    constexpr qint64 Most_Bytes_Taken = 32 * 1024 * 1024;
    FloodServer server(shape);
    QVERIFY(server.listening());
    // A time limit far beyond the test: only the reply's size may end it.
    HttpVersionCheck check(server.site(), 60000);
    const auto answer = ask(check);
    // The busy second below must begin only once the flood is under way.
    QTRY_VERIFY_WITH_TIMEOUT(server.sending(), 8000);

    QThread::msleep(1000); // busy: nothing here reads the reply meanwhile
    // The bytes sent while nothing here read them, which bounds what the system buffers.
    const qint64 sentWhileBusy = server.bytesSent();
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 20000);
    QVERIFY(!answer->newer);
    // finished() shows that the client closed the connection rather than leaving it open.
    QTRY_VERIFY_WITH_TIMEOUT(server.finished(), 8000); // the check hung up
    QVERIFY2(sentWhileBusy < Most_Bytes_Taken, qPrintable(QString::number(sentWhileBusy)));
    QVERIFY2(server.bytesSent() < Most_Bytes_Taken, qPrintable(QString::number(server.bytesSent())));
}

void TestVersionCheck::theModuleBesideTheProgramAsks()
{
    VersionServer server;
    QVERIFY(server.start());
    server.response = VersionServer::httpResponse("200 OK", "VER. 1.001");
    // The folder set at build time, where the real module sits beside the program.
    LoadedVersionCheck check(QStringLiteral(GC_PROGRAM_DIR), server.site());

    // Each of the two asks must reach the server once, so the second ask also goes over the
    // network.
    for (int i = 1; i <= 2; ++i) {
        const auto answer = ask(check);
        QVERIFY2(!answer->arrivedDuringCall, "the caller must not wait for the module or the network");
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
        // The load error serves as the failure message when the answer is wrong.
        QVERIFY2(answer->newer, qPrintable(check.loadError()));
        QCOMPARE(server.requests.size(), i);
    }
    QVERIFY(check.loadError().isEmpty());
}

void TestVersionCheck::withoutAUsableModuleTheAnswerIsNoNewerVersion_data()
{
    QTest::addColumn<QByteArray>("moduleBytes"); // empty: no module at all
    QTest::newRow("no module in the program folder") << QByteArray();
    QTest::newRow("a module that is no library") << QByteArray("not a library\n");
}

void TestVersionCheck::withoutAUsableModuleTheAnswerIsNoNewerVersion()
{
    QFETCH(QByteArray, moduleBytes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // With empty bytes the folder stays empty, which is the "no module" row.
    if (!moduleBytes.isEmpty()) {
        // Under the file name the build gives the real module, where the
        // program would look for it.
        QFile module(folder.filePath(QStringLiteral(GC_VERSIONCHECK_MODULE_FILE)));
        QVERIFY(module.open(QIODevice::WriteOnly));
        QVERIFY(module.write(moduleBytes) == moduleBytes.size());
    }
    VersionServer server;
    QVERIFY(server.start());
    server.response = VersionServer::httpResponse("200 OK", "VER. 9.999");

    // Held by pointer so that the check can be destroyed while an answer is still pending.
    auto check = std::make_unique<LoadedVersionCheck>(folder.path(), server.site());
    for (int i = 0; i < 2; ++i) {
        const auto answer = ask(*check);
        QVERIFY(!answer->arrivedDuringCall);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
        QVERIFY(!answer->newer);
    }
    // With no usable module the check reports a load error and never touches the network.
    QVERIFY(!check->loadError().isEmpty());
    QVERIFY(server.requests.isEmpty());

    // An answer not yet given is dropped with its check, as over the network.
    const auto dropped = ask(*check);
    check.reset();
    // Runs the event loop long enough for any queued answer to be delivered.
    QTest::qWait(50);
    QVERIFY(!dropped->arrived);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
