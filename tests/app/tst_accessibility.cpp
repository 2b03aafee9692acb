#include "app/AppWindows.h"
#include "datamap/DataMapWindow.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "params/TFParGen.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "app/Projects.h"

#include "GuiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// Every control of every window has a name a screen reader can say: its
// accessible name, or what Qt derives from its caption or its buddy label.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlHasAName();
};

namespace {

// A control the user reaches with the keyboard, not a part that Qt builds
// inside another control (the edit of a combo box, a view's scroll bars).
bool isOwnControl(const QWidget* widget, const QWidget* window)
{
    if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(const_cast<QWidget*>(window)))
        return false;
    if (widget->objectName().startsWith(QStringLiteral("qt_")) || qobject_cast<const QScrollBar*>(widget))
        return false;
    for (const QObject* up = widget->parent(); up && up != window; up = up->parent()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractItemView*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up))
            return false;
    }
    return true;
}

QStringList namelessControls(QWidget* window)
{
    QStringList nameless;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!isOwnControl(widget, window))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            nameless.append(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                           QString::fromLatin1(widget->metaObject()->className())));
    }
    return nameless;
}

} // namespace

void TestAccessibility::everyControlHasAName()
{
    guitest::Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 1")), 0);
    program.window->show();
    const AppWindows& w = program.window->windows();

    QList<QWidget*> windows = {program.window.get(), w.about,  w.newProject, w.openConf,
                               w.softOptions,       w.boot,    w.parGen,     w.s7Access};
    // Windows that are shown without exec, so that the test can walk them.
    for (QWidget* window : std::as_const(windows))
        window->show();
    // The editor's own tools: the find bar and the data map.
    w.s7Access->openFind();
    w.s7Access->Btn_DataMapClick();
    windows.append(w.s7Access->dataMapWindow());

    for (QWidget* window : std::as_const(windows)) {
        QVERIFY(window);
        const QStringList nameless = namelessControls(window);
        QVERIFY2(nameless.isEmpty(), qPrintable(window->objectName() + QStringLiteral(": ") + nameless.join(", ")));
    }
    for (QWidget* window : std::as_const(windows))
        window->hide();
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
