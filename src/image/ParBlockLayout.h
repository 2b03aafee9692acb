#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <span>

// The byte layout of the 2048-byte parameter block (bank1.bin), kept here once
// so the compiler that fills a block and any tool that decodes one agree.
//
// Integers are unsigned little-endian; an address is four bytes in dotted
// order (first number at the lowest offset); a text is one byte per character,
// zero-padded. Every byte outside the fields below is reserved and zero.
namespace ParBlockLayout {

inline constexpr int Block_Size = 2048;

enum class FieldKind
{
    Number,  // unsigned little-endian integer of 1, 2 or 4 bytes
    Address, // four bytes in dotted order
    Text,    // 8-bit characters, zero-padded
    Bytes,   // a run of bytes that each hold fixedValue
};

struct Field
{
    const char* name;
    int offset;
    int size;
    FieldKind kind;
    bool fixed = false;     // the field holds fixedValue in every block
    quint32 fixedValue = 0; // Number: the value; Bytes: the value of each byte
};

// clang-format off
inline constexpr Field Reserved_0         {"Reserved_0",            0,  4, FieldKind::Number,  true, 250000};
inline constexpr Field Reserved_4         {"Reserved_4",            4,  4, FieldKind::Number,  true, 250000};
inline constexpr Field Reserved_12        {"Reserved_12",          12,  4, FieldKind::Number,  true, 9600};
inline constexpr Field S7_IP_Addr         {"S7_IP_Addr",           40,  4, FieldKind::Address};
inline constexpr Field S7_Sub_Mask        {"S7_Sub_Mask",          44,  4, FieldKind::Address};
inline constexpr Field S7_Gateway         {"S7_Gateway",           48,  4, FieldKind::Address};
// The converter's own updater port, the same number the update job names.
inline constexpr Field Reserved_52        {"Reserved_52",          52,  2, FieldKind::Number,  true, 10000};
inline constexpr Field Eth_TCP_Port       {"Eth_TCP_Port",         54,  2, FieldKind::Number};
inline constexpr Field Eth_UDP_Port       {"Eth_UDP_Port",         56,  2, FieldKind::Number};
inline constexpr Field Eth_UDP_Port_2     {"Eth_UDP_Port_2",      104,  2, FieldKind::Number};
inline constexpr Field S7_Reset_Time_Out  {"S7_Reset_Time_Out",   276,  4, FieldKind::Number};
inline constexpr Field Eth_IP_Addr        {"Eth_IP_Addr",         388,  4, FieldKind::Address};
inline constexpr Field Eth_Sub_Mask       {"Eth_Sub_Mask",        392,  4, FieldKind::Address};
inline constexpr Field Eth_Gateway        {"Eth_Gateway",         396,  4, FieldKind::Address};
inline constexpr Field Reserved_436       {"Reserved_436",        436,  8, FieldKind::Bytes,   true, 8};
inline constexpr Field DHCP_Flags         {"DHCP_Flags",         1256,  2, FieldKind::Number};
inline constexpr Field Device_Name        {"Device_Name",        1300, 32, FieldKind::Text};
inline constexpr Field Secondary_DNS      {"Secondary_DNS",      1340,  4, FieldKind::Address};
inline constexpr Field Primary_DNS        {"Primary_DNS",        1420,  4, FieldKind::Address};
inline constexpr Field S7_Time_Out        {"S7_Time_Out",        1434,  2, FieldKind::Number};
inline constexpr Field Rule_Image_Address {"Rule_Image_Address", 1620,  4, FieldKind::Number};
inline constexpr Field Rule_Count         {"Rule_Count",         1624,  4, FieldKind::Number};
inline constexpr Field Image_Version      {"Image_Version",      1644,  8, FieldKind::Text};
inline constexpr Field Block_Checksum     {"Block_Checksum",     2044,  4, FieldKind::Number};

// Every field in offset order.
inline constexpr std::array<Field, 24> Fields = {
    Reserved_0, Reserved_4, Reserved_12, S7_IP_Addr, S7_Sub_Mask, S7_Gateway, Reserved_52, Eth_TCP_Port,
    Eth_UDP_Port, Eth_UDP_Port_2, S7_Reset_Time_Out, Eth_IP_Addr, Eth_Sub_Mask, Eth_Gateway, Reserved_436,
    DHCP_Flags, Device_Name, Secondary_DNS, Primary_DNS, S7_Time_Out, Rule_Image_Address, Rule_Count,
    Image_Version, Block_Checksum,
};
// clang-format on

// DHCP_Flags bits.
inline constexpr quint16 DHCP_Cable_Bit = 0x0001;
inline constexpr quint16 DHCP_WiFi_Bit = 0x0002;

// Device_Name holds at most this many characters; its last byte stays 0.
inline constexpr int Device_Name_Max_Chars = Device_Name.size - 1;

// The text Image_Version holds once ParGen.xml has been read.
inline constexpr char16_t Image_Version_Text[] = u"1.000";

// A block's bytes, e.g. a bank1.bin read for inspection.
using BlockBytes = std::span<const quint8, Block_Size>;

// The unsigned little-endian number in a Number field of up to 4 bytes.
inline quint32 readNumber(BlockBytes block, const Field& field)
{
    quint32 value = 0;
    for (int i = qMin(field.size, 4) - 1; i >= 0; --i)
        value = (value << 8) | block[static_cast<std::size_t>(field.offset + i)];
    return value;
}

// What Block_Checksum must hold: the sum of the bytes before it. At most
// 2044 x 255, so it never wraps.
inline quint32 blockChecksum(BlockBytes block)
{
    quint32 sum = 0;
    for (int i = 0; i < Block_Checksum.offset; ++i)
        sum += block[static_cast<std::size_t>(i)];
    return sum;
}

} // namespace ParBlockLayout
