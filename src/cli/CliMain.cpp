#include "cli/CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const kUsage = R"(gc20417-cli - command-line access to the GC20417 configurator

usage:
  gc20417-cli compile DIR             compile the configuration in DIR
                                      (ParGen.xml, S7_Protocol.xml) into
                                      DIR/bin/bank1.bin and DIR/bin/bank2.bin,
                                      exactly as the Update Device step does;
                                      exit 1, writing nothing, when a file
                                      cannot be loaded or compiled
  gc20417-cli validate DIR            check DIR as the editing windows do:
                                      exit 0 when both files pass; exit 1 and
                                      print the first failure as the window
                                      shows it; exit 2 when a file cannot be
                                      loaded
  gc20417-cli inspect [--json] DIR    print the images in DIR/bin decoded into
  gc20417-cli inspect [--json] BANK1 BANK2
                                      named fields, or as JSON
  gc20417-cli job DIR --ip T1.T2.T3.T4 --option 0|1|2 --read-back 0|1
                [--program-folder P]
                                      write the updater job file
                                      P/Ethernet_Update.xml for the
                                      configuration in DIR (option 0 firmware
                                      and configuration, 1 firmware, 2
                                      configuration); P defaults to the folder
                                      of this program
  gc20417-cli texts [LANGUAGE_FILE]   print the text table as a JSON array of
                                      2900 strings (index = position): the
                                      built-in English texts, overwritten by
                                      LANGUAGE_FILE when one is given
  gc20417-cli --help                  show this help

exit codes: 0 success, 1 failure, 2 wrong usage (validate: 2 also when a
file cannot be loaded)
)";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    const CliStreams io{out, err};

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
        out << kUsage;
        return 0;
    }
    if (command == QStringLiteral("texts"))
        return runTextsCommand(args, io);
    if (command == QStringLiteral("compile"))
        return runCompileCommand(args, io);
    if (command == QStringLiteral("validate"))
        return runValidateCommand(args, io);
    if (command == QStringLiteral("inspect"))
        return runInspectCommand(args, io);
    if (command == QStringLiteral("job"))
        return runJobCommand(args, io);

    err << "gc20417-cli: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
