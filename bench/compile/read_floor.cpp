// The floor for gc20417-cli compile: a Qt command-line program that only
// reads a configuration's two files and does nothing with them.
//
//   build/bench/bench_read_floor DIR
//
// Compare whole processes, for example with /usr/bin/time -v or hyperfine:
//   hyperfine 'build/bench/bench_read_floor DIR' 'build/bin/gc20417-cli compile DIR'

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: bench_read_floor DIR\n");
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    qint64 bytes = 0;
    for (const char* name : {"ParGen.xml", "S7_Protocol.xml"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    std::printf("read %lld bytes\n", static_cast<long long>(bytes));
    return 0;
}
