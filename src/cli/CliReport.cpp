#include "cli/CliCommands.h"

#include "platform/Installation.h"
#include "report/ReportCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdio>

// gc20417-cli report: handed whole to the report module (see
// ReportCommand.h), which brings Qt Gui with it. This program's folder is
// asked of a short-lived application object, since the module makes its own.
int runReportCommand(int argc, char* argv[])
{
    QString programFolder;
    {
        QCoreApplication probe(argc, argv);
        programFolder = QCoreApplication::applicationDirPath();
    }
    QLibrary module(QDir(platform::moduleFolder(programFolder)).filePath(QString::fromLatin1(Report_Module_Name)));
    auto reportMain = reinterpret_cast<ReportMainFunction>(module.resolve(Report_Entry_Point));
    if (!reportMain) {
        std::fprintf(stderr, "gc20417-cli: cannot load the report module: %s\n", qUtf8Printable(module.errorString()));
        return 1;
    }
    return reportMain(argc, argv);
}
