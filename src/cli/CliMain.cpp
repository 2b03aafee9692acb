#include "cli/CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const kUsage = R"(gc20417-cli - command-line access to the GC20417 configurator

usage:
  gc20417-cli texts [LANGUAGE_FILE]   print the text table as a JSON array of
                                      2900 strings (index = position): the
                                      built-in English texts, overwritten by
                                      LANGUAGE_FILE when one is given
  gc20417-cli --help                  show this help

exit codes: 0 success, 1 failure, 2 wrong usage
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

    err << "gc20417-cli: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
