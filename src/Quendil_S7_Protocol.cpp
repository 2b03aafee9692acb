#include "app/Configurator.h"
#include "app/TFQuendileFirmWare.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Configurator configurator(QCoreApplication::applicationDirPath());
    configurator.mainWindow().show();
    return app.exec();
}
