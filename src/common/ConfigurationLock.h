#pragma once

#include "common/SafeFile.h"
#include "platform/FileSystem.h"

#include <QString>

class WaitClock;

// One writer of a configuration at a time. The compile that replaces the
// bank pair, and every save of ParGen.xml or S7_Protocol.xml (by the windows
// and by gc20417-cli alike), holds an advisory lock on a file of ours in the
// configuration folder while it reads and writes: two compiles at once would
// exchange bin under each other's hands, and a save between a compile's read
// and its write would be lost to nobody's notice.
//
// The lock ends with the object, or with the process however it ends (a kill
// too). Its file stays in the folder: removing it would let a third writer
// lock a new file while the second still holds the old one.

inline constexpr auto Configuration_Lock_File = ".gc20417.lock";
// How long a writer waits for another one: a compile or a save takes a
// fraction of a second, so a lock held longer is someone's stuck program.
inline constexpr int Configuration_Lock_Wait_Ms = 5000;
// "Another compile or save of the configuration %1 is running..."
inline constexpr int Text_Configuration_Busy = 39;

class ConfigurationLock
{
public:
    // Takes the lock of the configuration in folder for a write of written
    // (a file or bin, named when the lock cannot be had), pausing on clock
    // for at most maxWaitMs while another writer holds it. The lock file is
    // created when missing, never through a link. Refused with
    // Text_Configuration_Busy when the other writer does not finish in time.
    static ConfigurationLock take(const QString& folder, const QString& written, WaitClock& clock,
                                  int maxWaitMs = Configuration_Lock_Wait_Ms);

    bool held() const { return m_result.ok; }
    const WriteResult& result() const { return m_result; }

private:
    ConfigurationLock(platform::FileLock lock, WriteResult result);
    platform::FileLock m_lock;
    WriteResult m_result;
};
