// The configurator's own start, as the program entry does it, in the program
// folder given as the first argument.
#include "ShownSignal.h"

#include "app/Configurator.h"
#include "app/TFQuendileFirmWare.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Configurator configurator(QString::fromLocal8Bit(argc > 1 ? argv[1] : "."));
    ShownSignal shown;
    configurator.mainWindow().installEventFilter(&shown);
    configurator.mainWindow().show();
    return app.exec();
}
