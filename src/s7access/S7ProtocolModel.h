#pragma once

#include "common/IpParsers.h"
#include "common/SafeFile.h"
#include "s7access/S7RuleList.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class TextTable;

// One PLC connection of the converter, met while checking the rules. An
// entry whose IP1 is -1 is free.
struct TIPPort
{
    std::int32_t IP1 = -1;
    std::int32_t IP2 = -1;
    std::int32_t IP3 = -1;
    std::int32_t IP4 = -1;
    std::int32_t Port = -1;
};

// The converter's PLC connections: ten (address, port) pairs.
inline constexpr int S7_Connection_Count = 10;
using S7ConnectionTable = std::array<TIPPort, S7_Connection_Count>;

// Registers the PLC connection (address bytes, port) in table and returns its
// entry, or -1 when it is new and all entries are taken.
int registerS7Connection(S7ConnectionTable& table, int b1, int b2, int b3, int b4, int p);

// What a load of S7_Protocol.xml did.
struct S7LoadResult
{
    enum class Status
    {
        Loaded,
        Missing, // no file: the lists are fresh, which is not a fault
        Failed,  // stopped at a fault: see error; what came before it is loaded
    };
    Status status = Status::Loaded;
    // An English text for the user: the parser's text, or the section, row and
    // attribute at which loading stopped.
    QString error;
    // Where loading stopped, as far as it got there: section name, row number
    // (1 = first row element) and attribute name.
    QString section;
    int row = 0;
    QString attribute;
    // Row elements beyond the 512th of each section, which are not loaded.
    int readRowsNotLoaded = 0;
    int writeRowsNotLoaded = 0;

    bool ok() const { return status != Status::Failed; }
};

// The first failed check of Controllo_dati, or success.
struct S7CheckResult
{
    bool ok = true;
    QString message; // ready to show: text 1270, the row number, the check's text
    S7ListKind list = S7ListKind::Read;
    int row = 0;
    S7Field field = S7Field::Enable; // where to put the focus; the connection limit points at PLC_Address
    int textIndex = 0;               // the check's own text table entry

    static S7CheckResult success() { return {}; }
};

// The read and write lists of a configuration with their file and their
// checks. The editor shows the two lists; it loads at every opening, checks
// with Controllo_dati and saves only after the check passed.
class S7ProtocolModel
{
public:
    static constexpr int Connection_Count = S7_Connection_Count;

    S7ProtocolModel() = default;
    S7ProtocolModel(const S7ProtocolModel&) = delete;
    S7ProtocolModel& operator=(const S7ProtocolModel&) = delete;

    S7RuleList& readList() { return m_read; }
    S7RuleList& writeList() { return m_write; }
    const S7RuleList& readList() const { return m_read; }
    const S7RuleList& writeList() const { return m_write; }
    S7RuleList& list(S7ListKind kind) { return kind == S7ListKind::Read ? m_read : m_write; }
    const S7RuleList& list(S7ListKind kind) const { return kind == S7ListKind::Read ? m_read : m_write; }

    // Both lists fresh: every rule Enable "Y", every other field empty.
    void resetFresh();

    // Fills the lists from the file at path, starting from fresh lists. A
    // missing file leaves them fresh. At a fault (unreadable or malformed
    // file, a missing section, a row without a required attribute) loading
    // stops, the lists keep what was read before it, and the fault is
    // returned. Missing Enable, Rack, Slot and String_Len read as "Y", "0",
    // "0" and empty. At most 512 row elements of a section are read.
    S7LoadResult Load(const FileBytes& file);
    S7LoadResult Load(const QString& path) { return Load(FileBytes::of(path)); }

    // Replaces the file at path with the rules of both lists up to their
    // extents, every field text unchanged. When the last Load of this path
    // did not take in the whole file, that file is first kept as <path>.bak,
    // and the save is refused when the copy cannot be made.
    WriteResult Save(const QString& path);

    // The document Save writes, or nothing with *error set (naming the list,
    // row and field) when a text holds a character a file cannot carry.
    std::optional<QByteArray> toXml(QString* error) const;

    // Checks the enabled rules of both lists up to their extents, read list
    // first, and returns the first failure with its message.
    S7CheckResult Controllo_dati(const TextTable& texts);

    // Registers the PLC connection (address bytes, port) and returns its entry
    // in array_ip_Port, or -1 when it is new and all entries are taken.
    int Check_IP_Port(int b1, int b2, int b3, int b4, int p);

    // The connections met by the last check.
    S7ConnectionTable array_ip_Port{};

    // The checks of Controllo_dati for one enabled rule of rules, with the
    // connections met so far in connections: for going through every rule
    // rather than stopping at the first failure.
    static S7CheckResult checkRule(const S7RuleList& rules, int rule, const TextTable& texts,
                                   S7ConnectionTable& connections);

    // The file the last Load could not take in whole (a fault, or rows beyond
    // the 512th), until a save has kept its backup copy; empty otherwise.
    const QString& incompletelyLoadedFile() const { return m_incompleteFile; }

private:
    S7RuleList m_read{S7ListKind::Read};
    S7RuleList m_write{S7ListKind::Write};
    QString m_incompleteFile; // absolute path
};
