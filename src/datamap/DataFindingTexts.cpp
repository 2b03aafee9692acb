#include "datamap/DataFindingTexts.h"

#include "lang/TextTable.h"

#include <QStringList>

namespace {

constexpr int Text_Row_Read = 1331;  // "[S7comm Read] Row "
constexpr int Text_Row_Write = 1332; // "[S7comm Write] Row "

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

QString findingText(const DataFinding& finding, const TextTable& texts)
{
    QString text = rowText(finding.list, finding.row, texts);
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
    return text;
}

QString findingsSummary(const DataMap& map, const TextTable& texts)
{
    int counts[4] = {0, 0, 0, 0};
    for (const DataFinding& finding : map.findings)
        ++counts[static_cast<int>(finding.kind)];
    QStringList parts;
    for (int kind = 0; kind < 4; ++kind) {
        if (counts[kind] > 0)
            parts.append(QString::number(counts[kind]) +
                         texts.text(Text_Overlap_One + 2 * kind + (counts[kind] == 1 ? 0 : 1)));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace datamaptexts
