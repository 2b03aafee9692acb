// LoadParGen on any bytes: it must never crash, must report a failure with a
// text, and what it loads must survive a save and a second load unchanged.
// The image compiler reads the same file with its own reader; where the
// record's defaults and the compiler's fallbacks agree, both must read the
// same numbers. Saving over a file whose values were never shown keeps a copy.

#include "FuzzSupport.h"

#include "common/Conversion.h"
#include "common/XmlDom.h"
#include "image/ParBlock.h"
#include "image/ParBlockLayout.h"
#include "params/ParGenModel.h"

#include <array>

namespace L = ParBlockLayout;

namespace {

const QString kFileName = QStringLiteral("ParGen.xml");
const QString kResavedName = QStringLiteral("ParGen.resaved.xml");

QString describe(const ParGenModel& model)
{
    QString text;
    for (const ParGenField& field : ParGen_Fields) {
        text += field.name.toString() + QStringLiteral("=");
        text += field.kind == ParGenField::Kind::Text ? QStringLiteral("\"%1\"").arg(model.*field.text)
                                                      : flagOneText(model.*field.flag);
        text += QStringLiteral(" ");
    }
    return text;
}

// The low bits the block keeps of a record text, read with the compiler's
// fallback (which here is also the record's default).
quint32 compiled(const QString& text, int fallback)
{
    return static_cast<quint32>(strToIntDef(text, fallback));
}

std::array<quint8, 4> compiledOctets(const ParGenModel& m, const std::array<QString ParGenModel::*, 4>& keys,
                                     const std::array<int, 4>& fallbacks)
{
    std::array<quint8, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = static_cast<quint8>(compiled(m.*keys[i], fallbacks[i]));
    return octets;
}

std::array<quint8, 4> blockOctets(const Par_Block& block, const L::Field& field)
{
    std::array<quint8, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = block.bytes()[static_cast<std::size_t>(field.offset) + i];
    return octets;
}

// Only the fields whose compiler fallback equals the record's default: for
// those a missing element reads the same in both readers. (The S7comm address
// and the secondary DNS fall back differently on purpose.)
void checkBlockAgrees(const ParGenModel& m, const Par_Block& block)
{
    constexpr std::array<quint8, 4> kNoGateway{255, 255, 255, 255};
    using K = std::array<QString ParGenModel::*, 4>;

    FUZZ_CHECK(block.number(L::Eth_TCP_Port) == (compiled(m.Ethernet_TCP_Port, 10001) & 0xFFFFu));
    FUZZ_CHECK(block.number(L::Eth_UDP_Port) == (compiled(m.Ethernet_UDP_Port, 10001) & 0xFFFFu));
    FUZZ_CHECK(block.number(L::Eth_UDP_Port_2) == block.number(L::Eth_UDP_Port));
    FUZZ_CHECK(block.number(L::S7_Time_Out) == (compiled(m.S7_Protocol_TimeOut, 100) & 0xFFFFu));
    const quint32 reset =
        m.S7_Protocol_Enable_Reset_TimeOut
            ? static_cast<quint32>(static_cast<qint64>(strToIntDef(m.S7_Protocol_Reset_TimeOut, 100)) * 1000)
            : 0u;
    FUZZ_CHECK(block.number(L::S7_Reset_Time_Out) == reset);

    // Only the cable bit: the compiler reads the Wi-Fi flag from the file,
    // which the record never does.
    const quint32 cable = m.Eth_Conn_DHCP_Cable ? L::DHCP_Cable_Bit : 0u;
    FUZZ_CHECK((block.number(L::DHCP_Flags) & L::DHCP_Cable_Bit) == cable);

    FUZZ_CHECK((blockOctets(block, L::S7_Sub_Mask) ==
                compiledOctets(m,
                               K{&ParGenModel::S7_Protocol_SM1, &ParGenModel::S7_Protocol_SM2,
                                 &ParGenModel::S7_Protocol_SM3, &ParGenModel::S7_Protocol_SM4},
                               {255, 255, 255, 0})));
    FUZZ_CHECK(
        (blockOctets(block, L::S7_Gateway) ==
         (m.S7_Protocol_EN_GAT ? compiledOctets(m,
                                                K{&ParGenModel::S7_Protocol_GAT1, &ParGenModel::S7_Protocol_GAT2,
                                                  &ParGenModel::S7_Protocol_GAT3, &ParGenModel::S7_Protocol_GAT4},
                                                {192, 168, 0, 1})
                               : kNoGateway)));
    FUZZ_CHECK(
        (blockOctets(block, L::Eth_IP_Addr) == compiledOctets(m,
                                                              K{&ParGenModel::Ethernet_IP1, &ParGenModel::Ethernet_IP2,
                                                                &ParGenModel::Ethernet_IP3, &ParGenModel::Ethernet_IP4},
                                                              {192, 168, 0, 10})));
    FUZZ_CHECK((blockOctets(block, L::Eth_Sub_Mask) ==
                compiledOctets(m,
                               K{&ParGenModel::Ethernet_SM1, &ParGenModel::Ethernet_SM2, &ParGenModel::Ethernet_SM3,
                                 &ParGenModel::Ethernet_SM4},
                               {255, 255, 255, 0})));
    FUZZ_CHECK((blockOctets(block, L::Eth_Gateway) ==
                (m.Ethernet_EN_GAT ? compiledOctets(m,
                                                    K{&ParGenModel::Ethernet_GAT1, &ParGenModel::Ethernet_GAT2,
                                                      &ParGenModel::Ethernet_GAT3, &ParGenModel::Ethernet_GAT4},
                                                    {192, 168, 0, 1})
                                   : kNoGateway)));
    constexpr std::array<quint8, 4> kNoServer{0, 0, 0, 0};
    FUZZ_CHECK((blockOctets(block, L::Primary_DNS) ==
                (m.Eth_Conn_Enable_DNS
                     ? compiledOctets(m,
                                      K{&ParGenModel::Eth_Conn_Primary_DNS1, &ParGenModel::Eth_Conn_Primary_DNS2,
                                        &ParGenModel::Eth_Conn_Primary_DNS3, &ParGenModel::Eth_Conn_Primary_DNS4},
                                      {8, 8, 8, 8})
                     : kNoServer)));

    // The device name: at most 31 characters, one byte each, the last byte 0.
    const auto& bytes = block.bytes();
    FUZZ_CHECK(bytes[static_cast<std::size_t>(L::Device_Name.offset + L::Device_Name.size - 1)] == 0);
    if (m.Eth_Conn_Device_Name.isEmpty())
        FUZZ_CHECK(bytes[static_cast<std::size_t>(L::Device_Name.offset)] == 0);
}

// Saving over the file keeps it as <file>.bak first when the window never
// showed its values (it was no well-formed XML, or its values sat behind a
// first node that is no element), and never otherwise.
// Only a file the window could not show is kept before a save, so only then
// does the check go to the disk (files that were read whole are covered by
// the tests). Most mutated inputs are such files, and the disk is slow, so
// one input in sixteen takes the round trip, chosen by its bytes so that a
// run can be repeated.
void checkSaveKeepsUnseenFile(const QByteArray& input, const ParGenLoad& load, const QString& path)
{
    const std::optional<XmlDocument> parsed = parseXml(input, nullptr);
    const bool unseen = !parsed || !(parsed->firstNode() && parsed->firstNode()->isElement());
    FUZZ_CHECK(unseen || load.ok());
    if (!unseen || qHash(input) % 16 != 0)
        return;
    const QString backupName = kFileName + QStringLiteral(".bak");
    fuzzsupport::removeScratchFile(backupName);
    fuzzsupport::writeScratchFile(kFileName, input);

    const ParGenModel record = load.ok() ? load.model : ParGenModel{};
    const WriteResult saved = SaveParGen(record, path);
    FUZZ_CHECK_MSG(saved.ok, saved.error);
    FUZZ_CHECK(fuzzsupport::readScratchFile(kFileName) == parGenDocument(record, nullptr));
    FUZZ_CHECK_MSG(fuzzsupport::readScratchFile(backupName) == input,
                   QStringLiteral("the unread file was not kept before the save"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzzsupport::inputBytes(data, size);
    const QString path = fuzzsupport::scratchPath(kFileName);
    const FileBytes file = FileBytes::held(path, input);

    const ParGenLoad load = LoadParGen(file);
    FUZZ_CHECK(load.status != ParGenLoad::Status::Missing);
    if (load.status == ParGenLoad::Status::Failed) {
        FUZZ_CHECK(!load.error.isEmpty());
        // The compiler's reader must refuse the same file.
        Par_Block block;
        FUZZ_CHECK(block.Read_ParGen_Block(file).status == ParGenBlockRead::Status::Failed);
        checkSaveKeepsUnseenFile(input, load, path);
        return 0;
    }
    FUZZ_CHECK(!load.model.Eth_Conn_DHCP_WiFi);

    // The validation takes any record.
    const ParGenCheck check = Controllo_Dati(load.model);
    FUZZ_CHECK(check.ok || (check.messageIndex > 0 && !check.field.isEmpty()));

    Par_Block block;
    FUZZ_CHECK(block.Read_ParGen_Block(file).status == ParGenBlockRead::Status::Loaded);
    checkBlockAgrees(load.model, block);

    // Whatever was loaded can be saved, and loads back the same.
    QString error;
    const std::optional<QByteArray> document = parGenDocument(load.model, &error);
    FUZZ_CHECK_MSG(document.has_value(), QStringLiteral("a loaded record cannot be saved: %1").arg(error));
    const ParGenLoad again = LoadParGen(FileBytes::held(fuzzsupport::scratchPath(kResavedName), *document));
    FUZZ_CHECK_MSG(again.status == ParGenLoad::Status::Loaded, again.error);
    FUZZ_CHECK_MSG(again.model == load.model,
                   QStringLiteral("first load: %1\nafter save: %2").arg(describe(load.model), describe(again.model)));

    checkSaveKeepsUnseenFile(input, load, path);
    return 0;
}
