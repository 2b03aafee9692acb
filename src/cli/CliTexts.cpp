#include "cli/CliCommands.h"

#include "common/SafeFile.h"
#include "lang/TextTable.h"

#include <QJsonArray>
#include <QJsonDocument>

// gc20417-cli texts [LANGUAGE_FILE]: the text table as a JSON array, index =
// position, so a language file can be checked against the built-in texts.
int runTextsCommand(const QStringList& args, CliStreams io)
{
    if (args.size() > 1) {
        io.err << "usage: gc20417-cli texts [LANGUAGE_FILE]\n";
        return 2;
    }
    TextTable table;
    table.Fill_Default_Texts();
    if (!args.isEmpty()) {
        const QString& path = args.first();
        if (!plainFileSize(path)) {
            io.err << "gc20417-cli: no language file at " << shownPath(path) << '\n';
            return 1;
        }
        if (!table.Load_Lang_File(path)) {
            io.err << "gc20417-cli: cannot read language file " << shownPath(path) << '\n';
            return 1;
        }
    }
    io.out << shownJson(QJsonDocument(QJsonArray::fromStringList(table.entries())));
    return 0;
}
