// The version check against a site on loopback that never stops sending,
// while the main thread is busy for a while (a slow start, a long layout):
// the peak memory of the process and the bytes the site got rid of, for each
// kind of endless reply, each in a process of its own so the peaks are its
// own.
//
//   build/bench/bench_versioncheck [BUSY_MS]      every reply, a table
//   build/bench/bench_versioncheck BUSY_MS SHAPE  one reply, one line

#include "FloodServer.h"
#include "options/HttpVersionCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr FloodServer::Shape Shapes[] = {
    FloodServer::Shape::Chunked,       FloodServer::Shape::UntilClosed, FloodServer::Shape::HugeLength,
    FloodServer::Shape::EndlessHeader, FloodServer::Shape::ManyHeaders, FloodServer::Shape::HugeCompressed,
};

double peakMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int runOne(int busyMs, FloodServer::Shape shape)
{
    const double before = peakMb();
    FloodServer server(shape);
    if (!server.listening())
        return 1;
    HttpVersionCheck check(server.site(), 60000);
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    check.checkForNewerVersion([&answered](bool) { answered = true; });
    while (!server.sending() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(static_cast<unsigned long>(busyMs));
    const qint64 sentWhileBusy = server.bytesSent();
    while (!answered && clock.elapsed() < 70000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%-16s %9.1f %9.1f %12.1f %12.1f %10lld %s\n", FloodServer::name(shape), before, peakMb(),
                sentWhileBusy / 1048576.0, server.bytesSent() / 1048576.0, static_cast<long long>(clock.elapsed()),
                answered ? "answered" : "no answer");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int busyMs = args.size() > 1 ? args[1].toInt() : 2000;
    if (args.size() > 2) {
        for (FloodServer::Shape shape : Shapes) {
            if (args[2] == QLatin1String(FloodServer::name(shape)))
                return runOne(busyMs, shape);
        }
        return 2;
    }
    std::printf("main thread busy for %d ms\n%-16s %9s %9s %12s %12s %10s\n", busyMs, "reply", "start MB", "peak MB",
                "sent busy MB", "sent all MB", "ms");
    std::fflush(stdout);
    for (FloodServer::Shape shape : Shapes) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(app.applicationFilePath(), {QString::number(busyMs), QLatin1String(FloodServer::name(shape))});
        one.waitForFinished(120000);
    }
    return 0;
}
