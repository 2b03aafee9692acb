#include "app/StartUp.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>

void Create_Program_Folders(const Shared_State& state)
{
    // The user's own MASTER and PROJECTS; LANGUAGE only where the program
    // reads it from the data folder (a portable program): an installed one
    // reads the shipped files, and an empty folder would only puzzle.
    QStringList folders{joinPath(state.Data_Folder, QStringLiteral("MASTER")), state.Projects_Folder};
    if (QFileInfo(state.Language_Folder).path() == state.Data_Folder)
        folders.append(state.Language_Folder);
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder);
    }
}

void Reopen_Last_Configuration(Shared_State& state)
{
    state.Conf_Folder.clear();
    // Any folder directly in PROJECTS comes back, as the open dialog lists
    // and opens it, even under a name a new configuration may not take
    // ("aux", "Line 2."); a name that reaches anywhere else never does.
    const QString& name = state.Conf_Name;
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return;
    const QString folder = joinPath(state.Projects_Folder, state.Conf_Name);
    if (QFileInfo(folder).isDir())
        state.Conf_Folder = folder;
}

void Start_Shared_State(Shared_State& state, const QString& progFolder)
{
    Start_Shared_State(state, DataFolders::inOneFolder(progFolder));
}

void Start_Shared_State(Shared_State& state, const DataFolders& folders)
{
    state.setFolders(folders);
    Start_Shared_State(state, folders, FileBytes::of(settingsFilePath(state)));
}

void Start_Shared_State(Shared_State& state, const QString& progFolder, const FileBytes& settings)
{
    Start_Shared_State(state, DataFolders::inOneFolder(progFolder), settings);
}

void Start_Shared_State(Shared_State& state, const DataFolders& folders, const FileBytes& settings)
{
    state.Text_Table = TextTable();
    state.setFolders(folders);
    Create_Program_Folders(state);
    state.Update_Option = 0;
    state.Update_Read_Back = true;
    Read_Setting(state, settings);
    Select_Lang(state.Text_Table, state.Language_Folder, state.Cur_Language);
    Reopen_Last_Configuration(state);
    state.Set_Files();
    state.Row_Copy_Buffer.clear();
}
