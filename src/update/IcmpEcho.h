#pragma once

#include "common/IpParsers.h"

#include <QString>
#include <QtGlobal>

class WaitClock;

// The outcome of one echo request.
struct EchoResult
{
    enum class Kind
    {
        Reply,        // a reply status: bytesReceived > 0 with a reply, 0 after the time-out
        UnusableHost, // the host text is no address, or the request could not be sent
        NotPermitted, // the system allows this program no ICMP socket at all
    };
    Kind kind = Kind::Reply;
    int bytesReceived = 0;
    QString error; // for UnusableHost and NotPermitted: what went wrong and what to do
    // For NotPermitted: the system's own text of why; empty where this
    // system cannot ping at all. The window builds its message from it.
    QString systemError;
};

// Sends an ICMP echo request and waits for its reply.
class EchoClient
{
public:
    virtual ~EchoClient() = default;
    // One request to host (a dotted IPv4 address); waits up to the client's
    // time-out for the matching reply, passing the time on clock so that a
    // window stays painted meanwhile.
    virtual EchoResult echo(const QString& host, WaitClock& clock) = 0;
};

// The real client: one echo request per call, of payloadSize bytes, and a
// wait of up to timeoutMs on the clock for its reply. platform/IcmpEchoLinux.cpp
// and ...Windows.cpp send it the way each system allows a program without
// administrator rights; the build takes the one of its own system.
class IcmpEchoClient : public EchoClient
{
public:
    static constexpr int Default_Payload_Size = 1024;
    static constexpr int Default_Timeout_Ms = 400;

    explicit IcmpEchoClient(int payloadSize = Default_Payload_Size, int timeoutMs = Default_Timeout_Ms);
    EchoResult echo(const QString& host, WaitClock& clock) override;

private:
    // Sends the request to address (host's four bytes; host only names it in
    // messages) and waits for the reply: the part each system does its own way.
    EchoResult echoTo(const QString& host, const IpBytes& address, WaitClock& clock);

    int m_payloadSize;
    int m_timeoutMs;
    quint16 m_sequence = 0; // numbers the requests where the program builds them itself (Linux)
};
