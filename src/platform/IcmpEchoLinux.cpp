/*
 * Sends one ICMP echo request to an IPv4 address and waits on the caller's WaitClock for the
 * matching reply until the time-out runs out. A datagram socket is tried first and a raw socket
 * second, and the Socket guard closes whichever was opened on every return. The request is built
 * by hand from type, identifier, sequence, a patterned payload and a checksum. Each incoming
 * packet is checked against the sender's address, the type, the sequence and, on a raw socket, the
 * identifier. m_sequence advances on every call, so a late reply to an earlier request is never
 * taken for this one.
 */
#include "update/IcmpEcho.h"

#include "common/WaitClock.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// The ICMP type numbers of an echo request and an echo reply, and the size of the echo header.
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kEchoReply = 0;
constexpr int kHeaderSize = 8;

// Adds the data as big-endian 16-bit words, pads an odd last byte with a zero low byte, folds the
// carries back in and inverts the sum. A sum of 0x1FFFF folds to 0x10000 and then to 0x0001.
quint16 internetChecksum(const std::vector<quint8>& data)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (data.size() % 2)
        sum += quint32(data.back()) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the socket however the echo ends.
struct Socket
{
    int fd = -1;
    // Tells echoTo whether the identifier of a reply must be checked.
    bool raw = false;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Linux: an unprivileged ICMP datagram socket first, which the system offers
// to the groups in net.ipv4.ping_group_range, then a raw socket, which needs
// the CAP_NET_RAW capability; replies are matched to the request by
// identifier and sequence number.
EchoResult IcmpEchoClient::echoTo(const QString& host, const IpBytes& address, WaitClock& clock)
{
    EchoResult result;
    Socket socket;
    socket.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // Saved before the raw attempt can overwrite errno, because the message reports why the
    // datagram socket failed.
    const int datagramError = errno;
    if (socket.fd < 0) {
        socket.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        socket.raw = true;
    }
    if (socket.fd < 0) {
        result.kind = EchoResult::Kind::NotPermitted;
        result.systemError = systemText(datagramError);
        result.error =
            QStringLiteral("This system does not let the configurator send ICMP echo requests (%1), so it cannot ping "
                           "the device. To allow it, either let your group use ping sockets:\n"
                           "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
                           "or give the program the raw-socket capability:\n"
                           "  sudo setcap cap_net_raw+ep \"%2\"")
                .arg(systemText(datagramError), QCoreApplication::applicationFilePath());
        return result;
    }

    // Raw sockets see every echo reply of the machine: tell ours apart by an
    // identifier of our own. Datagram sockets get one from the system.
    const quint16 identifier = static_cast<quint16>(::getpid() & 0xFFFF);
    const quint16 sequence = ++m_sequence;
    // The vector starts zero-filled, so the checksum bytes are 0 while the checksum is computed
    // over the packet.
    std::vector<quint8> packet(static_cast<std::size_t>(kHeaderSize + m_payloadSize));
    packet[0] = kEchoRequest;
    packet[4] = identifier >> 8;
    packet[5] = identifier & 0xFF;
    packet[6] = sequence >> 8;
    packet[7] = sequence & 0xFF;
    for (std::size_t i = kHeaderSize; i < packet.size(); ++i)
        packet[i] = static_cast<quint8>('A' + i % 26);
    const quint16 checksum = internetChecksum(packet);
    packet[2] = checksum >> 8;
    packet[3] = checksum & 0xFF;

    sockaddr_in target{};
    target.sin_family = AF_INET;
    // address holds the four bytes in network order, which is the order s_addr expects.
    std::memcpy(&target.sin_addr.s_addr, address.data(), 4);
    if (::sendto(socket.fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof target) < 0) {
        result.kind = EchoResult::Kind::UnusableHost;
        result.error = QStringLiteral("Cannot send an echo request to %1: %2").arg(host, systemText(errno));
        return result;
    }

    const qint64 deadline = clock.elapsedMs() + m_timeoutMs;
    // The 128 spare bytes leave room for an IP header in front of the reply, which can be up to 60
    // bytes long.
    std::vector<quint8> buffer(packet.size() + 128);
    for (;;) {
        pollfd waiting{socket.fd, POLLIN, 0};
        // A zero-timeout poll never blocks, so all the waiting happens in clock.pause below.
        if (::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t received =
                ::recvfrom(socket.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (received > 0) {
                // Some systems hand over the IP header too; skip it.
                std::size_t start = 0;
                // The low nibble of the first byte counts 32-bit words, so 0x45 gives a 20-byte
                // header to skip.
                if ((buffer[0] >> 4) == 4 && received >= 20)
                    start = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
                const auto length = static_cast<std::size_t>(received);
                const bool whole = length >= start + kHeaderSize;
                const quint8* icmp = buffer.data() + start;
                const bool ours = whole && icmp[0] == kEchoReply && from.sin_addr.s_addr == target.sin_addr.s_addr &&
                                  (icmp[6] << 8 | icmp[7]) == sequence &&
                                  (!socket.raw || (icmp[4] << 8 | icmp[5]) == identifier);
                if (ours) {
                    // Counts the ICMP header together with its data: a 56-byte payload gives 64.
                    result.bytesReceived = static_cast<int>(length - start);
                    return result;
                }
            }
            continue;
        }
        const qint64 left = deadline - clock.elapsedMs();
        if (left <= 0)
            return result; // no reply: a reply status without data
        // Pauses at most 10 ms between polls, and never past the deadline.
        clock.pause(static_cast<int>(qMin<qint64>(left, 10)));
    }
}
