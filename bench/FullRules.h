/*
 * Fills both rule lists of an S7ProtocolModel through setField. Every field is text computed only
 * from the row number and the caller's arguments, so repeated calls give identical lists. The
 * caller chooses the data types, the string length and the position step, and every other field is
 * fixed or derived from the row.
 */
#pragma once

#include "s7access/S7ProtocolModel.h"

#include <QStringList>

// Full lists for the benchmarks: 512 read and 512 write rules with every
// field set, spread over the converter's ten connections. types cycle down
// the rows; each row's Position is row * positionStep within the array.
inline void fillFullRules(S7ProtocolModel& rules, const QStringList& types, const QString& stringLen, int positionStep)
{
    // Rows run from 1 to Rule_Count inclusive, and the read and write lists receive the same
    // values row for row.
    for (S7RuleList* list : {&rules.readList(), &rules.writeList()}) {
        for (int row = 1; row <= S7RuleList::Rule_Count; ++row) {
            // Captures row and list by reference, so each call writes the current row. For
            // example, row 12 with three types gets Data_Type types.at(0) and PLC_Address
            // 10.0.0.3.
            auto set = [&](S7Field field, const QString& text) { list->setField(row, field, text); };
            set(S7Field::PLC_Address, QStringLiteral("10.0.0.%1").arg(row % 10 + 1));
            set(S7Field::PLC_Port, QStringLiteral("102"));
            set(S7Field::PLC_Type, QStringLiteral("S71500"));
            set(S7Field::Rack, QStringLiteral("0"));
            set(S7Field::Slot, QStringLiteral("1"));
            set(S7Field::Data_Type, types.at(row % types.size()));
            set(S7Field::String_Len, stringLen);
            set(S7Field::Data_Identifier, QStringLiteral("DB"));
            set(S7Field::DB_Number, QString::number(row));
            set(S7Field::PLC_Area, QStringLiteral("Flags (M) (Merker)"));
            set(S7Field::PLC_Add, QString::number(row * 4));
            set(S7Field::PLC_Bit, QStringLiteral("3"));
            set(S7Field::PollTime, QStringLiteral("250"));
            set(S7Field::OnChange, QStringLiteral("Y"));
            set(S7Field::OnCMD, QStringLiteral("N"));
            set(S7Field::Position, QString::number(row * positionStep % 1500));
            set(S7Field::Bit, QString::number(row % 8));
            set(S7Field::Swap, QStringLiteral("Y"));
            set(S7Field::SwapWord, QStringLiteral("N"));
            set(S7Field::Mnemonic, QStringLiteral("Tank %1 level").arg(row));
        }
    }
}
