#pragma once

#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The differences between two configurations, or two ParGen.xml files, or
// two S7_Protocol.xml files: the parameters compared by name, the rules by
// list and row within each list's extent, every field as the text it holds.
// For gc20417-cli diff, which also serves version control as an external
// diff tool, and for the Open dialog's Compare.

// One side of a comparison as loaded: the parameters, the rules, or both.
struct DiffSide
{
    std::optional<ParGenModel> parameters;
    std::shared_ptr<S7ProtocolModel> rules;
};

// What a path holds for a comparison.
enum class DiffInputKind
{
    Folder,
    ParGen,
    S7Protocol,
    Empty, // an empty file: version control's side of an added or removed file
};

struct DiffInput
{
    DiffInputKind kind = DiffInputKind::Empty;
    DiffSide side;
    QString error; // set when the path could not be loaded: for the user
    bool ok() const { return error.isEmpty(); }
};

// Loads a configuration folder (a missing file loads as the program loads
// it: defaults, fresh lists), or a ParGen.xml or S7_Protocol.xml file, told
// apart by their root elements.
DiffInput loadDiffInput(const QString& path);

// Makes two inputs comparable: an empty file becomes the other side's kind,
// as if it held the defaults or fresh lists. Returns what is wrong when
// they are not the same kind of thing.
QString matchDiffInputs(DiffInput& a, DiffInput& b);

struct ConfigChange
{
    QString file;                   // "ParGen.xml" or "S7_Protocol.xml"
    std::optional<S7ListKind> list; // for a rule
    int row = 0;                    // for a rule
    QString field;
    std::optional<QString> a; // nothing: the rule is only in B
    std::optional<QString> b; // nothing: the rule is only in A

    bool operator==(const ConfigChange&) const = default;
};

// Every difference, in file, list, row and field order. A rule present on
// one side only gives one change per field, the other side nothing.
std::vector<ConfigChange> diffConfigurations(const DiffSide& a, const DiffSide& b);

// One line per difference: "ParGen.xml  S7_Protocol_IP3: 0 -> 1",
// "read row 12  PLC_Add: 20 -> 24", "write row 3  (only in B)". A value
// shows as it is, control characters escaped, an empty one as "".
QString diffText(const std::vector<ConfigChange>& changes);

// {"changes": [{"file", "list", "row", "field", "a", "b"}, ...]}.
QByteArray diffJson(const std::vector<ConfigChange>& changes);
