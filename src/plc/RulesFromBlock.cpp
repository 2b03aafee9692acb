/*
 * Turns the elements of a laid-out data block into rows for an S7 rule list. selectElements picks
 * the non-container elements a pattern matches, and ruleDataTypeOf decides which of them a rule
 * can read. firstFreePosition finds the first unused byte of a list's data array.
 * rulesFromElements packs the chosen elements from a first Position on and fills each row in the
 * list's field order, and appendRules writes those rows behind the list's last used row. The
 * element pointers point into the DbLayout, which must outlive them and stay unchanged while they
 * are used.
 */
#include "plc/RulesFromBlock.h"

#include "common/Conversion.h"
#include "image/RuleCodes.h"
#include "s7access/S7RuleList.h"
#include "s7access/S7ValueSets.h"

#include <algorithm>

namespace plc {

namespace {

// A rule's String holds at most this many characters.
constexpr int Max_Rule_String_Length = 250;

// Built once, on the first call; every DB rule made here names the same area text.
const QString& areaOfADataBlock()
{
    // A DB variable is read through the first area, as the image compiler's
    // worked example of a DB rule has it.
    static const QString area = S7ValueSets::PLC_Areas.front().toString();
    return area;
}

} // namespace

std::optional<RuleDataType> ruleDataTypeOf(const DbElement& element)
{
    // A STRING[80] gives Data_Type "String" and String_Len "80"; a STRING[254] is over the rule
    // limit and is skipped.
    if (element.kind == DeclaredType::Kind::String) {
        if (element.length > Max_Rule_String_Length)
            return std::nullopt;
        return RuleDataType{QStringLiteral("String"), QString::number(element.length)};
    }
    // Any kind other than String and Elementary is skipped, and so is an elementary type whose
    // table row has no rule Data_Type, such as LREAL.
    if (element.kind != DeclaredType::Kind::Elementary || !element.elementary->ruleType)
        return std::nullopt;
    return RuleDataType{QString::fromLatin1(element.elementary->ruleType), {}};
}

bool pathMatches(QStringView path, QStringView pattern)
{
    // The classic matcher with one backtrack point, linear for one *.
    qsizetype p = 0;
    qsizetype t = 0;
    // star keeps the last * seen and resume the path index where its match ends. On a mismatch the
    // star takes one more character and matching restarts after it. For "a*c" on "abxc": a
    // matches, the * is recorded, c fails against b and then x, widening the star each time, and
    // finally matches the last c.
    qsizetype star = -1;
    qsizetype resume = 0;
    while (t < path.size()) {
        // The comparison is exact, letter case included; ? takes any one character.
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == path[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match empty text, so "rows*" matches "rows".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Keeps layout order, which later fixes the order of Positions; an empty pattern list selects
// every non-container element.
std::vector<const DbElement*> selectElements(const DbLayout& layout, const QStringList& patterns)
{
    std::vector<const DbElement*> selected;
    for (const DbElement& element : layout.elements) {
        if (element.isContainer())
            continue;
        if (!patterns.isEmpty() && std::none_of(patterns.begin(), patterns.end(), [&element](const QString& pattern) {
                return pathMatches(element.path, pattern);
            }))
            continue;
        selected.push_back(&element);
    }
    return selected;
}

int firstFreePosition(const S7RuleList& list)
{
    // Rows whose Position is not a non-negative whole number add nothing. A rule at 10 of length 4
    // and one at 2 of length 2 give 14.
    int next = 0;
    const int extent = list.extent();
    for (int rule = 1; rule <= extent; ++rule) {
        const std::optional<int> position = parseWholeNumber(list.field(rule, S7Field::Position));
        if (!position || *position < 0)
            continue;
        const QString& dataType = list.field(rule, S7Field::Data_Type);
        // A Bit rule claims its whole byte whatever its Start Bit, so new rules never share a byte
        // with old Bits.
        const int length = Data_Type_Code(dataType).code == RuleCodes::Data_Type_Bit
                               ? 1
                               : Data_Len_Of(dataType, list.field(rule, S7Field::String_Len));
        next = std::max(next, *position + length);
    }
    return next;
}

BlockRules rulesFromElements(const std::vector<const DbElement*>& elements, S7ListKind list,
                             const BlockRuleSettings& settings, int firstPosition)
{
    BlockRules made;
    const std::span<const S7Field> fields = s7ListFields(list);
    // byte and bit form the cursor: Bits fill a byte from Start Bit 0 to 7, and any other type
    // first moves to the next whole byte. From 0, the sequence Bit, Bit, Word gives 0.0, 0.1 and
    // 1, and eight Bits in a row end on byte 1, bit 0.
    int byte = firstPosition;
    int bit = 0; // the next Start Bit while Bits share byte
    for (const DbElement* element : elements) {
        const std::optional<RuleDataType> type = ruleDataTypeOf(*element);
        if (!type) {
            // A skipped element takes no place, because the cursor does not move for it.
            made.skipped.push_back({element->path, element->type});
            continue;
        }
        const bool isBit = type->dataType == QStringLiteral("Bit");
        if (!isBit && bit > 0) {
            ++byte;
            bit = 0;
        }
        const int position = byte;
        const int startBit = bit;
        if (isBit) {
            if (++bit == 8) {
                ++byte;
                bit = 0;
            }
        } else {
            byte += Data_Len_Of(type->dataType, type->stringLength);
        }
        const QString mnemonic =
            element->comment.isEmpty() ? element->path : element->path + QStringLiteral(" \u2014 ") + element->comment;
        QStringList row;
        for (const S7Field field : fields) {
            switch (field) {
            case S7Field::Enable:
                row.append(QStringLiteral("Y"));
                break;
            case S7Field::PLC_Address:
                row.append(settings.plcAddress);
                break;
            case S7Field::PLC_Port:
                row.append(settings.plcPort);
                break;
            case S7Field::PLC_Type:
                row.append(settings.plcType);
                break;
            case S7Field::Rack:
                row.append(settings.rack);
                break;
            case S7Field::Slot:
                row.append(settings.slot);
                break;
            case S7Field::Data_Type:
                row.append(type->dataType);
                break;
            case S7Field::String_Len:
                row.append(type->stringLength);
                break;
            case S7Field::Data_Identifier:
                row.append(QStringLiteral("DB"));
                break;
            case S7Field::DB_Number:
                row.append(settings.dbNumber);
                break;
            case S7Field::PLC_Area:
                row.append(areaOfADataBlock());
                break;
            // PLC_Add and PLC_Bit are where the element lies in the block; Position and Bit are
            // where its value goes in the converter's data array.
            case S7Field::PLC_Add:
                row.append(QString::number(element->byte));
                break;
            case S7Field::PLC_Bit:
                row.append(QString::number(element->bit));
                break;
            case S7Field::PollTime:
                row.append(settings.pollTime);
                break;
            case S7Field::Position:
                row.append(QString::number(position));
                break;
            case S7Field::Bit:
                row.append(QString::number(startBit));
                break;
            case S7Field::OnChange:
            case S7Field::OnCMD:
            case S7Field::Swap:
            case S7Field::SwapWord:
                row.append(QStringLiteral("N"));
                break;
            case S7Field::Mnemonic:
                row.append(mnemonic);
                break;
            }
        }
        made.rows.push_back(std::move(row));
    }
    return made;
}

bool appendRules(S7RuleList& list, const std::vector<QStringList>& rows)
{
    // The count is checked before any row is written, so false leaves the list unchanged. With
    // extent 500 and Rule_Count 512, twelve rows fit and thirteen do not. qint64 keeps the sum
    // from overflowing.
    const int first = list.extent() + 1;
    if (first - 1 + qint64(rows.size()) > S7RuleList::Rule_Count)
        return false;
    const std::span<const S7Field> fields = list.fields();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row must hold at least one entry per list field, in the list's order, as
        // rulesFromElements makes them for the same list kind.
        for (std::size_t f = 0; f < fields.size(); ++f)
            list.setField(first + int(i), fields[f], rows[i].at(qsizetype(f)));
    }
    return true;
}

} // namespace plc
