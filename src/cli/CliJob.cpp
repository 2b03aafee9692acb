#include "cli/CliCommands.h"

#include "app/DataFolders.h"
#include "common/Conversion.h"
#include "common/IpParsers.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "update/JobFile.h"

#include <QCoreApplication>

namespace {

const char* const kJobUsage =
    "usage: gc20417-cli job DIR --ip T1.T2.T3.T4 --option 0|1|2 --read-back 0|1 [--program-folder P]\n";

} // namespace

// gc20417-cli job DIR ...: writes the updater job file the update window
// writes after a successful ping, for the configuration in DIR.
int runJobCommand(const QStringList& arguments, const QString& dataFolderOption, CliStreams io)
{
    QStringList args = arguments;
    QString ip;
    QString option;
    QString readBack;
    QString programFolder;
    QString folder;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        QString* value = arg == QStringLiteral("--ip")               ? &ip
                         : arg == QStringLiteral("--option")         ? &option
                         : arg == QStringLiteral("--read-back")      ? &readBack
                         : arg == QStringLiteral("--program-folder") ? &programFolder
                                                                     : nullptr;
        if (value) {
            if (args.isEmpty()) {
                io.err << "gc20417-cli: " << shownText(arg) << " needs a value\n" << kJobUsage;
                return 2;
            }
            *value = args.takeFirst();
        } else if (folder.isEmpty() && !arg.startsWith(u'-')) {
            folder = arg;
        } else {
            io.err << "gc20417-cli: unexpected argument '" << shownText(arg) << "'\n" << kJobUsage;
            return 2;
        }
    }
    const QStringList optionValues{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    if (folder.isEmpty() || ip.isEmpty() || !optionValues.contains(option) ||
        (readBack != QStringLiteral("0") && readBack != QStringLiteral("1"))) {
        io.err << kJobUsage;
        return 2;
    }
    // The update window pings the address before it writes a job, and a
    // text that is no address never gets that far: nor does it here.
    IpBytes address{};
    if (Get_IP_Bytes(ip, address)) {
        io.err << "gc20417-cli: --ip " << shownText(ip)
               << " is not an IPv4 address (four numbers from 0 to 255 with dots)\n"
               << kJobUsage;
        return 2;
    }
    if (!isFolderAt(folder)) {
        io.err << "gc20417-cli: no configuration folder at " << shownPath(folder) << '\n';
        return 1;
    }
    // --program-folder P: everything in P, as a portable program keeps it;
    // else where the configurator keeps the job (see DataFolders.h).
    DataFolders folders;
    if (!programFolder.isEmpty()) {
        if (!isFolderAt(programFolder)) {
            io.err << "gc20417-cli: no program folder at " << shownPath(programFolder) << '\n';
            return 1;
        }
        folders = DataFolders::inOneFolder(absolutePathOf(programFolder));
    } else {
        folders = resolveDataFolders(systemDataFolderRequest(QCoreApplication::applicationDirPath(), dataFolderOption));
        if (!folders.ok()) {
            io.err << "gc20417-cli: " << shownText(folders.error) << '\n';
            return 1;
        }
    }
    const QString jobFolder = absolutePathOf(folders.dataFolder);
    const QString masterFolder =
        absolutePathOf(shippedFolder(folders, QStringLiteral("MASTER"), QStringLiteral("Sim20417.sim")));

    // The job file is XML, which holds text: it cannot name a folder by
    // bytes that are no UTF-8.
    for (const QString& named : {folder, jobFolder, masterFolder}) {
        if (!isValidUtf8(pathBytes(named))) {
            io.err << "gc20417-cli: the job file cannot name " << shownPath(named) << ": the name is not UTF-8\n";
            return 1;
        }
    }

    // The octet texts as the update window holds them: the address split at
    // its first three dots, each part as typed.
    UpdateJob job;
    QString rest = ip;
    for (std::size_t i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        job.octets[i] = dot < 0 ? rest : rest.first(dot);
        rest = dot < 0 ? QString() : rest.sliced(dot + 1);
    }
    job.octets[3] = rest;
    job.updateOption = option.toInt();
    job.readBack = readBack == QStringLiteral("1");
    job.Job_Folder = jobFolder;
    job.Master_Folder = masterFolder;
    job.Conf_Folder = absolutePathOf(folder);
    const WriteResult written = Compile_XML_Parameter_New_Boot(job);
    if (!written) {
        io.err << "gc20417-cli: " << shownText(written.error) << '\n';
        return 1;
    }
    io.out << "wrote " << shownPath(jobFilePath(job.Job_Folder)) << '\n';
    return 0;
}
