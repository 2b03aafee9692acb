#include "app/ConfigDiff.h"
#include "app/DuplicateConfiguration.h"
#include "cli/CliCommands.h"
#include "lang/TextTable.h"

// gc20417-cli diff A B [--json]: the differences between two configuration
// folders, two ParGen.xml or two S7_Protocol.xml files. Version control calls
// it with two files, one of them empty when a file was added or removed.
int runDiffCommand(const QStringList& args, CliStreams io)
{
    QStringList paths;
    bool json = false;
    for (const QString& arg : args) {
        if (arg == QStringLiteral("--json")) {
            json = true;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            io.err << "gc20417-cli: unknown option '" << shownText(arg) << "'\n";
            paths.clear();
            break;
        } else {
            paths << arg;
        }
    }
    if (paths.size() != 2) {
        io.err << "usage: gc20417-cli diff A B [--json]\n";
        return 2;
    }
    DiffInput a = loadDiffInput(paths[0]);
    DiffInput b = loadDiffInput(paths[1]);
    for (const DiffInput* input : {&a, &b}) {
        if (!input->ok()) {
            io.err << "gc20417-cli: " << shownText(input->error) << '\n';
            return 2;
        }
    }
    if (const QString mismatch = matchDiffInputs(a, b); !mismatch.isEmpty()) {
        io.err << "gc20417-cli: " << mismatch << '\n';
        return 2;
    }
    const std::vector<ConfigChange> changes = diffConfigurations(a.side, b.side);
    if (json)
        io.out << QString::fromUtf8(diffJson(changes));
    else
        io.out << diffText(changes);
    return changes.empty() ? 0 : 1;
}

// gc20417-cli duplicate SRC DST [--replace OLD=NEW]... [--device-name NAME]:
// a new configuration DST made from SRC, its addresses replaced.
int runDuplicateCommand(const QStringList& args, CliStreams io)
{
    const char* const usage = "usage: gc20417-cli duplicate SRC DST [--replace OLD=NEW]... [--device-name NAME]\n";
    DuplicateRequest request;
    QStringList folders;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--replace") || arg == QStringLiteral("--device-name")) {
            if (i + 1 >= args.size()) {
                io.err << "gc20417-cli: " << arg << " needs a value\n" << usage;
                return 2;
            }
            const QString value = args.at(++i);
            if (arg == QStringLiteral("--device-name")) {
                if (request.deviceName) {
                    io.err << "gc20417-cli: --device-name is given twice\n" << usage;
                    return 2;
                }
                request.deviceName = value;
                continue;
            }
            const qsizetype equals = value.indexOf(u'=');
            if (equals <= 0 || equals == value.size() - 1) {
                io.err << "gc20417-cli: --replace takes OLD=NEW, not '" << shownText(value) << "'\n" << usage;
                return 2;
            }
            request.replacements.push_back({value.left(equals), value.mid(equals + 1)});
        } else if (arg.startsWith(u'-')) {
            io.err << "gc20417-cli: unknown option '" << shownText(arg) << "'\n" << usage;
            return 2;
        } else {
            folders << arg;
        }
    }
    if (folders.size() != 2) {
        io.err << usage;
        return 2;
    }
    request.source = folders[0];
    request.target = folders[1];
    if (!isConfigurationFolder(request.source, io))
        return 2;
    TextTable texts;
    texts.Fill_Default_Texts();
    const DuplicateResult result = duplicateConfiguration(request, texts);
    if (!result.ok) {
        io.err << "gc20417-cli: " << shownText(describeDuplicateResult(result, texts)) << '\n';
        return 1;
    }
    io.out << "made " << shownPath(request.target) << " from " << shownPath(request.source) << '\n';
    return 0;
}
