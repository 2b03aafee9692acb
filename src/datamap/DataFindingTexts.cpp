/*
 * Builds the user's texts for data-map findings by joining text-table entries with numbers and a
 * rule's Mnemonic. findingText starts from rowText, adds the quoted mnemonic when one is given,
 * then bytesText and the text of the finding's kind. findingsSummary counts the findings of each
 * kind into one line, and findingMnemonic takes the Mnemonic from the rule lists and shortens it
 * for those lines.
 */
#include "datamap/DataFindingTexts.h"

#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"

#include <QStringList>

namespace {

constexpr int Text_Row_Read = 1331;  // "[S7comm Read] Row "
constexpr int Text_Row_Write = 1332; // "[S7comm Write] Row "

// A finding names its rule; the Mnemonic only helps find it, and a paragraph
// of it would bury the finding.
constexpr qsizetype Finding_Mnemonic_Length = 40;

} // namespace

namespace datamaptexts {

QString rowText(S7ListKind list, int row, const TextTable& texts)
{
    return texts.text(list == S7ListKind::Read ? Text_Row_Read : Text_Row_Write) + QString::number(row);
}

QString bytesText(int first, int last, const TextTable& texts)
{
    if (first == last)
        return texts.text(Text_Finding_Byte) + QString::number(first);
    return texts.text(Text_Finding_Bytes) + QString::number(first) + QStringLiteral(" - ") + QString::number(last);
}

QString findingMnemonic(const S7ProtocolModel& rules, S7ListKind list, int row)
{
    // Rows outside 1 to Rule_Count have no field in the lists, so they get no mnemonic.
    if (row < 1 || row > S7RuleList::Rule_Count)
        return {};
    // simplified() turns line breaks and runs of blanks into single blanks, so the mnemonic stays
    // on one line.
    const QString mnemonic = rules.list(list).field(row, S7Field::Mnemonic).simplified();
    if (mnemonic.size() <= Finding_Mnemonic_Length)
        return mnemonic;
    // At the last blank when there is one in its second half, else inside a
    // word (never inside a character).
    qsizetype keep = Finding_Mnemonic_Length - 1;
    const qsizetype blank = mnemonic.lastIndexOf(u' ', keep);
    if (blank > keep / 2)
        keep = blank;
    else if (mnemonic[keep - 1].isHighSurrogate())
        --keep;
    return mnemonic.left(keep).trimmed() + QStringLiteral("\u2026");
}

QString findingText(const DataFinding& finding, const TextTable& texts, const QString& mnemonic)
{
    QString text = rowText(finding.list, finding.row, texts);
    if (!mnemonic.isEmpty())
        text += QStringLiteral(" \"") + mnemonic + QLatin1Char('"');
    switch (finding.kind) {
    case DataFinding::Kind::Overlap:
        return text + bytesText(finding.firstByte, finding.lastByte, texts) + texts.text(Text_Finding_Overlap) +
               QString::number(finding.otherRow);
    case DataFinding::Kind::Overflow:
        return text + bytesText(finding.firstByte, finding.lastByte, texts) + texts.text(Text_Finding_Overflow);
    case DataFinding::Kind::Empty:
        return text + texts.text(Text_Finding_Empty);
    case DataFinding::Kind::Unedited:
        return text + texts.text(Text_Finding_Unedited);
    }
    // Reached only for a kind outside the enum.
    return text;
}

QString findingsSummary(const DataMap& map, const TextTable& texts)
{
    int counts[4] = {0, 0, 0, 0};
    for (const DataFinding& finding : map.findings)
        ++counts[static_cast<int>(finding.kind)];
    QStringList parts;
    for (int kind = 0; kind < 4; ++kind) {
        // Each kind has two entries from Text_Overlap_One, singular then plural, so three
        // overflows read entry 1509 + 2 * 1 + 1.
        if (counts[kind] > 0)
            parts.append(QString::number(counts[kind]) +
                         texts.text(Text_Overlap_One + 2 * kind + (counts[kind] == 1 ? 0 : 1)));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace datamaptexts
