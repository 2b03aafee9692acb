#include "app/StartProgram.h"

#include "common/WaitClock.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

DetachedProgramLauncher::~DetachedProgramLauncher()
{
#ifdef Q_OS_WIN
    if (m_process)
        CloseHandle(static_cast<HANDLE>(m_process));
#endif
}

bool DetachedProgramLauncher::start(const QString& program, const QString& parameter, bool hidden)
{
    Q_UNUSED(hidden) // only Windows knows a hidden start; elsewhere programs choose their own windows
    m_pid = 0;
    QProcess process;
    process.setProgram(program);
    process.setArguments(QProcess::splitCommand(parameter));
#ifdef Q_OS_WIN
    if (hidden) {
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_HIDE;
        });
    }
#endif
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return false;
    m_pid = pid;
#ifdef Q_OS_WIN
    if (m_process)
        CloseHandle(static_cast<HANDLE>(m_process));
    m_process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
#endif
    return true;
}

bool DetachedProgramLauncher::isRunning()
{
    if (m_pid <= 0)
        return false;
#ifdef Q_OS_WIN
    return m_process && WaitForSingleObject(static_cast<HANDLE>(m_process), 0) == WAIT_TIMEOUT;
#else
    // A detached program belongs to init, which reaps it when it ends, so
    // the process id stops existing then.
    return ::kill(static_cast<pid_t>(m_pid), 0) == 0 || errno == EPERM;
#endif
}

StartOutcome Start_Program(ProgramLauncher& launcher, WaitClock& clock, const QString& NomeSW, const QString& Parameter,
                           bool tipo, int limitMs)
{
    if (!launcher.start(NomeSW, Parameter, tipo))
        return StartOutcome::NotStarted;
    const qint64 started = clock.elapsedMs();
    while (launcher.isRunning()) {
        if (clock.elapsedMs() - started >= limitMs)
            return StartOutcome::StillRunning;
        clock.pause(10);
    }
    return StartOutcome::Ended;
}
