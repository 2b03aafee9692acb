// Read_Setting on any Quendil.xml: it must never crash; a file that is no
// well-formed XML gives every default; and whatever it read is written by
// settingsDocument and read back the same, so the settings survive a close.

#include "FuzzSupport.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "common/XmlDom.h"

namespace {

const QString kFileName = QStringLiteral("Quendil.xml");

struct Settings
{
    QString Conf_Name;
    QString Last_IP_Address;
    QString Cur_Language;
    bool enable_internet;
    bool enable_update;
    bool enable_jump_field_tables;
    bool Double_Click_Auto_Size;

    bool operator==(const Settings&) const = default;
};

Settings settingsOf(const Shared_State& s)
{
    return {s.Conf_Name,     s.Last_IP_Address,          s.Cur_Language,          s.enable_internet,
            s.enable_update, s.enable_jump_field_tables, s.Double_Click_Auto_Size};
}

QString describe(const Settings& s)
{
    return QStringLiteral("projectname=\"%1\" ipaddress=\"%2\" language=\"%3\" flags=%4%5%6%7")
        .arg(s.Conf_Name, s.Last_IP_Address, s.Cur_Language)
        .arg(int(s.enable_internet))
        .arg(int(s.enable_update))
        .arg(int(s.enable_jump_field_tables))
        .arg(int(s.Double_Click_Auto_Size));
}

Settings defaults()
{
    Shared_State state;
    state.resetSettings();
    return settingsOf(state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Settings kDefaults = defaults();
    const QByteArray bytes = fuzzsupport::inputBytes(data, size);

    // Two program folders in the scratch folder: the one read, and the one the
    // settings are written to and read again.
    Shared_State state;
    state.setProgramFolder(fuzzsupport::scratchFolder());
    fuzzsupport::writeScratchFile(kFileName, bytes);
    // Leftovers of an earlier run must not count: start from other values.
    state.Conf_Name = QStringLiteral("stale");
    state.enable_internet = true;
    Read_Setting(state);
    const Settings read = settingsOf(state);

    QString parseError;
    if (!parseXml(bytes, &parseError))
        FUZZ_CHECK_MSG(read == kDefaults, describe(read));

    QString error;
    const std::optional<QByteArray> document = settingsDocument(state, &error);
    FUZZ_CHECK_MSG(document.has_value(), QStringLiteral("read settings cannot be written: %1").arg(error));
    fuzzsupport::writeScratchFile(kFileName, *document);
    Shared_State again;
    again.setProgramFolder(fuzzsupport::scratchFolder());
    Read_Setting(again);
    FUZZ_CHECK_MSG(settingsOf(again) == read,
                   QStringLiteral("read: %1\nafter save: %2").arg(describe(read), describe(settingsOf(again))));
    return 0;
}
