#include "app/Configurator.h"
#include "app/DataFolders.h"
#include "app/MessageService.h"
#include "app/TFQuendileFirmWare.h"
#include "lang/TextTable.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The configurator, the command line and the updater share one name, so
    // that they find the same folders of the user's.
    QCoreApplication::setApplicationName(QStringLiteral("gc20417"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("gc20417.github.io"));
    // The desktop entry's name, which is also its icon's (packaging/linux).
    const QString appId = QStringLiteral("io.github.gc20417.Configurator");
    QGuiApplication::setDesktopFileName(appId);
    QIcon icon;
    for (const char* size : {"48x48", "256x256"})
        icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(QLatin1String(size), appId));
    QApplication::setWindowIcon(icon);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString optionError;
    const QString optionFolder = takeDataFolderOption(arguments, &optionError);
    const DataFolders folders =
        resolveDataFolders(systemDataFolderRequest(QCoreApplication::applicationDirPath(), optionFolder));
    // No settings and no language are known yet: the program cannot go on,
    // and says why in English rather than write somewhere else.
    if (!optionError.isEmpty() || !folders.ok()) {
        TextTable english;
        english.Fill_Default_Texts();
        DialogMessageService(english).showError(nullptr, optionError.isEmpty() ? folders.error : optionError);
        return 1;
    }
    Configurator configurator(folders);
    configurator.mainWindow().show();
    configurator.showStartNotes();
    return app.exec();
}
