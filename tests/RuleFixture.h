#pragma once

#include "app/SharedState.h"
#include "common/Paths.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/S7RuleList.h"

#include <QDir>
#include <QString>

#include <map>

// A rule that passes every check of the editor, in a list of the model, with
// some of its fields changed: for the tests that build configurations in
// memory.
namespace testsupport {

inline void setValidRule(S7RuleList& list, int row, const std::map<S7Field, QString>& changes = {})
{
    const std::map<S7Field, QString> valid = {
        {S7Field::Enable, QStringLiteral("Y")},
        {S7Field::PLC_Address, QStringLiteral("192.168.1.10")},
        {S7Field::PLC_Port, QStringLiteral("102")},
        {S7Field::PLC_Type, QStringLiteral("S71200")},
        {S7Field::Rack, QStringLiteral("0")},
        {S7Field::Slot, QStringLiteral("1")},
        {S7Field::Data_Type, QStringLiteral("Word")},
        {S7Field::String_Len, QString()},
        {S7Field::Data_Identifier, QStringLiteral("DB")},
        {S7Field::DB_Number, QStringLiteral("5")},
        {S7Field::PLC_Area, QStringLiteral("Inputs (I)")},
        {S7Field::PLC_Add, QStringLiteral("20")},
        {S7Field::PLC_Bit, QStringLiteral("0")},
        {S7Field::PollTime, QStringLiteral("1000")},
        {S7Field::OnChange, QStringLiteral("N")},
        {S7Field::OnCMD, QStringLiteral("N")},
        {S7Field::Position, QString::number(2 * row)},
        {S7Field::Bit, QStringLiteral("0")},
        {S7Field::Swap, QStringLiteral("N")},
        {S7Field::SwapWord, QStringLiteral("N")},
        {S7Field::Mnemonic, QString()},
    };
    for (const auto& [field, text] : valid) {
        if (list.columnOf(field) < 0)
            continue;
        const auto changed = changes.find(field);
        list.setField(row, field, changed == changes.end() ? text : changed->second);
    }
}

// A configuration folder with its bin, holding these parameters and rules as
// the editors save them.
inline bool writeConfiguration(const QString& folder, const ParGenModel& parameters, S7ProtocolModel& rules)
{
    return QDir().mkpath(joinPath(folder, QStringLiteral("bin"))) && SaveParGen(parameters, parGenPath(folder)) &&
           rules.Save(s7ProtocolPath(folder));
}

} // namespace testsupport
