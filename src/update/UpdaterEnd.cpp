#include "update/UpdaterEnd.h"

#include "common/Conversion.h"
#include "common/Paths.h"
#include "lang/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A log may be large, or not a log at all: its end is enough.
constexpr qint64 Log_Tail_Bytes = 64 * 1024;
constexpr qsizetype Log_Line_Length = 200;

} // namespace

QString updaterLogPath(const QString& progFolder)
{
    return joinPath(progFolder, QStringLiteral("Ethernet_Update.log"));
}

QStringList updaterLogTail(const QString& path, const QDateTime& notBefore, int lineCount)
{
    const QFileInfo info(path);
    // A plain file only: a pipe or device under that name would never end.
    // File systems keep times coarsely (FAT to 2 s), so a log written just
    // as the updater started still counts.
    if (!info.isFile() || info.lastModified() < notBefore.addSecs(-2))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size > Log_Tail_Bytes)
        file.seek(size - Log_Tail_Bytes);
    QByteArray bytes = file.read(Log_Tail_Bytes);
    // Started inside a line: that part line is dropped.
    if (size > Log_Tail_Bytes) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        bytes = lineEnd < 0 ? QByteArray() : bytes.sliced(lineEnd + 1);
    }
    const QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    QStringList lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (auto it = all.crbegin(); it != all.crend() && lines.size() < lineCount; ++it) {
        QString line = trimBlanksAndControls(*it);
        if (line.isEmpty())
            continue;
        if (line.size() > Log_Line_Length)
            line = line.left(Log_Line_Length) + QStringLiteral("\u2026");
        lines.prepend(line);
    }
    return lines;
}

UpdaterEndNote describeUpdaterEnd(const StartResult& result, const QString& program, const QString& logPath,
                                  const QStringList& logLines, const TextTable& texts)
{
    UpdaterEndNote note;
    switch (result.outcome) {
    case StartOutcome::NotStarted:
        note.text =
            texts.text(Text_Updater_Not_Started)
                .arg(QDir::toNativeSeparators(program), result.error.isEmpty() ? QStringLiteral("?") : result.error);
        return note;
    case StartOutcome::StillRunning:
        note.kind = UpdaterEndNote::Kind::Warning;
        note.text = texts.text(Text_Updater_Left_Running).arg(Start_Program_Limit_Ms / 1000);
        break;
    case StartOutcome::Ended:
        if (result.exitCode) {
            note.kind = *result.exitCode == 0 ? UpdaterEndNote::Kind::Information : UpdaterEndNote::Kind::Error;
            note.text = texts.text(Text_Updater_Ended).arg(*result.exitCode);
        } else {
            note.text = texts.text(Text_Updater_Stopped);
        }
        break;
    }
    if (!logLines.isEmpty()) {
        note.text += QStringLiteral("\n\n") +
                     texts.text(Text_Updater_Log_Lines).arg(QDir::toNativeSeparators(logPath)) + QLatin1Char('\n') +
                     logLines.join(QLatin1Char('\n'));
    }
    return note;
}
