#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

// The four bytes of a dotted IPv4 address, first byte first.
using IpBytes = std::array<std::uint8_t, 4>;

// Splits a dotted address into its four bytes for the S7 rule checks and the
// image compiler. Returns true when the text is NOT a valid address.
//
// The text is not trimmed: a part may start with blanks but not end with one.
// There must be exactly four parts; a missing part is empty and fails, a fifth
// part leaves a "." in the fourth and makes it fail. Every part is evaluated
// even after a bad one: a bad part stores 0 in its byte, a good part its value
// (so "256.1.1.1" gives 0,1,1,1 with the error). An empty text is an error
// and leaves bytes exactly as they were.
[[nodiscard]] bool Get_IP_Bytes(QStringView text, IpBytes& bytes);

// Splits a remembered address into its four part texts for the update
// window's octet fields. Returns true when the text is a valid address.
//
// Unlike Get_IP_Bytes every part is trimmed, so blanks around the dots are
// fine. The fourth part is everything after the third dot, so a fifth part
// makes it fail. parts is filled as far as the text goes and is meaningful
// only when the result is true.
[[nodiscard]] bool Check_IP_Text(QStringView text, std::array<QString, 4>& parts);

// An address held as one number (first byte highest, as the rule image holds
// PLC_IP) in dotted form: 0xC0A8010A gives "192.168.1.10".
QString ipAddressText(std::uint32_t address);
