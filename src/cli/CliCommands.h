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

int runTextsCommand(const QStringList& args, CliStreams io);
int runCompileCommand(const QStringList& args, CliStreams io);
int runValidateCommand(const QStringList& args, CliStreams io);
int runCheckCommand(const QStringList& args, CliStreams io);
int runInspectCommand(const QStringList& args, CliStreams io);
int runJobCommand(const QStringList& args, CliStreams io);
int runExportCommand(const QStringList& args, CliStreams io);
int runImportCommand(const QStringList& args, CliStreams io);
