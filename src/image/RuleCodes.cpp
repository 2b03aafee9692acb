/*
 * Maps the texts of rule fields to their one-byte codes and back, by linear search in the
 * RuleCodes tables. A text lookup falls back on its table's default code, and a code lookup gives
 * nothing when no entry holds the code.
 */
#include "image/RuleCodes.h"

#include "common/Conversion.h"

namespace {

// The first entry whose text matches exactly wins; an unknown text gets fallback.
template <typename Table> quint8 codeOf(const Table& table, QStringView text, quint8 fallback)
{
    for (const auto& entry : table) {
        if (entry.text == text)
            return entry.code;
    }
    return fallback;
}

// With duplicate codes only the first entry's text is ever returned.
template <typename Table> std::optional<QString> textOf(const Table& table, quint8 code)
{
    for (const auto& entry : table) {
        if (entry.code == code)
            return entry.text.toString();
    }
    return std::nullopt;
}

} // namespace

quint8 PLC_Type_Code(QStringView text)
{
    return codeOf(RuleCodes::PLC_Type_Codes, text, RuleCodes::PLC_Type_Default);
}

RuleCodes::DataTypeCode Data_Type_Code(QStringView text)
{
    for (const RuleCodes::DataTypeCode& entry : RuleCodes::Data_Type_Codes) {
        if (entry.text == text)
            return entry;
    }
    // An unknown type gives the whole default entry, its length as well as its code.
    return RuleCodes::Data_Type_Default;
}

quint8 Data_Len_Of(QStringView dataType, QStringView stringLen)
{
    const RuleCodes::DataTypeCode type = Data_Type_Code(dataType);
    if (type.code != RuleCodes::Data_Type_String)
        return type.length;
    // For a String the length comes from stringLen, not the table: "300" keeps its low 8 bits, 44,
    // and a text that is no number gives 0.
    return static_cast<quint8>(static_cast<quint32>(strToIntDef(stringLen, 0)));
}

quint8 Data_Identifier_Code(QStringView text)
{
    return codeOf(RuleCodes::Data_Identifier_Codes, text, RuleCodes::Data_Identifier_Default);
}

quint8 PLC_Area_Code(QStringView text)
{
    return codeOf(RuleCodes::PLC_Area_Codes, text, RuleCodes::PLC_Area_Default);
}

std::optional<QString> plcTypeText(quint8 code)
{
    return textOf(RuleCodes::PLC_Type_Codes, code);
}

std::optional<QString> dataTypeText(quint8 code)
{
    return textOf(RuleCodes::Data_Type_Codes, code);
}

std::optional<QString> dataIdentifierText(quint8 code)
{
    return textOf(RuleCodes::Data_Identifier_Codes, code);
}

std::optional<QString> plcAreaText(quint8 code)
{
    return textOf(RuleCodes::PLC_Area_Codes, code);
}
