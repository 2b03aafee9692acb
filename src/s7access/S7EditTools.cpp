#include "s7access/S7EditTools.h"

#include "common/Conversion.h"
#include "image/RuleCodes.h"
#include "plc/S7Types.h"

#include <algorithm>
#include <optional>

namespace {

// The next text of a series of free texts: the number at the end counted up,
// keeping its width when it was written with leading zeros ("T009" gives
// "T010"); nothing when the text does not end in digits.
std::optional<QString> nextNumberedText(const QString& text)
{
    qsizetype start = text.size();
    while (start > 0 && text[start - 1].isDigit() && text[start - 1].unicode() < 128)
        --start;
    const qsizetype digits = text.size() - start;
    if (digits == 0 || digits > 9)
        return std::nullopt;
    const int value = text.mid(start).toInt();
    QString next = QString::number(value + 1);
    if (next.size() < digits)
        next = QString(digits - next.size(), QLatin1Char('0')) + next;
    return text.left(start) + next;
}

struct Series
{
    CellPos source;
    std::vector<CellPos> targets;
};

bool isBitRule(const S7RuleList& list, int rule)
{
    return list.field(rule, S7Field::Data_Type) == u"Bit";
}

// The place in the converter's data array of the rule after previous.
plc::S7Place nextDataPlace(plc::S7Place at, const S7RuleList& list, int previous, int rule)
{
    if (isBitRule(list, previous)) {
        if (isBitRule(list, rule) && at.bit < 7)
            return {at.byte, at.bit + 1};
        return {at.byte + 1, 0};
    }
    return {at.byte + s7RuleDataLength(list, previous), 0};
}

// The places of a series of PLC Add or PLC Bit (plcSide), or of Position
// or Start Bit: the byte and bit of the first row, then of each target after
// the row before it.
std::optional<std::vector<plc::S7Place>> placesOf(const S7RuleList& list, const Series& s, bool plcSide)
{
    const S7Field byteField = plcSide ? S7Field::PLC_Add : S7Field::Position;
    const S7Field bitField = plcSide ? S7Field::PLC_Bit : S7Field::Bit;
    const std::optional<int> byte = parseWholeNumber(list.field(s.source.row, byteField));
    const std::optional<int> bit = parseWholeNumber(list.field(s.source.row, bitField));
    if (!byte && list.fieldAt(s.source.column) == byteField)
        return std::nullopt;
    if (!bit && list.fieldAt(s.source.column) == bitField)
        return std::nullopt;
    plc::S7Place place{byte.value_or(0), bit && *bit >= 0 && *bit <= 7 ? *bit : 0};
    std::vector<plc::S7Place> places;
    int previous = s.source.row;
    for (const CellPos& cell : s.targets) {
        if (plcSide) {
            place =
                plc::nextS7Place(place, list.field(previous, S7Field::Data_Type),
                                 list.field(previous, S7Field::String_Len), list.field(cell.row, S7Field::Data_Type));
        } else {
            place = nextDataPlace(place, list, previous, cell.row);
        }
        places.push_back(place);
        previous = cell.row;
    }
    return places;
}

} // namespace

bool s7FieldIsNumber(S7Field field)
{
    switch (field) {
    case S7Field::PLC_Port:
    case S7Field::Rack:
    case S7Field::Slot:
    case S7Field::String_Len:
    case S7Field::DB_Number:
    case S7Field::PLC_Add:
    case S7Field::PLC_Bit:
    case S7Field::PollTime:
    case S7Field::Position:
    case S7Field::Bit:
        return true;
    default:
        return false;
    }
}

int s7RuleDataLength(const S7RuleList& list, int rule)
{
    return Data_Len_Of(list.field(rule, S7Field::Data_Type), list.field(rule, S7Field::String_Len));
}

RangeEdit fillSeries(S7RuleList& list, const std::vector<CellPos>& selection)
{
    const std::vector<std::vector<CellPos>> columns = selectionByColumn(list, selection);
    const bool fromAbove =
        std::all_of(columns.begin(), columns.end(), [](const auto& cells) { return cells.size() == 1; });
    std::vector<Series> series;
    for (const std::vector<CellPos>& cells : columns) {
        if (fromAbove) {
            if (list.isDataRow(cells.front().row - 1))
                series.push_back({{cells.front().row - 1, cells.front().column}, cells});
        } else {
            series.push_back({cells.front(), {cells.begin() + 1, cells.end()}});
        }
    }
    // The lengths that PLC Add and Position grow by come from Data Type and
    // Str Len, which the same fill may change: those columns go first.
    std::stable_sort(series.begin(), series.end(), [&list](const Series& a, const Series& b) {
        return !s7FieldIsNumber(list.fieldAt(a.source.column)) && s7FieldIsNumber(list.fieldAt(b.source.column));
    });

    // A refusal in a later column puts back what the earlier ones wrote.
    std::vector<CellText> before;
    for (const Series& s : series) {
        for (const CellPos& cell : s.targets)
            before.push_back({cell, list.cell(cell.row, cell.column)});
    }
    const auto refuse = [&](const CellRefusal& refusal) {
        for (const CellText& cell : before)
            list.setCell(cell.cell.row, cell.cell.column, cell.text);
        return RangeEdit{{}, refusal};
    };

    RangeEdit edit;
    for (const Series& s : series) {
        const S7Field field = list.fieldAt(s.source.column);
        const QString& first = list.cell(s.source.row, s.source.column);
        std::vector<CellText> planned;
        // An empty number cell starts no series: the cells below it are
        // emptied as fill down would, so a block of columns can be filled
        // whatever its blank columns.
        const bool plcSide = field == S7Field::PLC_Add || field == S7Field::PLC_Bit;
        const bool dataSide = field == S7Field::Position || field == S7Field::Bit;
        if ((plcSide || dataSide) && !first.isEmpty()) {
            const std::optional<std::vector<plc::S7Place>> places = placesOf(list, s, plcSide);
            if (!places)
                return refuse({CellRefusal::Reason::NotANumber, s.source, first});
            const bool byte = field == S7Field::PLC_Add || field == S7Field::Position;
            for (std::size_t i = 0; i < s.targets.size(); ++i) {
                const plc::S7Place& place = (*places)[i];
                planned.push_back({s.targets[i], QString::number(byte ? place.byte : place.bit)});
            }
        } else if (s7FieldIsNumber(field) && !first.isEmpty()) {
            const std::optional<int> start = parseWholeNumber(first);
            if (!start)
                return refuse({CellRefusal::Reason::NotANumber, s.source, first});
            qint64 value = *start;
            for (const CellPos& cell : s.targets) {
                ++value;
                planned.push_back({cell, QString::number(value)});
            }
        } else if (list.editorKind(s.source.column) == EditorKind::Text) {
            QString text = first;
            for (const CellPos& cell : s.targets) {
                if (const std::optional<QString> next = nextNumberedText(text))
                    text = *next;
                planned.push_back({cell, text});
            }
        } else {
            for (const CellPos& cell : s.targets)
                planned.push_back({cell, first});
        }
        const RangeEdit written = writeCheckedCells(list, planned);
        if (written.refusal)
            return refuse(*written.refusal);
        if (!written.area.isEmpty()) {
            edit.area.include(written.area.top, written.area.left);
            edit.area.include(written.area.bottom, written.area.right);
        }
    }
    return edit;
}
