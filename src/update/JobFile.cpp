#include "update/JobFile.h"

#include "common/Paths.h"
#include "common/XmlDom.h"
#include "image/Compile.h"
#include "platform/Installation.h"

#include <QDir>

namespace {

// What differs between the three kinds of operation.
struct OperationKind
{
    QString fileName;
    const char* startAddress;
    const char* bankType;
    const char* writeCss;
};

void appendOperation(XmlNode& operations, const OperationKind& kind, bool readBack, bool last)
{
    XmlNode& op = operations.appendElement(QStringLiteral("Operation"));
    auto add = [&op](const char* name, const QString& text) { op.appendElement(QString::fromLatin1(name), text); };
    auto fixed = [&add](const char* name, const char* text) { add(name, QString::fromLatin1(text)); };
    fixed("Ope_Protection_Enabled", "");
    fixed("Ope_GoToBoot_Before", "0");
    fixed("Ope_GoToApp_Before", "0");
    fixed("Ope_IP_Address", "");
    fixed("Ope_Port", "2008");
    fixed("Ope_Port_Sec", "2007");
    fixed("Ope_Erase_Memory", "0");
    // The updater is a program of the system's own: it gets the path as that
    // system writes it (backslashes on Windows).
    add("Ope_FileName", QDir::toNativeSeparators(kind.fileName));
    fixed("Ope_Start_Address", kind.startAddress);
    fixed("Ope_Memory_Type", "0");
    fixed("Ope_Bank_Type", kind.bankType);
    fixed("Ope_Read_Back", readBack ? "1" : "0");
    fixed("Ope_Write_CSS", kind.writeCss);
    fixed("Ope_Address_CSS", "0x07A00");
    fixed("Ope_Command_CSS", "0x02");
    fixed("Ope_Write_Internal_Data", "0");
    fixed("Ope_WID_Address", "0x07810");
    fixed("Ope_WID_Command", "0x02");
    fixed("Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
    // Only the last operation sends the device back to its application.
    fixed("Ope_GoToApp_After", last ? "1" : "0");
}

} // namespace

QString jobFilePath(const QString& progFolder)
{
    return joinPath(progFolder, QStringLiteral("Ethernet_Update.xml"));
}

QString updaterProgramPath(const QString& progFolder)
{
    const QString folder = platform::helperProgramFolder(progFolder);
#ifdef Q_OS_WIN
    return joinPath(folder, QStringLiteral("Ethernet_Update.exe"));
#else
    return joinPath(folder, QStringLiteral("Ethernet_Update"));
#endif
}

QString updaterParameter(const QString& jobFolder)
{
    // As QProcess::splitCommand reads it: a quoted argument, a quote inside
    // tripled.
    return u'"' + QString(jobFolder).replace(QStringLiteral("\""), QStringLiteral("\"\"\"")) + u'"';
}

QString firmwareFilePath(const QString& masterFolder)
{
    return joinPath(masterFolder, QStringLiteral("Sim20417.sim"));
}

std::optional<QByteArray> jobDocument(const UpdateJob& job, QString* error)
{
    XmlNode root = XmlNode::element(QStringLiteral("Ethernet_Update"));
    root.appendElement(QStringLiteral("Version"), QStringLiteral("1000"));
    root.appendElement(QStringLiteral("Title"), QStringLiteral("Brelvo - GC20417 Ethernet Update"));
    root.appendElement(QStringLiteral("IP_Address_Dev"), QStringList(job.octets.begin(), job.octets.end()).join(u'.'));
    root.appendElement(QStringLiteral("Application_Port"), QStringLiteral("10000"));
    root.appendElement(QStringLiteral("Boot_Port"), QStringLiteral("2008"));
    root.appendElement(QStringLiteral("Boot_Port_Sec"), QStringLiteral("2007"));
    root.appendElement(QStringLiteral("Address_Protection"), QStringLiteral("0x07800"));
    root.appendElement(QStringLiteral("Protections"))
        .appendElement(QStringLiteral("Protection"), QStringLiteral("0x2E0"));
    XmlNode& operations = root.appendElement(QStringLiteral("Operations"));

    const bool firmware = job.updateOption == 0 || job.updateOption == 1;
    const bool configuration = job.updateOption == 0 || job.updateOption == 2;
    if (firmware)
        appendOperation(operations, {firmwareFilePath(job.Master_Folder), "0x8000", "1", "1"}, job.readBack,
                        !configuration);
    if (configuration) {
        appendOperation(operations, {bank1Path(job.Conf_Folder), "0x07000", "2", "0"}, job.readBack, false);
        appendOperation(operations, {bank2Path(job.Conf_Folder), "0x80000", "2", "0"}, job.readBack, true);
    }

    XmlDocument document;
    document.nodes.push_back(std::move(root));
    return serializeXml(document, error);
}

WriteResult Compile_XML_Parameter_New_Boot(const UpdateJob& job)
{
    const QString path = jobFilePath(job.Job_Folder);
    QString error;
    const std::optional<QByteArray> bytes = jobDocument(job, &error);
    if (!bytes)
        return WriteResult::failure(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
    return writeFileSafely(path, *bytes);
}
