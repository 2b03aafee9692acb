// A stand-in for PLCs on 127.0.0.1, for the PLC test's tests and benchmark:
//
//   s7testserver [--plcs N] [--silent N] [--rejecting N]
//
// starts N snap7 servers (default 1) holding the contents of S7TestData.h,
// N listening sockets that take a connection and never answer, and N that
// answer its first request with a disconnect request (as a PLC does at a
// wrong rack or slot), each on a free port of 127.0.0.1. It prints one line per port
// ("plc 40123", "silent 40125", "rejecting 40127"), then "ready". On its
// standard input it answers "counts" with "reads R writes W" (the requests
// the snap7 servers served) and ends at "quit" or at the end of the input.
#include "S7TestData.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <snap7.h>

namespace {

std::atomic<int> g_reads{0};
std::atomic<int> g_writes{0};

void S7API onServerEvent(void*, PSrvEvent event, int)
{
    if (event->EvtCode == evcDataRead)
        ++g_reads;
    if (event->EvtCode == evcDataWrite)
        ++g_writes;
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.serverPort();
}

struct Plc
{
    S7Object server = 0;
    std::array<std::uint8_t, s7test::Db_Values_Size> values{};
    std::vector<std::uint8_t> large = std::vector<std::uint8_t>(s7test::Db_Large_Size);
    std::array<std::uint8_t, s7test::Area_Size> flags{};
    std::array<std::uint8_t, s7test::Area_Size> inputs{};
    std::array<std::uint8_t, s7test::Area_Size> outputs{};
    quint16 port = 0;

    bool start()
    {
        s7test::fillValues(values);
        s7test::fillArea(flags);
        s7test::fillArea(inputs);
        s7test::fillArea(outputs);
        for (std::size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<std::uint8_t>(i * 7);
        server = Srv_Create();
        Srv_RegisterArea(server, srvAreaDB, s7test::Db_Values, values.data(), int(values.size()));
        Srv_RegisterArea(server, srvAreaDB, s7test::Db_Large, large.data(), int(large.size()));
        Srv_RegisterArea(server, srvAreaMK, 0, flags.data(), int(flags.size()));
        Srv_RegisterArea(server, srvAreaPE, 0, inputs.data(), int(inputs.size()));
        Srv_RegisterArea(server, srvAreaPA, 0, outputs.data(), int(outputs.size()));
        Srv_SetEventsCallback(server, onServerEvent, nullptr);
        // A free port can be taken by someone else before snap7 binds it: try
        // a few.
        for (int attempt = 0; attempt < 20; ++attempt) {
            port = freePort();
            quint16 localPort = port;
            Srv_SetParam(server, p_u16_LocalPort, &localPort);
            if (port != 0 && Srv_StartTo(server, "127.0.0.1") == 0)
                return true;
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int plcCount = 1;
    int silentCount = 0;
    int rejectingCount = 0;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments[i + 1].toInt();
        if (arguments[i] == QLatin1String("--plcs"))
            plcCount = value;
        else if (arguments[i] == QLatin1String("--silent"))
            silentCount = value;
        else if (arguments[i] == QLatin1String("--rejecting"))
            rejectingCount = value;
    }

    std::vector<std::unique_ptr<Plc>> plcs;
    for (int i = 0; i < plcCount; ++i) {
        plcs.push_back(std::make_unique<Plc>());
        if (!plcs.back()->start()) {
            std::fprintf(stderr, "s7testserver: no snap7 server could start\n");
            return 1;
        }
        std::printf("plc %u\n", unsigned(plcs.back()->port));
    }
    // Listening, never accepting: the system takes the connection, nobody
    // ever answers on it.
    std::vector<std::unique_ptr<QTcpServer>> listeners;
    for (int i = 0; i < silentCount; ++i) {
        auto listener = std::make_unique<QTcpServer>();
        listener->setMaxPendingConnections(1000);
        if (!listener->listen(QHostAddress(QHostAddress::LocalHost), 0))
            return 1;
        listener->pauseAccepting();
        std::printf("silent %u\n", unsigned(listener->serverPort()));
        listeners.push_back(std::move(listener));
    }
    for (int i = 0; i < rejectingCount; ++i) {
        auto listener = std::make_unique<QTcpServer>();
        if (!listener->listen(QHostAddress(QHostAddress::LocalHost), 0))
            return 1;
        QTcpServer* raw = listener.get();
        QObject::connect(raw, &QTcpServer::newConnection, raw, [raw] {
            while (QTcpSocket* socket = raw->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // A COTP disconnect request (TPKT, then length 6, DR,
                    // references, reason), where a connection confirm was
                    // asked for.
                    static const char refusal[] = {3, 0, 0, 11, 6, char(0x80), 0, 1, 0, 0, 0};
                    socket->write(refusal, sizeof refusal);
                    socket->disconnectFromHost();
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                });
            }
        });
        std::printf("rejecting %u\n", unsigned(listener->serverPort()));
        listeners.push_back(std::move(listener));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::thread commands([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "counts") {
                std::printf("reads %d writes %d\n", g_reads.load(), g_writes.load());
                std::fflush(stdout);
            } else if (line == "quit") {
                break;
            }
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int result = app.exec();
    commands.join();
    for (auto& plc : plcs) {
        Srv_Stop(plc->server);
        Srv_Destroy(&plc->server);
    }
    return result;
}
