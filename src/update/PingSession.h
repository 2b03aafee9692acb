#pragma once

#include <QString>

#include <functional>

class EchoClient;
class WaitClock;

// The outcome of Send_Ping.
struct PingOutcome
{
    bool answered = false; // the last reply carried data
    // 0 no reply status, 1 a reply with data, 2 a reply without data (as after
    // a time-out).
    int ping_res = 0;
    int requests = 0;
    // Set when the ping ended on an error rather than on replies; notPermitted
    // tells that the system forbids pinging, which the user must hear about.
    QString error;
    bool notPermitted = false;
    QString systemError; // see EchoResult
    // The user stopped the ping; nothing follows from it.
    bool cancelled = false;
};

// Pings host until two replies with data came back or an attempt ends after
// 5000 ms have passed; ping_res is not reset between attempts, so each reply
// overwrites it. An error ends the ping without an answer. stopRequested is
// asked after every request: once it is true, no further request goes out and
// the outcome is cancelled, whatever the device answered.
PingOutcome Send_Ping(EchoClient& client, WaitClock& clock, const QString& host,
                      const std::function<bool()>& stopRequested = {});

// ping_res from the number of bytes a reply carried.
inline int PingReply(int bytesReceived)
{
    return bytesReceived > 0 ? 1 : 2;
}
