// Read_Setting on any Quendil.xml: it must never crash; a file that is no
// well-formed XML gives every default; and whatever it read is written by
// settingsDocument and read back the same, so the settings survive a close.
// The start-up built on it reopens a configuration only from a folder inside
// PROJECTS, and keeps the language only when its file lies directly in the
// language folder: English otherwise, whatever path the name spells.

#include "FuzzSupport.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartUp.h"
#include "common/Paths.h"
#include "common/XmlDom.h"
#include "common/XmlRead.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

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

// One configuration folder and one language file beside the settings, so
// that a remembered name can find them.
void prepareProgramFolder()
{
    const QString folder = fuzzsupport::scratchFolder();
    QDir().mkpath(joinPath(joinPath(folder, QStringLiteral("PROJECTS")), QStringLiteral("P1")));
    QDir().mkpath(joinPath(folder, QStringLiteral("LANGUAGE")));
    fuzzsupport::writeScratchFile(QStringLiteral("LANGUAGE/Deutsch.lng"), "STR9 = Keine Konfiguration\n");
}

void checkStartUp(const QByteArray& bytes, const Settings& read)
{
    static const bool prepared = (prepareProgramFolder(), true);
    Q_UNUSED(prepared);

    // What the start-up opens depends only on the remembered configuration
    // and language, and most inputs bring a pair checked before (above all
    // the defaults of a file that is no XML): each pair is checked once.
    static QSet<QString> checked;
    const QString pair = read.Conf_Name + QChar(0) + read.Cur_Language;
    if (checked.contains(pair))
        return;
    if (checked.size() >= 100000)
        checked.clear();
    checked.insert(pair);

    Shared_State state;
    state.setProgramFolder(fuzzsupport::scratchFolder());
    Start_Shared_State(state, fuzzsupport::scratchFolder(), FileBytes::held(settingsFilePath(state), bytes));
    FUZZ_CHECK(settingsOf(state).Conf_Name == read.Conf_Name);
    FUZZ_CHECK(state.Text_Table.count() == TextTable::Entry_Count);
    FUZZ_CHECK(state.Text_Table.entries().size() == TextTable::Entry_Count);

    if (state.Conf_Folder.isEmpty()) {
        FUZZ_CHECK(state.File_ParGen.isEmpty() && state.File_S7_Protocol.isEmpty());
    } else {
        // Whatever the remembered name holds, the files of the configuration
        // are written into a folder directly inside PROJECTS.
        const QFileInfo folder(state.Conf_Folder);
        const QString parent = QFileInfo(folder.canonicalFilePath()).absolutePath();
        FUZZ_CHECK_MSG(folder.isDir() && parent == QFileInfo(state.Projects_Folder).canonicalFilePath(),
                       QStringLiteral("configuration folder \"%1\"").arg(state.Conf_Folder));
        FUZZ_CHECK(state.File_ParGen == joinPath(state.Conf_Folder, QStringLiteral("ParGen.xml")));
    }

    const QString fileName = read.Cur_Language + QStringLiteral(".lng");
    const QFileInfo file(joinPath(state.Language_Folder, fileName));
    const bool inLanguageFolder =
        file.isFile() && file.fileName() == fileName &&
        QFileInfo(file.canonicalFilePath()).absolutePath() == QFileInfo(state.Language_Folder).canonicalFilePath();
    FUZZ_CHECK_MSG(state.Cur_Language == (inLanguageFolder ? read.Cur_Language : Shared_State::Default_Language),
                   QStringLiteral("language \"%1\" became \"%2\"").arg(read.Cur_Language, state.Cur_Language));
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
    // Leftovers of an earlier run must not count: start from other values.
    state.Conf_Name = QStringLiteral("stale");
    state.enable_internet = true;
    Read_Setting(state, FileBytes::held(settingsFilePath(state), bytes));
    const Settings read = settingsOf(state);
    checkStartUp(bytes, read);

    // A file that is no XML gives every default. Put the other way round,
    // which needs the second parse only when something was read.
    if (read != kDefaults)
        FUZZ_CHECK_MSG(CheckedXml::parse(bytes, nullptr), describe(read));

    QString error;
    const std::optional<QByteArray> document = settingsDocument(state, &error);
    FUZZ_CHECK_MSG(document.has_value(), QStringLiteral("read settings cannot be written: %1").arg(error));
    Shared_State again;
    again.setProgramFolder(fuzzsupport::scratchFolder());
    Read_Setting(again, FileBytes::held(settingsFilePath(again), *document));
    FUZZ_CHECK_MSG(settingsOf(again) == read,
                   QStringLiteral("read: %1\nafter save: %2").arg(describe(read), describe(settingsOf(again))));
    return 0;
}
