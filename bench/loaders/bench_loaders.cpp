// The loaders against hostile files: entity amplification, a million
// attributes, millions of elements, deep nesting, one huge text node, the
// elements or entities behind a document type whose comments or processing
// instructions hold quotes and brackets, attributes in the XML declaration
// (and their like for language and bank files), each just under the 16 MB
// limit; and CSV files whose import would save an S7_Protocol.xml larger
// than the loaders read (every & becomes &amp;), which is refused.
// Every file is loaded by a fresh process of this program, so the time
// (process start included) and the peak memory belong to that one load.
//
//   build/bench/bench_loaders            all cases, as a table
//   build/bench/bench_loaders --load KIND FILE
//                                        one load; prints its outcome
//
// KIND: pargen (LoadParGen), block (the compile's reading of ParGen.xml),
// s7 (the S7 editor's Load), rules (the compile's reading of S7_Protocol.xml),
// settings (Quendil.xml), job (Ethernet_Update.xml, as the updater reads it),
// lang (a language file), banks (FILE as bank1.bin for inspect), import (FILE
// as a read list's CSV, saved as S7_Protocol.xml beside it as the import
// does).

#include "app/Settings.h"
#include "app/SharedState.h"
#include "common/XmlDom.h"
#include "image/BankDecode.h"
#include "image/ParBlock.h"
#include "image/RuleTable.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Just under the 16 MB limit of every loader.
constexpr qint64 kSize = 16'000'000;

QString outcome(bool ok, const QString& error)
{
    return ok ? QStringLiteral("loaded") : QStringLiteral("refused: ") + error.left(90);
}

int loadOnce(const QString& kind, const QString& path)
{
    QString result;
    if (kind == QStringLiteral("pargen")) {
        const ParGenLoad load = LoadParGen(path);
        result = outcome(load.ok(), load.error);
    } else if (kind == QStringLiteral("block")) {
        Par_Block block;
        const ParGenBlockRead read = block.Read_ParGen_Block(path);
        result = outcome(read.ok(), read.error);
    } else if (kind == QStringLiteral("s7")) {
        auto model = std::make_unique<S7ProtocolModel>();
        const S7LoadResult load = model->Load(path);
        result = outcome(load.ok(), load.error);
    } else if (kind == QStringLiteral("rules")) {
        auto table = std::make_unique<Rule_Table>();
        const RuleRead read = table->Read_S7_Rules(path);
        result = outcome(read.ok(), read.error);
    } else if (kind == QStringLiteral("settings")) {
        Shared_State state;
        state.setProgramFolder(QStringLiteral("/nonexistent"));
        Read_Setting(state, FileBytes::of(path));
        result = QStringLiteral("read (a file that cannot be read counts as missing)");
    } else if (kind == QStringLiteral("job")) {
        const XmlFile job = loadXmlFile(path);
        result = outcome(job.status == XmlFile::Status::Loaded, job.error);
    } else if (kind == QStringLiteral("lang")) {
        TextTable table;
        table.Fill_Default_Texts();
        result = outcome(table.Load_Lang_File(path), QStringLiteral("cannot be read"));
    } else if (kind == QStringLiteral("banks")) {
        const ReadResult bank1 = readWholeFile(path);
        const DecodeResult decoded = decodeBanks(bank1.bytes, QByteArray(28672, '\0'));
        result =
            bank1.status == ReadResult::Status::Read ? outcome(decoded.ok, decoded.error) : outcome(false, bank1.error);
    } else if (kind == QStringLiteral("import")) {
        const ReadResult csv = readWholeFile(path);
        const S7CsvRows rows = s7ListFromCsv(csv.bytes, S7ListKind::Read);
        if (csv.status != ReadResult::Status::Read || !rows.ok()) {
            result = outcome(false, csv.status == ReadResult::Status::Read ? QStringLiteral("CSV refused") : csv.error);
        } else {
            auto model = std::make_unique<S7ProtocolModel>();
            s7SetListRows(model->list(S7ListKind::Read), rows.rows);
            const WriteResult saved = model->Save(path + QStringLiteral(".xml"));
            result = saved ? QStringLiteral("saved") : QStringLiteral("save refused: ") + saved.error.left(90);
        }
    } else {
        std::fprintf(stderr, "unknown kind\n");
        return 2;
    }
    QTextStream(stdout) << result << '\n';
    return 0;
}

// Writes a file of a head, a part repeated until the file is about kSize
// bytes, and a tail.
void writeRepeated(const QString& path, const QByteArray& head, const QByteArray& part, const QByteArray& tail,
                   qint64 most = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    qint64 count = (kSize - head.size() - tail.size()) / part.size();
    if (most >= 0)
        count = std::min(count, most);
    QByteArray chunk;
    for (int i = 0; i < 4096; ++i)
        chunk += part;
    qint64 left = count;
    while (left >= 4096) {
        file.write(chunk);
        left -= 4096;
    }
    for (; left > 0; --left)
        file.write(part);
    file.write(tail);
}

// Distinct attribute names up to the size (or to count of them): the
// duplicate check must stay linear.
void writeAttributes(const QString& path, const QByteArray& head, const QByteArray& tail, int count = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    qint64 written = head.size();
    QByteArray chunk;
    for (int i = 0; written < kSize - tail.size() - 32 && i != count; ++i) {
        chunk += " a" + QByteArray::number(i) + "=\"\"";
        if (chunk.size() > 65536) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    file.write(tail);
}

// Elements, as many as fit, inside root, behind a document type whose
// internal subset is subset.
void writeFramed(const QString& path, const QByteArray& subset, const QByteArray& root)
{
    writeRepeated(path, "<!DOCTYPE " + root + " [" + subset + "]><" + root + ">", "<a/>x", "</" + root + ">");
}

struct Case
{
    QString kind;
    QString name;
    std::function<void(const QString&)> make;
};

// The hostile shapes of an XML file whose root is root and whose first
// level holds elements named child.
std::vector<Case> xmlCases(const QStringList& kinds, const QByteArray& root, const QByteArray& child)
{
    const QByteArray open = "<" + root + ">";
    const QByteArray close = "</" + root + ">";
    const QByteArray entityValue(4000, 'x');
    std::vector<Case> cases;
    const std::pair<const char*, std::function<void(const QString&)>> shapes[] = {
        {"entity amplification",
         [=](const QString& path) {
             writeRepeated(path,
                           "<!DOCTYPE " + root + " [<!ENTITY e \"" + entityValue + "\">]>" + open + "<" + child + ">",
                           "&e;", "</" + child + ">" + close);
         }},
        {"a million attributes", [=](const QString& path) { writeAttributes(path, open + "<" + child, "/>" + close); }},
        {"199 990 attributes",
         [=](const QString& path) { writeAttributes(path, open + "<" + child, "/>" + close, 199990); }},
        {"millions of elements", [=](const QString& path) { writeRepeated(path, open, "<" + child + "/>", close); }},
        {"199 990 elements",
         [=](const QString& path) { writeRepeated(path, open, "<" + child + "/>", close, 199990); }},
        {"deep nesting", [=](const QString& path) { writeRepeated(path, open, "<" + child + ">", QByteArray()); }},
        {"one huge text node",
         [=](const QString& path) { writeRepeated(path, open + "<" + child + ">", "x", "</" + child + ">" + close); }},
        // A quote or a bracket inside the document type's comments or
        // processing instructions, where a reader that does not know them
        // loses its place, in front of as many elements as fit.
        {"elements after <!-- ' -->", [=](const QString& path) { writeFramed(path, "<!-- ' -->", root); }},
        {"elements after <!-- [ -->", [=](const QString& path) { writeFramed(path, "<!-- [ -->", root); }},
        {"elements after <?pi \" ?>", [=](const QString& path) { writeFramed(path, "<?pi \" ?>", root); }},
        {"entity, elements after '",
         [=](const QString& path) { writeFramed(path, "<!-- ' --><!ENTITY e \"" + entityValue + "\">", root); }},
        // The XML declaration ends at its first "?>" even inside a quoted
        // value, and a reader that takes it for a tag reads on past it.
        {"attributes in <?xml ?>",
         [=](const QString& path) {
             writeRepeated(path, "<?xml version=\"1.0\" encoding=\"?>\"", " a=\"\"", "/>" + open + close);
         }},
    };
    for (const QString& kind : kinds) {
        for (const auto& [shape, make] : shapes)
            cases.push_back({kind, QString::fromLatin1(shape), make});
    }
    return cases;
}

struct Measured
{
    double seconds = 0;
    double peakMb = 0;
    QString output;
};

Measured measure(const QString& self, const QString& kind, const QString& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray program = QFile::encodeName(self);
    const QByteArray kindBytes = kind.toUtf8();
    const QByteArray pathBytes = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--load"),
                    const_cast<char*>(kindBytes.constData()), const_cast<char*>(pathBytes.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ) != 0)
        qFatal("cannot start %s", program.constData());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    QByteArray output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Measured m;
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.peakMb = usage.ru_maxrss / 1024.0;
    m.output = QString::fromUtf8(output).trimmed();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        m.output = QStringLiteral("FAILED (status %1) %2").arg(status).arg(m.output);
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--load"))
        return loadOnce(args.at(2), args.at(3));

    QTemporaryDir dir;
    std::vector<Case> cases;
    for (auto&& list :
         {xmlCases({QStringLiteral("pargen"), QStringLiteral("block")}, "Par_Gen", "Eth_Conn_Device_Name"),
          xmlCases({QStringLiteral("s7"), QStringLiteral("rules")}, "S7_Protocol", "S7_Protocol_Read"),
          xmlCases({QStringLiteral("settings")}, "Conf_Settings", "lastproj"),
          xmlCases({QStringLiteral("job")}, "Ethernet_Update", "Operations")}) {
        cases.insert(cases.end(), list.begin(), list.end());
    }
    cases.push_back({QStringLiteral("lang"), QStringLiteral("a million lines"),
                     [](const QString& path) { writeRepeated(path, "", "STR1234 = Some text\n", ""); }});
    cases.push_back({QStringLiteral("lang"), QStringLiteral("one huge line"),
                     [](const QString& path) { writeRepeated(path, "STR0 = ", "x", "\n"); }});
    cases.push_back({QStringLiteral("lang"), QStringLiteral("only line breaks"),
                     [](const QString& path) { writeRepeated(path, "", "\r", ""); }});
    // The header, then a Mnemonic that the saved XML makes five (&amp;) or
    // six (&quot;) times longer.
    const QByteArray csvHead = "PLC_Address,Mnemonic\n127.0.0.1,\"";
    cases.push_back({QStringLiteral("import"), QStringLiteral("3.5 million & in a Mnemonic"),
                     [&](const QString& path) { writeRepeated(path, csvHead, "&", "\"\n", 3'500'000); }});
    cases.push_back({QStringLiteral("import"), QStringLiteral("doubled quotes to 16 MB"),
                     [&](const QString& path) { writeRepeated(path, csvHead, "\"\"", "\"\n"); }});
    cases.push_back({QStringLiteral("banks"), QStringLiteral("a 16 MB bank1.bin"),
                     [](const QString& path) { writeRepeated(path, "", "\x55", ""); }});

    QTextStream out(stdout);
    out << QStringLiteral("%1  %2  %3  %4  %5\n")
               .arg(QStringLiteral("loader"), -9)
               .arg(QStringLiteral("file"), -26)
               .arg(QStringLiteral("seconds"), 8)
               .arg(QStringLiteral("peak MB"), 8)
               .arg(QStringLiteral("outcome"));
    out.flush();
    const QString path = dir.filePath(QStringLiteral("hostile"));
    for (const Case& c : cases) {
        c.make(path);
        const Measured m = measure(app.applicationFilePath(), c.kind, path);
        out << QStringLiteral("%1  %2  %3  %4  %5\n")
                   .arg(c.kind, -9)
                   .arg(c.name, -26)
                   .arg(m.seconds, 8, 'f', 3)
                   .arg(m.peakMb, 8, 'f', 1)
                   .arg(m.output);
        out.flush();
    }
    return 0;
}
