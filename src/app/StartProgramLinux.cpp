#include "app/StartProgram.h"

#include "common/WaitClock.h"

#include <QFile>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;
#endif

namespace {

#ifndef Q_OS_WIN
// Whether the child pid is still running; reaps it when it has ended and
// then sets *exitCode when it exited by itself. A pid that is no child of
// ours (any more) counts as ended, with no status to tell.
bool childRunning(qint64 pid, std::optional<int>* exitCode = nullptr)
{
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return true;
    if (exitCode && reaped > 0 && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return false;
}
#endif

} // namespace

ChildProgramLauncher::~ChildProgramLauncher()
{
#ifdef Q_OS_WIN
    if (m_process)
        CloseHandle(static_cast<HANDLE>(m_process));
#else
    reapEnded();
#endif
}

void ChildProgramLauncher::reapEnded()
{
#ifndef Q_OS_WIN
    if (m_pid > 0)
        m_leftRunning.append(m_pid);
    m_pid = 0;
    m_leftRunning.removeIf([](qint64 pid) { return !childRunning(pid); });
#endif
}

bool ChildProgramLauncher::start(const QString& program, const QString& parameter, bool hidden)
{
    reapEnded();
    m_pid = 0;
    m_exitCode.reset();
    m_startError.clear();
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(program);
    process.setArguments(QProcess::splitCommand(parameter));
    if (hidden) {
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_HIDE;
        });
    }
    // Windows waits on the process handle, which tells the end at once
    // whether the process is a child or not.
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        m_startError = process.errorString();
        return false;
    }
    m_pid = pid;
    if (m_process)
        CloseHandle(static_cast<HANDLE>(m_process));
    m_process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    return true;
#else
    Q_UNUSED(hidden) // only Windows knows a hidden start; elsewhere programs choose their own windows
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : QProcess::splitCommand(parameter))
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program starts with every signal at its default and none blocked,
    // whatever this process ignores or blocks.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // Like a command line, a name without a folder is looked for on PATH.
    const int failed = posix_spawnp(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        m_startError = QString::fromLocal8Bit(std::strerror(failed));
        return false;
    }
    m_pid = pid;
    return true;
#endif
}

bool ChildProgramLauncher::isRunning()
{
    if (m_pid <= 0)
        return false;
#ifdef Q_OS_WIN
    if (m_process && WaitForSingleObject(static_cast<HANDLE>(m_process), 0) == WAIT_TIMEOUT)
        return true;
    DWORD code = 0;
    if (m_process && GetExitCodeProcess(static_cast<HANDLE>(m_process), &code))
        m_exitCode = static_cast<int>(code);
    m_pid = 0;
    return false;
#else
    if (childRunning(m_pid, &m_exitCode))
        return true;
    m_pid = 0;
    return false;
#endif
}

StartResult Start_Program(ProgramLauncher& launcher, WaitClock& clock, const QString& NomeSW, const QString& Parameter,
                          bool tipo, int limitMs)
{
    StartResult result;
    if (!launcher.start(NomeSW, Parameter, tipo)) {
        result.error = launcher.startError();
        return result;
    }
    const qint64 started = clock.elapsedMs();
    while (launcher.isRunning()) {
        if (clock.elapsedMs() - started >= limitMs) {
            result.outcome = StartOutcome::StillRunning;
            return result;
        }
        clock.pause(10);
    }
    result.outcome = StartOutcome::Ended;
    result.exitCode = launcher.exitCode();
    return result;
}
