#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

// A site on loopback that answers the first request with a reply that never
// ends (or ends far beyond any version reply), on a thread of its own, so it
// keeps sending while the thread that asked is busy. It keeps one chunk in
// flight at a time and counts what the system took from it: everything the
// client can ever have read, which bounds what the client can hold.
class FloodServer
{
public:
    enum class Shape
    {
        Chunked,        // Transfer-Encoding: chunked, chunk after chunk
        UntilClosed,    // HTTP/1.0 without a length: the body runs until the connection ends
        HugeLength,     // a Content-Length of 4 GB
        EndlessHeader,  // one header line that never ends
        ManyHeaders,    // header line after header line
        HugeCompressed, // Content-Encoding: gzip, a body that would inflate to gigabytes
    };

    explicit FloodServer(Shape shape) : m_shape(shape)
    {
        m_thread.reset(QThread::create([this] { serve(); }));
        m_thread->start();
        while (m_port.load() == 0 && !m_failed.load())
            QThread::msleep(1);
    }

    ~FloodServer()
    {
        m_stop = true;
        m_thread->wait();
    }

    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool listening() const { return !m_failed.load() && m_port.load() != 0; }
    QUrl site() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port.load())); }
    // The request arrived and the reply is on its way.
    bool sending() const { return m_sending.load(); }
    // The bytes the system took from the server so far, headers included.
    qint64 bytesSent() const { return m_sent.load(); }
    // The client closed the connection (or the server gave up on it).
    bool finished() const { return m_finished.load(); }

    static const char* name(Shape shape)
    {
        switch (shape) {
        case Shape::Chunked:
            return "chunked";
        case Shape::UntilClosed:
            return "until closed";
        case Shape::HugeLength:
            return "huge length";
        case Shape::EndlessHeader:
            return "endless header";
        case Shape::ManyHeaders:
            return "many headers";
        case Shape::HugeCompressed:
            return "huge compressed";
        }
        return "";
    }

private:
    static constexpr qint64 Chunk = 64 * 1024;

    // The gzip header of a stream whose body (chunk()) is the same deflate
    // block again and again, never the last one.
    static QByteArray gzipHeader() { return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10); }

    QByteArray head() const
    {
        switch (m_shape) {
        case Shape::Chunked:
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
        case Shape::UntilClosed:
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
        case Shape::HugeLength:
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4294967296\r\n\r\n";
        case Shape::EndlessHeader:
            return "HTTP/1.1 200 OK\r\nX-Endless: ";
        case Shape::ManyHeaders:
            return "HTTP/1.1 200 OK\r\n";
        case Shape::HugeCompressed:
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\nContent-Length: "
                   "4294967296\r\n\r\n" +
                   gzipHeader();
        }
        return {};
    }

    // One chunk of the endless part, Chunk bytes or about.
    QByteArray chunk() const
    {
        switch (m_shape) {
        case Shape::Chunked:
            return QByteArray::number(Chunk, 16) + "\r\n" + QByteArray(Chunk, 'x') + "\r\n";
        case Shape::UntilClosed:
        case Shape::HugeLength:
        case Shape::EndlessHeader:
            return QByteArray(Chunk, 'x');
        case Shape::ManyHeaders: {
            QByteArray lines;
            while (lines.size() < Chunk)
                lines += "X-More: " + QByteArray(100, 'x') + "\r\n";
            return lines;
        }
        case Shape::HugeCompressed: {
            // Some 420 bytes a block, each inflating to 64 KB: a client that
            // inflated the body would grow some 150 times faster than the
            // bytes arrive.
            static const QByteArray block = deflatedZeros();
            QByteArray blocks;
            while (blocks.size() < Chunk)
                blocks += block;
            return blocks;
        }
        }
        return {};
    }

    // A deflate block, not the last, of 65536 zero bytes with the fixed
    // Huffman codes: one literal 0, 254 copies of 258 bytes from 1 byte back,
    // three more literals; then an empty stored block, which ends the bits on
    // a byte boundary so the bytes can simply be repeated. Built bit by bit
    // here, so the test needs no compression library.
    static QByteArray deflatedZeros()
    {
        BitWriter bits;
        bits.put(0, 1);     // BFINAL: more blocks follow
        bits.put(1, 2);     // BTYPE 01: fixed Huffman codes
        bits.code(0x30, 8); // literal 0: code 00110000
        qint64 left = 65536 - 1;
        while (left >= 258 + 3) {
            bits.code(0xC5, 8); // length code 285 (258): 11000101
            bits.code(0, 5);    // distance code 0 (1)
            left -= 258;
        }
        while (left > 0) {
            bits.code(0x30, 8); // the rest as literals
            --left;
        }
        // An empty stored block brings the stream to a byte boundary, so the
        // block can be repeated as bytes.
        bits.put(0, 1);
        bits.put(0, 2);
        bits.alignToByte();
        bits.bytes += QByteArray("\x00\x00\xff\xff", 4);
        return bits.bytes;
    }

    struct BitWriter
    {
        QByteArray bytes;
        int used = 8; // bits used in the last byte

        // value's low count bits, least significant first (deflate's order
        // for everything but Huffman codes).
        void put(quint32 value, int count)
        {
            for (int i = 0; i < count; ++i)
                bit((value >> i) & 1);
        }
        // A Huffman code, most significant bit first.
        void code(quint32 value, int count)
        {
            for (int i = count - 1; i >= 0; --i)
                bit((value >> i) & 1);
        }
        void bit(quint32 b)
        {
            if (used == 8) {
                bytes.append('\0');
                used = 0;
            }
            if (b)
                bytes.back() = char(bytes.back() | (1 << used));
            ++used;
        }
        void alignToByte() { used = 8; }
    };

    void serve()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_failed = true;
            return;
        }
        m_port.store(server.serverPort());
        std::unique_ptr<QTcpSocket> socket;
        while (!m_stop && !socket) {
            if (server.waitForNewConnection(50))
                socket.reset(server.nextPendingConnection());
        }
        QByteArray request;
        while (!m_stop && socket && !request.contains("\r\n\r\n")) {
            if (socket->waitForReadyRead(50))
                request += socket->readAll();
            else if (socket->state() != QAbstractSocket::ConnectedState)
                break;
        }
        if (!socket || m_stop || !request.contains("\r\n\r\n")) {
            m_finished = true;
            return;
        }
        m_sending = true;
        QByteArray next = head();
        while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(next);
            // One chunk in flight: wait until the system took all of it.
            while (!m_stop && socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForBytesWritten(50);
            if (socket->bytesToWrite() > 0)
                break;
            m_sent += next.size();
            next = chunk();
        }
        m_finished = true;
    }

    Shape m_shape;
    std::atomic<quint16> m_port{0};
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_sent{0};
};
