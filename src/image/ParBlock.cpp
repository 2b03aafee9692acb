#include "image/ParBlock.h"

#include "common/Conversion.h"
#include "common/XmlDom.h"
#include "params/ParGenModel.h"

#include <QDir>

#include <algorithm>

namespace L = ParBlockLayout;

namespace {

using Octets = std::array<quint8, 4>;
using OctetKeys = std::array<QString ParGenModel::*, 4>;
using OctetFallbacks = std::array<int, 4>;

// The block's values before ParGen.xml is read.
constexpr Octets kDefaultS7Address{192, 168, 2, 205};
constexpr Octets kDefaultSubMask{255, 255, 255, 0};
constexpr Octets kNoGateway{255, 255, 255, 255};
constexpr quint32 kDefaultPort = 10001;

// The compiler's fallbacks for keys that are missing or no number. They are
// not the record's defaults (the S7comm address and the secondary DNS differ):
// they are what the converter gets from a hand-made or truncated file.
constexpr OctetFallbacks kFallbackS7Address{192, 168, 0, 10};
constexpr OctetFallbacks kFallbackEthAddress{192, 168, 0, 10};
constexpr OctetFallbacks kFallbackSubMask{255, 255, 255, 0};
constexpr OctetFallbacks kFallbackGateway{192, 168, 0, 1};
constexpr OctetFallbacks kFallbackPrimaryDns{8, 8, 8, 8};
constexpr OctetFallbacks kFallbackSecondaryDns{8, 8, 4, 4};
constexpr int kFallbackTimeOut = 100;      // milliseconds
constexpr int kFallbackResetTimeOut = 100; // seconds
constexpr int kFallbackPort = 10001;
constexpr qint64 kMillisecondsPerSecond = 1000;

const OctetKeys kS7Address{&ParGenModel::S7_Protocol_IP1, &ParGenModel::S7_Protocol_IP2, &ParGenModel::S7_Protocol_IP3,
                           &ParGenModel::S7_Protocol_IP4};
const OctetKeys kS7SubMask{&ParGenModel::S7_Protocol_SM1, &ParGenModel::S7_Protocol_SM2, &ParGenModel::S7_Protocol_SM3,
                           &ParGenModel::S7_Protocol_SM4};
const OctetKeys kS7Gateway{&ParGenModel::S7_Protocol_GAT1, &ParGenModel::S7_Protocol_GAT2,
                           &ParGenModel::S7_Protocol_GAT3, &ParGenModel::S7_Protocol_GAT4};
const OctetKeys kEthAddress{&ParGenModel::Ethernet_IP1, &ParGenModel::Ethernet_IP2, &ParGenModel::Ethernet_IP3,
                            &ParGenModel::Ethernet_IP4};
const OctetKeys kEthSubMask{&ParGenModel::Ethernet_SM1, &ParGenModel::Ethernet_SM2, &ParGenModel::Ethernet_SM3,
                            &ParGenModel::Ethernet_SM4};
const OctetKeys kEthGateway{&ParGenModel::Ethernet_GAT1, &ParGenModel::Ethernet_GAT2, &ParGenModel::Ethernet_GAT3,
                            &ParGenModel::Ethernet_GAT4};
const OctetKeys kPrimaryDns{&ParGenModel::Eth_Conn_Primary_DNS1, &ParGenModel::Eth_Conn_Primary_DNS2,
                            &ParGenModel::Eth_Conn_Primary_DNS3, &ParGenModel::Eth_Conn_Primary_DNS4};
const OctetKeys kSecondaryDns{&ParGenModel::Eth_Conn_Secondary_DNS1, &ParGenModel::Eth_Conn_Secondary_DNS2,
                              &ParGenModel::Eth_Conn_Secondary_DNS3, &ParGenModel::Eth_Conn_Secondary_DNS4};

// Reads the keys of ParGen.xml by the record's own element names, the same
// way the record does, with the block's fallbacks.
class KeyReader
{
public:
    explicit KeyReader(const XmlNode* root) : m_root(root) {}

    std::optional<QString> text(QString ParGenModel::*key) const
    {
        return parGenElementText(m_root, parGenFieldName(key));
    }

    bool flag(bool ParGenModel::*key) const
    {
        const std::optional<QString> content = parGenElementText(m_root, parGenFieldName(key));
        return content && isFlagOne(*content);
    }

    int number(QString ParGenModel::*key, int fallback) const
    {
        const std::optional<QString> content = text(key);
        return content ? strToIntDef(*content, fallback) : fallback;
    }

    // Each octet falls back on its own; a number outside 0 to 255 keeps its
    // low 8 bits.
    Octets octets(const OctetKeys& keys, const OctetFallbacks& fallbacks) const
    {
        Octets result{};
        for (std::size_t i = 0; i < keys.size(); ++i)
            result[i] = static_cast<quint8>(static_cast<quint32>(number(keys[i], fallbacks[i])));
        return result;
    }

private:
    const XmlNode* m_root;
};

} // namespace

Par_Block::Par_Block()
{
    Set_Default_Block();
}

void Par_Block::Set_Default_Block()
{
    m_bytes.fill(0);
    for (const L::Field& field : L::Fields) {
        if (!field.fixed)
            continue;
        if (field.kind == L::FieldKind::Bytes)
            std::fill_n(m_bytes.begin() + field.offset, field.size, static_cast<quint8>(field.fixedValue));
        else
            putNumber(field, field.fixedValue);
    }
    putAddress(L::S7_IP_Addr, kDefaultS7Address);
    putAddress(L::S7_Sub_Mask, kDefaultSubMask);
    putAddress(L::S7_Gateway, kNoGateway);
    putNumber(L::Eth_TCP_Port, kDefaultPort);
    putNumber(L::Eth_UDP_Port, kDefaultPort);
}

ParGenBlockRead Par_Block::Read_ParGen_Block(const FileBytes& input)
{
    const QString& path = input.path;
    const XmlFile file = loadXmlFile(input);
    switch (file.status) {
    case XmlFile::Status::Missing:
        return {ParGenBlockRead::Status::Missing, {}};
    case XmlFile::Status::Failed:
        return {ParGenBlockRead::Status::Failed,
                QStringLiteral("Cannot load \"%1\": %2").arg(QDir::toNativeSeparators(path), file.error)};
    case XmlFile::Status::Loaded:
        break;
    }

    // The root is whatever node comes first; when that is no element holding
    // the keys, every key takes its fallback.
    const KeyReader keys(file.document.firstNode());
    Set_Image_Version();

    putText(L::Device_Name, keys.text(&ParGenModel::Eth_Conn_Device_Name).value_or(QString()),
            L::Device_Name_Max_Chars);

    quint16 dhcp = 0;
    if (keys.flag(&ParGenModel::Eth_Conn_DHCP_Cable))
        dhcp |= L::DHCP_Cable_Bit;
    if (keys.flag(&ParGenModel::Eth_Conn_DHCP_WiFi))
        dhcp |= L::DHCP_WiFi_Bit;
    putNumber(L::DHCP_Flags, dhcp);

    // With DNS off the DNS keys are not read at all: both servers stay 0.0.0.0.
    if (keys.flag(&ParGenModel::Eth_Conn_Enable_DNS)) {
        putAddress(L::Primary_DNS, keys.octets(kPrimaryDns, kFallbackPrimaryDns));
        putAddress(L::Secondary_DNS, keys.octets(kSecondaryDns, kFallbackSecondaryDns));
    }

    putAddress(L::S7_IP_Addr, keys.octets(kS7Address, kFallbackS7Address));
    putAddress(L::S7_Sub_Mask, keys.octets(kS7SubMask, kFallbackSubMask));
    const Octets s7Gateway = keys.octets(kS7Gateway, kFallbackGateway);
    putAddress(L::S7_Gateway, keys.flag(&ParGenModel::S7_Protocol_EN_GAT) ? s7Gateway : kNoGateway);

    putNumber(L::S7_Time_Out, static_cast<quint32>(keys.number(&ParGenModel::S7_Protocol_TimeOut, kFallbackTimeOut)));

    if (keys.flag(&ParGenModel::S7_Protocol_Enable_Reset_TimeOut)) {
        // Seconds to milliseconds in 64 bits; the field keeps the low 32 bits
        // of whatever a hand-edited file asks for.
        const qint64 seconds = keys.number(&ParGenModel::S7_Protocol_Reset_TimeOut, kFallbackResetTimeOut);
        putNumber(L::S7_Reset_Time_Out, static_cast<quint32>(seconds * kMillisecondsPerSecond));
    }

    putAddress(L::Eth_IP_Addr, keys.octets(kEthAddress, kFallbackEthAddress));
    putAddress(L::Eth_Sub_Mask, keys.octets(kEthSubMask, kFallbackSubMask));
    const Octets ethGateway = keys.octets(kEthGateway, kFallbackGateway);
    putAddress(L::Eth_Gateway, keys.flag(&ParGenModel::Ethernet_EN_GAT) ? ethGateway : kNoGateway);

    putNumber(L::Eth_TCP_Port, static_cast<quint32>(keys.number(&ParGenModel::Ethernet_TCP_Port, kFallbackPort)));
    putNumber(L::Eth_UDP_Port, static_cast<quint32>(keys.number(&ParGenModel::Ethernet_UDP_Port, kFallbackPort)));
    putNumber(L::Eth_UDP_Port_2, number(L::Eth_UDP_Port));

    return {ParGenBlockRead::Status::Loaded, {}};
}

void Par_Block::Set_Image_Version()
{
    clear(L::Image_Version);
    putText(L::Image_Version, QStringView(L::Image_Version_Text), L::Image_Version.size);
}

void Par_Block::setRuleImageAddress(quint32 address)
{
    putNumber(L::Rule_Image_Address, address);
}

void Par_Block::setRuleCount(quint32 count)
{
    putNumber(L::Rule_Count, count);
}

std::optional<qsizetype> Par_Block::Put_Block(std::span<quint8> buffer, qsizetype position)
{
    putNumber(L::Block_Checksum, L::blockChecksum(m_bytes));
    const auto available = static_cast<qsizetype>(buffer.size());
    if (position < 0 || position > available || available - position < Size)
        return std::nullopt;
    std::copy(m_bytes.begin(), m_bytes.end(), buffer.begin() + position);
    return position + Size;
}

quint32 Par_Block::number(const L::Field& field) const
{
    return L::readNumber(m_bytes, field);
}

void Par_Block::putNumber(const L::Field& field, quint32 value)
{
    // Only the low bytes that fit the field are kept: 8, 16 or 32 bits.
    for (int i = 0; i < field.size && i < 4; ++i) {
        m_bytes[static_cast<std::size_t>(field.offset + i)] = static_cast<quint8>(value & 0xFFu);
        value >>= 8;
    }
}

void Par_Block::putAddress(const L::Field& field, const Octets& address)
{
    std::copy(address.begin(), address.end(), m_bytes.begin() + field.offset);
}

void Par_Block::putText(const L::Field& field, QStringView text, int maxChars)
{
    clear(field);
    // One byte per character. A character in 0 to 255 is stored as its own
    // code, which matches the Latin-1 names the converter shows. A character
    // beyond that has no byte of its own: its low 8 bits would turn e.g.
    // U+0100 into 0, cutting the name short on the device, or into some
    // unrelated letter, so it is stored as '?' instead. A character outside the
    // basic plane counts as one character, not as its two UTF-16 halves.
    const QList<uint> characters = text.toUcs4();
    const int count = std::min({static_cast<int>(characters.size()), maxChars, field.size});
    for (int i = 0; i < count; ++i) {
        const uint code = characters[i];
        m_bytes[static_cast<std::size_t>(field.offset + i)] = code <= 0xFFu ? static_cast<quint8>(code) : quint8('?');
    }
}

void Par_Block::clear(const L::Field& field)
{
    std::fill_n(m_bytes.begin() + field.offset, field.size, quint8(0));
}
