/*
 * Checks how Par_Block turns a ParGen.xml file into its 2048-byte parameter block. Most tests run
 * compile(), which resets the block to defaults, reads the file, sets rule image address 0x80000
 * and rule count 0, and lets Put_Block write it into a buffer pre-filled with 0xEE. The result is
 * compared with an ExpectedBlock built from plain offsets, either whole through COMPARE_BLOCK or
 * slice by slice, and the last four bytes must hold the little-endian sum of the 2044 before them.
 * Other tests cover the layout table, failed reads that must leave the block unchanged,
 * Set_Default_Block, and where Put_Block may write.
 */
#include "common/Conversion.h"
#include "image/ParBlock.h"
#include "params/ParGenModel.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <utility>
#include <vector>

using namespace testsupport;

namespace L = ParBlockLayout;

namespace {

using Slices = QList<std::pair<int, QByteArray>>; // offset, expected bytes there

// Copies the block's bytes as they stand in memory, with no Put_Block and so no checksum update,
// which lets a test compare the state before and after a read.
QByteArray blockBytes(const Par_Block& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.bytes().data()), Par_Block::Size);
}

// An expected block, built from plain offsets rather than from the layout
// table, so a wrong offset in the table shows.
struct ExpectedBlock
{
    // Starts all zero because the reserved bytes stay zero in every block, so a test names only
    // the bytes that carry a value.
    QByteArray bytes = QByteArray(Par_Block::Size, '\0');

    ExpectedBlock& put(int offset, const QByteArray& data)
    {
        // Overwrites data.size() bytes in place, so the array keeps Par_Block::Size bytes as long
        // as offset plus size stays inside it; returning *this lets calls chain.
        bytes.replace(offset, data.size(), data);
        return *this;
    }
    ExpectedBlock& hex(int offset, const char* hexBytes) { return put(offset, QByteArray::fromHex(hexBytes)); }
    // Least significant byte first: 250000, which is 0x3D090, becomes 90 D0 03 00.
    ExpectedBlock& le32(int offset, quint32 value)
    {
        QByteArray data(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char((value >> (8 * i)) & 0xFF);
        return put(offset, data);
    }
    // Same order in two bytes: 10001, which is 0x2711, becomes 11 27, the bytes the port rows of
    // keysEncode expect at offset 54.
    ExpectedBlock& le16(int offset, quint16 value)
    {
        bytes[offset] = char(value & 0xFF);
        bytes[offset + 1] = char(value >> 8);
        return *this;
    }

    // What every block holds whatever the file says.
    static ExpectedBlock fixedValues()
    {
        // Each test starts from these and adds only the bytes its case changes; the checksum at
        // 2044 is left to each test, since it depends on everything else.
        ExpectedBlock block;
        block.le32(0, 250000).le32(4, 250000).le32(12, 9600).le16(52, 10000).hex(436, "0808080808080808");
        return block;
    }
};

// Walks the common length and reports the first differing byte as two hex digits, for example
// "first difference at offset 40: c0 instead of 0a". An empty string means equal. When one array
// is a prefix of the other, as when compile() returned an empty array, it reports "sizes differ".
QString firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) {
            return QStringLiteral("first difference at offset %1: %2 instead of %3")
                .arg(i)
                .arg(quint8(actual[i]), 2, 16, QLatin1Char('0'))
                .arg(quint8(expected[i]), 2, 16, QLatin1Char('0'));
        }
    }
    return actual.size() == expected.size() ? QString() : QStringLiteral("sizes differ");
}

// The do-while(false) wrapper makes the macro one statement, usable after an unbraced if; QVERIFY2
// returns from the calling test on failure, so nothing after a failed comparison runs.
#define COMPARE_BLOCK(actual, expected)                                                                                \
    do {                                                                                                               \
        const QString diff = firstDifference(actual, expected);                                                        \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                                    \
    } while (false)

// Adds bytes as unsigned values 0 to 255. The tests pass 2044, so the sum covers everything before
// the checksum field; for the default block it is 3466, stored as 8A 0D 00 00.
quint32 byteSum(const QByteArray& bytes, int count)
{
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += quint8(bytes[i]);
    return sum;
}

// A compile as the rule image will run it, with no rules.
QByteArray compile(const QString& parGenPath, ParGenBlockRead* read = nullptr)
{
    // Set_Default_Block runs before the read, so keys the file does not set keep defaults. The
    // read result is copied out before anything else changes the block.
    Par_Block block;
    block.Set_Default_Block();
    const ParGenBlockRead result = block.Read_ParGen_Block(parGenPath);
    if (read)
        *read = result;
    // Address and count go in after the read; every expected block carries 0x80000 at 1620, and a
    // count of 0 leaves the count bytes zero.
    block.setRuleImageAddress(0x80000);
    block.setRuleCount(0);
    // 128 KiB of 0xEE: any byte Put_Block leaves unwritten shows as EE instead of passing for a
    // zero.
    std::vector<quint8> buffer(131072, 0xEE);
    const std::optional<qsizetype> end = block.Put_Block(buffer, 0);
    // Put_Block returns the end position. Anything other than Par_Block::Size, nullopt included,
    // yields an empty array, which firstDifference reports as "sizes differ".
    if (end != Par_Block::Size)
        return {};
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), Par_Block::Size);
}

} // namespace

class TestImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutCoversTheBlock();
    void noParGenGivesDefaultsAndChecksum3466();
    void emptyRootGivesFallbacksAndChecksum5819();
    void rootThatIsNoElementGivesFallbacks_data();
    void rootThatIsNoElementGivesFallbacks();
    void keysEncode_data();
    void keysEncode();
    void savedRecordCompilesToTheCheckedNumbers_data();
    void savedRecordCompilesToTheCheckedNumbers();
    void unloadableFileChangesNothing_data();
    void unloadableFileChangesNothing();
    void unreadableFileReportsSystemText();
    void defaultsRebuildFromScratch();
    void putBlockPlacesChecksumAndStaysInBounds();
};

// Checks the layout table against an independent list of reserved ranges. Each field must lie
// inside the block, offsets must rise strictly, numbers take 1, 2 or 4 bytes and addresses 4, and
// no byte may belong to two fields. Then a byte must be reserved exactly when no field owns it, so
// a field dropped from the table or an offset shifted by one fails here.
void TestImage::layoutCoversTheBlock()
{
    // The reserved bytes, which stay zero, are exactly these ranges.
    const QList<std::pair<int, int>> reserved = {
        {8, 11},      {16, 39},     {58, 103},    {106, 275},   {280, 387},   {400, 435},   {444, 1255},
        {1258, 1299}, {1332, 1339}, {1344, 1419}, {1424, 1433}, {1436, 1619}, {1628, 1643}, {1652, 2043},
    };
    // Index of the field owning each byte, or -1 while none does; a second claim on the same byte
    // fails the check inside the loop.
    std::vector<int> owner(L::Block_Size, -1);
    for (int f = 0; f < int(L::Fields.size()); ++f) {
        const L::Field& field = L::Fields[std::size_t(f)];
        QVERIFY2(field.offset >= 0 && field.offset + field.size <= L::Block_Size, field.name);
        // Strict order also rules out two fields at one offset.
        if (f > 0)
            QVERIFY2(L::Fields[std::size_t(f - 1)].offset < field.offset, field.name);
        if (field.kind == L::FieldKind::Number)
            QVERIFY2(field.size == 1 || field.size == 2 || field.size == 4, field.name);
        if (field.kind == L::FieldKind::Address)
            QCOMPARE(field.size, 4);
        for (int i = field.offset; i < field.offset + field.size; ++i) {
            QVERIFY2(owner[std::size_t(i)] == -1, field.name);
            owner[std::size_t(i)] = f;
        }
    }
    int reservedCount = 0;
    std::vector<bool> isReserved(L::Block_Size, false);
    for (const auto& [first, last] : reserved) {
        for (int i = first; i <= last; ++i)
            isReserved[std::size_t(i)] = true;
        reservedCount += last - first + 1;
    }
    // Catches a mistyped range as a wrong total before the byte-by-byte comparison.
    QCOMPARE(reservedCount, 1928);
    for (int i = 0; i < L::Block_Size; ++i)
        QVERIFY2(isReserved[std::size_t(i)] == (owner[std::size_t(i)] == -1), qPrintable(QString::number(i)));

    QCOMPARE(L::Block_Checksum.offset, 2044);
    QCOMPARE(L::Device_Name_Max_Chars, 31);
}

// With no file the read reports Missing, which still counts as ok, and the block keeps its
// defaults. Only the addresses at 40, 44 and 48, the two ports and the rule image address join the
// fixed values; 3466 is 0x0D8A, stored low byte first.
void TestImage::noParGenGivesDefaultsAndChecksum3466()
{
    QTemporaryDir dir;
    ParGenBlockRead read;
    const QByteArray image = compile(dir.filePath(QStringLiteral("ParGen.xml")), &read);
    QCOMPARE(read.status, ParGenBlockRead::Status::Missing);
    QVERIFY(read.ok());

    ExpectedBlock expected = ExpectedBlock::fixedValues();
    expected.hex(40, "C0A802CD").hex(44, "FFFFFF00").hex(48, "FFFFFFFF");
    expected.le16(54, 10001).le16(56, 10001);
    expected.le32(1620, 0x80000);
    expected.hex(2044, "8A0D0000");
    COMPARE_BLOCK(image, expected.bytes);
    QCOMPARE(byteSum(image, 2044), 3466u);
}

// An empty root loads, and every key is absent, so each takes its fallback. These differ from the
// defaults (40 gets C0A8000A rather than C0A802CD) and fill more fields: 104, 388 to 399, 1434 and
// the text "1.000" at 1644, which raise the sum to 5819, 0x16BB.
void TestImage::emptyRootGivesFallbacksAndChecksum5819()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, "<Par_Gen/>");
    ParGenBlockRead read;
    const QByteArray image = compile(path, &read);
    QCOMPARE(read.status, ParGenBlockRead::Status::Loaded);

    ExpectedBlock expected = ExpectedBlock::fixedValues();
    expected.hex(40, "C0A8000A").hex(44, "FFFFFF00").hex(48, "FFFFFFFF");
    expected.le16(54, 10001).le16(56, 10001).le16(104, 10001);
    expected.hex(388, "C0A8000A").hex(392, "FFFFFF00").hex(396, "FFFFFFFF");
    expected.le16(1434, 100);
    expected.le32(1620, 0x80000);
    expected.put(1644, "1.000");
    expected.hex(2044, "BB160000");
    COMPARE_BLOCK(image, expected.bytes);
    QCOMPARE(byteSum(image, 2044), 5819u);
}

// Each row puts a node that is not an element ahead of a root whose keys would set bytes 43, 54
// and 1256.
void TestImage::rootThatIsNoElementGivesFallbacks_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QByteArray body = "<Par_Gen><S7_Protocol_IP4>7</S7_Protocol_IP4><Ethernet_TCP_Port>502</Ethernet_TCP_Port>"
                            "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable></Par_Gen>";
    QTest::newRow("comment first") << QByteArray("<!--note-->") + body;
    QTest::newRow("declaration first") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body;
    QTest::newRow("instruction first") << QByteArray("<?app x?>") + body;
}

// The read still reports Loaded, yet the image must equal that of an empty root, so none of the
// three keys in the body may land.
void TestImage::rootThatIsNoElementGivesFallbacks()
{
    QFETCH(QByteArray, xml);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(empty, "<Par_Gen/>");
    writeBytes(path, xml);
    ParGenBlockRead read;
    const QByteArray image = compile(path, &read);
    QCOMPARE(read.status, ParGenBlockRead::Status::Loaded);
    // Every key falls back, and the version text is still written.
    COMPARE_BLOCK(image, compile(empty));
}

// A row gives the XML inside the Par_Gen root and the (offset, bytes) slices to check. Other bytes
// are not compared; the checksum is checked for every row in keysEncode.
void TestImage::keysEncode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Slices>("slices");

    auto row = [](const char* name, const QByteArray& body, const Slices& slices) {
        QTest::newRow(name) << body << slices;
    };
    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    // GAT2 holds "x", which is no number, so that one part falls back to 168 while 10, 0 and 254
    // are kept, giving 0AA800FE.
    const QByteArray gateway = "<S7_Protocol_GAT1>10</S7_Protocol_GAT1><S7_Protocol_GAT2>x</S7_Protocol_GAT2>"
                               "<S7_Protocol_GAT3>0</S7_Protocol_GAT3><S7_Protocol_GAT4>254</S7_Protocol_GAT4>";
    // Only three DNS parts are given, so each other part falls back alone: primary 01 08 08 04,
    // secondary 08 02 04 04.
    const QByteArray dns =
        "<Eth_Conn_Primary_DNS1>1</Eth_Conn_Primary_DNS1><Eth_Conn_Primary_DNS4>4</Eth_Conn_Primary_DNS4>"
        "<Eth_Conn_Secondary_DNS2>2</Eth_Conn_Secondary_DNS2>";

    // Gateways: the four numbers fall back one by one; off means 255.255.255.255.
    row("s7 gateway on, elements missing", "<S7_Protocol_EN_GAT>1</S7_Protocol_EN_GAT>", {{48, hex("C0A80001")}});
    row("s7 gateway on, elements given", "<S7_Protocol_EN_GAT>1</S7_Protocol_EN_GAT>" + gateway,
        {{48, hex("0AA800FE")}});
    row("s7 gateway off, elements given", "<S7_Protocol_EN_GAT>0</S7_Protocol_EN_GAT>" + gateway,
        {{48, hex("FFFFFFFF")}});
    // The Ethernet flag turns on only the gateway at 396; the S7 gateway at 48 stays off.
    row("ethernet gateway on", "<Ethernet_EN_GAT>1</Ethernet_EN_GAT><Ethernet_GAT4>9</Ethernet_GAT4>",
        {{396, hex("C0A80009")}, {48, hex("FFFFFFFF")}});
    row("gateway flag 'true' is off", "<Ethernet_EN_GAT>true</Ethernet_EN_GAT><Ethernet_GAT4>9</Ethernet_GAT4>",
        {{396, hex("FFFFFFFF")}});

    // DNS: with DNS off the keys are not read at all.
    row("dns on, elements missing", "<Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>",
        {{1420, hex("08080808")}, {1340, hex("08080404")}});
    row("dns on, elements given", "<Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>" + dns,
        {{1420, hex("01080804")}, {1340, hex("08020404")}});
    row("dns off, elements given", "<Eth_Conn_Enable_DNS>0</Eth_Conn_Enable_DNS>" + dns,
        {{1420, hex("00000000")}, {1340, hex("00000000")}});
    // A leading blank turns a flag off, while number fields accept one, as the row with " 7"
    // shows.
    row("dns flag ' 1' is off", "<Eth_Conn_Enable_DNS> 1</Eth_Conn_Enable_DNS>" + dns,
        {{1420, hex("00000000")}, {1340, hex("00000000")}});

    // Reset time-out: seconds times 1000, low 32 bits, 0 when off.
    const QByteArray resetOn = "<S7_Protocol_Enable_Reset_TimeOut>1</S7_Protocol_Enable_Reset_TimeOut>";
    // 30 s gives 30000 ms, 0x7530, stored 30 75 00 00. Missing or unparsable values use 100 s,
    // 0x186A0, stored A0 86 01 00.
    row("reset on, 30", resetOn + "<S7_Protocol_Reset_TimeOut>30</S7_Protocol_Reset_TimeOut>",
        {{276, hex("30750000")}});
    row("reset on, missing", resetOn, {{276, hex("A0860100")}});
    row("reset on, not a number", resetOn + "<S7_Protocol_Reset_TimeOut>30s</S7_Protocol_Reset_TimeOut>",
        {{276, hex("A0860100")}});
    // -1 s gives -1000, stored as its two's complement FFFFFC18.
    row("reset on, -1", resetOn + "<S7_Protocol_Reset_TimeOut>-1</S7_Protocol_Reset_TimeOut>",
        {{276, hex("18FCFFFF")}});
    // 4294968 × 1000 = 4294968000, which wraps past 2^32 (4294967296) to 704, 0x2C0.
    row("reset on, beyond 32 bits", resetOn + "<S7_Protocol_Reset_TimeOut>4294968</S7_Protocol_Reset_TimeOut>",
        {{276, hex("C0020000")}});
    // 2147483647 × 1000 is 1000 × 2^31 − 1000, and 1000 × 2^31 is a multiple of 2^32, so the low
    // 32 bits again equal −1000.
    row("reset on, int max", resetOn + "<S7_Protocol_Reset_TimeOut>2147483647</S7_Protocol_Reset_TimeOut>",
        {{276, hex("18FCFFFF")}});
    // Without the enable flag the value is ignored and 276 stays zero.
    row("reset off, 30", "<S7_Protocol_Reset_TimeOut>30</S7_Protocol_Reset_TimeOut>", {{276, hex("00000000")}});

    // Device name: at most 31 characters, one byte each, last byte always 0.
    const QByteArray forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    // 40 characters keep their first 31 plus a zero byte, and the reserved byte at 1332, right
    // after the 32-byte field, stays 0.
    row("device name of 40", "<Eth_Conn_Device_Name>" + forty + "</Eth_Conn_Device_Name>",
        {{1300, forty.left(31) + '\0'}, {1332, hex("00")}});
    row("device name of 31", "<Eth_Conn_Device_Name>" + forty.left(31) + "</Eth_Conn_Device_Name>",
        {{1300, forty.left(31) + '\0'}});
    // Blanks are kept as typed, with zeros after them.
    row("device name with blanks", "<Eth_Conn_Device_Name> a b </Eth_Conn_Device_Name>",
        {{1300, QByteArray(" a b ") + QByteArray(27, '\0')}});
    // é takes its single Latin-1 byte E9, and &amp; is decoded to & before storing.
    row("device name latin-1", "<Eth_Conn_Device_Name>caf\xC3\xA9&amp;</Eth_Conn_Device_Name>",
        {{1300, hex("636166E92600")}});
    // Each character beyond Latin-1 becomes one '?'.
    row("device name beyond latin-1",
        "<Eth_Conn_Device_Name>A\xC4\x80"
        "B\xC5\x81</Eth_Conn_Device_Name>",
        {{1300, hex("413F423F00")}});
    // The emoji becomes a single '?', not one per UTF-16 unit.
    row("device name outside the basic plane",
        "<Eth_Conn_Device_Name>a\xF0\x9F\x98\x80"
        "b</Eth_Conn_Device_Name>",
        {{1300, hex("613F6200")}});
    // A child element clears the whole field, the text before it included.
    row("device name holding elements", "<Eth_Conn_Device_Name>abc<x/></Eth_Conn_Device_Name>",
        {{1300, QByteArray(32, '\0')}});

    // DHCP flags.
    row("dhcp cable", "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable>", {{1256, hex("0100")}});
    // Cable sets 0x01 and Wi-Fi 0x02 of the 16-bit value at 1256, so both give 3; only "1" turns a
    // flag on.
    row("dhcp wi-fi from a hand-made file", "<Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>", {{1256, hex("0200")}});
    row("dhcp both", "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable><Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>",
        {{1256, hex("0300")}});
    row("dhcp 'true' is off", "<Eth_Conn_DHCP_Cable>true</Eth_Conn_DHCP_Cable>", {{1256, hex("0000")}});

    // Numbers: low 8 or 16 bits, the record's conversion, fallback one by one.
    row("address 300 stores 44", "<S7_Protocol_IP1>300</S7_Protocol_IP1>", {{40, hex("2CA8000A")}});
    row("address -1 stores 255", "<Ethernet_SM4>-1</Ethernet_SM4>", {{392, hex("FFFFFFFF")}});
    // " 7" and "+8" convert; "9 " and "0x1" fall back, to 0 and 10.
    row("leading blank converts, trailing does not",
        "<Ethernet_IP1> 7</Ethernet_IP1><Ethernet_IP2>+8</Ethernet_IP2><Ethernet_IP3>9 </Ethernet_IP3>"
        "<Ethernet_IP4>0x1</Ethernet_IP4>",
        {{388, hex("0708000A")}});
    // Of two SM4 elements only the first, 128 (0x80), is used.
    row("first element counts", "<S7_Protocol_SM4>128</S7_Protocol_SM4><S7_Protocol_SM4>1</S7_Protocol_SM4>",
        {{44, hex("FFFFFF80")}});
    // 70000 − 65536 = 4464, 0x1170.
    row("port 70000 stores 4464", "<Ethernet_TCP_Port>70000</Ethernet_TCP_Port>", {{54, hex("7011")}});
    // The UDP port goes to 56 and 104, while the TCP port at 54 keeps its fallback 10001.
    row("udp port at both places", "<Ethernet_UDP_Port>20000</Ethernet_UDP_Port>",
        {{56, hex("204E")}, {104, hex("204E")}, {54, hex("1127")}});
    row("udp port -1 at both places", "<Ethernet_UDP_Port>-1</Ethernet_UDP_Port>",
        {{56, hex("FFFF")}, {104, hex("FFFF")}});
    row("time-out 250", "<S7_Protocol_TimeOut>250</S7_Protocol_TimeOut>", {{1434, hex("FA00")}});
    // 1.5 is no integer, so the fallback 100 (0x64) is stored.
    row("time-out 1.5 falls back", "<S7_Protocol_TimeOut>1.5</S7_Protocol_TimeOut>", {{1434, hex("6400")}});
    row("time-out 70000 stores 4464", "<S7_Protocol_TimeOut>70000</S7_Protocol_TimeOut>", {{1434, hex("7011")}});
}

void TestImage::keysEncode()
{
    QFETCH(QByteArray, body);
    QFETCH(Slices, slices);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, "<Par_Gen>" + body + "</Par_Gen>");
    ParGenBlockRead read;
    const QByteArray image = compile(path, &read);
    // Every row must load; the error text is shown if it does not.
    QVERIFY2(read.status == ParGenBlockRead::Status::Loaded, qPrintable(read.error));
    for (const auto& [offset, bytes] : slices) {
        QVERIFY2(image.mid(offset, bytes.size()) == bytes,
                 qPrintable(QStringLiteral("at %1: %2 instead of %3")
                                .arg(offset)
                                .arg(QString::fromLatin1(image.mid(offset, bytes.size()).toHex()),
                                     QString::fromLatin1(bytes.toHex()))));
    }
    // For every row the stored checksum must equal the byte sum, so Put_Block keeps it current
    // whatever key changed.
    QCOMPARE(ParBlockLayout::readNumber(
                 std::span<const quint8, 2048>(reinterpret_cast<const quint8*>(image.data()), 2048), L::Block_Checksum),
             byteSum(image, 2044));
}

void TestImage::savedRecordCompilesToTheCheckedNumbers_data()
{
    QTest::addColumn<bool>("defaults");
    QTest::newRow("defaults") << true;
    QTest::newRow("numbers as typed") << false;
}

// The record goes through the editor's save path: Controllo_Dati must accept it, SaveParGen writes
// it, and the saved file is compiled, so save and compile must agree on every value.
void TestImage::savedRecordCompilesToTheCheckedNumbers()
{
    QFETCH(bool, defaults);

    ParGenModel model;
    // Texts the checker accepts but plain parsing treats in its own way: " 10", "+1", "007" and
    // "-0" become 0A 01 07 00.
    if (!defaults) {
        model.S7_Protocol_IP1 = QStringLiteral(" 10");
        model.S7_Protocol_IP2 = QStringLiteral("+1");
        model.S7_Protocol_IP3 = QStringLiteral("007");
        model.S7_Protocol_IP4 = QStringLiteral("-0");
        model.S7_Protocol_EN_GAT = true;
        model.Ethernet_EN_GAT = true;
        model.Ethernet_GAT4 = QStringLiteral("254");
        model.Eth_Conn_Enable_DNS = true;
        model.Eth_Conn_Secondary_DNS3 = QStringLiteral("4");
        model.Eth_Conn_Secondary_DNS4 = QStringLiteral("4");
        model.S7_Protocol_Enable_Reset_TimeOut = true;
        model.S7_Protocol_Reset_TimeOut = QStringLiteral("3600");
        model.S7_Protocol_TimeOut = QStringLiteral("60000");
        model.Ethernet_TCP_Port = QStringLiteral("65535");
        model.Ethernet_UDP_Port = QStringLiteral("0");
        // The <, & and quotes must survive the write and read back unchanged at 1300.
        model.Eth_Conn_Device_Name = QStringLiteral("Line<3>&\"press\"");
        model.Eth_Conn_DHCP_Cable = true;
        model.Eth_Conn_DHCP_WiFi = true; // never written, so never compiled
    }
    QVERIFY(Controllo_Dati(model));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    QVERIFY(SaveParGen(model, path));
    const QByteArray image = compile(path);

    ExpectedBlock expected = ExpectedBlock::fixedValues();
    expected.le32(1620, 0x80000).put(1644, "1.000");
    // Equal to the empty-root image except the S7 address at 40, which ends in 05 instead of 0A.
    if (defaults) {
        expected.hex(40, "C0A80005").hex(44, "FFFFFF00").hex(48, "FFFFFFFF");
        expected.le16(54, 10001).le16(56, 10001).le16(104, 10001);
        expected.hex(388, "C0A8000A").hex(392, "FFFFFF00").hex(396, "FFFFFFFF");
        expected.le16(1434, 100);
    } else {
        // The S7 gateway is on with its parts at their fallbacks, giving C0A80001; Ethernet GAT4
        // 254 gives C0A800FE at 396.
        expected.hex(40, "0A010700").hex(44, "FFFFFF00").hex(48, "C0A80001");
        expected.le16(54, 65535).le16(56, 0).le16(104, 0);
        // 3600 s as milliseconds.
        expected.le32(276, 3600000);
        expected.hex(388, "C0A8000A").hex(392, "FFFFFF00").hex(396, "C0A800FE");
        expected.le16(1256, 1);
        expected.put(1300, "Line<3>&\"press\"");
        // DNS is on with secondary parts 3 and 4 set to 4, giving 08 08 04 04; the primary keeps
        // 8.8.8.8.
        expected.hex(1340, "08080404").hex(1420, "08080808");
        expected.le16(1434, 60000);
    }
    // The checksum is computed from the expected bytes rather than written out, so both rows share
    // one rule.
    expected.le32(2044, byteSum(expected.bytes, 2044));
    COMPARE_BLOCK(image, expected.bytes);
}

// Three files that are not well-formed XML.
void TestImage::unloadableFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut off") << QByteArray("<Par_Gen><S7_Protocol_IP1>1");
    QTest::newRow("not xml") << QByteArray("hello");
    QTest::newRow("empty file") << QByteArray();
}

// The block first loads a good file so it holds a non-default device name. A failed read must
// leave those bytes, report Failed with a message naming the line and the file, and leave the file
// on disk as it was.
void TestImage::unloadableFileChangesNothing()
{
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(good, "<Par_Gen><Eth_Conn_Device_Name>kept</Eth_Conn_Device_Name></Par_Gen>");
    writeBytes(path, bytes);

    Par_Block block;
    QVERIFY(block.Read_ParGen_Block(good).ok());
    const QByteArray before = blockBytes(block);
    const ParGenBlockRead read = block.Read_ParGen_Block(path);
    QCOMPARE(read.status, ParGenBlockRead::Status::Failed);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.contains(QStringLiteral("line")), qPrintable(read.error));
    QVERIFY2(read.error.contains(QStringLiteral("ParGen.xml")), qPrintable(read.error));
    COMPARE_BLOCK(blockBytes(block), before);
    QCOMPARE(readBytes(path), bytes);
}

void TestImage::unreadableFileReportsSystemText()
{
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root reads any file, so an unreadable file cannot be produced");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, "<Par_Gen/>");
    // Mode 0200 lets the owner write but not read, so opening for reading fails with the system's
    // text.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    Par_Block block;
    const QByteArray before = blockBytes(block);
    // The mode is restored right after this read, before any check can return early.
    const ParGenBlockRead read = block.Read_ParGen_Block(path);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    QCOMPARE(read.status, ParGenBlockRead::Status::Failed);
    // "ermission" matches with or without a capital P.
    QVERIFY2(read.error.contains(QStringLiteral("ermission")), qPrintable(read.error));
    COMPARE_BLOCK(blockBytes(block), before);
}

// Reading a file with non-default values and setting a rule count make the block differ from a
// fresh one. Set_Default_Block must then give back exactly a fresh Par_Block, with rule count,
// rule image address and checksum all zero, so the expected bytes are the no-file defaults without
// 0x80000 at 1620.
void TestImage::defaultsRebuildFromScratch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    ParGenModel model;
    model.Eth_Conn_Device_Name = QStringLiteral("previous");
    model.Eth_Conn_Enable_DNS = true;
    model.S7_Protocol_Enable_Reset_TimeOut = true;
    model.Eth_Conn_DHCP_Cable = true;
    QVERIFY(SaveParGen(model, path));

    Par_Block block;
    QVERIFY(block.Read_ParGen_Block(path).ok());
    block.setRuleImageAddress(0x80000);
    block.setRuleCount(17);
    std::vector<quint8> buffer(Par_Block::Size);
    QVERIFY(block.Put_Block(buffer, 0));
    QVERIFY(blockBytes(block) != blockBytes(Par_Block()));

    block.Set_Default_Block();
    COMPARE_BLOCK(blockBytes(block), blockBytes(Par_Block()));
    ExpectedBlock expected = ExpectedBlock::fixedValues();
    expected.hex(40, "C0A802CD").hex(44, "FFFFFF00").hex(48, "FFFFFFFF").le16(54, 10001).le16(56, 10001);
    COMPARE_BLOCK(blockBytes(block), expected.bytes);
}

void TestImage::putBlockPlacesChecksumAndStaysInBounds()
{
    Par_Block block;
    block.setRuleImageAddress(0x80000);
    // 1000 is 0x03E8, stored E8 03.
    block.setRuleCount(1000);
    QCOMPARE(block.number(L::Rule_Count), 1000u);

    std::vector<quint8> buffer(131072, 0xEE);
    // Written at 4096, Put_Block returns the end, 4096 + 2048 = 6144, and the copy in the buffer
    // matches the block's own bytes.
    QCOMPARE(block.Put_Block(buffer, 4096), std::optional<qsizetype>(4096 + 2048));
    const QByteArray image(reinterpret_cast<const char*>(buffer.data()) + 4096, 2048);
    COMPARE_BLOCK(image, blockBytes(block));
    // 3466 for the defaults, plus the bytes E8 03 of the rule count.
    QCOMPARE(block.number(L::Block_Checksum), 3466u + 0xE8 + 0x03);
    // The bytes just before and just after the block keep their 0xEE.
    QCOMPARE(buffer[4095], quint8(0xEE));
    QCOMPARE(buffer[6144], quint8(0xEE));

    // The checksum follows the last change before Put_Block.
    block.setRuleCount(0);
    QVERIFY(block.Put_Block(buffer, 0));
    // Back to count 0, so the sum returns to 3466.
    QCOMPARE(block.number(L::Block_Checksum), 3466u);

    // A block that does not fit is not written at all.
    std::vector<quint8> small(4000, 0xEE);
    // -1 starts before the buffer, 1953 + 2048 = 4001 is one past its 4000 bytes, and 4000 and
    // 5000 leave no room. Each must return nullopt with every byte still 0xEE.
    for (const qsizetype position : {qsizetype(-1), qsizetype(1953), qsizetype(4000), qsizetype(5000)}) {
        QCOMPARE(block.Put_Block(small, position), std::nullopt);
        QVERIFY(std::all_of(small.begin(), small.end(), [](quint8 b) { return b == 0xEE; }));
    }
    // 1952 + 2048 = 4000 fits exactly and returns the end, 4000.
    QCOMPARE(block.Put_Block(small, 1952), std::optional<qsizetype>(4000));
}

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
