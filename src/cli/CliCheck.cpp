#include "cli/CliCommands.h"

#include "common/SafeFile.h"
#include "datamap/DataFindings.h"

#include <QJsonDocument>

// gc20417-cli check [--json] DIR: the data-array findings of what the Update
// Device step would load from DIR (overlap, overflow, empty, unedited),
// computed from its compile; nothing is written. Exit 0 without findings, 1
// with findings, 2 when DIR or a file cannot be loaded or compiled.
int runCheckCommand(const QStringList& arguments, CliStreams io)
{
    QStringList args = arguments;
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        io.err << "usage: gc20417-cli check [--json] DIR\n";
        return 2;
    }
    const QString& folder = args.first();
    if (!isConfigurationFolder(folder, io))
        return 2;
    const DataMapResult analysed =
        analyseFiles(FileBytes::of(parGenPath(folder)), FileBytes::of(s7ProtocolPath(folder)));
    if (!analysed.ok) {
        io.err << "gc20417-cli: " << shownText(analysed.error) << '\n';
        return 2;
    }
    if (json)
        io.out << shownJson(QJsonDocument(dataMapToJson(analysed.map)));
    else
        io.out << formatFindings(analysed.map);
    return analysed.map.findings.empty() ? 0 : 1;
}
