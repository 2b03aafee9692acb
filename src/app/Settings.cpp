#include "app/Settings.h"

#include "app/SharedState.h"
#include "common/Conversion.h"
#include "common/Paths.h"
#include "common/XmlDom.h"

#include <optional>

namespace {

std::optional<QString> settingText(const XmlNode* root, QStringView group, QStringView value)
{
    if (!root)
        return std::nullopt;
    const XmlNode* groupElement = root->firstChildElement(group);
    if (!groupElement)
        return std::nullopt;
    const XmlNode* valueElement = groupElement->firstChildElement(value);
    if (!valueElement)
        return std::nullopt;
    return valueElement->textContent();
}

bool settingFlag(const XmlNode* root, QStringView value)
{
    return isFlagOne(settingText(root, u"lastinternet", value).value_or(QString()));
}

// A remembered window size: "<width>x<height>", each within what a screen
// can show. Anything else is not a size and is left out.
constexpr int Min_Window_Side = 100;
constexpr int Max_Window_Side = 20000;
// A hand-edited file could name any number of windows; the program has few.
constexpr int Max_Window_Sizes = 32;

std::optional<QSize> windowSizeFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> width = parseWholeNumber(parts.at(0));
    const std::optional<int> height = parseWholeNumber(parts.at(1));
    if (!width || !height || *width < Min_Window_Side || *width > Max_Window_Side || *height < Min_Window_Side ||
        *height > Max_Window_Side)
        return std::nullopt;
    return QSize(*width, *height);
}

void readWindowSizes(const XmlNode* root, QMap<QString, QSize>& sizes)
{
    const XmlNode* group = root->firstChildElement(u"windowsizes");
    if (!group)
        return;
    for (const XmlNode& child : group->children) {
        if (sizes.size() >= Max_Window_Sizes)
            break;
        if (!child.isElement())
            continue;
        if (const std::optional<QSize> size = windowSizeFromText(child.textContent().value_or(QString())))
            sizes.insert(child.name, *size);
    }
}

} // namespace

QString settingsFilePath(const Shared_State& state)
{
    return joinPath(state.Settings_Folder, QStringLiteral("Quendil.xml"));
}

void Read_Setting(Shared_State& state)
{
    Read_Setting(state, FileBytes::of(settingsFilePath(state)));
}

void Read_Setting(Shared_State& state, const FileBytes& input)
{
    state.resetSettings();
    state.Unread_Settings_File.clear();
    const XmlFile file = loadXmlFile(input);
    const XmlNode* root = file.status == XmlFile::Status::Loaded ? file.document.firstNode() : nullptr;
    // A file that is there but gives nothing (too large or unreadable,
    // malformed, or a declaration or comment where the settings element
    // belongs) is someone's file: it is kept before the program first writes
    // its own.
    if (input.read.status != ReadResult::Status::Missing && (!root || !root->isElement()))
        state.Unread_Settings_File = input.path;
    if (file.status != XmlFile::Status::Loaded)
        return;
    state.Conf_Name = settingText(root, u"lastproj", u"projectname").value_or(QString());
    state.Last_IP_Address = settingText(root, u"lastipadd", u"ipaddress").value_or(Shared_State::Default_IP_Address);
    state.Cur_Language = settingText(root, u"lastlang", u"language").value_or(Shared_State::Default_Language);
    state.enable_internet = settingFlag(root, u"enable_internet");
    state.enable_update = settingFlag(root, u"enable_update");
    state.enable_jump_field_tables = settingFlag(root, u"enable_jump_field_tables");
    state.Double_Click_Auto_Size = settingFlag(root, u"Double_Click_Auto_Size");
    readWindowSizes(root, state.Window_Sizes);
}

std::optional<QByteArray> settingsDocument(const Shared_State& state, QString* error)
{
    XmlDocument document;
    XmlNode root = XmlNode::element(QStringLiteral("Conf_Settings"));
    root.appendElement(QStringLiteral("lastproj")).appendElement(QStringLiteral("projectname"), state.Conf_Name);
    root.appendElement(QStringLiteral("lastipadd")).appendElement(QStringLiteral("ipaddress"), state.Last_IP_Address);
    root.appendElement(QStringLiteral("lastlang")).appendElement(QStringLiteral("language"), state.Cur_Language);
    XmlNode& internet = root.appendElement(QStringLiteral("lastinternet"));
    internet.appendElement(QStringLiteral("enable_internet"), flagOneText(state.enable_internet));
    internet.appendElement(QStringLiteral("enable_update"), flagOneText(state.enable_update));
    internet.appendElement(QStringLiteral("enable_jump_field_tables"), flagOneText(state.enable_jump_field_tables));
    internet.appendElement(QStringLiteral("Double_Click_Auto_Size"), flagOneText(state.Double_Click_Auto_Size));
    // After the settings every reader knows, so those readers skip it.
    if (!state.Window_Sizes.isEmpty()) {
        XmlNode& windows = root.appendElement(QStringLiteral("windowsizes"));
        for (auto it = state.Window_Sizes.cbegin(); it != state.Window_Sizes.cend(); ++it) {
            windows.appendElement(it.key(), QStringLiteral("%1x%2").arg(it.value().width()).arg(it.value().height()));
        }
    }
    document.nodes.push_back(std::move(root));
    return serializeXml(document, error);
}

WriteResult Save_Setting(Shared_State& state)
{
    QString error;
    const std::optional<QByteArray> data = settingsDocument(state, &error);
    if (!data)
        return WriteResult::failure(error);
    const QString path = settingsFilePath(state);
    if (!state.Unread_Settings_File.isEmpty() && state.Unread_Settings_File == path) {
        const WriteResult kept = keepBackupCopy(path);
        if (!kept)
            return kept;
        state.Unread_Settings_File.clear();
    }
    return writeFileSafely(path, *data);
}
