#include "report/ReportCommand.h"

#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/ShownText.h"
#include "lang/TextTable.h"
#include "platform/ProcessSetup.h"
#include "report/ConfigReport.h"
#include "report/ReportPdf.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <type_traits>

namespace {

int reportMain(const QStringList& arguments, QTextStream& err)
{
    const auto usage = [&err] {
        err << "usage: gc20417-cli report DIR --output FILE.pdf|FILE.html [--language FILE.lng]\n";
        return 2;
    };
    QString folder;
    QString output;
    QString language;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--output" || argument == u"--language") {
            if (i + 1 >= arguments.size())
                return usage();
            (argument == u"--output" ? output : language) = arguments[++i];
        } else if (argument.startsWith(u'-') || !folder.isEmpty()) {
            return usage();
        } else {
            folder = argument;
        }
    }
    if (folder.isEmpty() || output.isEmpty())
        return usage();
    if (reportFormatOf(output) == ReportFormat::Unknown) {
        err << "gc20417-cli: the report file name must end in .pdf or .html: " << shownPath(output) << '\n';
        return 2;
    }
    if (!isFolderAt(folder)) {
        err << "gc20417-cli: no configuration folder at " << shownPath(folder) << '\n';
        return 1;
    }
    TextTable texts;
    texts.Fill_Default_Texts();
    if (!language.isEmpty() && (!plainFileSize(language) || !texts.Load_Lang_File(language))) {
        err << "gc20417-cli: cannot read language file " << shownPath(language) << '\n';
        return 1;
    }
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    if (!build.ok) {
        err << "gc20417-cli: " << shownText(build.error) << '\n';
        return 1;
    }
    if (!build.report.compileError.isEmpty())
        err << "gc20417-cli: warning: " << shownText(build.report.compileError) << '\n';
    const WriteResult written = writeReportFile(build.report, output);
    if (!written) {
        err << "gc20417-cli: " << shownText(written.error) << '\n';
        return 1;
    }
    return 0;
}

// Qt's notes about the session (no XDG_RUNTIME_DIR on a server, say) are no
// news to someone writing a file; anything else still reaches stderr.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths:"))
        return;
    qt_message_output(type, context, message);
}

} // namespace

extern "C" Q_DECL_EXPORT int gc20417_report_main(int argc, char** argv)
{
    qInstallMessageHandler(quietHandler);
    // The report is never shown: the offscreen platform needs no display;
    // the fonts it lays the text out with are found as each system allows.
    platform::prepareHeadlessGui();
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    // Paths as the bytes given, so a name that is no UTF-8 names its own
    // file; the command's name comes before its own arguments.
    return reportMain(commandLineArguments(argc, argv).mid(1), err);
}

// The command line calls through this type; a change on either side must not
// compile silently.
static_assert(std::is_same_v<decltype(&gc20417_report_main), ReportMainFunction>);
