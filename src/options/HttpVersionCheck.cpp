#include "options/HttpVersionCheck.h"

#include "app/SharedState.h"
#include "options/VersionReply.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The query tells the site nothing about earlier visits: cookies are neither
// kept nor sent.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

constexpr int kMaxRedirects = 5;

} // namespace

HttpVersionCheck::HttpVersionCheck(const QUrl& site, int timeLimitMs, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_site(site), m_timeLimitMs(timeLimitMs)
{
    m_network->setCookieJar(new NoCookieJar(m_network));
}

HttpVersionCheck::~HttpVersionCheck()
{
    // Abort what is still on its way without answering: whoever asked may be
    // gone by now.
    const QList<QNetworkReply*> pending = m_network->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : pending) {
        reply->disconnect(this);
        reply->abort();
    }
}

void HttpVersionCheck::checkForNewerVersion(std::function<void(bool newer)> done)
{
    QNetworkRequest request(makerVersionQueryUrl(Shared_State::SW_Code, m_site));
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    QNetworkReply* reply = m_network->get(request);

    // One limit for the whole check, however slowly the bytes trickle in.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(m_timeLimitMs);

    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > Max_Reply_Bytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        QString body;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray bytes = reply->read(Max_Reply_Bytes + 1);
            if (bytes.size() <= Max_Reply_Bytes)
                body = QString::fromUtf8(bytes);
        }
        reply->deleteLater();
        if (done)
            done(Check_Version_Reply(body, Shared_State::SW_Version));
    });
}
