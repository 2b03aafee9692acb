#pragma once

#include "options/MakerSite.h"
#include "options/VersionCheck.h"

#include <QObject>
#include <QUrl>

// The version check over HTTP or HTTPS: one GET of the version query per
// check, answered through the callback once the reply is in, the query failed
// or the time limit ran out. Every failure answers "no newer version"; nothing
// is reported. The user interface never waits on it.
//
// The check speaks HTTP/1.1 itself over a socket rather than through Qt's
// network access manager, which reads replies on a thread of its own: that
// thread takes headers without any limit (Qt 6.4), and takes the body on
// while this thread is busy. Here everything runs on the thread that asked,
// so while it is busy nothing is read and the system's socket buffers hold
// the site back, and every reply is read within HttpReplyReader's limits:
// a check holds some hundred kilobytes at most, whatever the site sends and
// for however long.
class HttpVersionCheck final : public QObject, public VersionCheck
{
    Q_OBJECT

public:
    // Replies are one short line; a longer body is not a version reply.
    static constexpr qint64 Max_Reply_Bytes = 64 * 1024;
    // Redirections followed, never from HTTPS to HTTP.
    static constexpr int Max_Redirects = 5;

    // site: where the query goes (tests use a local server); timeLimitMs: the
    // longest a check may take, redirections included.
    explicit HttpVersionCheck(const QUrl& site = makerSiteUrl(), int timeLimitMs = Default_Time_Limit_Ms,
                              QObject* parent = nullptr);
    // Checks still running are dropped without an answer.
    ~HttpVersionCheck() override;

    void checkForNewerVersion(std::function<void(bool newer)> done) override;

private:
    QUrl m_site;
    int m_timeLimitMs;
};
