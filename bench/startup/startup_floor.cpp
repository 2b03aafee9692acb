// The least a Qt Widgets program does before its window is on screen; with
// the argument "text" the window also shows one line of text, which makes
// Qt load its fonts as every program with a caption must.
#include "ShownSignal.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(694, 396);
    if (argc > 1 && QByteArray(argv[1]) == "text")
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("GC20417"), &window));
    ShownSignal shown;
    window.installEventFilter(&shown);
    window.show();
    return app.exec();
}
