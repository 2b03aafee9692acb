// The data block source reader and the layout on generated sources just
// under the 16 MB limit of a file: a TIA Portal export of a full 64 KB block
// with long comments and its BEGIN section, thousands of data types, members
// whose initial values are long texts, and an array of data types that runs
// into the limit on elements. Each source is read by a fresh process of this
// program, so the time (process start included) and the peak memory belong
// to that one read.
//
//   build/bench/bench_dbsource            all cases, as a table
//   build/bench/bench_dbsource --read FILE
//                                         one read and layout; prints its
//                                         outcome

#include "lang/TextTable.h"
#include "plc/DbLayout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kSize = 16'000'000;

int readOnce(const QString& path)
{
    const FileBytes file = FileBytes::of(path);
    const plc::DbReadResult read = plc::readDbSources(std::span(&file, 1));
    TextTable texts;
    texts.Fill_Default_Texts();
    if (!read.sources) {
        std::printf("refused: %s\n", qPrintable(plc::describeDbError(read.error, texts).left(100)));
        return 0;
    }
    const plc::DbLayoutResult laidOut = plc::layOutBlock(*read.sources);
    if (!laidOut.layout) {
        std::printf("refused: %s\n", qPrintable(plc::describeDbError(laidOut.error, texts).left(100)));
        return 0;
    }
    std::printf("laid out: %lld bytes, %zu elements\n", static_cast<long long>(laidOut.layout->length),
                laidOut.layout->elements.size());
    return 0;
}

// Appends lines made by line(i) until the text is just under kSize.
void fill(QByteArray& text, const QByteArray& tail, const std::function<QByteArray(int)>& line)
{
    for (int i = 0;; ++i) {
        const QByteArray next = line(i);
        if (text.size() + next.size() + tail.size() > kSize)
            break;
        text += next;
    }
    text += tail;
}

QByteArray header(const char* name)
{
    return QByteArray("DATA_BLOCK \"") + name + "\"\n{ S7_Optimized_Access := 'FALSE' }\nVERSION : 0.1\nNON_RETAIN\n";
}

// A 64 KB block of every kind of member with comments, then a BEGIN section
// that gives every element a value, as TIA Portal exports it.
QByteArray fullBlock()
{
    QByteArray text = header("Plant") + "   STRUCT\n";
    const QByteArray comment = QByteArray(120, 'c');
    // 4 000 rows of 16 bytes: 64 000 bytes.
    for (int i = 0; i < 4000; ++i) {
        text += "      \"Row " + QByteArray::number(i) + "\" : Struct   // " + comment + "\n";
        text += "         on : Bool;   // " + comment + "\n         level : Int;   // " + comment + "\n";
        text += "         flow : Real;   // " + comment + "\n         name : String[6];   // " + comment + "\n";
        text += "      END_STRUCT;\n";
    }
    text += "   END_STRUCT;\n\nBEGIN\n";
    fill(text, "\nEND_DATA_BLOCK\n", [](int i) {
        return "   \"Row " + QByteArray::number(i % 4000) + "\".level := " + QByteArray::number(i) + ";\n";
    });
    return text;
}

// Thousands of data types, each used once by the block.
QByteArray manyTypes()
{
    QByteArray types;
    QByteArray members;
    for (int i = 0;; ++i) {
        const QByteArray type = "TYPE \"T" + QByteArray::number(i) +
                                "\"\nVERSION : 0.1\n   STRUCT\n      a : Int;\n      b : Bool;\n      c : Real;\n"
                                "   END_STRUCT;\n\nEND_TYPE\n\n";
        const QByteArray member = "      m" + QByteArray::number(i) + " : \"T" + QByteArray::number(i) + "\";\n";
        if (types.size() + members.size() + type.size() + member.size() + 200 > kSize || i >= 6000)
            break;
        types += type;
        members += member;
    }
    QByteArray text = types + header("Types") + "   STRUCT\n" + members + "   END_STRUCT;\n\nBEGIN\n";
    fill(text, "\nEND_DATA_BLOCK\n", [](int i) { return "   m" + QByteArray::number(i % 6000) + ".a := 1;\n"; });
    return text;
}

// Members with initial values of long texts, brackets and comments.
QByteArray longValues()
{
    QByteArray text = header("Values") + "   STRUCT\n";
    fill(text, "   END_STRUCT;\n\nBEGIN\nEND_DATA_BLOCK\n", [](int i) {
        return "      s" + QByteArray::number(i) + " : Array[0..1] of Byte := [" +
               QByteArray(1000, '1').replace("11", "1,") + "0] (* " + QByteArray(2000, '*').replace("**", "* ") +
               " *);\n";
    });
    return text;
}

// The most elements a block holds: 64 KB of BOOLs in rows of 16.
QByteArray allBools()
{
    QByteArray text =
        header("Bools") + "   STRUCT\n      a : Array[0..32767] of Array[0..15] of Bool;\n   END_STRUCT;\n";
    fill(text, "BEGIN\nEND_DATA_BLOCK\n", [](int) { return QByteArray("// padding padding padding padding\n"); });
    return text;
}

// An array of a data type of empty structures: no bytes, but elements
// without end; the limit on elements ends it.
QByteArray emptyElements()
{
    QByteArray text = "TYPE \"Empty\"\n   STRUCT\n      s : Struct\n      END_STRUCT;\n   END_STRUCT;\nEND_TYPE\n" +
                      header("Empty") + "   STRUCT\n      a : Array[0..2147483647] of \"Empty\";\n   END_STRUCT;\n";
    fill(text, "BEGIN\nEND_DATA_BLOCK\n", [](int) { return QByteArray("// padding padding padding padding\n"); });
    return text;
}

struct Measured
{
    double seconds = 0;
    long peakKb = 0;
    QString outcome;
};

Measured measure(const QString& program, const QString& path)
{
    Measured measured;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return measured;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray pathBytes = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(programBytes.constData()), const_cast<char*>("--read"),
                    const_cast<char*>(pathBytes.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, programBytes.constData(), &actions, nullptr, argv, environ) != 0)
        return measured;
    close(pipeFds[1]);
    QByteArray output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measured.seconds = double(timer.nsecsElapsed()) / 1e9;
    measured.peakKb = usage.ru_maxrss;
    measured.outcome = QString::fromUtf8(output).trimmed();
    posix_spawn_file_actions_destroy(&actions);
    return measured;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--read"))
        return readOnce(args.at(2));

    QTemporaryDir dir;
    const std::vector<std::pair<const char*, std::function<QByteArray()>>> cases = {
        {"a 64 KB block, comments and values", fullBlock}, {"6 000 data types", manyTypes},
        {"long initial values and comments", longValues},  {"64 KB of BOOLs", allBools},
        {"elements without end", emptyElements},
    };
    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("case"), -40)
               .arg(QStringLiteral("MB"), 6)
               .arg(QStringLiteral("seconds"), 8)
               .arg(QStringLiteral("peak MB"), 8)
        << Qt::flush;
    for (const auto& [name, make] : cases) {
        const QByteArray text = make();
        const QString path = dir.filePath(QStringLiteral("source.db"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        file.close();
        const Measured measured = measure(QCoreApplication::applicationFilePath(), path);
        out << QStringLiteral("%1 %2 %3 %4  %5\n")
                   .arg(QString::fromLatin1(name), -40)
                   .arg(double(text.size()) / 1e6, 6, 'f', 1)
                   .arg(measured.seconds, 8, 'f', 2)
                   .arg(double(measured.peakKb) / 1024.0, 8, 'f', 0)
                   .arg(measured.outcome)
            << Qt::flush;
    }
    return 0;
}
