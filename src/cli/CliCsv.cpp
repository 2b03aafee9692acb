#include "cli/CliCommands.h"

#include "common/SafeFile.h"
#include "lang/TextTable.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"

#include <QDir>
#include <QFileDevice>

#include <memory>
#include <optional>

namespace {

const char* const kExportUsage = "usage: gc20417-cli export DIR --list read|write [--output FILE]\n";
const char* const kImportUsage = "usage: gc20417-cli import DIR --list read|write FILE\n";

struct CsvArguments
{
    QString folder;
    S7ListKind list = S7ListKind::Read;
    QString output; // export: the file to write, or empty for standard output
    QString file;   // import: the CSV to read
};

// DIR, --list and, for export, --output in any order; for import the CSV
// file after DIR. Prints the usage and returns nothing on a mistake.
std::optional<CsvArguments> parseArguments(const QStringList& arguments, bool isImport, CliStreams io)
{
    const char* const usage = isImport ? kImportUsage : kExportUsage;
    QStringList args = arguments;
    CsvArguments parsed;
    QString listName;
    QStringList positional;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        QString* value = arg == QStringLiteral("--list")                  ? &listName
                         : !isImport && arg == QStringLiteral("--output") ? &parsed.output
                                                                          : nullptr;
        if (value) {
            if (!value->isEmpty()) {
                io.err << "gc20417-cli: " << shownText(arg) << " is given twice\n" << usage;
                return std::nullopt;
            }
            if (args.isEmpty() || args.first().isEmpty()) {
                io.err << "gc20417-cli: " << shownText(arg) << " needs a value\n" << usage;
                return std::nullopt;
            }
            *value = args.takeFirst();
        } else if (!arg.startsWith(u'-') && !arg.isEmpty()) {
            positional.append(arg);
        } else {
            io.err << "gc20417-cli: unexpected argument '" << shownText(arg) << "'\n" << usage;
            return std::nullopt;
        }
    }
    if (listName == QStringLiteral("read")) {
        parsed.list = S7ListKind::Read;
    } else if (listName == QStringLiteral("write")) {
        parsed.list = S7ListKind::Write;
    } else {
        io.err << (listName.isEmpty()
                       ? QStringLiteral("gc20417-cli: --list read or --list write is needed\n")
                       : QStringLiteral("gc20417-cli: --list is read or write, not '%1'\n").arg(shownText(listName)))
               << usage;
        return std::nullopt;
    }
    if (positional.size() != (isImport ? 2 : 1)) {
        io.err << usage;
        return std::nullopt;
    }
    parsed.folder = positional.at(0);
    if (isImport)
        parsed.file = positional.at(1);
    return parsed;
}

// The bytes exactly as they are: the text stream would re-encode them.
bool writeToStandardOutput(const QByteArray& bytes, CliStreams io)
{
    io.out.flush();
    QIODevice* device = io.out.device();
    if (!device)
        return false;
    const bool written = device->write(bytes) == bytes.size();
    if (auto* file = qobject_cast<QFileDevice*>(device))
        return file->flush() && written;
    return written;
}

} // namespace

// S7_Protocol.xml of the folder as the editor loads it (no file: fresh
// lists). Prints why and returns false when it cannot be loaded.
bool loadRules(S7ProtocolModel& rules, const QString& path, S7ListKind kind, CliStreams io)
{
    const S7LoadResult loaded = rules.Load(path);
    if (!loaded.ok()) {
        io.err << "gc20417-cli: " << shownText(loaded.error) << '\n';
        return false;
    }
    const int notLoaded = kind == S7ListKind::Read ? loaded.readRowsNotLoaded : loaded.writeRowsNotLoaded;
    if (notLoaded > 0) {
        io.err << "gc20417-cli: warning: " << shownPath(path) << " holds " << notLoaded
               << " rows beyond the 512th in the " << s7ListName(kind) << " list; they are not part of the list\n";
    }
    return true;
}

// gc20417-cli export DIR --list read|write [--output FILE]: one list of
// DIR/S7_Protocol.xml as CSV.
int runExportCommand(const QStringList& args, CliStreams io)
{
    const std::optional<CsvArguments> parsed = parseArguments(args, false, io);
    if (!parsed)
        return 2;
    if (!isConfigurationFolder(parsed->folder, io))
        return 1;
    auto rules = std::make_unique<S7ProtocolModel>();
    if (!loadRules(*rules, s7ProtocolPath(parsed->folder), parsed->list, io))
        return 1;

    const S7RuleList& list = rules->list(parsed->list);
    const QByteArray csv = s7ListToCsv(list);
    if (parsed->output.isEmpty()) {
        if (!writeToStandardOutput(csv, io)) {
            io.err << "gc20417-cli: cannot write to standard output\n";
            return 1;
        }
        return 0;
    }
    const WriteResult written = writeFileSafely(parsed->output, csv);
    if (!written) {
        io.err << "gc20417-cli: " << shownText(written.error) << '\n';
        return 1;
    }
    io.out << "wrote the " << s7ListName(parsed->list) << " list to " << shownPath(parsed->output) << '\n';
    return 0;
}

// gc20417-cli import DIR --list read|write FILE: replaces one list of
// DIR/S7_Protocol.xml with the rows of the CSV and saves the file as the
// editor's OK does. A CSV that is refused leaves the file untouched.
int runImportCommand(const QStringList& args, CliStreams io)
{
    const std::optional<CsvArguments> parsed = parseArguments(args, true, io);
    if (!parsed)
        return 2;
    if (!isConfigurationFolder(parsed->folder, io))
        return 1;
    const QString rulesPath = s7ProtocolPath(parsed->folder);
    // The other list is saved as it is read here: no other save of the
    // folder may come in between.
    const ConfigurationLock lock = lockConfiguration(parsed->folder, rulesPath, io);
    if (!lock.held())
        return 1;
    auto rules = std::make_unique<S7ProtocolModel>();
    if (!loadRules(*rules, rulesPath, parsed->list, io))
        return 1;

    TextTable texts;
    texts.Fill_Default_Texts();
    const QString shownFile = shownPath(parsed->file);
    if (const std::optional<S7CsvError> tooLarge = s7CsvFileTooLarge(plainFileSize(parsed->file).value_or(0))) {
        io.err << "gc20417-cli: " << shownFile << ": " << shownText(describeCsvError(*tooLarge, texts)) << '\n';
        return 1;
    }
    QByteArray bytes;
    if (!readWhole(parsed->file, bytes, io))
        return 1;
    const S7CsvRows csv = s7ListFromCsv(bytes, parsed->list);
    if (csv.error) {
        io.err << "gc20417-cli: " << shownFile << ": " << shownText(describeCsvError(*csv.error, texts)) << '\n';
        return 1;
    }

    if (csv.readAsWindows1252)
        io.err << "gc20417-cli: warning: " << shownFile << " is not UTF-8 and was read as Windows-1252\n";

    S7RuleList& list = rules->list(parsed->list);
    s7SetListRows(list, csv.rows);
    // The editor asks before it drops these rows; here the CSV stays as it
    // is, so say which rows the file will not hold.
    if (const int below = list.firstDataRowBelowExtent(); below > 0) {
        io.err << "gc20417-cli: warning: the saved " << s7ListName(parsed->list) << " list ends at row "
               << list.extent() << ", before the first row without PLC_Address; row " << below << " of " << shownFile
               << " holds data and is not saved, nor is any row after row " << list.extent() << '\n';
    }
    const WriteResult saved = rules->Save(rulesPath);
    if (!saved) {
        io.err << "gc20417-cli: " << shownText(saved.error) << '\n';
        return 1;
    }
    io.out << "imported " << shownFile << " into the " << s7ListName(parsed->list) << " list of "
           << shownPath(rulesPath) << '\n';
    return 0;
}
