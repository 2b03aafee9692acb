// Set Communication's OK over a ParGen.xml far past what the program reads
// (the window refused to load it, so the file is kept as ParGen.xml.bak
// before the window's values replace it). Prints the time of the save and
// the peak memory of the process; run it under /usr/bin/time -v for the
// system's own count.
//
//   build/bench/bench_backup [MEGABYTES [FOLDER]]
//
// MEGABYTES: the size of the ParGen.xml (default 1024, a sparse file, so
// only the copy takes room); FOLDER: where to make it (default a temporary
// folder, removed afterwards). The copy is made for real: MEGABYTES of free
// room are needed there.

#include "params/ParGenModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

qint64 peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const qint64 megabytes = args.isEmpty() ? 1024 : args.at(0).toLongLong();
    std::optional<QTemporaryDir> temporary;
    QString folder = args.size() > 1 ? args.at(1) : QString();
    if (folder.isEmpty()) {
        temporary.emplace();
        folder = temporary->path();
    }
    const QString path = QDir(folder).filePath(QStringLiteral("ParGen.xml"));
    {
        QFile file(path);
        if (megabytes <= 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("<Par_Gen>") != 9 ||
            !file.resize(megabytes * 1024 * 1024)) {
            std::fprintf(stderr, "usage: bench_backup [MEGABYTES [FOLDER]]; cannot make %s\n", qPrintable(path));
            return 2;
        }
    }

    const qint64 before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    const WriteResult saved = SaveParGen(ParGenModel(), path);
    const qint64 ms = timer.elapsed();
    const qint64 kept = QFileInfo(path + QStringLiteral(".bak")).size();
    std::printf("ParGen.xml of %lld MB: %s in %lld ms; %s.bak of %lld MB; peak memory %lld MB (%lld MB before)\n",
                megabytes, saved ? "saved" : qPrintable(QStringLiteral("refused: ") + saved.error), ms,
                qPrintable(QFileInfo(path).fileName()), kept / (1024 * 1024), peakMegabytes(), before);
    QFile::remove(path + QStringLiteral(".bak"));
    return saved ? 0 : 1;
}
