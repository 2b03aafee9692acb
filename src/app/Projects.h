#pragma once

#include <QString>
#include <QStringList>

struct Shared_State;

// Creates the folder <projectsFolder>/<name> of a configuration with its bin
// folder. Returns 0, or the message index as Create_New_Configuration does.
int Make_Configuration_Folder(const QString& projectsFolder, const QString& name);

// Creates the configuration <Projects_Folder>/<name> with its bin folder and
// makes it active. Returns 0 on success, or the index of the message text:
// 107 for an empty name, 106 when the folder already exists (also when it
// differs only in letter case, which would collide on Windows), 105 for a
// name that is not a safe, portable folder name or a folder that cannot be
// created. Nothing is created on a refusal.
int Create_New_Configuration(Shared_State& state, const QString& name);

// Makes the named configuration active (an empty name: none), then Set_Files.
void Set_Active_Configuration(Shared_State& state, const QString& name);

// The names of the configuration folders: directories only, hidden entries
// left out, sorted by name ignoring case.
QStringList Load_Existing_Configuration(const QString& projectsFolder);

// Index of the first entry equal to snc when both are upper-cased, or -1.
int Search_Open_Conf(const QStringList& SL, const QString& snc);

// The entry the open dialog preselects: the active configuration when listed,
// else the first entry, or -1 for an empty list.
int Preselected_Configuration(const QStringList& SL, const Shared_State& state);
