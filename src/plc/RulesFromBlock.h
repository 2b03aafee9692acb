#pragma once

#include "plc/DbLayout.h"
#include "s7access/S7Fields.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class S7RuleList;

// S7 rules made from the elements of a data block: one rule per BOOL, byte,
// word, double word, REAL or STRING of the block, with its PLC address from
// the layout and its place in the converter's data array packed after the
// bytes the list already uses.
namespace plc {

struct BlockRuleSettings
{
    QString plcAddress;
    QString plcPort = QStringLiteral("102");
    QString plcType;
    QString rack;
    QString slot;
    QString dbNumber;
    QString pollTime = QStringLiteral("1000");
    // The first Position; none: the first byte after every byte the list
    // already uses.
    std::optional<int> position;
};

// An element the converter has no data type for (LREAL, DATE_AND_TIME,
// WSTRING, a STRING longer than a rule's 250 characters, ...).
struct SkippedElement
{
    QString path;
    QString type;
};

struct BlockRules
{
    std::vector<QStringList> rows; // each in the field order of the list
    std::vector<SkippedElement> skipped;
};

// The Data_Type (and String_Len) of a rule that reads the element, or
// nothing when no rule can: the element is skipped.
struct RuleDataType
{
    QString dataType;
    QString stringLength; // for a String
};
std::optional<RuleDataType> ruleDataTypeOf(const DbElement& element);

// Whether path matches pattern: * stands for any text and ? for any one
// character; everything else, [ ] and . included, for itself, so an array
// element is selected as it is written ("rows[1].*").
bool pathMatches(QStringView path, QStringView pattern);

// The elements to make rules of: the elementary ones and the strings, and
// of those only the ones a pattern matches when patterns are given.
std::vector<const DbElement*> selectElements(const DbLayout& layout, const QStringList& patterns);

// The first byte of the data array after every byte the rows of the list's
// extent use (Position and the data length the compile counts; a Bit uses
// its byte), or 0 for an empty list.
int firstFreePosition(const S7RuleList& list);

// One rule per element that a rule can read, in the order given, Positions
// from firstPosition on: each rule after the one before by its data length,
// Bits sharing a byte (Start Bit 0 to 7) as BOOLs share one in the block.
BlockRules rulesFromElements(const std::vector<const DbElement*>& elements, S7ListKind list,
                             const BlockRuleSettings& settings, int firstPosition);

// Rules that may follow one another at the end of a list, written into rows
// extent + 1 on; false (the list unchanged) when that would pass row 512.
bool appendRules(S7RuleList& list, const std::vector<QStringList>& rows);

} // namespace plc
