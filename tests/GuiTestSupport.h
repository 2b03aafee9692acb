#pragma once

#include "app/AppWindows.h"
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/TFDuplicate.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "app/TFQuendileFirmWare.h"
#include "common/ConfigurationLock.h"
#include "common/WaitClock.h"
#include "datamap/DataMapWindow.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "params/TFParGen.h"
#include "plc/TFPlcTest.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"

#include "FakeMessageService.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Helpers for tests that drive the real windows.
namespace guitest {

template <typename T> T* child(const QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

inline QString labelText(const QWidget& window, const char* name)
{
    const auto* label = child<QLabel>(window, name);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

// Runs action on the next modal dialog as soon as it is open, so a test can
// drive a dialog that another call shows with exec(). Should the action stop
// early on a failed check, the dialog is closed, so the test fails instead of
// waiting for ever.
inline void whenModalOpens(std::function<void(QDialog*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
        if (modal->isVisible())
            modal->reject();
    });
    poll->start();
}

// Another program's compile or save of the configuration in folder: it
// holds the configuration from now on, and lets go once the event loop has
// run for releasedAfterMs (never when that is negative), as a window's wait
// runs it.
class OtherWriter
{
public:
    OtherWriter(const QString& folder, int releasedAfterMs)
    {
        SleepingWaitClock clock;
        m_lock.emplace(ConfigurationLock::take(folder, folder, clock));
        if (releasedAfterMs >= 0)
            QTimer::singleShot(releasedAfterMs, &m_timerOwner, [this] { m_lock.reset(); });
    }
    bool holds() const { return m_lock && m_lock->held(); }

private:
    std::optional<ConfigurationLock> m_lock;
    QObject m_timerOwner;
};

// The program folder, the shared state and the windows, as the program
// builds them at start; messages are recorded instead of shown.
struct Program
{
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    std::unique_ptr<TFQuendileFirmWare> window;

    void start()
    {
        window = std::make_unique<TFQuendileFirmWare>(state, messages, dir.path());
        window->setWindows(Create_Other_Windows(state, messages, window.get()));
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QPushButton* button(const char* name) const { return child<QPushButton>(*window, name); }

    // Every window of the program shown at once (without exec, so a test
    // can walk them), with a configuration active and the editor's own
    // tools open: the find bar and the data map.
    QList<QWidget*> showEveryWindow()
    {
        if (!state.configurationActive() && Create_New_Configuration(state, QStringLiteral("Line 1")) != 0)
            return {};
        window->show();
        const AppWindows& w = window->windows();
        QList<QWidget*> windows = {window.get(),  w.about, w.newProject, w.openConf, w.duplicate,
                                   w.softOptions, w.boot,  w.parGen,     w.s7Access};
        for (QWidget* shown : std::as_const(windows))
            shown->show();
        w.s7Access->openReplace();
        w.s7Access->Btn_DataMapClick();
        windows.append(w.s7Access->dataMapWindow());
        // The PLC test's window, with no rule to test.
        w.s7Access->Btn_TestPlcClick();
        windows.append(w.s7Access->plcTestWindow());
        return windows;
    }
};

} // namespace guitest
