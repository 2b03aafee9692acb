#include "app/StartProgram.h"

#include "common/WaitClock.h"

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
