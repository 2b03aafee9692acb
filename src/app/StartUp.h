#pragma once

#include "common/SafeFile.h"

#include <QString>

struct DataFolders;
struct Shared_State;

// Creates MASTER, PROJECTS and LANGUAGE in the data folder when they are
// missing (one level); a shipped MASTER or LANGUAGE read from elsewhere is
// left alone. A folder that cannot be created is not reported:
// the operations that use it fail in their own way later.
void Create_Program_Folders(const Shared_State& state);

// Makes the remembered configuration active when its folder exists directly
// in the projects folder (a name that is a path is refused). Conf_Name is
// kept either way, so a configuration whose
// folder comes back is reopened at a later start.
void Reopen_Last_Configuration(Shared_State& state);

// The start-up work of the main window's creation that needs no window:
// folders, settings, the text table in the remembered language, the last
// configuration, the file paths and an empty copy buffer.
void Start_Shared_State(Shared_State& state, const DataFolders& folders);
// The same with everything in progFolder, as a portable program keeps it.
void Start_Shared_State(Shared_State& state, const QString& progFolder);
// The same with the settings file's bytes given rather than read.
void Start_Shared_State(Shared_State& state, const DataFolders& folders, const FileBytes& settings);
void Start_Shared_State(Shared_State& state, const QString& progFolder, const FileBytes& settings);
