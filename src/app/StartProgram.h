#pragma once

#include <QString>

class WaitClock;

// Starts another program and tells whether it still runs. The real one starts
// the program detached, so a program left running when we stop waiting keeps
// running even after the configurator ends.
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
};

class DetachedProgramLauncher : public ProgramLauncher
{
public:
    DetachedProgramLauncher() = default;
    DetachedProgramLauncher(const DetachedProgramLauncher&) = delete;
    DetachedProgramLauncher& operator=(const DetachedProgramLauncher&) = delete;
    ~DetachedProgramLauncher() override;

    bool start(const QString& program, const QString& parameter, bool hidden) override;
    bool isRunning() override;

private:
    qint64 m_pid = 0;
#ifdef Q_OS_WIN
    void* m_process = nullptr;
#endif
};

enum class StartOutcome
{
    NotStarted,   // the program could not be started; nothing waited
    Ended,        // the program ended within the time limit
    StillRunning, // the time limit passed; the program goes on running
};

constexpr int Start_Program_Limit_Ms = 150000;

// Starts NomeSW with Parameter (tipo: hidden window) and waits, in pauses of
// 10 ms on the clock, until it ends or limitMs have passed.
StartOutcome Start_Program(ProgramLauncher& launcher, WaitClock& clock, const QString& NomeSW, const QString& Parameter,
                           bool tipo, int limitMs = Start_Program_Limit_Ms);
