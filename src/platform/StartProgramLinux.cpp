#include "app/StartProgram.h"

#include <QFile>
#include <QList>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Linux: the program runs as our own child, and we wait for it ourselves
// rather than watch whether its process id still exists, which lasts until
// someone reaps it (and for ever on a system whose first process never
// reaps). A program left running when the wait gives up is reaped at a later
// start once it has ended.

struct ChildProgramLauncher::Children
{
    pid_t pid = 0; // the program started last, while it runs
    QList<pid_t> leftRunning;
};

namespace {

// Whether the child pid is still running; reaps it when it has ended and
// then sets *exitCode when it exited by itself. A pid that is no child of
// ours (any more) counts as ended, with no status to tell.
bool childRunning(pid_t pid, std::optional<int>* exitCode = nullptr)
{
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return true;
    if (exitCode && reaped > 0 && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return false;
}

// Moves the program started last among those left running and reaps every
// one of them that has ended.
void reapEnded(QList<pid_t>& leftRunning, pid_t& pid)
{
    if (pid > 0)
        leftRunning.append(pid);
    pid = 0;
    leftRunning.removeIf([](pid_t child) { return !childRunning(child); });
}

} // namespace

ChildProgramLauncher::ChildProgramLauncher() : m_children(std::make_unique<Children>()) {}

ChildProgramLauncher::~ChildProgramLauncher()
{
    reapEnded(m_children->leftRunning, m_children->pid);
}

bool ChildProgramLauncher::start(const QString& program, const QString& parameter, bool hidden)
{
    Q_UNUSED(hidden) // only Windows knows a hidden start; here programs choose their own windows
    reapEnded(m_children->leftRunning, m_children->pid);
    m_exitCode.reset();
    m_startError.clear();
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
    m_children->pid = pid;
    return true;
}

bool ChildProgramLauncher::isRunning()
{
    if (m_children->pid <= 0)
        return false;
    if (childRunning(m_children->pid, &m_exitCode))
        return true;
    m_children->pid = 0;
    return false;
}
