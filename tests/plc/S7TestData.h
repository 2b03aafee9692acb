#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// What the test S7 server (s7testserver) holds, for it and the tests that
// read it: a DB 10 of values of every type at known places, a large DB 1,
// and the I, Q and M areas.
namespace s7test {

inline constexpr int Db_Values = 10;
inline constexpr int Db_Values_Size = 64;
inline constexpr int Db_Large = 1;
inline constexpr int Db_Large_Size = 8192;
inline constexpr int Area_Size = 256;

// DB 10, byte by byte.
inline constexpr int Bits_At = 0;    // 1010 0101: DBX0.0, 0.2, 0.5 and 0.7 set
inline constexpr int Byte_At = 1;    // 200
inline constexpr int Word_At = 2;    // 0x1234 = 4660
inline constexpr int Int_At = 4;     // -2
inline constexpr int DWord_At = 6;   // 0xDEADBEEF = 3735928559
inline constexpr int DInt_At = 10;   // -123456
inline constexpr int Real_At = 14;   // 3.1
inline constexpr int Char_At = 18;   // 0xE9, é in Windows-1252
inline constexpr int String_At = 20; // STRING[10] holding "Grüße" in Windows-1252
inline constexpr int String_Max = 10;
inline constexpr int Bad_String_At = 40; // length bytes 3, 9: no string

inline void fillValues(std::array<std::uint8_t, Db_Values_Size>& db)
{
    db.fill(0);
    db[Bits_At] = 0xA5;
    db[Byte_At] = 200;
    db[Word_At] = 0x12;
    db[Word_At + 1] = 0x34;
    db[Int_At] = 0xFF;
    db[Int_At + 1] = 0xFE;
    const std::uint8_t dword[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(&db[DWord_At], dword, 4);
    const std::uint32_t dint = static_cast<std::uint32_t>(-123456);
    for (int i = 0; i < 4; ++i)
        db[DInt_At + i] = static_cast<std::uint8_t>(dint >> (24 - 8 * i));
    const float real = 3.1f;
    std::uint32_t raw = 0;
    std::memcpy(&raw, &real, 4);
    for (int i = 0; i < 4; ++i)
        db[Real_At + i] = static_cast<std::uint8_t>(raw >> (24 - 8 * i));
    db[Char_At] = 0xE9;
    const std::uint8_t text[] = {'G', 'r', 0xFC, 0xDF, 'e'};
    db[String_At] = String_Max;
    db[String_At + 1] = sizeof text;
    std::memcpy(&db[String_At + 2], text, sizeof text);
    db[Bad_String_At] = 3;
    db[Bad_String_At + 1] = 9;
}

// M, I and Q: byte n holds n, so MB10 is 10 and MW10 is 0x0A0B.
inline void fillArea(std::array<std::uint8_t, Area_Size>& area)
{
    for (int i = 0; i < Area_Size; ++i)
        area[i] = static_cast<std::uint8_t>(i);
}

} // namespace s7test
