#include "app/AppWindows.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/TFQuendileFirmWare.h"
#include "options/HttpVersionCheck.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    Shared_State state;
    DialogMessageService messages;
    // Asks the maker's site; it outlives the windows that use it.
    HttpVersionCheck versionCheck;

    // The main window comes first: its creation builds the shared state and
    // fills the text table that every other window reads at its creation.
    TFQuendileFirmWare mainWindow(state, messages, QCoreApplication::applicationDirPath());
    mainWindow.setWindows(Create_Other_Windows(state, messages, &mainWindow));
    mainWindow.setVersionCheck(&versionCheck);

    mainWindow.show();
    return app.exec();
}
