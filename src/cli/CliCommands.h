#pragma once

#include "app/SharedState.h"
#include "common/ConfigurationLock.h"
#include "common/ShownText.h"
#include "s7access/S7ProtocolModel.h"

#include <QStringList>
#include <QTextStream>

// One sub-command of gc20417-cli: takes its own arguments, writes its output
// and errors, and returns the process exit code.
struct CliStreams
{
    QTextStream& out;
    QTextStream& err;
};

// What the commands share: checks that say on the error stream why they
// failed. (The files of a configuration folder are named in SharedState.h.)
// Every text a command prints that comes from outside (a path, a file's
// content, a loader's message quoting it, an argument) goes through shownText
// or shownJson, so nothing printed can act on the terminal.
bool isConfigurationFolder(const QString& folder, CliStreams io);
bool readWhole(const QString& path, QByteArray& bytes, CliStreams io);
// S7_Protocol.xml at path as the editor loads it (no file: fresh lists),
// warning of rows of the list beyond the 512th. Prints why and returns false
// when it cannot be loaded.
bool loadRules(S7ProtocolModel& rules, const QString& path, S7ListKind kind, CliStreams io);
// The lock of the configuration in folder before written is replaced; when
// another compile or save keeps it past the wait, says so.
ConfigurationLock lockConfiguration(const QString& folder, const QString& written, CliStreams io);

int runTextsCommand(const QStringList& args, CliStreams io);
int runCompileCommand(const QStringList& args, CliStreams io);
int runValidateCommand(const QStringList& args, CliStreams io);
int runCheckCommand(const QStringList& args, CliStreams io);
int runInspectCommand(const QStringList& args, CliStreams io);
// dataFolder: the --data-folder given before or after the command, or empty.
int runJobCommand(const QStringList& args, const QString& dataFolder, CliStreams io);
int runExportCommand(const QStringList& args, CliStreams io);
int runImportCommand(const QStringList& args, CliStreams io);
int runLayoutCommand(const QStringList& args, CliStreams io);
int runImportDbCommand(const QStringList& args, CliStreams io);
int runPlcTestCommand(const QStringList& args, CliStreams io);
int runDiffCommand(const QStringList& args, CliStreams io);
int runDuplicateCommand(const QStringList& args, CliStreams io);
// Runs before this program makes its application object: the report module
// makes one of its own.
int runReportCommand(int argc, char* argv[]);
