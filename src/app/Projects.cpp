#include "app/Projects.h"

#include "app/SharedState.h"
#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>

int Make_Configuration_Folder(const QString& projectsFolder, const QString& name)
{
    if (name.isEmpty())
        return 107;
    if (!isPortableFolderName(name))
        return 105;
    const QString folder = joinPath(projectsFolder, name);
    if (QFileInfo(folder).isDir() || Search_Open_Conf(Load_Existing_Configuration(projectsFolder), name) >= 0)
        return 106;
    if (!QDir().mkdir(folder))
        return 105;
    // A missing bin folder shows later, when the bank files cannot be written.
    QDir().mkpath(joinPath(folder, QStringLiteral("bin")));
    return 0;
}

int Create_New_Configuration(Shared_State& state, const QString& name)
{
    const int refused = Make_Configuration_Folder(state.Projects_Folder, name);
    if (refused == 0)
        Set_Active_Configuration(state, name);
    return refused;
}

void Set_Active_Configuration(Shared_State& state, const QString& name)
{
    state.Conf_Name = name;
    state.Conf_Folder = name.isEmpty() ? QString() : joinPath(state.Projects_Folder, name);
    state.Set_Files();
}

QStringList Load_Existing_Configuration(const QString& projectsFolder)
{
    // Without QDir::Hidden, entries whose names start with "." stay out.
    return QDir(projectsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

int Search_Open_Conf(const QStringList& SL, const QString& snc)
{
    const QString wanted = snc.toUpper();
    for (int i = 0; i < SL.size(); ++i) {
        if (SL.at(i).toUpper() == wanted)
            return i;
    }
    return -1;
}

int Preselected_Configuration(const QStringList& SL, const Shared_State& state)
{
    // The active name is what follows the projects folder in Conf_Folder.
    QString active;
    const QString prefix = state.Projects_Folder + u'/';
    if (state.Conf_Folder.startsWith(prefix))
        active = state.Conf_Folder.mid(prefix.size());
    const int found = Search_Open_Conf(SL, active);
    if (found >= 0)
        return found;
    return SL.isEmpty() ? -1 : 0;
}
