#include "plc/PlcTest.h"

#include "plc/PlcTexts.h"
#include "platform/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// snap7's C interface: the function types are taken from its own header, the
// functions from the library at run time.
#include <snap7.h>

namespace plc {

namespace {

// The snap7 functions the test calls; no function that writes to a PLC is
// taken from the library.
struct Snap7Api
{
    decltype(&Cli_Create) create = nullptr;
    decltype(&Cli_Destroy) destroy = nullptr;
    decltype(&Cli_SetParam) setParam = nullptr;
    decltype(&Cli_SetConnectionParams) setConnectionParams = nullptr;
    decltype(&Cli_Connect) connect = nullptr;
    decltype(&Cli_Disconnect) disconnect = nullptr;
    decltype(&Cli_GetPduLength) pduLength = nullptr;
    decltype(&Cli_ReadMultiVars) readMultiVars = nullptr;
    decltype(&Cli_ReadArea) readArea = nullptr;
    decltype(&Cli_ErrorText) errorText = nullptr;
};

// Loads snap7 once per process and keeps it loaded: threads of a cancelled
// test may still be inside it.
const Snap7Api* loadSnap7(const QString& folder, QString* error)
{
    static std::mutex mutex;
    static Snap7Api api;
    static bool loaded = false;
    const std::lock_guard lock(mutex);
    if (loaded)
        return &api;
    QLibrary library(QDir(folder).filePath(QStringLiteral("snap7")));
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    Snap7Api found;
    bool complete = true;
    auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) {
            complete = false;
            *error = library.errorString();
        }
    };
    resolve(found.create, "Cli_Create");
    resolve(found.destroy, "Cli_Destroy");
    resolve(found.setParam, "Cli_SetParam");
    resolve(found.setConnectionParams, "Cli_SetConnectionParams");
    resolve(found.connect, "Cli_Connect");
    resolve(found.disconnect, "Cli_Disconnect");
    resolve(found.pduLength, "Cli_GetPduLength");
    resolve(found.readMultiVars, "Cli_ReadMultiVars");
    resolve(found.readArea, "Cli_ReadArea");
    resolve(found.errorText, "Cli_ErrorText");
    if (!complete)
        return nullptr;
    api = found;
    loaded = true;
    return &api;
}

// The parts of a snap7 error code: the system's socket error in the low 16
// bits, the ISO transport's error, the client's error in the high bits.
int socketErrorOf(int code)
{
    return code & 0xFFFF;
}
bool isTransportError(int code)
{
    return socketErrorOf(code) != 0 || (code & 0x000F0000) != 0;
}
unsigned clientErrorOf(int code)
{
    return unsigned(code) & 0xFFF00000u;
}

// Winsock's numbers, which snap7 gives on Windows.
constexpr int Wsa_Timed_Out = 10060;
constexpr int Wsa_Refused = 10061;
constexpr int Wsa_Host_Unreachable = 10065;
constexpr int Wsa_Net_Unreachable = 10051;

bool isRefused(int socketError)
{
    return socketError == Wsa_Refused || socketError == ECONNREFUSED;
}

bool isNoAnswer(int socketError)
{
    for (const int code : {Wsa_Timed_Out, Wsa_Host_Unreachable, Wsa_Net_Unreachable, int(ETIMEDOUT), int(EHOSTUNREACH),
                           int(ENETUNREACH)})
        if (socketError == code)
            return true;
    return false;
}

} // namespace

struct PlcTestRun::Shared
{
    PlcTestPlan plan;
    PlcTestOptions options;
    const Snap7Api* api = nullptr;

    std::atomic<bool> cancel{false};
    std::atomic<int> nextPlc{0};

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::size_t, PlcRuleResult>> queue;
    int plcsDone = 0;
    int threadsRunning = 0;

    void report(std::vector<std::pair<std::size_t, PlcRuleResult>>& results, bool plcDone)
    {
        {
            const std::lock_guard lock(mutex);
            if (!cancel) {
                for (auto& result : results)
                    queue.push_back(std::move(result));
                plcsDone += plcDone ? 1 : 0;
            }
        }
        results.clear();
        changed.notify_all();
    }

    PlcFault faultOf(int code, const PlcEndpoint& plc, const PlcRuleRead* rule, bool connecting) const;
    void testPlc(int plcIndex);
    void work();
};

PlcFault PlcTestRun::Shared::faultOf(int code, const PlcEndpoint& plc, const PlcRuleRead* rule, bool connecting) const
{
    const QString port = QString::number(plc.port);
    const int socketError = socketErrorOf(code);
    if (isRefused(socketError))
        return {Text_Plc_Refused, {plc.address, port}};
    if (isNoAnswer(socketError))
        return {Text_Plc_No_Answer, {plc.address, port, QString::number(options.timeLimitMs)}};
    if (connecting && (isTransportError(code) || clientErrorOf(code) == errNegotiatingPDU))
        return {Text_Plc_Rejected,
                {plc.address, port, QStringLiteral("%1").arg(plc.remoteTsap(), 4, 16, QLatin1Char('0')).toUpper()}};
    switch (clientErrorOf(code)) {
    case errCliItemNotAvailable:
        if (rule && rule->variable.area == S7Area::DataBlock)
            return {Text_Plc_No_Db, {QString::number(rule->variable.dbNumber)}};
        return {Text_Plc_No_Area, {rule ? rule->address : QString()}};
    case errCliAddressOutOfRange:
        return {Text_Plc_Out_Of_Range, {}};
    case errCliFunNotAvailable:
    case errCliFunctionRefused:
    case errCliNeedPassword:
    case errCliInvalidPassword:
        return {Text_Plc_Access_Denied, {}};
    case errCliInvalidTransportSize:
        return {Text_Plc_Type_Not_Supported, {}};
    default:
        break;
    }
    char text[256] = {};
    api->errorText(code, text, int(sizeof text));
    return {Text_Plc_Other_Error, {QString::fromLatin1(text).trimmed()}};
}

void PlcTestRun::Shared::testPlc(int plcIndex)
{
    const PlcEndpoint& plc = plan.plcs[std::size_t(plcIndex)];
    std::vector<std::size_t> rules;
    for (std::size_t i = 0; i < plan.rules.size(); ++i)
        if (plan.rules[i].plc == plcIndex)
            rules.push_back(i);
    std::vector<std::pair<std::size_t, PlcRuleResult>> results;
    auto failAll = [&](auto first, const PlcFault& fault) {
        for (auto it = first; it != rules.end(); ++it)
            results.push_back({*it, PlcRuleResult{PlcRuleResult::Status::Error, {}, fault}});
        report(results, true);
    };

    S7Object client = api->create();
    quint16 port = quint16(plc.port);
    int timeLimit = options.timeLimitMs;
    api->setParam(client, p_u16_RemotePort, &port);
    api->setParam(client, p_i32_PingTimeout, &timeLimit);
    api->setParam(client, p_i32_SendTimeout, &timeLimit);
    api->setParam(client, p_i32_RecvTimeout, &timeLimit);
    const QByteArray address = plc.address.toLatin1();
    api->setConnectionParams(client, address.constData(), plc.localTsap(), plc.remoteTsap());
    const int connected = cancel ? 0 : api->connect(client);
    if (connected != 0 || cancel) {
        if (!cancel)
            failAll(rules.begin(), faultOf(connected, plc, nullptr, true));
        api->destroy(&client);
        return;
    }

    int requested = 0;
    int pdu = 0;
    api->pduLength(client, &requested, &pdu);
    std::vector<int> lengths;
    for (const std::size_t rule : rules)
        lengths.push_back(plan.rules[rule].variable.byteLength());
    const std::vector<ReadGroup> groups = groupReads(lengths, pdu);

    std::vector<QByteArray> buffers;
    std::vector<TS7DataItem> items;
    for (const ReadGroup& group : groups) {
        if (cancel)
            break;
        buffers.assign(group.items.size(), QByteArray());
        items.assign(group.items.size(), TS7DataItem{});
        for (std::size_t k = 0; k < group.items.size(); ++k) {
            const PlcVariable& variable = plan.rules[rules[std::size_t(group.items[k])]].variable;
            buffers[k] = QByteArray(variable.byteLength(), '\0');
            TS7DataItem& item = items[k];
            item.Area = int(variable.area);
            item.DBNumber = variable.dbNumber;
            item.pdata = buffers[k].data();
            if (variable.isBit()) {
                item.WordLen = S7WLBit;
                item.Start = variable.byte * 8 + variable.bit;
                item.Amount = 1;
            } else if (variable.isString()) {
                item.WordLen = S7WLByte;
                item.Start = variable.byte;
                item.Amount = variable.byteLength();
            } else {
                // Read with the rule's own transport size, as the converter does.
                item.WordLen = variable.dataType;
                item.Start = variable.byte;
                item.Amount = 1;
            }
        }
        int requestResult = 0;
        if (group.alone) {
            TS7DataItem& item = items.front();
            requestResult =
                api->readArea(client, item.Area, item.DBNumber, item.Start, item.Amount, item.WordLen, item.pdata);
            item.Result = requestResult;
        } else {
            requestResult = api->readMultiVars(client, items.data(), int(items.size()));
        }
        if (cancel)
            break;
        if (requestResult != 0 && isTransportError(requestResult)) {
            // The connection is gone: every further request would wait out the
            // time limit again.
            auto first = std::find(rules.begin(), rules.end(), rules[std::size_t(group.items.front())]);
            failAll(first, faultOf(requestResult, plc, &plan.rules[*first], false));
            api->disconnect(client);
            api->destroy(&client);
            return;
        }
        for (std::size_t k = 0; k < group.items.size(); ++k) {
            const std::size_t rule = rules[std::size_t(group.items[k])];
            const int itemResult = requestResult != 0 ? requestResult : items[k].Result;
            PlcRuleResult result;
            if (itemResult != 0) {
                result.status = PlcRuleResult::Status::Error;
                result.fault = faultOf(itemResult, plc, &plan.rules[rule], false);
            } else {
                auto value = decodePlcValue(plan.rules[rule].variable, buffers[k]);
                if (PlcFault* fault = std::get_if<PlcFault>(&value)) {
                    result.status = PlcRuleResult::Status::Error;
                    result.fault = std::move(*fault);
                } else {
                    result.status = PlcRuleResult::Status::Ok;
                    result.value = std::get<PlcValue>(std::move(value));
                }
            }
            results.push_back({rule, std::move(result)});
        }
        report(results, false);
    }
    api->disconnect(client);
    api->destroy(&client);
    report(results, true);
}

void PlcTestRun::Shared::work()
{
    for (;;) {
        const int plc = nextPlc++;
        if (cancel || plc >= int(plan.plcs.size()))
            break;
        testPlc(plc);
    }
    {
        const std::lock_guard lock(mutex);
        --threadsRunning;
    }
    changed.notify_all();
}

PlcTestRun::PlcTestRun(PlcTestPlan plan, PlcTestOptions options) : m_shared(std::make_shared<Shared>())
{
    m_shared->plan = std::move(plan);
    m_shared->options = std::move(options);
    if (m_shared->options.libraryFolder.isEmpty())
        m_shared->options.libraryFolder = platform::moduleFolder(QCoreApplication::applicationDirPath());
}

PlcTestRun::~PlcTestRun()
{
    cancel();
}

const PlcTestPlan& PlcTestRun::plan() const
{
    return m_shared->plan;
}

std::optional<PlcFault> PlcTestRun::start()
{
    Q_ASSERT(!m_started);
    m_started = true;
    Shared& shared = *m_shared;
    {
        const std::lock_guard lock(shared.mutex);
        for (std::size_t i = 0; i < shared.plan.rules.size(); ++i)
            if (shared.plan.rules[i].plc < 0)
                shared.queue.push_back({i, PlcRuleResult{}});
    }
    if (shared.plan.plcs.empty())
        return std::nullopt;
    QString error;
    shared.api = loadSnap7(shared.options.libraryFolder, &error);
    if (!shared.api) {
        shared.cancel = true;
        return PlcFault{Text_Plc_No_Library, {error}};
    }
    const int threads = std::min<int>(PlcTestOptions::Max_Parallel_Plcs, int(shared.plan.plcs.size()));
    shared.threadsRunning = threads;
    for (int i = 0; i < threads; ++i) {
        // Each thread holds the shared state, so one that still waits on a
        // PLC after the test was cancelled and dropped ends safely.
        std::thread([shared = m_shared] { shared->work(); }).detach();
    }
    return std::nullopt;
}

void PlcTestRun::cancel()
{
    m_shared->cancel = true;
    m_shared->changed.notify_all();
}

bool PlcTestRun::cancelled() const
{
    return m_shared->cancel;
}

PlcTestUpdate PlcTestRun::takeUpdate(int timeoutMs)
{
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    auto ready = [&] { return !shared.queue.empty() || shared.cancel || shared.threadsRunning == 0; };
    if (timeoutMs > 0)
        shared.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    PlcTestUpdate update;
    update.results.assign(std::make_move_iterator(shared.queue.begin()), std::make_move_iterator(shared.queue.end()));
    shared.queue.clear();
    update.plcsDone = shared.plcsDone;
    update.finished = shared.cancel || shared.threadsRunning == 0;
    return update;
}

std::variant<std::vector<PlcRuleResult>, PlcFault> runPlcTest(const PlcTestPlan& plan, const PlcTestOptions& options)
{
    PlcTestRun run(plan, options);
    if (std::optional<PlcFault> fault = run.start())
        return *fault;
    std::vector<PlcRuleResult> results(plan.rules.size());
    for (;;) {
        PlcTestUpdate update = run.takeUpdate(1000);
        for (auto& [rule, result] : update.results)
            results[rule] = std::move(result);
        if (update.finished && update.results.empty())
            break;
    }
    return results;
}

} // namespace plc
