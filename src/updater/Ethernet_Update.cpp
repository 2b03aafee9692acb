// A stand-in for the device maker's updater, so the road from the Update
// Device step to a loadable job can be run and checked on any machine. It
// reads Ethernet_Update.xml beside itself, checks that every operation could
// be loaded (file present, expected size, parameter block checksum, start
// address), reports what it would load where, and exits non-zero when the job
// is not loadable. It never talks to a device.
//
//   Ethernet_Update [JOB_FOLDER]
//
// The job (and the log it leaves) is in JOB_FOLDER, which the configurator
// gives: an installed configurator keeps it in the user's data folder. Without
// it, beside the updater, as a portable configurator keeps it.

#include "common/IpParsers.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/XmlDom.h"
#include "image/ParBlockLayout.h"
#include "image/RuleTable.h"
#include "platform/ProcessSetup.h"
#include "update/UpdaterEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

struct Expected
{
    const char* what;
    qint64 size; // 0: any size above zero
    bool parameterBlock;
};

// What each start address of the converter holds.
std::optional<Expected> expectedAt(const QString& address)
{
    if (address == QStringLiteral("0x8000"))
        return Expected{"firmware", 0, false};
    if (address == QStringLiteral("0x07000"))
        return Expected{"parameter block", ParBlockLayout::Block_Size, true};
    if (address == QStringLiteral("0x80000"))
        return Expected{"rule image", Rule_Table::Image_Size, false};
    return std::nullopt;
}

QString childText(const XmlNode* node, QStringView name)
{
    const XmlNode* child = node ? node->firstChildElement(name) : nullptr;
    return child ? child->textContent().value_or(QString()) : QString();
}

// Checks the job; returns the problems, and appends the plan to report.
QStringList checkJob(const XmlDocument& document, QString& report)
{
    QStringList problems;
    const XmlNode* root = document.firstNode();
    if (!root || !root->isElement() || root->name != QStringLiteral("Ethernet_Update"))
        return {QStringLiteral("the job file's root element is not Ethernet_Update")};

    const QString device = childText(root, u"IP_Address_Dev");
    IpBytes bytes{};
    if (Get_IP_Bytes(device, bytes))
        problems.append(QStringLiteral("the device address \"%1\" is not an IPv4 address").arg(device));
    report += QStringLiteral("Job for the device at %1 (application port %2, boot ports %3 and %4)\n")
                  .arg(device, childText(root, u"Application_Port"), childText(root, u"Boot_Port"),
                       childText(root, u"Boot_Port_Sec"));

    const XmlNode* operations = root->firstChildElement(u"Operations");
    QList<const XmlNode*> list;
    if (operations) {
        for (const XmlNode& child : operations->children) {
            if (child.isElement() && child.name == QStringLiteral("Operation"))
                list.append(&child);
        }
    }
    if (list.isEmpty())
        problems.append(QStringLiteral("the job holds no operation"));

    for (int i = 0; i < list.size(); ++i) {
        const XmlNode* op = list.at(i);
        const QString file = childText(op, u"Ope_FileName");
        const QString address = childText(op, u"Ope_Start_Address");
        const bool readBack = childText(op, u"Ope_Read_Back") == QStringLiteral("1");
        const bool goToApp = childText(op, u"Ope_GoToApp_After") == QStringLiteral("1");
        const std::optional<Expected> expected = expectedAt(address);
        const QFileInfo info(file);
        report += QStringLiteral("Operation %1: would load %2 (%3) at %4%5%6\n")
                      .arg(i + 1)
                      .arg(file, expected ? QString::fromLatin1(expected->what) : QStringLiteral("unknown content"),
                           address, readBack ? QStringLiteral(", read back") : QString(),
                           goToApp ? QStringLiteral(", then start the application") : QString());
        if (!expected) {
            problems.append(
                QStringLiteral("operation %1 names the unknown start address \"%2\"").arg(i + 1).arg(address));
            continue;
        }
        if (!info.isFile()) {
            problems.append(QStringLiteral("operation %1: the file \"%2\" is missing").arg(i + 1).arg(file));
            continue;
        }
        if ((expected->size > 0 && info.size() != expected->size) || info.size() == 0) {
            problems.append(QStringLiteral("operation %1: \"%2\" holds %3 bytes, not %4")
                                .arg(i + 1)
                                .arg(file)
                                .arg(info.size())
                                .arg(expected->size > 0 ? QString::number(expected->size) : QStringLiteral("some")));
            continue;
        }
        if (expected->parameterBlock) {
            QFile bank(file);
            const QByteArray bytesOfBlock = bank.open(QIODevice::ReadOnly) ? bank.readAll() : QByteArray();
            if (bytesOfBlock.size() != ParBlockLayout::Block_Size) {
                problems.append(QStringLiteral("operation %1: \"%2\" cannot be read").arg(i + 1).arg(file));
                continue;
            }
            const ParBlockLayout::BlockBytes block(reinterpret_cast<const quint8*>(bytesOfBlock.constData()),
                                                   ParBlockLayout::Block_Size);
            if (ParBlockLayout::readNumber(block, ParBlockLayout::Block_Checksum) !=
                ParBlockLayout::blockChecksum(block))
                problems.append(
                    QStringLiteral("operation %1: the checksum of \"%2\" does not match").arg(i + 1).arg(file));
        }
        if (goToApp != (i == list.size() - 1))
            problems.append(
                QStringLiteral("operation %1: only the last operation may start the application").arg(i + 1));
    }
    return problems;
}

} // namespace

int main(int argc, char* argv[])
{
    platform::makeStandardStreamsBinary();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gc20417"));
    const QStringList arguments = commandLineArguments(argc, argv);
    const QString folder = arguments.isEmpty() ? QCoreApplication::applicationDirPath() : arguments.first();
    const QString jobPath = joinPath(folder, QStringLiteral("Ethernet_Update.xml"));

    QString report = QStringLiteral("Ethernet_Update stand-in: checks the job, does not contact any device.\n");
    QStringList problems;
    const XmlFile job = loadXmlFile(jobPath);
    if (job.status == XmlFile::Status::Missing)
        problems.append(QStringLiteral("there is no job file at %1").arg(QDir::toNativeSeparators(jobPath)));
    else if (job.status == XmlFile::Status::Failed)
        problems.append(QStringLiteral("the job file cannot be read: %1").arg(job.error));
    else
        problems = checkJob(job.document, report);

    if (problems.isEmpty()) {
        report += QStringLiteral("The job is loadable. Nothing was written to any device.\n");
    } else {
        for (const QString& problem : problems)
            report += QStringLiteral("Problem: %1\n").arg(problem);
        report += QStringLiteral("The job is not loadable.\n");
    }

    QTextStream(problems.isEmpty() ? stdout : stderr) << report;
    // The configurator starts the updater without a console, so the report
    // is also left beside it.
    const WriteResult logged = writeFileSafely(updaterLogPath(folder), report.toUtf8(), ReadBack::Never);
    if (!logged)
        QTextStream(stderr) << logged.error << '\n';
    return problems.isEmpty() ? 0 : 1;
}
