#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

// The maker's web site: the one place that names its host. The configurator
// opens its home and download pages and asks it for the latest version.
inline const QString Maker_Site_Host = QStringLiteral("www.brelvo.com");

// The site itself; the version query is sent to it.
inline QUrl makerSiteUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Maker_Site_Host);
    return url;
}

// The version query on a site (the maker's, or a stand-in in tests): the
// reply names the latest version of the program with the code swCode.
inline QUrl makerVersionQueryUrl(const QString& swCode, const QUrl& site = makerSiteUrl())
{
    QUrl url = site;
    url.setPath(QStringLiteral("/home/download/GetversionSW.asp"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("nomesw"), swCode);
    url.setQuery(query);
    url.setFragment(QString());
    return url;
}

// The address the main window and the About window show as text.
inline QString makerSiteText()
{
    return Maker_Site_Host;
}

// The home page, telling the site which program sent the visitor.
inline QUrl makerHomePageUrl(const QString& swCode)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Maker_Site_Host);
    url.setPath(QStringLiteral("/HOME/default.asp"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("frompg"), swCode);
    url.setQuery(query);
    return url;
}

// The download page, at the converter's entry.
inline QUrl makerDownloadPageUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Maker_Site_Host);
    url.setPath(QStringLiteral("/Home/download/download.asp"));
    url.setFragment(QStringLiteral("GT20417"));
    return url;
}
