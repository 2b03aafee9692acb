#pragma once

#include <QStringList>
#include <QStringView>

#include <array>

// The texts the S7 rule editor offers in its lists. The image compiler turns
// the same texts into the converter's codes, so both take them from here.
namespace S7ValueSets {

// Sizes of the converter's internal data arrays: read rules place their
// values in the input array, write rules take theirs from the output array.
inline constexpr int NByte_IN = 1500;
inline constexpr int NByte_OUT = 1500;

inline constexpr std::array<QStringView, 6> PLC_Types = {u"Logo0BA8", u"S7200",  u"S7300",
                                                         u"S7400",    u"S71200", u"S71500"};

inline constexpr std::array<QStringView, 9> Data_Types = {u"Bit",   u"Byte", u"Char", u"Word",  u"Int",
                                                          u"DWord", u"DInt", u"Real", u"String"};

inline constexpr std::array<QStringView, 7> Data_Identifiers = {u"OB", u"DB", u"SDB", u"FC", u"SFC", u"FB", u"SFB"};

inline constexpr std::array<QStringView, 4> PLC_Areas = {u"Direct peripheral access (P)", u"Inputs (I)", u"Output (Q)",
                                                         u"Flags (M) (Merker)"};

// The bit of a byte, for both the PLC bit and the start bit in the data array.
inline constexpr std::array<QStringView, 8> Bits = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"};

// The same sets as lists for the editor's drop-downs.
QStringList plcTypeList();
QStringList dataTypeList();
QStringList dataIdentifierList();
QStringList plcAreaList();
QStringList bitList();
// "0" up to byteCount - 1: the positions of a data array of that size.
QStringList positionList(int byteCount);

} // namespace S7ValueSets
