#include "options/LoadedVersionCheck.h"

#include "platform/Installation.h"

#include <QDir>
#include <QLibrary>
#include <QTimer>

LoadedVersionCheck::LoadedVersionCheck(const QString& programFolder, const QUrl& site, int timeLimitMs,
                                       QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_site(site), m_timeLimitMs(timeLimitMs)
{
}

// The module stays loaded to the end of the program (QLibrary never unloads
// on its own), so the check it made can always be destroyed here.
LoadedVersionCheck::~LoadedVersionCheck() = default;

VersionCheck* LoadedVersionCheck::loadedCheck()
{
    if (m_loadTried)
        return m_check.get();
    m_loadTried = true;
    QLibrary module(QDir(platform::moduleFolder(m_programFolder)).filePath(QString::fromLatin1(Module_Name)));
    auto create = reinterpret_cast<CreateVersionCheckFunction>(module.resolve(Entry_Point));
    if (!create) {
        m_loadError = module.errorString();
        return nullptr;
    }
    m_check.reset(create(m_site, m_timeLimitMs));
    if (!m_check)
        m_loadError = QStringLiteral("the version check module made no check");
    return m_check.get();
}

void LoadedVersionCheck::checkForNewerVersion(std::function<void(bool newer)> done)
{
    if (VersionCheck* check = loadedCheck()) {
        check->checkForNewerVersion(std::move(done));
        return;
    }
    // Answered later, as a check over the network would be: callers never
    // get their answer while they are still asking.
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done(false);
    });
}
