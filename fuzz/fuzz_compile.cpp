// Compile_Images over a project folder made of one input (see
// fuzzsupport::configurationFiles).
//
// Whatever the files hold, the compile either fails with a reason, or gives a
// 2048-byte parameter block with a matching checksum, zero reserved bytes and
// the rule count and address in place, and a 28672-byte rule image whose
// records after the last rule are zero.

#include "FuzzSupport.h"

#include "image/Compile.h"
#include "image/ParBlockLayout.h"
#include "image/RuleTable.h"

#include <array>
#include <cstring>

namespace L = ParBlockLayout;
namespace R = RuleRecordLayout;

namespace {

// The bytes of the block that belong to no field.
std::array<bool, L::Block_Size> reservedBytes()
{
    std::array<bool, L::Block_Size> reserved{};
    reserved.fill(true);
    for (const L::Field& field : L::Fields) {
        for (int i = 0; i < field.size; ++i)
            reserved[static_cast<std::size_t>(field.offset + i)] = false;
    }
    return reserved;
}

bool oneOf(quint8 value, std::initializer_list<int> allowed)
{
    for (int a : allowed) {
        if (value == a)
            return true;
    }
    return false;
}

void checkBlock(const QByteArray& bank1, int ruleCount, bool parGenRead)
{
    static const std::array<bool, L::Block_Size> reserved = reservedBytes();
    FUZZ_CHECK(bank1.size() == L::Block_Size);
    const auto* bytes = reinterpret_cast<const quint8*>(bank1.constData());
    const L::BlockBytes block(bytes, L::Block_Size);

    FUZZ_CHECK(L::readNumber(block, L::Block_Checksum) == L::blockChecksum(block));
    FUZZ_CHECK(L::readNumber(block, L::Rule_Count) == static_cast<quint32>(ruleCount));
    FUZZ_CHECK(L::readNumber(block, L::Rule_Image_Address) == 0x80000u);
    for (const L::Field& field : L::Fields) {
        if (!field.fixed)
            continue;
        for (int i = 0; i < field.size; ++i) {
            const quint8 expected = field.kind == L::FieldKind::Bytes
                                        ? static_cast<quint8>(field.fixedValue)
                                        : static_cast<quint8>(field.fixedValue >> (8 * i));
            FUZZ_CHECK_MSG(bytes[field.offset + i] == expected, QString::fromLatin1(field.name));
        }
    }
    for (int i = 0; i < L::Block_Size; ++i)
        FUZZ_CHECK_MSG(!reserved[static_cast<std::size_t>(i)] || bytes[i] == 0,
                       QStringLiteral("reserved byte %1 is %2").arg(i).arg(bytes[i]));

    FUZZ_CHECK(bytes[L::Device_Name.offset + L::Device_Name.size - 1] == 0);
    FUZZ_CHECK((L::readNumber(block, L::DHCP_Flags) & ~quint32(L::DHCP_Cable_Bit | L::DHCP_WiFi_Bit)) == 0);
    static constexpr char kVersion[8] = {'1', '.', '0', '0', '0', 0, 0, 0};
    static constexpr char kNoVersion[8] = {};
    FUZZ_CHECK(std::memcmp(bytes + L::Image_Version.offset, parGenRead ? kVersion : kNoVersion, 8) == 0);
}

void checkRules(const QByteArray& bank2, int ruleCount)
{
    FUZZ_CHECK(bank2.size() == Rule_Table::Image_Size);
    FUZZ_CHECK(ruleCount >= 0 && ruleCount <= Rule_Table::Record_Count);
    const auto* bytes = reinterpret_cast<const quint8*>(bank2.constData());
    bool writeRulesBegun = false;
    for (int k = 0; k < Rule_Table::Record_Count; ++k) {
        const quint8* record = bytes + static_cast<std::ptrdiff_t>(k) * R::Record_Size;
        if (k >= ruleCount) {
            for (int i = 0; i < R::Record_Size; ++i)
                FUZZ_CHECK_MSG(record[i] == 0, QStringLiteral("record %1 after the last rule is not zero").arg(k));
            continue;
        }
        // Reserved bytes and flag bits stay zero; read rules come first.
        FUZZ_CHECK(record[16] == 0 && record[17] == 0 && record[22] == 0);
        const quint8 flags = record[R::Rule_Flags];
        FUZZ_CHECK((flags & 0xC2) == 0);
        const bool writeRule = (flags & R::Flag_Write_Rule) != 0;
        FUZZ_CHECK_MSG(writeRule || !writeRulesBegun, QStringLiteral("read rule %1 after a write rule").arg(k));
        writeRulesBegun = writeRule;
        if (!writeRule)
            FUZZ_CHECK((flags & (R::Flag_OnChange | R::Flag_OnCMD)) == 0);
        // Every text outside the code tables takes the default code.
        FUZZ_CHECK(oneOf(record[R::PLC_Type_Code], {0, 1, 10, 20, 30, 40}));
        FUZZ_CHECK(oneOf(record[R::Data_Type_Code], {1, 2, 3, 4, 5, 6, 7, 8, 25}));
        FUZZ_CHECK(oneOf(record[R::Data_Identifier_Code], {8, 10, 11, 12, 13, 14, 15}));
        FUZZ_CHECK(oneOf(record[R::PLC_Area_Code], {0x80, 0x81, 0x82, 0x83}));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::ConfigurationFiles files = fuzzsupport::configurationFiles(fuzzsupport::inputBytes(data, size));
    const CompileResult result = Compile_Images(files.parGen, files.rules);
    if (!result.ok) {
        FUZZ_CHECK(!result.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.error.isEmpty());
    checkBlock(result.images.bank1, result.images.ruleCount, files.parGen.read.status == ReadResult::Status::Read);
    checkRules(result.images.bank2, result.images.ruleCount);
    return 0;
}
