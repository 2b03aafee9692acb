#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Small helpers shared by the test executables.
namespace testsupport {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Permission checks do not bind root, so tests of them skip under root.
// Windows has no root in that sense (and no permission bits, see below).
inline bool runningAsRoot()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// True in a Windows build run by wine rather than by Windows itself, for the
// few things wine does not do as Windows does (each test says which).
bool runningUnderWine();

// True when error, a message of the program's, gives the system's reason for
// a file that cannot be made because its folder does not exist: ENOENT's text
// on Linux; on Windows that of "path not found" or "file not found" (Windows
// says either, depending on how much of the path is missing).
bool namesAMissingFolder(const QString& error);

// Skips the current test (or data row) on Windows with the reason given: for
// the few tests that need something only a POSIX system has (permission
// bits, named pipes, /bin/sh, /proc). Elsewhere it does nothing.
#ifdef Q_OS_WIN
#define GC_SKIP_ON_WINDOWS(reason) QSKIP(reason)
#else
#define GC_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// The reason for tests that make files unreadable or read-only with chmod.
#define GC_NO_PERMISSION_BITS                                                                                          \
    "Windows has no Unix permission bits: chmod can neither hide a file from its owner nor make a folder read-only"

// Makes link a symbolic link to target (which may be missing: a dangling
// link). On Linux QFile::link does; on Windows it would make a .lnk shortcut,
// which the system's file calls take for a plain file, so there a real
// symbolic link is made, which needs the right to make one (an
// administrator, or developer mode). False, with the system's reason, when
// it cannot be made.
inline bool makeSymbolicLink(const QString& target, const QString& link, QString* error)
{
#ifdef Q_OS_WIN
    const std::filesystem::path to(QDir::toNativeSeparators(target).toStdWString());
    const std::filesystem::path at(QDir::toNativeSeparators(link).toStdWString());
    std::error_code code;
    if (QFileInfo(target).isDir())
        std::filesystem::create_directory_symlink(to, at, code);
    else
        std::filesystem::create_symlink(to, at, code);
    if (code)
        *error = QString::fromStdString(code.message());
    return !code;
#else
    *error = QStringLiteral("QFile::link failed");
    return QFile::link(target, link);
#endif
}

// Makes the link or ends the test: failed on Linux, where links always can
// be made; skipped on Windows when the user lacks the right to make them.
#ifdef Q_OS_WIN
#define GC_MAKE_LINK(target, link)                                                                                     \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!testsupport::makeSymbolicLink((target), (link), &why_))                                                   \
            QSKIP(qPrintable(QStringLiteral("no symbolic link can be made here: ") + why_));                           \
    } while (false)
#else
#define GC_MAKE_LINK(target, link)                                                                                     \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        QVERIFY2(testsupport::makeSymbolicLink((target), (link), &why_), qPrintable(why_));                            \
    } while (false)
#endif

// A language file that marks each entry with its index: "STR12 = T12".
inline QByteArray markedLanguage(std::initializer_list<std::pair<int, int>> ranges)
{
    QByteArray lines;
    for (const auto& [first, last] : ranges) {
        for (int i = first; i <= last; ++i)
            lines += "STR" + QByteArray::number(i) + " = T" + QByteArray::number(i) + "\n";
    }
    return lines;
}

inline QString fixture(const QString& relative)
{
    return QStringLiteral(GC_FIXTURES_DIR "/") + relative;
}

} // namespace testsupport
