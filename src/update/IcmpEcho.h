#pragma once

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

// The real client. It tries an unprivileged ICMP datagram socket first, which
// Linux offers to the groups in net.ipv4.ping_group_range, then a raw socket,
// which needs the CAP_NET_RAW capability; replies are matched to the request
// by identifier and sequence number.
class IcmpEchoClient : public EchoClient
{
public:
    static constexpr int Default_Payload_Size = 1024;
    static constexpr int Default_Timeout_Ms = 400;

    explicit IcmpEchoClient(int payloadSize = Default_Payload_Size, int timeoutMs = Default_Timeout_Ms);
    EchoResult echo(const QString& host, WaitClock& clock) override;

private:
    int m_payloadSize;
    int m_timeoutMs;
    quint16 m_sequence = 0;
};
