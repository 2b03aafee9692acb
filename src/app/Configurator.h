#pragma once

#include "app/MessageService.h"
#include "app/SharedState.h"
#include "options/LoadedVersionCheck.h"

#include <memory>

class TFQuendileFirmWare;

// The whole configurator, built in start-up order: the shared state, the main
// window (whose creation fills the state and the text table), then the other
// windows, each once and hidden. The program entry shows the main window and
// runs the event loop; the start-up benchmark builds the very same thing.
class Configurator
{
public:
    explicit Configurator(const DataFolders& folders);
    // Everything in progFolder, as a portable program keeps it.
    explicit Configurator(const QString& progFolder);
    ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    TFQuendileFirmWare& mainWindow() { return *m_mainWindow; }
    // What the user is told once the main window is on screen: that the
    // configurations of a portable program beside this one are no longer
    // used, and how to keep using them.
    void showStartNotes();

private:
    Shared_State m_state;
    DialogMessageService m_messages{m_state.Text_Table};
    // Asks the maker's site through the module in the program folder; it
    // outlives the windows that use it.
    LoadedVersionCheck m_versionCheck;
    std::unique_ptr<TFQuendileFirmWare> m_mainWindow;
    QString m_oldProjectsFolder;
};
