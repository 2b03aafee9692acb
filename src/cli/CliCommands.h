#pragma once

#include <QStringList>
#include <QTextStream>

// One sub-command of gc20417-cli: takes its own arguments, writes its output
// and errors, and returns the process exit code.
struct CliStreams
{
    QTextStream& out;
    QTextStream& err;
};

// What the commands share: the files of a configuration folder, and checks
// that say on the error stream why they failed.
QString parGenPath(const QString& folder);
QString s7ProtocolPath(const QString& folder);
bool isConfigurationFolder(const QString& folder, CliStreams io);
bool readWhole(const QString& path, QByteArray& bytes, CliStreams io);

int runTextsCommand(const QStringList& args, CliStreams io);
int runCompileCommand(const QStringList& args, CliStreams io);
int runValidateCommand(const QStringList& args, CliStreams io);
int runCheckCommand(const QStringList& args, CliStreams io);
int runInspectCommand(const QStringList& args, CliStreams io);
int runJobCommand(const QStringList& args, CliStreams io);
int runExportCommand(const QStringList& args, CliStreams io);
int runImportCommand(const QStringList& args, CliStreams io);
