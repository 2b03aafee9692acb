#pragma once

#include "common/EditableTable.h"
#include "s7access/S7Fields.h"

#include <QString>

#include <array>
#include <span>

// One S7 access list: 512 rules, each a row of field texts kept exactly as
// typed or read. The list is the editor's table itself (header row, row
// numbers, one column per field), so a grid shows it without a copy.
class S7RuleList : public EditableTable
{
public:
    static constexpr int Rule_Count = 512;

    explicit S7RuleList(S7ListKind kind);

    S7ListKind kind() const { return m_kind; }
    std::span<const S7Field> fields() const { return s7ListFields(m_kind); }

    // The table column of a field, or -1 when this list has no such field.
    int columnOf(S7Field field) const { return m_columnOfField[static_cast<std::size_t>(field)]; }
    // The field shown in a data column (1 to columnCount() - 1).
    S7Field fieldAt(int column) const { return fields()[static_cast<std::size_t>(column - 1)]; }

    // The text of a rule's field (rule = table row, 1 to 512); the empty text
    // for a field the list does not have.
    const QString& field(int rule, S7Field which) const { return cell(rule, columnOf(which)); }
    bool setField(int rule, S7Field which, const QString& text) { return setCell(rule, columnOf(which), text); }

    // Every rule fresh: Enable "Y", every other field empty.
    void resetFresh() { resetDataRows(true); }

    // The number of rules before the first rule whose PLC_Address is empty or
    // blank. Only these rules are checked and saved.
    int extent() const;

    // The first rule after the extent that holds data (a non-blank text in a
    // field that is not a check box), or 0 when there is none. Saving drops
    // these rules, so the editor can ask before it saves.
    int firstDataRowBelowExtent() const;

private:
    S7ListKind m_kind;
    std::array<int, S7_Field_Count> m_columnOfField{};
};
