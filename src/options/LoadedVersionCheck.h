#pragma once

#include "options/MakerSite.h"
#include "options/VersionCheck.h"

#include <QObject>
#include <QUrl>

#include <memory>

// The version check over HTTP lives in a module of its own beside the
// program (gc20417_versioncheck), loaded at the first check: the network
// library, and the many libraries that one pulls in, would otherwise be
// loaded at every start before the main window is on screen, for a check that
// most starts never make. A module that is missing or does not load answers
// "no newer version", like any other failed check, and is not tried again.
class LoadedVersionCheck final : public QObject, public VersionCheck
{
    Q_OBJECT

public:
    // The module's file name without prefix or suffix, and its entry point.
    static constexpr const char* Module_Name = "gc20417_versioncheck";
    static constexpr const char* Entry_Point = "gc20417_create_version_check";

    explicit LoadedVersionCheck(const QString& programFolder, const QUrl& site = makerSiteUrl(),
                                int timeLimitMs = Default_Time_Limit_Ms, QObject* parent = nullptr);
    // Checks still running are dropped without an answer.
    ~LoadedVersionCheck() override;

    void checkForNewerVersion(std::function<void(bool newer)> done) override;

    // Why the module could not be used; empty when it loaded or was not
    // needed yet.
    QString loadError() const { return m_loadError; }

private:
    VersionCheck* loadedCheck();

    QString m_programFolder;
    QUrl m_site;
    int m_timeLimitMs;
    bool m_loadTried = false;
    QString m_loadError;
    std::unique_ptr<VersionCheck> m_check;
};

// What the module exports under LoadedVersionCheck::Entry_Point: a new check
// asking `site` within `timeLimitMs`, owned by the caller.
using CreateVersionCheckFunction = VersionCheck* (*)(const QUrl& site, int timeLimitMs);
