#pragma once

#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TextTable;

// One configuration as the template of another: the second press, the next
// line. A copy of ParGen.xml and S7_Protocol.xml under a new name, with the
// addresses it uses replaced (bin is not copied: the images are made anew
// at the next update).

// An address the configuration uses: a PLC address of a rule of either list
// (within the list's extent, blanks around it aside), or one of the
// converter's own addresses in ParGen.xml (its four octets as one address:
// the two interfaces, their gateways, the DNS servers).
struct ConfigAddress
{
    QString address;
    int uses = 0; // fields holding it
};

// Every distinct address, in the order first met: the converter's own, then
// the read list's, then the write list's.
std::vector<ConfigAddress> configurationAddresses(const ParGenModel& parameters, const S7ProtocolModel& rules);

struct AddressReplacement
{
    QString from;
    QString to;
};

// Replaces each from by its to in every field holding exactly that address
// (blanks around it aside), and nothing else. Returns the froms that occur
// nowhere; nothing is changed when one does not, or when a to is no IPv4
// address (*badTarget names it then).
QStringList replaceAddresses(ParGenModel& parameters, S7ProtocolModel& rules,
                             const std::vector<AddressReplacement>& replacements, QString* badTarget);

struct DuplicateRequest
{
    QString source; // configuration folder
    QString target; // the new configuration folder; its parent must exist
    std::vector<AddressReplacement> replacements;
    std::optional<QString> deviceName;
};

struct DuplicateResult
{
    bool ok = false;
    int textIndex = 0; // the refusal's text (New Configuration's, or the duplicate's own)
    QStringList args;  // what fills its %1, %2: names, a loader's, checker's or the system's text
};

// Makes the new configuration: loads the source as the editors do, replaces
// the addresses and the device name, runs the editors' checks, creates the
// folder with its bin under New Configuration's name rules (an existing
// name is refused, nothing is overwritten), and writes both files through
// the editors' savers. Nothing is left behind on a refusal.
DuplicateResult duplicateConfiguration(const DuplicateRequest& request, const TextTable& texts);

// The longest device name the Set Communication window lets one type, and so
// the longest a duplicate takes.
int deviceNameLength();

// The refusal in the table's language.
QString describeDuplicateResult(const DuplicateResult& result, const TextTable& texts);
