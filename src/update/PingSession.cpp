#include "update/PingSession.h"

#include "common/WaitClock.h"
#include "update/IcmpEcho.h"

namespace {

constexpr int kPingTimeMs = 5000;
constexpr int kGoodRepliesNeeded = 2;

} // namespace

PingOutcome Send_Ping(EchoClient& client, WaitClock& clock, const QString& host,
                      const std::function<bool()>& stopRequested)
{
    PingOutcome outcome;
    const qint64 t0 = clock.elapsedMs();
    int good = 0;
    for (;;) {
        // The client waits for the reply itself, passing the time on the clock,
        // and always returns with a reply status, so no wait is needed here.
        const EchoResult reply = client.echo(host, clock);
        ++outcome.requests;
        // The request's wait lets the window handle the user's Cancel.
        if (stopRequested && stopRequested()) {
            outcome.cancelled = true;
            return outcome;
        }
        if (reply.kind != EchoResult::Kind::Reply) {
            outcome.error = reply.error;
            outcome.systemError = reply.systemError;
            outcome.notPermitted = reply.kind == EchoResult::Kind::NotPermitted;
            return outcome; // ping_res keeps what it had
        }
        outcome.ping_res = PingReply(reply.bytesReceived);
        if (outcome.ping_res == 1)
            ++good;
        if (good >= kGoodRepliesNeeded || clock.elapsedMs() - t0 > kPingTimeMs)
            break;
    }
    outcome.answered = outcome.ping_res == 1;
    return outcome;
}
