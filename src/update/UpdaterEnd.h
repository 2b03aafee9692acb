#pragma once

#include "app/StartProgram.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TextTable;

// What the user is told once the updater is done with, so an update never
// ends in silence: the updater's exit status, or that it could not be
// started or was left running, with the last lines of the log it left.

// The log the updater leaves beside its job.
QString updaterLogPath(const QString& jobFolder);

// The last lines (at most lineCount, empty lines left out, each cut to a
// readable length) of the log at path, when it is a plain file written at
// or after notBefore; nothing otherwise. Only the end of a large log is
// read.
QStringList updaterLogTail(const QString& path, const QDateTime& notBefore, int lineCount = 8);

struct UpdaterEndNote
{
    enum class Kind
    {
        Information, // ended with exit status 0
        Warning,     // still running when the wait gave up
        Error,       // not started, a status other than 0, or stopped from outside
    };
    Kind kind = Kind::Error;
    QString text;
};

// The note for how the updater at program ended; logLines are what
// updaterLogTail found in the log at logPath.
UpdaterEndNote describeUpdaterEnd(const StartResult& result, const QString& program, const QString& logPath,
                                  const QStringList& logLines, const TextTable& texts);

// Whether a job of this update option (0 firmware + configuration,
// 1 firmware, 2 configuration) names the firmware file.
inline bool jobNamesFirmware(int updateOption)
{
    return updateOption == 0 || updateOption == 1;
}

// Text table entries of these notes and of the firmware check.
inline constexpr int Text_Firmware_Missing = 1044;     // %1 file, %2 chosen option, %3 the configuration option
inline constexpr int Text_Updater_Ended = 1045;        // %1 exit status
inline constexpr int Text_Updater_Not_Started = 1046;  // %1 program, %2 the system's reason
inline constexpr int Text_Updater_Left_Running = 1047; // %1 seconds
inline constexpr int Text_Updater_Log_Lines = 1048;    // %1 log file
inline constexpr int Text_Updater_Stopped = 1049;
inline constexpr int Text_Ping_No_Answer_Causes = 1050; // %1 address
