#include "s7access/S7ValueSets.h"

namespace S7ValueSets {

namespace {

template <std::size_t N> QStringList toList(const std::array<QStringView, N>& texts)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(N));
    for (QStringView text : texts)
        list.append(text.toString());
    return list;
}

} // namespace

QStringList plcTypeList()
{
    return toList(PLC_Types);
}

QStringList dataTypeList()
{
    return toList(Data_Types);
}

QStringList dataIdentifierList()
{
    return toList(Data_Identifiers);
}

QStringList plcAreaList()
{
    return toList(PLC_Areas);
}

QStringList bitList()
{
    return toList(Bits);
}

QStringList positionList(int byteCount)
{
    QStringList list;
    if (byteCount <= 0)
        return list;
    list.reserve(byteCount);
    for (int position = 0; position < byteCount; ++position)
        list.append(QString::number(position));
    return list;
}

} // namespace S7ValueSets
