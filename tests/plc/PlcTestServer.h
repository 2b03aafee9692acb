#pragma once

#include "RuleFixture.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"

#include <QProcess>
#include <QString>
#include <QtTest>

#include <map>
#include <vector>

// The stand-in PLCs of s7testserver, in a process of their own on
// 127.0.0.1, and rules that read them.
namespace plctest {

class TestServer
{
public:
    // Starts plcs snap7 servers, silent listeners that never answer and
    // rejecting ones that close the connection on its first request.
    bool start(int plcs, int silent = 0, int rejecting = 0)
    {
        m_process.setProgram(QStringLiteral(GC_S7_SERVER_PATH));
        m_process.setArguments({QStringLiteral("--plcs"), QString::number(plcs), QStringLiteral("--silent"),
                                QString::number(silent), QStringLiteral("--rejecting"), QString::number(rejecting)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        for (;;) {
            const QString line = readLine();
            if (line.isEmpty())
                return false;
            if (line == QLatin1String("ready"))
                return true;
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 2)
                m_ports[parts[0]].push_back(parts[1].toInt());
        }
    }

    ~TestServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    int plcPort(int i = 0) const { return portOf(QStringLiteral("plc"), i); }
    int silentPort(int i = 0) const { return portOf(QStringLiteral("silent"), i); }
    int rejectingPort(int i = 0) const { return portOf(QStringLiteral("rejecting"), i); }

    // The read and write requests the snap7 servers served so far.
    std::pair<int, int> counts()
    {
        m_process.write("counts\n");
        const QStringList parts = readLine().split(QLatin1Char(' '));
        if (parts.size() != 4)
            return {-1, -1};
        return {parts[1].toInt(), parts[3].toInt()};
    }

private:
    int portOf(const QString& kind, int i) const
    {
        const auto found = m_ports.find(kind);
        return found == m_ports.end() || i >= int(found->second.size()) ? 0 : found->second[std::size_t(i)];
    }

    QString readLine()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return {};
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    std::map<QString, std::vector<int>> m_ports;
};

// A rule that reads type at byte of DB db (or of area when db is negative)
// from 127.0.0.1:port; extra fields override.
inline void setRule(S7RuleList& list, int row, int port, const QString& type, int byte, int db = 10,
                    const std::map<S7Field, QString>& extra = {})
{
    std::map<S7Field, QString> fields = {
        {S7Field::PLC_Address, QStringLiteral("127.0.0.1")},
        {S7Field::PLC_Port, QString::number(port)},
        {S7Field::Data_Type, type},
        {S7Field::String_Len, QStringLiteral("10")},
        {S7Field::Data_Identifier, db >= 0 ? QStringLiteral("DB") : QStringLiteral("OB")},
        {S7Field::DB_Number, QString::number(db >= 0 ? db : 0)},
        {S7Field::PLC_Area, QStringLiteral("Flags (M) (Merker)")},
        {S7Field::PLC_Add, QString::number(byte)},
        {S7Field::Position, QString::number(row)},
    };
    for (const auto& [field, text] : extra)
        fields[field] = text;
    testsupport::setValidRule(list, row, fields);
}

inline TextTable englishTexts()
{
    TextTable texts;
    texts.Fill_Default_Texts();
    return texts;
}

} // namespace plctest
