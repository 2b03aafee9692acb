#include "app/StartProgram.h"

#include "platform/WindowsText.h"

#include <QDir>
#include <QProcess>

#include <string>

#include "platform/WindowsApi.h"

// Windows: we keep the process handle of the program started last. Its end
// shows on the handle the moment it exits, whoever started it, and the system
// keeps the exit code for as long as the handle is open. Closing the handle
// of a program left running does not end it.

struct ChildProgramLauncher::Children
{
    HANDLE process = nullptr; // the program started last, until its end is seen

    void close()
    {
        if (process)
            CloseHandle(process);
        process = nullptr;
    }
};

namespace {

// One argument written so that the program's start-up code (the rules of
// CommandLineToArgvW and of the C runtime) reads it back unchanged: in quotes
// when it is empty or holds a blank or a quote, with each quote and the
// backslashes before a quote doubled up behind backslashes.
std::wstring quotedArgument(const QString& argument)
{
    const std::wstring text = argument.toStdWString();
    if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return text;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as such only before a quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote must not be taken for one of the argument's own.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

} // namespace

ChildProgramLauncher::ChildProgramLauncher() : m_children(std::make_unique<Children>()) {}

ChildProgramLauncher::~ChildProgramLauncher()
{
    m_children->close();
}

bool ChildProgramLauncher::start(const QString& program, const QString& parameter, bool hidden)
{
    m_children->close();
    m_exitCode.reset();
    m_startError.clear();

    // The program's name is read up to its closing quote, without the
    // backslash rules of the arguments; a file name holds no quote.
    std::wstring commandLine = L"\"" + QDir::toNativeSeparators(program).toStdWString() + L"\"";
    for (const QString& argument : QProcess::splitCommand(parameter))
        commandLine += L' ' + quotedArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = 0;
    if (hidden) {
        // A console program gets no console window, and a windowed program is
        // asked to keep its first window hidden.
        flags |= CREATE_NO_WINDOW;
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION started{};
    // No application name: like a command line, a name without a folder is
    // looked for in the program's folder, the system folders and on PATH, and
    // ".exe" is added to a name without one. CreateProcessW may write into
    // the command line, so it gets a buffer of its own.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &started)) {
        m_startError = platform::windowsErrorText(GetLastError());
        return false;
    }
    CloseHandle(started.hThread);
    m_children->process = started.hProcess;
    return true;
}

bool ChildProgramLauncher::isRunning()
{
    if (!m_children->process)
        return false;
    const DWORD waited = WaitForSingleObject(m_children->process, 0);
    if (waited == WAIT_TIMEOUT)
        return true;
    DWORD code = 0;
    if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(m_children->process, &code))
        m_exitCode = static_cast<int>(code);
    m_children->close();
    return false;
}
