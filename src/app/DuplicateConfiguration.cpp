#include "app/DuplicateConfiguration.h"

#include "app/Projects.h"
#include "app/SharedState.h"
#include "common/IpParsers.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "lang/TextTable.h"
#include "params/ParGenLayout.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <map>

namespace {

constexpr int Text_Cannot_Read = 1790;    // The configuration %1 cannot be read: %2
constexpr int Text_Occurs_Nowhere = 1791; // No field of the configuration holds %1.
constexpr int Text_Not_An_Address = 1792; // %1 is no IPv4 address ...
constexpr int Text_Fails_Checks = 1793;   // The copy would not pass the checks: %1
constexpr int Text_No_Parent = 1794;      // The folder %1 does not exist.
constexpr int Text_Not_Written = 1795;    // The new configuration could not be written: %1
constexpr int Text_Name_Too_Long = 1796;  // The device name may have at most %1 characters.

// The converter's own addresses: four octet fields each. Subnet masks are
// no addresses of a machine and stay out.
constexpr std::array<QStringView, 6> Own_Address_Stems = {u"Ethernet_IP",          u"Ethernet_GAT",
                                                          u"S7_Protocol_IP",       u"S7_Protocol_GAT",
                                                          u"Eth_Conn_Primary_DNS", u"Eth_Conn_Secondary_DNS"};

std::array<QString*, 4> octets(ParGenModel& parameters, QStringView stem)
{
    std::array<QString*, 4> fields{};
    for (int n = 0; n < 4; ++n)
        fields[std::size_t(n)] = &(parameters.*(findParGenField(stem.toString() + QString::number(n + 1))->text));
    return fields;
}

QString ownAddress(const ParGenModel& parameters, QStringView stem)
{
    QStringList parts;
    for (const QString* octet : octets(const_cast<ParGenModel&>(parameters), stem))
        parts << octet->trimmed();
    return parts.join(u'.');
}

// Every field holding an address, as (address, place) in the order met.
template <typename Visit> void forEachAddress(ParGenModel& parameters, S7ProtocolModel& rules, Visit visit)
{
    for (const QStringView stem : Own_Address_Stems) {
        const std::array<QString*, 4> fields = octets(parameters, stem);
        visit(ownAddress(parameters, stem), [fields](const QString& to) {
            const QStringList parts = to.split(u'.');
            for (int n = 0; n < 4; ++n)
                *fields[std::size_t(n)] = parts.value(n);
        });
    }
    for (const S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        S7RuleList& list = rules.list(kind);
        const int extent = list.extent();
        for (int row = 1; row <= extent; ++row) {
            visit(list.field(row, S7Field::PLC_Address).trimmed(),
                  [&list, row](const QString& to) { list.setField(row, S7Field::PLC_Address, to); });
        }
    }
}

DuplicateResult refusal(int textIndex, QStringList args = {})
{
    return {false, textIndex, std::move(args)};
}

} // namespace

std::vector<ConfigAddress> configurationAddresses(const ParGenModel& parameters, const S7ProtocolModel& rules)
{
    std::vector<ConfigAddress> found;
    // Only looked at: the setters are never called.
    forEachAddress(const_cast<ParGenModel&>(parameters), const_cast<S7ProtocolModel&>(rules),
                   [&found](const QString& address, auto&&) {
                       if (address.isEmpty())
                           return;
                       for (ConfigAddress& known : found) {
                           if (known.address == address) {
                               ++known.uses;
                               return;
                           }
                       }
                       found.push_back({address, 1});
                   });
    return found;
}

QStringList replaceAddresses(ParGenModel& parameters, S7ProtocolModel& rules,
                             const std::vector<AddressReplacement>& replacements, QString* badTarget)
{
    std::map<QString, QString> wanted;
    for (const AddressReplacement& replacement : replacements) {
        IpBytes bytes{};
        if (Get_IP_Bytes(replacement.to.trimmed(), bytes)) {
            *badTarget = replacement.to;
            return {};
        }
        wanted[replacement.from.trimmed()] = replacement.to.trimmed();
    }
    QStringList nowhere;
    const std::vector<ConfigAddress> used = configurationAddresses(parameters, rules);
    for (const AddressReplacement& replacement : replacements) {
        const QString from = replacement.from.trimmed();
        if (std::none_of(used.begin(), used.end(), [&](const ConfigAddress& a) { return a.address == from; }))
            nowhere << replacement.from;
    }
    if (!nowhere.isEmpty())
        return nowhere;
    // Each field is looked at once, so replacements that swap two addresses
    // swap them.
    forEachAddress(parameters, rules, [&wanted](const QString& address, auto&& set) {
        const auto found = wanted.find(address);
        if (found != wanted.end())
            set(found->second);
    });
    return {};
}

DuplicateResult duplicateConfiguration(const DuplicateRequest& request, const TextTable& texts)
{
    ParGenLoad parameters = LoadParGen(parGenPath(request.source));
    if (!parameters.ok())
        return refusal(Text_Cannot_Read, {QDir::toNativeSeparators(request.source), parameters.error});
    S7ProtocolModel rules;
    const S7LoadResult loaded = rules.Load(s7ProtocolPath(request.source));
    if (!loaded.ok())
        return refusal(Text_Cannot_Read, {QDir::toNativeSeparators(request.source), loaded.error});

    QString badTarget;
    const QStringList nowhere = replaceAddresses(parameters.model, rules, request.replacements, &badTarget);
    if (!badTarget.isEmpty())
        return refusal(Text_Not_An_Address, {badTarget});
    if (!nowhere.isEmpty())
        return refusal(Text_Occurs_Nowhere, {nowhere.join(QStringLiteral(", "))});
    if (request.deviceName) {
        if (request.deviceName->size() > deviceNameLength())
            return refusal(Text_Name_Too_Long, {QString::number(deviceNameLength())});
        parameters.model.Eth_Conn_Device_Name = *request.deviceName;
    }

    const ParGenCheck parameterCheck = Controllo_Dati(parameters.model);
    if (!parameterCheck)
        return refusal(Text_Fails_Checks, {texts.text(parameterCheck.messageIndex)});
    const S7CheckResult ruleCheck = rules.Controllo_dati(texts);
    if (!ruleCheck.ok)
        return refusal(Text_Fails_Checks, {ruleCheck.message});

    const QFileInfo target(QDir::cleanPath(request.target));
    const QString parent = target.absolutePath();
    if (!isFolderAt(parent))
        return refusal(Text_No_Parent, {QDir::toNativeSeparators(parent)});
    if (const int refused = Make_Configuration_Folder(parent, target.fileName()); refused != 0)
        return refusal(refused);

    const QString folder = joinPath(parent, target.fileName());
    WriteResult written = SaveParGen(parameters.model, parGenPath(folder));
    if (written)
        written = rules.Save(s7ProtocolPath(folder));
    if (!written) {
        // The folder is new and ours: nothing of a half copy stays.
        QDir(folder).removeRecursively();
        return refusal(Text_Not_Written, {writeFailureText(written, texts)});
    }
    return {true, 0, {}};
}

int deviceNameLength()
{
    for (const ParGenPanel& panel : ParGen_Panels)
        for (const ParGenRow& row : panel.rows)
            if (row.field == parGenFieldName(&ParGenModel::Eth_Conn_Device_Name))
                return row.maxLength;
    return 0;
}

QString describeDuplicateResult(const DuplicateResult& result, const TextTable& texts)
{
    QString text = texts.text(result.textIndex);
    for (const QString& arg : result.args)
        text = text.arg(arg);
    return text;
}
