#include "update/IcmpEcho.h"

#include "platform/WindowsText.h"

#include "common/WaitClock.h"

#include <cstring>
#include <memory>
#include <vector>

// windows.h and winsock2.h before the IP Helper headers, which need their
// types; the order is kept by separate blocks.
#include "platform/WindowsApi.h"

#include <winsock2.h>

#include <iphlpapi.h>

#include <icmpapi.h>

// Windows: the system's ICMP service (IcmpSendEcho2), which any user may
// use; the system itself builds the request and matches the reply to it.
// The request runs on its own and signals an event when it is answered or
// the system gives up, so the wait can look at the event between pauses on
// the clock and the window stays painted meanwhile.

namespace {

// What the Linux client counts as received is the whole ICMP message, header
// and data; the system here hands over the data alone.
constexpr int kHeaderSize = 8;

// Besides the reply and its data, the buffer must hold an ICMP error message
// (8 bytes) and, for a request signalled by an event, the status block the
// system writes there too.
constexpr DWORD kReplyExtra = 8 + 64;

// How long to wait for a cancelled request to let go of its buffer.
constexpr DWORD kCancelWaitMs = 2000;

// Closes the ICMP handle and the event however the echo ends.
struct Handles
{
    HANDLE icmp = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles()
    {
        if (icmp != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(icmp);
        if (event)
            CloseHandle(event);
    }
};

} // namespace

EchoResult IcmpEchoClient::echoTo(const QString& host, const IpBytes& address, WaitClock& clock)
{
    EchoResult result;
    Handles handles;
    handles.icmp = IcmpCreateFile();
    if (handles.icmp == INVALID_HANDLE_VALUE) {
        // No permission is missing here: the service itself is unavailable,
        // and no setting of ours brings it back. The window then says that
        // this system cannot ping (an empty systemError).
        result.kind = EchoResult::Kind::NotPermitted;
        result.error = QStringLiteral("The system's ICMP service cannot be opened (%1), so the configurator cannot "
                                      "ping the device.")
                           .arg(platform::windowsErrorText(GetLastError()));
        return result;
    }
    handles.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!handles.event) {
        result.kind = EchoResult::Kind::UnusableHost;
        result.error = QStringLiteral("Cannot send an echo request to %1: %2")
                           .arg(host, platform::windowsErrorText(GetLastError()));
        return result;
    }

    std::vector<unsigned char> payload(static_cast<std::size_t>(m_payloadSize));
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>('A' + (i + kHeaderSize) % 26);
    // The address in network order: its first byte first in memory.
    IPAddr destination = 0;
    std::memcpy(&destination, address.data(), sizeof destination);

    const DWORD replySize = static_cast<DWORD>(sizeof(ICMP_ECHO_REPLY) + payload.size()) + kReplyExtra;
    auto reply = std::make_unique<unsigned char[]>(replySize);
    const DWORD sent = IcmpSendEcho2(handles.icmp, handles.event, nullptr, nullptr, destination, payload.data(),
                                     static_cast<WORD>(payload.size()), nullptr, reply.get(), replySize,
                                     static_cast<DWORD>(m_timeoutMs));
    if (sent == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            result.kind = EchoResult::Kind::UnusableHost;
            result.error =
                QStringLiteral("Cannot send an echo request to %1: %2").arg(host, platform::windowsErrorText(error));
            return result;
        }
    }

    // The time-out is kept on the clock, as on Linux. The system ends the
    // request after the same time, but also at once with an error reply (an
    // unreachable host, for one); such a request still lasts the whole
    // time-out, so that a ping session does not send request after request.
    const qint64 deadline = clock.elapsedMs() + m_timeoutMs;
    // A request the system answered at once (sent > 0) has its reply in the
    // buffer already.
    bool ended = false;
    for (;;) {
        if (!ended && (sent != 0 || WaitForSingleObject(handles.event, 0) == WAIT_OBJECT_0)) {
            ended = true;
            if (IcmpParseReplies(reply.get(), replySize) > 0) {
                const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.get());
                if (echo->Status == IP_SUCCESS) {
                    result.bytesReceived = kHeaderSize + echo->DataSize;
                    return result;
                }
            }
        }
        const qint64 left = deadline - clock.elapsedMs();
        if (left <= 0)
            break;
        clock.pause(static_cast<int>(qMin<qint64>(left, 10)));
    }
    if (!ended) {
        // The system may still write into the buffer: closing the ICMP handle
        // cancels the request, and its event tells when that is done. Should
        // it never come, the buffer is left to the system rather than freed
        // under it.
        IcmpCloseHandle(handles.icmp);
        handles.icmp = INVALID_HANDLE_VALUE;
        if (WaitForSingleObject(handles.event, kCancelWaitMs) != WAIT_OBJECT_0)
            static_cast<void>(reply.release());
    }
    return result; // no reply: a reply status without data
}
