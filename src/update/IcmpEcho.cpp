#include "update/IcmpEcho.h"

IcmpEchoClient::IcmpEchoClient(int payloadSize, int timeoutMs) : m_payloadSize(payloadSize), m_timeoutMs(timeoutMs) {}

EchoResult IcmpEchoClient::echo(const QString& host, WaitClock& clock)
{
    IpBytes address{};
    if (Get_IP_Bytes(host, address)) {
        EchoResult result;
        result.kind = EchoResult::Kind::UnusableHost;
        result.error = QStringLiteral("\"%1\" is not an IPv4 address").arg(host);
        return result;
    }
    return echoTo(host, address, clock);
}
