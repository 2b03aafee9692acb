#include "cli/CliCommands.h"

#include "lang/TextTable.h"
#include "plc/DbLayout.h"

#include <vector>

namespace {

struct LayoutArguments
{
    QStringList files;
    QString block;
    bool json = false;
};

// FILE [FILE...] [--block NAME] [--json]; nothing when the usage is wrong
// (said on the error stream).
std::optional<LayoutArguments> parseLayoutArguments(const QStringList& args, CliStreams io)
{
    LayoutArguments parsed;
    bool blockGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--json")) {
            parsed.json = true;
        } else if (arg == QStringLiteral("--block")) {
            if (blockGiven || i + 1 >= args.size()) {
                io.err << "gc20417-cli: --block " << (blockGiven ? "is given twice" : "needs a value") << '\n';
                return std::nullopt;
            }
            blockGiven = true;
            parsed.block = args.at(++i);
        } else if (arg.startsWith(u'-')) {
            io.err << "gc20417-cli: unknown option '" << shownText(arg) << "'\n";
            return std::nullopt;
        } else {
            parsed.files.append(arg);
        }
    }
    if (parsed.files.isEmpty())
        return std::nullopt;
    return parsed;
}

QString jsonNumber(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

// The sources read and the block laid out, or nothing when the message is
// given.
std::optional<plc::DbLayout> readLayout(const QStringList& files, const QString& block, CliStreams io)
{
    std::vector<FileBytes> read;
    read.reserve(std::size_t(files.size()));
    for (const QString& file : files)
        read.push_back(FileBytes::of(file));
    TextTable texts;
    texts.Fill_Default_Texts();
    const plc::DbReadResult sources = plc::readDbSources(read);
    if (!sources.sources) {
        io.err << "gc20417-cli: " << shownText(plc::describeDbError(sources.error, texts)) << '\n';
        return std::nullopt;
    }
    plc::DbLayoutResult laidOut = plc::layOutBlock(*sources.sources, block);
    if (!laidOut.layout) {
        io.err << "gc20417-cli: " << shownText(plc::describeDbError(laidOut.error, texts)) << '\n';
        return std::nullopt;
    }
    return std::move(laidOut.layout);
}

} // namespace

// gc20417-cli layout FILE [FILE...] [--block NAME] [--json]: where every
// element of a data block with standard access lies.
int runLayoutCommand(const QStringList& args, CliStreams io)
{
    const std::optional<LayoutArguments> parsed = parseLayoutArguments(args, io);
    if (!parsed) {
        io.err << "usage: gc20417-cli layout FILE [FILE...] [--block NAME] [--json]\n";
        return 2;
    }
    const std::optional<plc::DbLayout> layout = readLayout(parsed->files, parsed->block, io);
    if (!layout)
        return 1;
    if (!parsed->json) {
        for (const plc::DbElement& element : layout->elements)
            io.out << element.byte << '.' << element.bit << "  " << shownText(element.path) << "  "
                   << shownText(element.type) << '\n';
        return 0;
    }
    io.out << "{\n  \"block\": " << shownJsonString(layout->block)
           << ",\n  \"number\": " << jsonNumber(layout->number ? std::optional<qint64>(*layout->number) : std::nullopt)
           << ",\n  \"length\": " << layout->length << ",\n  \"elements\": [";
    bool first = true;
    for (const plc::DbElement& element : layout->elements) {
        io.out << (first ? "\n    " : ",\n    ") << "{\"path\": " << shownJsonString(element.path)
               << ", \"type\": " << shownJsonString(element.type) << ", \"byte\": " << element.byte
               << ", \"bit\": " << element.bit << ", \"size\": " << jsonNumber(element.size)
               << ", \"comment\": " << shownJsonString(element.comment) << '}';
        first = false;
    }
    io.out << (first ? "]\n}\n" : "\n  ]\n}\n");
    return 0;
}
