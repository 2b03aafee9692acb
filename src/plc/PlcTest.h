#pragma once

#include "plc/PlcReads.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The PLC test: every rule of a plan read once from its PLC over S7comm,
// through snap7, loaded from the program folder when a test starts.
//
// The test runs on threads of its own, so windows stay responsive: at most
// ten at once, one PLC each at a time, so one PLC that does not answer holds
// up none of the others. The threads share nothing with the caller but a
// queue of results and a cancel flag. Reads only: no request of the test
// writes to a PLC.
namespace plc {

struct PlcTestOptions
{
    static constexpr int Default_Time_Limit_Ms = 3000;
    static constexpr int Max_Parallel_Plcs = 10;

    // How long to wait for each PLC to take the connection and for each answer.
    int timeLimitMs = Default_Time_Limit_Ms;
    // Where snap7 lies; when empty, where the program keeps its modules.
    QString libraryFolder;
};

struct PlcRuleResult
{
    enum class Status
    {
        Ok,
        Error,
        NotTested,
    };
    Status status = Status::NotTested;
    PlcValue value; // for Ok
    PlcFault fault; // for Error
};

// What came in since the caller last asked.
struct PlcTestUpdate
{
    std::vector<std::pair<std::size_t, PlcRuleResult>> results; // index into the plan's rules
    int plcsDone = 0;                                           // of the plan's PLCs, so far
    bool finished = false;                                      // every PLC done, or cancelled
};

class PlcTestRun
{
public:
    explicit PlcTestRun(PlcTestPlan plan, PlcTestOptions options = {});
    // Cancels a test still running. A thread still waiting on a PLC then
    // ends by itself, at the latest when the time limit of its wait is over;
    // nothing it learns afterwards is reported.
    ~PlcTestRun();
    PlcTestRun(const PlcTestRun&) = delete;
    PlcTestRun& operator=(const PlcTestRun&) = delete;

    const PlcTestPlan& plan() const;

    // Starts the test. The rules not tested come as results at once. Returns
    // the fault when snap7 cannot be loaded (nothing is tested then).
    std::optional<PlcFault> start();

    // Sends no further request to any PLC and finishes the test at once.
    void cancel();
    bool cancelled() const;

    // The results since the last call; waits up to timeoutMs for one when
    // there is none yet and the test is not finished.
    PlcTestUpdate takeUpdate(int timeoutMs = 0);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
};

// Runs a whole test and returns a result for every rule of the plan, in its
// order: for the command line and for tests.
std::variant<std::vector<PlcRuleResult>, PlcFault> runPlcTest(const PlcTestPlan& plan,
                                                              const PlcTestOptions& options = {});

} // namespace plc
