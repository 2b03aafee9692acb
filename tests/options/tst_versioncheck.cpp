#include "options/HttpVersionCheck.h"
#include "options/LoadedVersionCheck.h"
#include "options/MakerSite.h"
#include "options/VersionReply.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A stand-in for the maker's site on loopback: it records every request and
// answers it as told, or not at all.
class VersionServer
{
public:
    enum class Mode
    {
        Answer,
        Silent,
    };

    Mode mode = Mode::Answer;
    QByteArray response;
    QList<QByteArray> requests;

    bool start()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { acceptAll(); });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl site() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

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
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                if (!received->contains("\r\n\r\n"))
                    return;
                requests.append(*received);
                received->clear();
                if (mode == Mode::Silent)
                    return; // keeps the connection open and says nothing
                socket->write(response);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
};

// Runs one check and waits for its answer.
struct Answer
{
    bool arrived = false;
    bool newer = false;
    bool arrivedDuringCall = false;
};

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

    void siteReplies_data();
    void siteReplies();
    void theQueryAsSent();
    void noCookiesTravel();
    void aSiteThatNeverAnswersRunsIntoTheTimeLimit();
    void noServer();
    void aCheckDroppedWithItsObjectNeverAnswers();

    void theModuleBesideTheProgramAsks();
    void withoutAUsableModuleTheAnswerIsNoNewerVersion_data();
    void withoutAUsableModuleTheAnswerIsNoNewerVersion();
};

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

void TestVersionCheck::ownVersionThatCannotBeRead()
{
    QVERIFY(Check_Version_Reply(QStringLiteral("VER. 1.001"), QStringLiteral("1.000")));
    QVERIFY(!Check_Version_Reply(QStringLiteral("VER. 1.001"), QStringLiteral("1.0")));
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
    QTest::newRow("blanks and line breaks") << ok("\r\n  VER. 1.001 \r\n\r\n") << true;
    QTest::newRow("VER. 10.00") << ok("VER. 10.00") << false;
    QTest::newRow("comma") << ok("VER. 2,000") << true;
    QTest::newRow("empty body") << ok("") << false;
    QTest::newRow("an error page") << ok("<html><body>Not here</body></html>") << false;
    QTest::newRow("status 500") << VersionServer::httpResponse("500 Internal Server Error", "VER. 9.999") << false;
    QTest::newRow("status 404") << VersionServer::httpResponse("404 Not Found", "VER. 9.999") << false;
    QTest::newRow("a body too long to be a version")
        << ok("VER. 9.999" + QByteArray(HttpVersionCheck::Max_Reply_Bytes, ' ')) << false;
    QTest::newRow("a transfer broken off")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nVER. 9.999") << false;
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
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QCOMPARE(answer->newer, newer);
    QCOMPARE(server.requests.size(), 1);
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
    const QByteArray requestLine = request.left(request.indexOf("\r\n"));
    QVERIFY2(requestLine.startsWith("GET /home/download/GetversionSW.asp?nomesw=GC20417 HTTP/1."),
             requestLine.constData());
    QCOMPARE(headerValue(request, "Accept"),
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(headerValue(request, "User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));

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
    HttpVersionCheck check(server.site(), limitMs);

    QElapsedTimer clock;
    clock.start();
    const auto answer = ask(check);
    QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
    QVERIFY(!answer->newer);
    QCOMPARE(server.requests.size(), 1);
    QVERIFY2(clock.elapsed() >= limitMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
}

void TestVersionCheck::noServer()
{
    QUrl site;
    {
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
    auto check = std::make_unique<HttpVersionCheck>(server.site(), 200);
    const auto answer = ask(*check);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 8000);
    check.reset();
    QTest::qWait(400); // past the time limit the check would have had
    QVERIFY(!answer->arrived);
}

void TestVersionCheck::theModuleBesideTheProgramAsks()
{
    VersionServer server;
    QVERIFY(server.start());
    server.response = VersionServer::httpResponse("200 OK", "VER. 1.001");
    LoadedVersionCheck check(QStringLiteral(GC_PROGRAM_DIR), server.site());

    for (int i = 1; i <= 2; ++i) {
        const auto answer = ask(check);
        QVERIFY2(!answer->arrivedDuringCall, "the caller must not wait for the module or the network");
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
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
    if (!moduleBytes.isEmpty()) {
        QFile module(folder.filePath(QStringLiteral("lib%1.so").arg(QLatin1String(LoadedVersionCheck::Module_Name))));
        QVERIFY(module.open(QIODevice::WriteOnly));
        QVERIFY(module.write(moduleBytes) == moduleBytes.size());
    }
    VersionServer server;
    QVERIFY(server.start());
    server.response = VersionServer::httpResponse("200 OK", "VER. 9.999");

    auto check = std::make_unique<LoadedVersionCheck>(folder.path(), server.site());
    for (int i = 0; i < 2; ++i) {
        const auto answer = ask(*check);
        QVERIFY(!answer->arrivedDuringCall);
        QTRY_VERIFY_WITH_TIMEOUT(answer->arrived, 8000);
        QVERIFY(!answer->newer);
    }
    QVERIFY(!check->loadError().isEmpty());
    QVERIFY(server.requests.isEmpty());

    // An answer not yet given is dropped with its check, as over the network.
    const auto dropped = ask(*check);
    check.reset();
    QTest::qWait(50);
    QVERIFY(!dropped->arrived);
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
