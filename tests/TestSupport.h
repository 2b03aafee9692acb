#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <initializer_list>
#include <utility>

#include <unistd.h>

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
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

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
