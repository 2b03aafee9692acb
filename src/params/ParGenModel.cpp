/*
 * Ties each member of the record to its element name in one table, loads and saves ParGen.xml
 * through that table, and range-checks values before a save. LoadParGen, parGenDocument and the
 * name lookups all iterate ParGen_Fields, so an entry added there is read and written without
 * further changes. Controllo_Dati walks kChecks in order and reports the first failure by its
 * Text_Table index, together with the field name that parGenFieldName finds. SaveParGen builds the
 * bytes first, then refuses a path that may not be replaced, backs up an existing file it cannot
 * read, and only then writes.
 */
#include "params/ParGenModel.h"

#include "common/Conversion.h"
#include "common/XmlDom.h"

#include <QDir>

namespace {

// The element name is spelled once, as the member's own name.
// clang-format off
#define GC_TEXT_FIELD(member) ParGenField{u"" #member, ParGenField::Kind::Text, &ParGenModel::member, nullptr}
// #member turns the member into a string, and the u"" prefix makes the joined literal UTF-16. For
// example, GC_FLAG_FIELD(Ethernet_EN_GAT) gives the name u"Ethernet_EN_GAT", kind Flag, a null
// text pointer and &ParGenModel::Ethernet_EN_GAT.
#define GC_FLAG_FIELD(member) ParGenField{u"" #member, ParGenField::Kind::Flag, nullptr, &ParGenModel::member}
// clang-format on

// The port the converter keeps for its own firmware updater; no user port may
// take it.
constexpr int kReservedPort = 10000;

// One range check of Controllo_Dati. A check with a condition runs only while
// that flag is on.
struct RangeCheck
{
    // With nullptr the check always runs. Otherwise it runs only while that flag is true, so
    // gateway octets are checked only while the gateway is enabled.
    bool ParGenModel::*condition;
    QString ParGenModel::*field;
    // This bound and the maximum are both inclusive.
    int minimum;
    int maximum;
    // When this is true, the value kReservedPort fails even though it lies inside the range.
    bool refusesReservedPort;
    // The Text_Table index of the error message shown for this field.
    int message;
};

constexpr int kOctetMax = 255;

// clang-format off
const std::array<RangeCheck, 36> kChecks = {{
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Primary_DNS1, 0, kOctetMax, false, 948},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Primary_DNS2, 0, kOctetMax, false, 949},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Primary_DNS3, 0, kOctetMax, false, 950},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Primary_DNS4, 0, kOctetMax, false, 951},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Secondary_DNS1, 0, kOctetMax, false, 952},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Secondary_DNS2, 0, kOctetMax, false, 953},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Secondary_DNS3, 0, kOctetMax, false, 954},
    {&ParGenModel::Eth_Conn_Enable_DNS, &ParGenModel::Eth_Conn_Secondary_DNS4, 0, kOctetMax, false, 955},
    {nullptr, &ParGenModel::S7_Protocol_IP1, 0, kOctetMax, false, 451},
    {nullptr, &ParGenModel::S7_Protocol_IP2, 0, kOctetMax, false, 452},
    {nullptr, &ParGenModel::S7_Protocol_IP3, 0, kOctetMax, false, 453},
    {nullptr, &ParGenModel::S7_Protocol_IP4, 0, kOctetMax, false, 454},
    {nullptr, &ParGenModel::S7_Protocol_SM1, 0, kOctetMax, false, 455},
    {nullptr, &ParGenModel::S7_Protocol_SM2, 0, kOctetMax, false, 456},
    {nullptr, &ParGenModel::S7_Protocol_SM3, 0, kOctetMax, false, 457},
    {nullptr, &ParGenModel::S7_Protocol_SM4, 0, kOctetMax, false, 458},
    {&ParGenModel::S7_Protocol_EN_GAT, &ParGenModel::S7_Protocol_GAT1, 0, kOctetMax, false, 459},
    {&ParGenModel::S7_Protocol_EN_GAT, &ParGenModel::S7_Protocol_GAT2, 0, kOctetMax, false, 460},
    {&ParGenModel::S7_Protocol_EN_GAT, &ParGenModel::S7_Protocol_GAT3, 0, kOctetMax, false, 461},
    {&ParGenModel::S7_Protocol_EN_GAT, &ParGenModel::S7_Protocol_GAT4, 0, kOctetMax, false, 462},
    {nullptr, &ParGenModel::S7_Protocol_TimeOut, 1, 60000, false, 958},
    {&ParGenModel::S7_Protocol_Enable_Reset_TimeOut, &ParGenModel::S7_Protocol_Reset_TimeOut, 10, 3600, false, 962},
    {nullptr, &ParGenModel::Ethernet_IP1, 0, kOctetMax, false, 687},
    {nullptr, &ParGenModel::Ethernet_IP2, 0, kOctetMax, false, 688},
    {nullptr, &ParGenModel::Ethernet_IP3, 0, kOctetMax, false, 689},
    {nullptr, &ParGenModel::Ethernet_IP4, 0, kOctetMax, false, 690},
    {nullptr, &ParGenModel::Ethernet_SM1, 0, kOctetMax, false, 691},
    {nullptr, &ParGenModel::Ethernet_SM2, 0, kOctetMax, false, 692},
    {nullptr, &ParGenModel::Ethernet_SM3, 0, kOctetMax, false, 693},
    {nullptr, &ParGenModel::Ethernet_SM4, 0, kOctetMax, false, 694},
    {&ParGenModel::Ethernet_EN_GAT, &ParGenModel::Ethernet_GAT1, 0, kOctetMax, false, 695},
    {&ParGenModel::Ethernet_EN_GAT, &ParGenModel::Ethernet_GAT2, 0, kOctetMax, false, 696},
    {&ParGenModel::Ethernet_EN_GAT, &ParGenModel::Ethernet_GAT3, 0, kOctetMax, false, 697},
    {&ParGenModel::Ethernet_EN_GAT, &ParGenModel::Ethernet_GAT4, 0, kOctetMax, false, 698},
    {nullptr, &ParGenModel::Ethernet_TCP_Port, 0, 65535, true, 703},
    {nullptr, &ParGenModel::Ethernet_UDP_Port, 0, 65535, true, 704},
}};
// clang-format on

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Names the first field whose text XML cannot carry, so the user knows which
// value to correct.
QString unstorableTextError(const ParGenModel& model, const QString& fallbackError)
{
    // Each text field is serialized alone in a one-element probe document, so the first field that
    // fails is the one named. Flags are skipped because they are written only as "1" or "0".
    for (const ParGenField& field : ParGen_Fields) {
        if (field.kind != ParGenField::Kind::Text)
            continue;
        XmlDocument probe;
        // The element name "v" only carries the value; the probe is never written anywhere.
        probe.nodes.push_back(XmlNode::element(QStringLiteral("v"), model.*field.text));
        QString ignored;
        if (!serializeXml(probe, &ignored)) {
            return QStringLiteral("The value of %1 holds characters that cannot be stored in an XML file")
                .arg(field.name);
        }
    }
    // If every text serializes on its own, no single field is to blame, so the serializer's own
    // message is returned.
    return fallbackError;
}

} // namespace

// clang-format off
const std::array<ParGenField, 43> ParGen_Fields = {{
    GC_TEXT_FIELD(S7_Protocol_IP1),
    GC_TEXT_FIELD(S7_Protocol_IP2),
    GC_TEXT_FIELD(S7_Protocol_IP3),
    GC_TEXT_FIELD(S7_Protocol_IP4),
    GC_TEXT_FIELD(S7_Protocol_SM1),
    GC_TEXT_FIELD(S7_Protocol_SM2),
    GC_TEXT_FIELD(S7_Protocol_SM3),
    GC_TEXT_FIELD(S7_Protocol_SM4),
    GC_TEXT_FIELD(S7_Protocol_GAT1),
    GC_TEXT_FIELD(S7_Protocol_GAT2),
    GC_TEXT_FIELD(S7_Protocol_GAT3),
    GC_TEXT_FIELD(S7_Protocol_GAT4),
    GC_FLAG_FIELD(S7_Protocol_EN_GAT),
    GC_TEXT_FIELD(S7_Protocol_TimeOut),
    GC_FLAG_FIELD(S7_Protocol_Enable_Reset_TimeOut),
    GC_TEXT_FIELD(S7_Protocol_Reset_TimeOut),
    GC_TEXT_FIELD(Eth_Conn_Device_Name),
    GC_FLAG_FIELD(Eth_Conn_DHCP_Cable),
    GC_FLAG_FIELD(Eth_Conn_DHCP_WiFi),
    GC_FLAG_FIELD(Eth_Conn_Enable_DNS),
    GC_TEXT_FIELD(Eth_Conn_Primary_DNS1),
    GC_TEXT_FIELD(Eth_Conn_Primary_DNS2),
    GC_TEXT_FIELD(Eth_Conn_Primary_DNS3),
    GC_TEXT_FIELD(Eth_Conn_Primary_DNS4),
    GC_TEXT_FIELD(Eth_Conn_Secondary_DNS1),
    GC_TEXT_FIELD(Eth_Conn_Secondary_DNS2),
    GC_TEXT_FIELD(Eth_Conn_Secondary_DNS3),
    GC_TEXT_FIELD(Eth_Conn_Secondary_DNS4),
    GC_TEXT_FIELD(Ethernet_IP1),
    GC_TEXT_FIELD(Ethernet_IP2),
    GC_TEXT_FIELD(Ethernet_IP3),
    GC_TEXT_FIELD(Ethernet_IP4),
    GC_TEXT_FIELD(Ethernet_SM1),
    GC_TEXT_FIELD(Ethernet_SM2),
    GC_TEXT_FIELD(Ethernet_SM3),
    GC_TEXT_FIELD(Ethernet_SM4),
    GC_TEXT_FIELD(Ethernet_GAT1),
    GC_TEXT_FIELD(Ethernet_GAT2),
    GC_TEXT_FIELD(Ethernet_GAT3),
    GC_TEXT_FIELD(Ethernet_GAT4),
    GC_FLAG_FIELD(Ethernet_EN_GAT),
    GC_TEXT_FIELD(Ethernet_TCP_Port),
    GC_TEXT_FIELD(Ethernet_UDP_Port),
}};
// clang-format on

#undef GC_TEXT_FIELD
#undef GC_FLAG_FIELD

QStringView parGenFieldName(QString ParGenModel::*member)
{
    for (const ParGenField& field : ParGen_Fields) {
        // The kind test stops a null member from matching flag entries, whose text pointer is
        // null.
        if (field.kind == ParGenField::Kind::Text && field.text == member)
            return field.name;
    }
    // An empty view means the member is not in the table.
    return {};
}

QStringView parGenFieldName(bool ParGenModel::*member)
{
    for (const ParGenField& field : ParGen_Fields) {
        // The kind test stops a null member from matching text entries, whose flag pointer is
        // null.
        if (field.kind == ParGenField::Kind::Flag && field.flag == member)
            return field.name;
    }
    return {};
}

const ParGenField* findParGenField(QStringView name)
{
    for (const ParGenField& field : ParGen_Fields) {
        // The comparison is exact. The window dereferences this result without a check, so every
        // field named in the layout tables must appear here with the same spelling.
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

std::optional<QString> parGenElementText(const XmlNode* root, QStringView name)
{
    if (!root)
        return std::nullopt;
    // Only the first child with that name counts; later duplicates are ignored.
    const XmlNode* element = root->firstChildElement(name);
    if (!element)
        return std::nullopt;
    return element->textContent();
}

ParGenLoad LoadParGen(const QString& path)
{
    return LoadParGen(FileBytes::of(path));
}

ParGenLoad LoadParGen(const FileBytes& input)
{
    // The path is used only in the error text.
    const QString& path = input.path;
    ParGenLoad result;
    const XmlFile file = loadXmlFile(input);
    switch (file.status) {
    case XmlFile::Status::Missing:
        // The record is left default-constructed, so callers get the defaults.
        result.status = ParGenLoad::Status::Missing;
        return result;
    case XmlFile::Status::Failed:
        // The record also stays at its defaults here, but ok() is false, so callers must not use
        // it.
        result.status = ParGenLoad::Status::Failed;
        result.error = QStringLiteral("Cannot load \"%1\": %2").arg(nativePath(path), file.error);
        return result;
    case XmlFile::Status::Loaded:
        break;
    }

    // The root is whatever node comes first; its name is not checked.
    const XmlNode* root = file.document.firstNode();
    // An absent element leaves its default in place: a file without Ethernet_UDP_Port still yields
    // "10001".
    for (const ParGenField& field : ParGen_Fields) {
        // For text entries flag is null, so only the Wi-Fi flag entry matches this test.
        if (field.flag == &ParGenModel::Eth_Conn_DHCP_WiFi)
            continue;
        const std::optional<QString> text = parGenElementText(root, field.name);
        if (!text)
            continue;
        if (field.kind == ParGenField::Kind::Text)
            result.model.*field.text = *text;
        else
            result.model.*field.flag = isFlagOne(*text);
    }
    // Pinned to false whatever the file held.
    result.model.Eth_Conn_DHCP_WiFi = false;
    result.status = ParGenLoad::Status::Loaded;
    return result;
}

ParGenCheck Controllo_Dati(const ParGenModel& model)
{
    for (const RangeCheck& check : kChecks) {
        // While DNS is disabled, all eight DNS checks are skipped, so even non-numeric DNS texts
        // pass.
        if (check.condition && !(model.*check.condition))
            continue;
        // Every minimum is at least 0, so -1 fails every range. For example, "abc" becomes -1 and
        // fails 0 to 255.
        const int value = strToIntDef(model.*check.field, -1);
        const bool inRange = value >= check.minimum && value <= check.maximum;
        // Ethernet_TCP_Port "10000" lies in range but is reserved, so it fails with 703. "70000"
        // also fails with 703, for being out of range.
        if (inRange && !(check.refusesReservedPort && value == kReservedPort))
            continue;
        return {false, check.message, parGenFieldName(check.field).toString()};
    }
    // A default-constructed ParGenCheck has ok set to true.
    return {};
}

std::optional<QByteArray> parGenDocument(const ParGenModel& model, QString* error)
{
    // LoadParGen does not check the root's name; it only takes the first node.
    XmlNode root = XmlNode::element(QStringLiteral("Par_Gen"));
    root.children.reserve(std::size(ParGen_Fields));
    for (const ParGenField& field : ParGen_Fields) {
        const QString name = field.name.toString();
        if (field.kind == ParGenField::Kind::Text)
            root.appendElement(name, model.*field.text);
        else
            root.appendElement(name, flagOneText(field.flag != &ParGenModel::Eth_Conn_DHCP_WiFi && model.*field.flag));
    }
    XmlDocument document;
    document.nodes.push_back(std::move(root));
    // The comment is the second node. The loader reads only the first node, so it is never read
    // back.
    document.nodes.push_back(XmlNode::comment(QStringLiteral("SW_VERSION = 1.000")));

    QString serializeError;
    std::optional<QByteArray> bytes = serializeXml(document, &serializeError);
    // The per-field probe runs only when the caller asked for the error text.
    if (!bytes && error)
        *error = unstorableTextError(model, serializeError);
    return bytes;
}

WriteResult SaveParGen(const ParGenModel& model, const QString& path)
{
    QString error;
    const std::optional<QByteArray> bytes = parGenDocument(model, &error);
    // A record that cannot be serialized fails before the file on disk is touched.
    if (!bytes)
        return WriteResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(nativePath(path), error));

    // Refused before anything is read or copied: a link would carry another
    // file's content into the backup copy.
    if (const WriteResult refusal = checkReplaceable(path); !refusal)
        return refusal;
    // A file that cannot be read, or whose first node is no element (values
    // behind a declaration or comment are never read), holds values the user
    // never saw in the window; keep it before it is replaced, and replace
    // nothing if we cannot.
    const XmlFile existing = loadXmlFile(path);
    const XmlNode* root = existing.document.firstNode();
    // A missing file needs no backup. A file that loads but starts with a comment is counted as
    // unseen and is backed up before it is replaced.
    const bool unseen = existing.status == XmlFile::Status::Failed ||
                        (existing.status == XmlFile::Status::Loaded && !(root && root->isElement()));
    if (unseen) {
        const WriteResult backup = keepBackupCopy(path);
        if (!backup) {
            // The existing file is left as it was, because writeFileSafely is never reached.
            return WriteResult::failure(
                QStringLiteral("\"%1\" could not be read and no backup copy of it could be made, so it was not "
                               "replaced: %2")
                    .arg(nativePath(path), backup.error));
        }
    }
    return writeFileSafely(path, *bytes);
}
