#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// gc20417-cli run as a process of its own, as scripts run it.
namespace clitest {

struct Run
{
    int exitCode = -1; // -2: it crashed; -1: it did not end within a minute
    QByteArray out;
    QByteArray err;
};

inline Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(GC_CLI_PATH), args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace clitest
