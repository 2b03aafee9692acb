#include "app/SharedState.h"

#include "common/Paths.h"

void Shared_State::Set_Files()
{
    // Without an active configuration there is no usable path; leave none
    // rather than one that points at the root folder.
    if (Conf_Folder.isEmpty()) {
        File_ParGen.clear();
        File_S7_Protocol.clear();
        return;
    }
    File_ParGen = parGenPath(Conf_Folder);
    File_S7_Protocol = s7ProtocolPath(Conf_Folder);
}

QString parGenPath(const QString& folder)
{
    return joinPath(folder, QStringLiteral("ParGen.xml"));
}

QString s7ProtocolPath(const QString& folder)
{
    return joinPath(folder, QStringLiteral("S7_Protocol.xml"));
}

void Shared_State::setProgramFolder(const QString& folder)
{
    setFolders(DataFolders::inOneFolder(folder));
}

void Shared_State::setFolders(const DataFolders& folders)
{
    Prog_Folder = folders.programFolder;
    Settings_Folder = folders.settingsFolder;
    Data_Folder = folders.dataFolder;
    Master_Folder = shippedFolder(folders, QStringLiteral("MASTER"), QStringLiteral("Sim20417.sim"));
    Projects_Folder = joinPath(folders.dataFolder, QStringLiteral("PROJECTS"));
    Language_Folder = shippedFolder(folders, QStringLiteral("LANGUAGE"), QStringLiteral("*.lng"));
}

void Shared_State::resetSettings()
{
    Conf_Name.clear();
    Last_IP_Address = Default_IP_Address;
    Cur_Language = Default_Language;
    enable_internet = false;
    enable_update = false;
    enable_jump_field_tables = false;
    Double_Click_Auto_Size = false;
    Window_Sizes.clear();
}
