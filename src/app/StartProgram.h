#pragma once

#include <QString>

#include <memory>
#include <optional>

class WaitClock;

// Starts another program and tells whether it still runs.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Starts program with the parameter text (split like a command line);
    // hidden asks for no window where the system has such a choice. False
    // when the program cannot be started.
    virtual bool start(const QString& program, const QString& parameter, bool hidden) = 0;
    // True while the program started last is still running.
    virtual bool isRunning() = 0;
    // How the program started last ended, once isRunning() has said so: its
    // exit status, or nothing when it did not end by itself (a signal) or the
    // launcher cannot tell.
    virtual std::optional<int> exitCode() const { return std::nullopt; }
    // Why the last start failed, in the system's words; may be empty.
    virtual QString startError() const { return {}; }
};

// The real launcher. The program's end is seen the moment it exits, and a
// program left running when the wait gives up goes on running, also after
// the configurator ends. platform/StartProgramLinux.cpp and ...Windows.cpp
// start and follow it the way of their system; the build takes the one of
// its own system.
class ChildProgramLauncher : public ProgramLauncher
{
public:
    ChildProgramLauncher();
    ChildProgramLauncher(const ChildProgramLauncher&) = delete;
    ChildProgramLauncher& operator=(const ChildProgramLauncher&) = delete;
    ~ChildProgramLauncher() override;

    bool start(const QString& program, const QString& parameter, bool hidden) override;
    bool isRunning() override;
    std::optional<int> exitCode() const override { return m_exitCode; }
    QString startError() const override { return m_startError; }

private:
    // What the system gives to follow the programs started; each system's
    // file defines it.
    struct Children;
    std::unique_ptr<Children> m_children;
    std::optional<int> m_exitCode;
    QString m_startError;
};

enum class StartOutcome
{
    NotStarted,   // the program could not be started; nothing waited
    Ended,        // the program ended within the time limit
    StillRunning, // the time limit passed; the program goes on running
};

// What became of a started program, so the user can be told how it ended.
struct StartResult
{
    StartOutcome outcome = StartOutcome::NotStarted;
    // Ended: the program's exit status, when it ended by itself.
    std::optional<int> exitCode;
    // NotStarted: the system's reason, when it gave one.
    QString error;
};

constexpr int Start_Program_Limit_Ms = 150000;

// Starts NomeSW with Parameter (tipo: hidden window) and waits, in pauses of
// 10 ms on the clock, until it ends or limitMs have passed.
StartResult Start_Program(ProgramLauncher& launcher, WaitClock& clock, const QString& NomeSW, const QString& Parameter,
                          bool tipo, int limitMs = Start_Program_Limit_Ms);
