#pragma once

#include "options/MakerSite.h"
#include "options/VersionCheck.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// The version check over HTTP: one GET of the version query per check,
// answered through the callback once the reply is in, the query failed or
// the time limit ran out. Every failure answers "no newer version"; nothing is
// reported. The user interface never waits on it.
class HttpVersionCheck final : public QObject, public VersionCheck
{
    Q_OBJECT

public:
    // Replies are one short line; a longer body is not a version reply.
    static constexpr qint64 Max_Reply_Bytes = 64 * 1024;

    // site: where the query goes (tests use a local server); timeLimitMs: the
    // longest a check may take, redirections included.
    explicit HttpVersionCheck(const QUrl& site = makerSiteUrl(), int timeLimitMs = Default_Time_Limit_Ms,
                              QObject* parent = nullptr);
    // Checks still running are dropped without an answer.
    ~HttpVersionCheck() override;

    void checkForNewerVersion(std::function<void(bool newer)> done) override;

private:
    QNetworkAccessManager* m_network = nullptr;
    QUrl m_site;
    int m_timeLimitMs;
};
