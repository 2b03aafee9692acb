#include "s7access/S7RuleList.h"

#include "s7access/S7ValueSets.h"

#include <vector>

namespace {

QStringList listEntries(S7ListKind kind, S7Field field)
{
    switch (field) {
    case S7Field::PLC_Type:
        return S7ValueSets::plcTypeList();
    case S7Field::Data_Type:
        return S7ValueSets::dataTypeList();
    case S7Field::Data_Identifier:
        return S7ValueSets::dataIdentifierList();
    case S7Field::PLC_Area:
        return S7ValueSets::plcAreaList();
    case S7Field::PLC_Bit:
    case S7Field::Bit:
        return S7ValueSets::bitList();
    case S7Field::Position:
        return S7ValueSets::positionList(kind == S7ListKind::Read ? S7ValueSets::NByte_IN : S7ValueSets::NByte_OUT);
    default:
        return {};
    }
}

std::vector<ColumnEditor> columnEditors(S7ListKind kind)
{
    std::vector<ColumnEditor> columns;
    const std::span<const S7Field> fields = s7ListFields(kind);
    columns.reserve(fields.size() + 1);
    columns.push_back({EditorKind::Fixed, {}});
    for (S7Field field : fields)
        columns.push_back({s7FieldEditorKind(field), listEntries(kind, field)});
    return columns;
}

} // namespace

S7RuleList::S7RuleList(S7ListKind kind) : EditableTable(Rule_Count + 1, columnEditors(kind)), m_kind(kind)
{
    m_columnOfField.fill(-1);
    const std::span<const S7Field> listFields = fields();
    for (std::size_t i = 0; i < listFields.size(); ++i)
        m_columnOfField[static_cast<std::size_t>(listFields[i])] = static_cast<int>(i) + 1;
    resetFresh();
}

int S7RuleList::extent() const
{
    const int addressColumn = columnOf(S7Field::PLC_Address);
    for (int rule = 1; rule <= Rule_Count; ++rule) {
        if (QStringView(cell(rule, addressColumn)).trimmed().isEmpty())
            return rule - 1;
    }
    return Rule_Count;
}

int S7RuleList::firstDataRowBelowExtent() const
{
    for (int rule = extent() + 1; rule <= Rule_Count; ++rule) {
        if (rowInUse(rule))
            return rule;
    }
    return 0;
}
