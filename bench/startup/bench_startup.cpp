// Measures the time from process start to the main window shown (offscreen),
// for the configurator in an empty program folder and with a remembered
// configuration in Italian, against a Qt Widgets program that only shows one
// window: run as  build/bench/bench_startup [RUNS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// Milliseconds from start() until the program says its window is shown.
double timeToShown(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    double shown = -1;
    while (process.waitForReadyRead(20000)) {
        if (process.readAllStandardOutput().contains("shown")) {
            shown = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.waitForFinished(20000);
    return shown;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    const QString bench = QStringLiteral(GC_BENCH_FOLDER);
    const QString floor = bench + QStringLiteral("/bench_startup_floor");
    const QString configurator = bench + QStringLiteral("/bench_startup_configurator");

    QTemporaryDir empty;
    QTemporaryDir remembered;
    QDir(remembered.path()).mkpath(QStringLiteral("PROJECTS/Line 3/bin"));
    QDir(remembered.path()).mkpath(QStringLiteral("LANGUAGE"));
    QFile::copy(QStringLiteral(GC_LANGUAGE_SOURCES "/Italiano.lng"),
                remembered.filePath(QStringLiteral("LANGUAGE/Italiano.lng")));
    QFile settings(remembered.filePath(QStringLiteral("Quendil.xml")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("<Conf_Settings><lastproj><projectname>Line 3</projectname></lastproj>"
                   "<lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    settings.close();

    QList<double> floorTimes;
    QList<double> textFloorTimes;
    QList<double> emptyTimes;
    QList<double> rememberedTimes;
    // Interleaved, so a busy moment of the machine hits all three alike.
    for (int i = 0; i < runs; ++i) {
        floorTimes.append(timeToShown(floor, {}));
        textFloorTimes.append(timeToShown(floor, {QStringLiteral("text")}));
        emptyTimes.append(timeToShown(configurator, {empty.path()}));
        rememberedTimes.append(timeToShown(configurator, {remembered.path()}));
    }
    QTextStream out(stdout);
    const double floorMedian = median(floorTimes);
    out << "runs: " << runs << "\n";
    out << "floor (one Qt window):              " << floorMedian << " ms\n";
    out << "floor (one window, one text line):  " << median(textFloorTimes) << " ms\n";
    out << "configurator, empty program folder: " << median(emptyTimes) << " ms, ratio "
        << median(emptyTimes) / floorMedian << "\n";
    out << "configurator, remembered + Italian: " << median(rememberedTimes) << " ms, ratio "
        << median(rememberedTimes) / floorMedian << "\n";
    out << "budget: ratio at most 1.5\n";
    return 0;
}
