#pragma once

#include "common/WaitClock.h"
#include "update/IcmpEcho.h"

#include <QList>
#include <functional>

// A clock that only counts: each pause moves time on by its length.
class CountingClock : public WaitClock
{
public:
    qint64 now = 1000;
    qint64 elapsedMs() const override { return now; }
    void pause(int ms) override { now += ms; }
};

// An echo client that plays a script: each entry is the bytes of one reply
// (0: time-out, which takes 400 ms), and -1 / -2 stand for an unusable host and
// a forbidden socket. After the script it keeps timing out.
class ScriptedEchoClient : public EchoClient
{
public:
    QList<int> script;
    QStringList hosts;
    std::function<void()> duringEcho;

    EchoResult echo(const QString& host, WaitClock& clock) override
    {
        hosts.append(host);
        if (duringEcho)
            duringEcho();
        const int step = script.isEmpty() ? 0 : script.takeFirst();
        EchoResult result;
        if (step == -1) {
            result.kind = EchoResult::Kind::UnusableHost;
            result.error = QStringLiteral("no address");
        } else if (step == -2) {
            result.kind = EchoResult::Kind::NotPermitted;
            result.error = QStringLiteral("ICMP is not allowed here: set net.ipv4.ping_group_range");
            result.systemError = QStringLiteral("Operation not permitted");
        } else {
            clock.pause(step > 0 ? 1 : 400);
            result.bytesReceived = step;
        }
        return result;
    }
};
