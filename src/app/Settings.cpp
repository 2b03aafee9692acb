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

} // namespace

QString settingsFilePath(const Shared_State& state)
{
    return joinPath(state.Prog_Folder, QStringLiteral("Quendil.xml"));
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
    // A file that is there but gives nothing (malformed, or a declaration or
    // comment where the settings element belongs) is someone's file: it is
    // kept before the program first writes its own.
    if (input.read.status == ReadResult::Status::Read && (!root || !root->isElement()))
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
