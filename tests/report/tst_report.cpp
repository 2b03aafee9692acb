#include "TestSupport.h"

#include "app/SharedState.h"
#include "common/ShownText.h"
#include "datamap/DataFindings.h"
#include "image/BankDecode.h"
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "report/ConfigReport.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "s7access/S7ProtocolModel.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// The HTML page read back as a tree, so the tests look at its parts rather
// than at its bytes.
struct Node
{
    QString name;
    QXmlStreamAttributes attributes;
    QString ownText;
    std::vector<Node> children;

    QString attribute(const char* key) const { return attributes.value(QString::fromLatin1(key)).toString(); }

    QString text() const
    {
        QString all = ownText;
        for (const Node& child : children)
            all += child.text();
        return all;
    }

    void collect(const QString& element, std::vector<const Node*>& found) const
    {
        for (const Node& child : children) {
            if (child.name == element)
                found.push_back(&child);
            child.collect(element, found);
        }
    }
    std::vector<const Node*> all(const char* element) const
    {
        std::vector<const Node*> found;
        collect(QString::fromLatin1(element), found);
        return found;
    }

    const Node* byId(const QString& id) const
    {
        for (const Node& child : children) {
            if (child.attribute("id") == id)
                return &child;
            if (const Node* found = child.byId(id))
                return found;
        }
        return nullptr;
    }
};

// Parses well-formed (X)HTML; fails the test otherwise.
std::unique_ptr<Node> parseHtml(const QByteArray& html)
{
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            open.back()->children.push_back({reader.name().toString(), reader.attributes(), {}, {}});
            open.push_back(&open.back()->children.back());
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            open.back()->ownText += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        qWarning("%s at line %lld", qPrintable(reader.errorString()), reader.lineNumber());
        return nullptr;
    }
    return root;
}

// label -> value of the field tables under a node.
QMap<QString, QString> fieldsOf(const Node& node)
{
    QMap<QString, QString> fields;
    for (const Node* row : node.all("tr")) {
        const std::vector<const Node*> th = row->all("th");
        const std::vector<const Node*> td = row->all("td");
        if (th.size() == 1 && td.size() == 1)
            fields.insert(th[0]->text(), td[0]->text());
    }
    return fields;
}

QStringList cellsOf(const Node& row, const char* cell)
{
    QStringList cells;
    for (const Node* node : row.all(cell))
        cells.append(node->text());
    return cells;
}

struct Grid
{
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<bool> dimmed;
};

Grid gridOf(const Node& section)
{
    Grid grid;
    for (const Node* table : section.all("table")) {
        if (table->attribute("class") != u"grid")
            continue;
        for (const Node* row : table->all("tr")) {
            if (!row->all("th").empty()) {
                grid.headers = cellsOf(*row, "th");
            } else {
                grid.rows.push_back(cellsOf(*row, "td"));
                grid.dimmed.push_back(row->attribute("class") == u"disabled");
            }
        }
    }
    return grid;
}

QTemporaryDir* makeConfiguration(const std::function<void(ParGenModel&, S7ProtocolModel&)>& fill,
                                 const QString& name = QStringLiteral("Line 3"))
{
    auto* dir = new QTemporaryDir;
    const QString folder = dir->filePath(name);
    QDir().mkpath(folder);
    ParGenModel parameters;
    auto rules = std::make_unique<S7ProtocolModel>();
    rules->resetFresh();
    fill(parameters, *rules);
    if (!SaveParGen(parameters, parGenPath(folder)) || !rules->Save(s7ProtocolPath(folder))) {
        delete dir;
        return nullptr;
    }
    return dir;
}

void setRule(S7RuleList& list, int row, const QStringList& values)
{
    // Enable, address, port, type, data type, position, bit, mnemonic.
    list.setField(row, S7Field::Enable, values[0]);
    list.setField(row, S7Field::PLC_Address, values[1]);
    list.setField(row, S7Field::PLC_Port, values[2]);
    list.setField(row, S7Field::PLC_Type, QStringLiteral("S71500"));
    list.setField(row, S7Field::Rack, QStringLiteral("0"));
    list.setField(row, S7Field::Slot, QStringLiteral("1"));
    list.setField(row, S7Field::Data_Type, values[3]);
    list.setField(row, S7Field::String_Len, values[3] == u"String" ? QStringLiteral("6") : QString());
    list.setField(row, S7Field::Data_Identifier, QStringLiteral("DB"));
    list.setField(row, S7Field::DB_Number, QStringLiteral("7"));
    list.setField(row, S7Field::PLC_Area, QStringLiteral("Flags (M) (Merker)"));
    list.setField(row, S7Field::PLC_Add, QString::number(row * 2));
    list.setField(row, S7Field::PLC_Bit, QStringLiteral("0"));
    list.setField(row, S7Field::PollTime, QStringLiteral("500"));
    list.setField(row, S7Field::OnChange, QStringLiteral("Y"));
    list.setField(row, S7Field::OnCMD, QStringLiteral("N"));
    list.setField(row, S7Field::Position, values[4]);
    list.setField(row, S7Field::Bit, values[5]);
    list.setField(row, S7Field::Swap, QStringLiteral("N"));
    list.setField(row, S7Field::SwapWord, QStringLiteral("N"));
    list.setField(row, S7Field::Mnemonic, values[6]);
}

const QString Long_Mnemonic = QStringLiteral("Boiler <2> feed & return: temperature of the secondary circuit, "
                                             "scaled 0-100 %, \"raw\" counts");

// A small configuration: every kind of parameter row set away from its
// default, two PLCs, a disabled read rule between two enabled ones, and a
// read rule that shares bytes with the first.
void smallConfiguration(ParGenModel& p, S7ProtocolModel& rules)
{
    p.Eth_Conn_Device_Name = QStringLiteral("press-07");
    p.Eth_Conn_DHCP_Cable = true;
    p.Eth_Conn_Enable_DNS = true;
    p.Eth_Conn_Primary_DNS1 = QStringLiteral("10");
    p.Eth_Conn_Primary_DNS4 = QStringLiteral("53");
    p.S7_Protocol_IP4 = QStringLiteral("77");
    p.S7_Protocol_EN_GAT = true;
    p.S7_Protocol_GAT4 = QStringLiteral("254");
    p.S7_Protocol_TimeOut = QStringLiteral("250");
    p.S7_Protocol_Enable_Reset_TimeOut = true;
    p.S7_Protocol_Reset_TimeOut = QStringLiteral("60");
    p.Ethernet_TCP_Port = QStringLiteral("502");
    setRule(rules.readList(), 1, {"Y", "10.0.0.1", "102", "Real", "10", "0", "Tank level"});
    setRule(rules.readList(), 2, {"N", "10.0.0.1", "102", "Word", "40", "0", "Spare"});
    setRule(rules.readList(), 3, {"Y", "10.0.0.2", "102", "Word", "12", "0", Long_Mnemonic});
    setRule(rules.writeList(), 1, {"Y", "10.0.0.2", "102", "Bit", "0", "3", "Pump on"});
}

// A row element of S7_Protocol.xml with every attribute a loader asks for.
QByteArray rowElement(const char* type, int position, int bit)
{
    return QByteArray("<row Enable=\"Y\" PLC_Address=\"10.0.0.1\" PLC_Port=\"102\" PLC_Type=\"S71500\" Rack=\"0\" "
                      "Slot=\"1\" Data_Type=\"") +
           type +
           "\" String_Len=\"\" Data_Identifier=\"DB\" DB_Number=\"1\" PLC_Area=\"Flags (M) (Merker)\" PLC_Add=\"0\" "
           "PLC_Bit=\"0\" PollTime=\"100\" OnChange=\"N\" OnCMD=\"N\" Position=\"" +
           QByteArray::number(position) + "\" Bit=\"" + QByteArray::number(bit) +
           "\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>\n";
}

QString sha256Of(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256).toHex());
}

struct Run
{
    int exitCode = -1;
    QByteArray err;
};

// The real command line, with no display and no platform chosen for it.
Run runCli(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(GC_CLI_PATH), args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.err = process.readAllStandardError();
    return run;
}

// A PDF word with its box, as pdftotext -bbox gives it.
struct PdfWord
{
    QString text;
    QRectF box;
};

// The PDFs are read back with poppler's pdftotext and pdfinfo, which a
// Windows system seldom has; there the text of the Windows build's PDF is
// read by scripts/windows-tests.sh with the host's poppler instead.
#define GC_SKIP_WITHOUT_POPPLER()                                                                                      \
    do {                                                                                                               \
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())                                     \
            GC_SKIP_ON_WINDOWS("poppler's pdftotext and pdfinfo are not installed on this system");                    \
    } while (false)

// The words of each page of a PDF.
std::vector<std::vector<PdfWord>> pdfWords(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    std::vector<std::vector<PdfWord>> pages;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QRegularExpressionMatchIterator it = tag.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
        } else if (!pages.empty()) {
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            pages.back().push_back({m.captured(5), QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

// The CSS of a style element as selector -> its declarations (property ->
// value); enough for the flat rules the report writes.
QMap<QString, QMap<QString, QString>> cssRules(const QString& css)
{
    QMap<QString, QMap<QString, QString>> rules;
    for (const QString& block : css.split(u'}', Qt::SkipEmptyParts)) {
        const qsizetype open = block.indexOf(u'{');
        if (open < 0)
            continue;
        QMap<QString, QString>& declarations = rules[block.left(open).simplified()];
        for (const QString& declaration : block.mid(open + 1).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0)
                declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).simplified());
        }
    }
    return rules;
}

QString shippedLanguage(const char* name)
{
    return QStringLiteral(GC_SHIPPED_LANGUAGES_DIR "/") + QString::fromUtf8(name) + QStringLiteral(".lng");
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void htmlHoldsEverySection();
    void reportTiesToTheCompiledImage();
    void htmlFollowsTheLanguage();
    void unloadableFilesGiveNoReport_data();
    void unloadableFilesGiveNoReport();
    void configurationThatDoesNotCompile();
    void mapSvgDrawsEveryByte();
    void mapsNameTheRows();
    void checkBoxesPrintYOrN_data();
    void checkBoxesPrintYOrN();
    void htmlPrintsRuleTablesAcross();
    void fullConfigurationAsPdf();
    void hugeTextsAreCutOnPaper();
    void textsThatWouldActShowEscaped();
    void commandLine_data();
    void commandLine();
    void commandLineLanguageAndFailures();
};

void TestReport::htmlHoldsEverySection()
{
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    TextTable texts;
    texts.Fill_Default_Texts();
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 26));
    const ReportBuild build = buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, when);
    QVERIFY2(build.ok, qPrintable(build.error));
    const QByteArray html = reportToHtml(build.report);
    const std::unique_ptr<Node> page = parseHtml(html);
    QVERIFY(page);
    // Self-contained: styles inline, nothing fetched.
    QCOMPARE(page->all("style").size(), std::size_t(1));
    QVERIFY(page->all("link").empty());
    QVERIFY(page->all("script").empty());
    QVERIFY(!html.contains("http://www.w3.org/1999/xlink"));

    const Node* title = page->byId(QStringLiteral("title"));
    QVERIFY(title);
    QCOMPARE(title->all("h1").front()->text(), QStringLiteral("Configuration Report"));
    const QMap<QString, QString> head = fieldsOf(*title);
    QCOMPARE(head.value(QStringLiteral("Configuration")), QStringLiteral("Line 3"));
    QCOMPARE(head.value(QStringLiteral("Device Name (Hostname)")), QStringLiteral("press-07"));
    QCOMPARE(head.value(QStringLiteral("Program")),
             QStringLiteral("Brelvo - Configurator GC20417 - Ethernet / S7comm 1.000"));
    QCOMPARE(head.value(QStringLiteral("Date")), QStringLiteral("2026-03-14 09:26"));

    const Node* parameters = page->byId(QStringLiteral("parameters"));
    QVERIFY(parameters);
    QCOMPARE(parameters->all("h2").front()->text(), QStringLiteral("Set Communication"));
    QStringList groups;
    for (const Node* h3 : parameters->all("h3"))
        groups.append(h3->text());
    QCOMPARE(groups, QStringList({"1. Ethernet Connection", "2. S7comm", "3. Ethernet"}));
    const std::vector<const Node*> tables = parameters->all("table");
    QCOMPARE(tables.size(), std::size_t(3));
    const QMap<QString, QString> connection = fieldsOf(*tables[0]);
    QCOMPARE(connection.value(QStringLiteral("Obtain an IP Address Automatically (DHCP for Cable Connection)")),
             QStringLiteral("On"));
    QCOMPARE(connection.value(QStringLiteral("Enable DNS")), QStringLiteral("On"));
    QCOMPARE(connection.value(QStringLiteral("Primary DNS")), QStringLiteral("10.8.8.53"));
    QCOMPARE(connection.value(QStringLiteral("Secondary DNS")), QStringLiteral("8.8.8.8"));
    // No Wi-Fi on this converter: the row the window greys out for good is left out.
    QCOMPARE(connection.size(), 5);
    const QMap<QString, QString> s7 = fieldsOf(*tables[1]);
    QCOMPARE(s7.value(QStringLiteral("IP Address")), QStringLiteral("192.168.0.77"));
    QCOMPARE(s7.value(QStringLiteral("SubNet Mask")), QStringLiteral("255.255.255.0"));
    QCOMPARE(s7.value(QStringLiteral("Gateway")), QStringLiteral("On, 192.168.0.254"));
    QCOMPARE(s7.value(QStringLiteral("TimeOut")), QStringLiteral("250 ms"));
    QCOMPARE(s7.value(QStringLiteral("Reset TimeOut")), QStringLiteral("On, 60 s"));
    const QMap<QString, QString> ethernet = fieldsOf(*tables[2]);
    QCOMPARE(ethernet.value(QStringLiteral("IP Address")), QStringLiteral("192.168.0.10"));
    QCOMPARE(ethernet.value(QStringLiteral("Gateway")), QStringLiteral("Off"));
    QCOMPARE(ethernet.value(QStringLiteral("TCP Port")), QStringLiteral("502"));
    QCOMPARE(ethernet.value(QStringLiteral("UDP Port")), QStringLiteral("10001"));

    const Node* connections = page->byId(QStringLiteral("connections"));
    QVERIFY(connections);
    QVERIFY(connections->text().contains(QStringLiteral("2 of 10 connections")));
    const Grid plcs = gridOf(*connections);
    QCOMPARE(plcs.headers, QStringList({"PLC Address", "PLC Port", "Read rules", "Write rules"}));
    QCOMPARE(plcs.rows.size(), std::size_t(2));
    QCOMPARE(plcs.rows[0], QStringList({"10.0.0.1", "102", "1", "0"}));
    QCOMPARE(plcs.rows[1], QStringList({"10.0.0.2", "102", "1", "1"}));

    // The read rules: the editor's headers, the enabled rules in order, then
    // the disabled one marked for grey; every text whole.
    const Node* read = page->byId(QStringLiteral("read-rules"));
    QVERIFY(read);
    QCOMPARE(read->all("h2").front()->text(), QStringLiteral("S7comm Read"));
    QVERIFY(read->text().contains(QStringLiteral("2 enabled, 1 disabled")));
    const Grid readGrid = gridOf(*read);
    QCOMPARE(readGrid.headers.size(), 20);
    QCOMPARE(readGrid.headers.first(), QStringLiteral("N"));
    QCOMPARE(readGrid.headers[2], QStringLiteral("PLC Address"));
    QCOMPARE(readGrid.headers.last(), QStringLiteral("Mnemonic"));
    QCOMPARE(readGrid.rows.size(), std::size_t(3));
    QCOMPARE(readGrid.rows[0].first(), QStringLiteral("1"));
    QCOMPARE(readGrid.rows[1].first(), QStringLiteral("3"));
    QCOMPARE(readGrid.rows[2].first(), QStringLiteral("2"));
    QCOMPARE(readGrid.dimmed, std::vector<bool>({false, false, true}));
    QCOMPARE(readGrid.rows[1].last(), Long_Mnemonic);
    QCOMPARE(readGrid.rows[1][readGrid.headers.indexOf(QStringLiteral("Position"))], QStringLiteral("12"));
    QCOMPARE(readGrid.rows[2][readGrid.headers.indexOf(QStringLiteral("Enable"))], QStringLiteral("N"));

    const Node* write = page->byId(QStringLiteral("write-rules"));
    QVERIFY(write);
    const Grid writeGrid = gridOf(*write);
    QCOMPARE(writeGrid.headers.size(), 22);
    QVERIFY(writeGrid.headers.contains(QStringLiteral("On Change")));
    QVERIFY(writeGrid.headers.contains(QStringLiteral("On CMD")));
    QCOMPARE(writeGrid.rows.size(), std::size_t(1));
    QCOMPARE(writeGrid.rows[0].last(), QStringLiteral("Pump on"));

    // The maps as inline SVG, the findings below them.
    const Node* map = page->byId(QStringLiteral("data-map"));
    QVERIFY(map);
    const Node* readMap = page->byId(QStringLiteral("map-read"));
    const Node* writeMap = page->byId(QStringLiteral("map-write"));
    QVERIFY(readMap && writeMap);
    QCOMPARE(readMap->all("figcaption").front()->text(), QStringLiteral("S7comm Read: 4 of 1500 bytes used"));
    QCOMPARE(writeMap->all("figcaption").front()->text(), QStringLiteral("S7comm Write: 1 of 1500 bytes used"));
    QCOMPARE(readMap->all("svg").size(), std::size_t(1));
    QStringList findings;
    for (const Node* item : map->all("li"))
        findings.append(item->text());
    // Each finding names its rule's Mnemonic too, a long one cut.
    QCOMPARE(findings, QStringList({"[S7comm Read] Row 3 \"Boiler <2> feed & return: temperature\u2026\": "
                                    "bytes 12 - 13 share bits with row 1"}));

    const Node* image = page->byId(QStringLiteral("device-image"));
    QVERIFY(image);
    const QMap<QString, QString> imageFields = fieldsOf(*image);
    QCOMPARE(imageFields.value(QStringLiteral("Rule_Count")), QStringLiteral("3"));
    QVERIFY(imageFields.value(QStringLiteral("Block_Checksum")).contains(QStringLiteral(" (0x")));
    QCOMPARE(imageFields.value(QStringLiteral("SHA-256 bank1.bin")).size(), 64);
}

void TestReport::reportTiesToTheCompiledImage()
{
    // The sums on paper are those of the files the Update Device step
    // writes, and the checksum is the one the block carries.
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    const QString folder = dir->filePath(QStringLiteral("Line 3"));
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    QVERIFY(build.ok);
    QVERIFY(!QFileInfo::exists(bank1Path(folder))); // the report writes nothing into the configuration

    const CompileResult compiled = Compile_Images(parGenPath(folder), s7ProtocolPath(folder));
    QVERIFY(compiled.ok);
    QVERIFY(Write_Bank_Files(compiled.images, folder));
    const DecodeResult decoded = decodeBanks(compiled.images.bank1, compiled.images.bank2);
    QVERIFY(decoded.ok);
    QMap<QString, QString> fields;
    for (const ReportField& field : build.report.imageFields)
        fields.insert(field.label, field.value);
    QCOMPARE(fields.value(QStringLiteral("SHA-256 bank1.bin")), sha256Of(bank1Path(folder)));
    QCOMPARE(fields.value(QStringLiteral("SHA-256 bank2.bin")), sha256Of(bank2Path(folder)));
    QCOMPARE(fields.value(QStringLiteral("Rule_Count")), QString::number(decoded.banks.ruleCount));
    QCOMPARE(fields.value(QStringLiteral("Block_Checksum")),
             QStringLiteral("%1 (0x%2)")
                 .arg(decoded.banks.storedChecksum)
                 .arg(QStringLiteral("%1").arg(decoded.banks.storedChecksum, 8, 16, QLatin1Char('0')).toUpper()));
}

void TestReport::htmlFollowsTheLanguage()
{
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    for (const char* language : {"Italiano", "Deutsch", "Français", "Español"}) {
        TextTable texts;
        texts.Fill_Default_Texts();
        QVERIFY(texts.Load_Lang_File(shippedLanguage(language)));
        const ReportBuild build =
            buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, QDateTime::currentDateTime());
        QVERIFY(build.ok);
        const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
        QVERIFY(page);
        QCOMPARE(page->byId(QStringLiteral("title"))->all("h1").front()->text(), texts.text(Text_Report_Title));
        QCOMPARE(page->byId(QStringLiteral("read-rules"))->all("h2").front()->text(), texts.text(1214));
        QCOMPARE(gridOf(*page->byId(QStringLiteral("read-rules"))).headers[2], texts.text(1218));
        QVERIFY(fieldsOf(*page->byId(QStringLiteral("title"))).contains(texts.text(Text_Report_Configuration)));
    }
}

void TestReport::unloadableFilesGiveNoReport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("malformed parameters") << "ParGen.xml" << QByteArray("<Par_Gen><S7_Protocol_IP1>");
    QTest::newRow("malformed rules") << "S7_Protocol.xml" << QByteArray("<S7_Protocol><S7_Protocol_Read>");
    QTest::newRow("rules without a section")
        << "S7_Protocol.xml" << QByteArray("<S7_Protocol><S7_Protocol_Read/></S7_Protocol>");
}

void TestReport::unloadableFilesGiveNoReport()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    const QString folder = dir->filePath(QStringLiteral("Line 3"));
    writeBytes(QDir(folder).filePath(file), bytes);
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    QVERIFY(!build.ok);
    QVERIFY2(build.error.contains(file), qPrintable(build.error));
}

void TestReport::configurationThatDoesNotCompile()
{
    // More enabled rules than the converter holds: the lists still print,
    // and the paper says why there is no image instead of inventing one.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Too many"));
    QByteArray rows;
    for (int i = 0; i < 1025; ++i)
        rows += rowElement("Byte", i % 1500, 0);
    writeBytes(s7ProtocolPath(folder),
               "<S7_Protocol><S7_Protocol_Read>\n" + rows + "</S7_Protocol_Read><S7_Protocol_Write/></S7_Protocol>");
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    QVERIFY2(build.ok, qPrintable(build.error));
    QVERIFY(build.report.compileError.startsWith(QStringLiteral("The configuration cannot be compiled: ")));
    QVERIFY(build.report.maps.empty());
    QVERIFY(build.report.imageFields.empty());
    const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
    QVERIFY(page);
    QCOMPARE(gridOf(*page->byId(QStringLiteral("read-rules"))).rows.size(), std::size_t(512));
    for (const char* section : {"connections", "data-map", "device-image"})
        QVERIFY2(page->byId(QString::fromLatin1(section))->text().contains(build.report.compileError), section);
    QVERIFY(!reportToPdf(build.report).isEmpty());
}

void TestReport::mapSvgDrawsEveryByte()
{
    // One rect per whole byte, one eighth of a byte per Bit rule, one hatched
    // square per shared byte, and a frame per rule and line.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Map"));
    writeBytes(s7ProtocolPath(folder), "<S7_Protocol><S7_Protocol_Read>\n" + rowElement("DWord", 48, 0) +
                                           rowElement("Word", 50, 0) + rowElement("Bit", 1499, 5) +
                                           "</S7_Protocol_Read><S7_Protocol_Write/></S7_Protocol>");
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    QVERIFY2(build.ok, qPrintable(build.error));
    const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
    QVERIFY(page);
    const Node* figure = page->byId(QStringLiteral("map-read"));
    QVERIFY(figure);
    int fills = 0;
    int bits = 0;
    int shared = 0;
    for (const Node* group : figure->all("g")) {
        for (const Node* rect : group->all("rect")) {
            if (group->attribute("class") == u"fills")
                ++(rect->attribute("width") == u"10" ? fills : bits);
            else if (group->attribute("class") == u"shared")
                ++shared;
        }
    }
    QCOMPARE(fills, 4);  // bytes 48 to 51; 50 and 51 drawn once
    QCOMPARE(bits, 1);   // byte 1499, bit 5
    QCOMPARE(shared, 2); // bytes 50 and 51
    std::size_t frames = 0;
    for (const Node* group : figure->all("g")) {
        if (group->attribute("class") == u"frames")
            frames = group->all("rect").size();
    }
    QCOMPARE(frames, std::size_t(3)); // the DWord runs over two lines: 48-49 and 50-51; the Word one
    // Drawn without patterns or references, which some renderers lack.
    QVERIFY(figure->all("pattern").empty());
    QVERIFY(!reportToHtml(build.report).contains("url("));
}

void TestReport::mapsNameTheRows()
{
    // Each rule's row number is written into its block on the maps, in the
    // HTML page and in the PDF alike, where it fits: rows 1 to 104 take one
    // byte each (two digits fit a byte, three do not); row 105 a DWord from
    // byte 500 whose last byte row 107 shares, so its number goes into
    // bytes 500-502; row 107 has one byte of its own, too narrow for "107";
    // row 106 is a Bit.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Rows"));
    QByteArray rows;
    for (int row = 1; row <= 104; ++row)
        rows += rowElement("Byte", (row - 1) * 2, 0);
    rows += rowElement("DWord", 500, 0) + rowElement("Bit", 400, 3) + rowElement("Word", 503, 0);
    writeBytes(s7ProtocolPath(folder),
               "<S7_Protocol><S7_Protocol_Read>\n" + rows + "</S7_Protocol_Read><S7_Protocol_Write/></S7_Protocol>");
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build = buildConfigReport(folder, texts, QDateTime::currentDateTime());
    QVERIFY2(build.ok, qPrintable(build.error));
    QStringList expected;
    for (int row = 1; row <= 99; ++row)
        expected.append(QString::number(row));
    expected.append(QStringLiteral("105"));
    // The first byte of each row's block.
    const auto firstByte = [](int row) { return row == 105 ? 500 : (row - 1) * 2; };

    // The page: SVG text in the cells of the row's block (10 units a cell,
    // byte 0 at 30, 14).
    const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
    QVERIFY(page);
    QStringList inSvg;
    for (const Node* group : page->byId(QStringLiteral("map-read"))->all("g")) {
        if (group->attribute("class") != u"rows")
            continue;
        for (const Node* text : group->all("text")) {
            inSvg.append(text->text());
            const int byte = firstByte(text->text().toInt());
            const double x = text->attribute("x").toDouble();
            const double y = text->attribute("y").toDouble();
            QVERIFY2(x > 30 + mapColumn(byte) * 10 && x < 30 + (mapColumn(byte) + (byte == 500 ? 3 : 1)) * 10 &&
                         y > 14 + mapLine(byte) * 10 && y < 14 + (mapLine(byte) + 1) * 10,
                     qPrintable(text->text()));
        }
    }
    QCOMPARE(inSvg, expected);
    for (const Node* group : page->byId(QStringLiteral("map-write"))->all("g"))
        QVERIFY(group->attribute("class") != u"rows" || group->all("text").empty());

    // On paper: the words inside the read map's grid, between its "+0" and
    // its last line, each in its block's column and on its line (the byte
    // numbers left of the grid give the lines).
    GC_SKIP_WITHOUT_POPPLER();
    const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
    QVERIFY(writeReportFile(build.report, pdf));
    const std::vector<std::vector<PdfWord>> pages = pdfWords(pdf);
    const std::vector<PdfWord>* mapPage = nullptr;
    for (const std::vector<PdfWord>& words : pages) {
        if (std::any_of(words.begin(), words.end(), [](const PdfWord& w) { return w.text == u"+0"; })) {
            mapPage = &words;
            break;
        }
    }
    QVERIFY(mapPage);
    // The read map's "+0" is the upper one; its grid ends where its last
    // line does.
    std::vector<QRectF> zeros;
    const PdfWord* ten = nullptr;
    for (const PdfWord& word : *mapPage) {
        if (word.text == u"+0")
            zeros.push_back(word.box);
        else if (word.text == u"+10" && (!ten || word.box.top() < ten->box.top()))
            ten = &word;
    }
    QCOMPARE(zeros.size(), std::size_t(2));
    QVERIFY(ten);
    const QRectF zero =
        std::min(zeros[0], zeros[1], [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    const double bottom = std::max(zeros[0].top(), zeros[1].top());
    const double gridLeft = zero.left();
    const double cell = (ten->box.left() - gridLeft) / 10;
    QMap<int, double> lineMiddle; // by line, from the byte numbers left of the grid
    for (const PdfWord& word : *mapPage) {
        if (word.box.right() < gridLeft && word.box.top() > zero.bottom() && word.box.bottom() < bottom)
            lineMiddle.insert(word.text.toInt() / MapDrawing::Bytes_Per_Line, word.box.center().y());
    }
    QCOMPARE(lineMiddle.size(), MapDrawing::Lines);
    QStringList onPaper;
    for (const PdfWord& word : *mapPage) {
        if (word.box.left() < gridLeft || word.box.top() < zero.bottom() ||
            word.box.center().y() > lineMiddle.last() + cell / 2)
            continue;
        onPaper.append(word.text);
        const int byte = firstByte(word.text.toInt());
        const double x = word.box.center().x();
        QVERIFY2(x > gridLeft + mapColumn(byte) * cell &&
                     x < gridLeft + (mapColumn(byte) + (byte == 500 ? 3 : 1)) * cell &&
                     qAbs(word.box.center().y() - lineMiddle.value(mapLine(byte))) < cell / 2,
                 qPrintable(word.text));
    }
    onPaper.sort();
    expected.sort();
    QCOMPARE(onPaper, expected);
}

void TestReport::checkBoxesPrintYOrN_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("printed");
    // A box never set holds no text; the compile and the editor take every
    // text but "Y" for an unticked box.
    for (const char* field : {"Swap", "SwapWord"}) {
        for (bool write : {false, true}) {
            const QByteArray list = write ? "write " : "read ";
            QTest::newRow(list + field + " never set") << write << field << ""
                                                       << "N";
            QTest::newRow(list + field + " off") << write << field << "N"
                                                 << "N";
            QTest::newRow(list + field + " on") << write << field << "Y"
                                                << "Y";
        }
    }
    for (const char* field : {"OnChange", "OnCMD"}) {
        QTest::newRow(QByteArray("write ") + field + " never set") << true << field << ""
                                                                   << "N";
        QTest::newRow(QByteArray("write ") + field + " on") << true << field << "Y"
                                                            << "Y";
    }
    QTest::newRow("read Swap in lower case") << false << "Swap"
                                             << "y"
                                             << "N";
    QTest::newRow("read Enable never set") << false << "Enable"
                                           << ""
                                           << "N";
    QTest::newRow("write Enable never set") << true << "Enable"
                                            << ""
                                            << "N";
}

void TestReport::checkBoxesPrintYOrN()
{
    // Every check box of both rule tables prints as Y or N: the same
    // ReportTable feeds the page and the PDF.
    QFETCH(bool, write);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, printed);
    const S7ListKind kind = write ? S7ListKind::Write : S7ListKind::Read;
    S7Field which = S7Field::Enable;
    for (S7Field candidate : s7ListFields(kind)) {
        if (s7FieldName(candidate) == field)
            which = candidate;
    }
    QCOMPARE(s7FieldName(which), field);
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration([&](ParGenModel& p, S7ProtocolModel& rules) {
        smallConfiguration(p, rules);
        // A second rule of each list, so the one changed is not the last.
        setRule(rules.readList(), 4, {"Y", "10.0.0.1", "102", "Word", "80", "0", "Other"});
        setRule(rules.writeList(), 2, {"Y", "10.0.0.1", "102", "Word", "80", "0", "Other"});
        rules.list(kind).setField(1, which, value);
    }));
    QVERIFY(dir);
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build =
        buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, QDateTime::currentDateTime());
    QVERIFY2(build.ok, qPrintable(build.error));
    const ReportTable& table = build.report.rules[write ? 1 : 0].table;
    const qsizetype column = table.headers.indexOf(texts.text(s7HeaderTextIndex(kind, which)));
    QVERIFY(column > 0);
    // Row 1 of the list, wherever the table puts it; every other box as it
    // was set, "Y" or "N".
    bool found = false;
    for (const ReportTable::Row& row : table.rows) {
        for (S7Field box : s7ListFields(kind)) {
            if (s7FieldEditorKind(box) != EditorKind::CheckBox)
                continue;
            const QString& cell = row.cells[table.headers.indexOf(texts.text(s7HeaderTextIndex(kind, box)))];
            QVERIFY2(cell == u"Y" || cell == u"N", qPrintable(cell));
        }
        if (row.cells.first() == u"1") {
            found = true;
            QCOMPARE(row.cells[column], printed);
        }
    }
    QVERIFY(found);

    const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
    QVERIFY(page);
    const Grid grid = gridOf(*page->byId(write ? QStringLiteral("write-rules") : QStringLiteral("read-rules")));
    const auto rowOne = std::find_if(grid.rows.begin(), grid.rows.end(),
                                     [](const QStringList& cells) { return cells.first() == u"1"; });
    QVERIFY(rowOne != grid.rows.end());
    QCOMPARE(rowOne->value(int(column)), printed);
}

void TestReport::htmlPrintsRuleTablesAcross()
{
    // Printed from a browser, the page follows the PDF: the rule tables on
    // landscape sheets of their own, headings kept with what follows them,
    // table rows never cut; the page stays one self-contained XML document.
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build =
        buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, QDateTime::currentDateTime());
    QVERIFY(build.ok);
    const std::unique_ptr<Node> page = parseHtml(reportToHtml(build.report));
    QVERIFY(page);
    const std::vector<const Node*> styles = page->all("style");
    QCOMPARE(styles.size(), std::size_t(1));
    const QMap<QString, QMap<QString, QString>> css = cssRules(styles.front()->text());

    QVERIFY(css.value(QStringLiteral("@page")).value(QStringLiteral("size")).contains(QStringLiteral("A4")));
    QVERIFY(!css.value(QStringLiteral("@page")).value(QStringLiteral("size")).contains(QStringLiteral("landscape")));
    QCOMPARE(css.value(QStringLiteral("@page rules")).value(QStringLiteral("size")), QStringLiteral("A4 landscape"));
    const QMap<QString, QString> ruleSections = css.value(QStringLiteral("section.rules"));
    QCOMPARE(ruleSections.value(QStringLiteral("page")), QStringLiteral("rules"));
    QCOMPARE(ruleSections.value(QStringLiteral("break-before")), QStringLiteral("page"));
    QCOMPARE(ruleSections.value(QStringLiteral("page-break-before")), QStringLiteral("always"));
    // Only the rule tables go across.
    QStringList across;
    for (const Node* section : page->all("section")) {
        if (section->attribute("class").split(u' ').contains(QStringLiteral("rules")))
            across.append(section->attribute("id"));
    }
    QCOMPARE(across, QStringList({"read-rules", "write-rules"}));

    // Whatever selects a heading keeps it with what follows.
    for (const char* heading : {"h1", "h2", "h3", "figcaption"}) {
        bool kept = false;
        for (auto it = css.cbegin(); it != css.cend(); ++it) {
            QStringList selectors = it.key().split(u',');
            for (QString& selector : selectors)
                selector = selector.trimmed();
            if (selectors.contains(QString::fromLatin1(heading)) &&
                it.value().value(QStringLiteral("break-after")) == u"avoid" &&
                it.value().value(QStringLiteral("page-break-after")) == u"avoid")
                kept = true;
        }
        QVERIFY2(kept, heading);
    }
    const QMap<QString, QString> rows = css.value(QStringLiteral("table.grid tr"));
    QCOMPARE(rows.value(QStringLiteral("break-inside")), QStringLiteral("avoid"));
    QCOMPARE(rows.value(QStringLiteral("page-break-inside")), QStringLiteral("avoid"));
    QCOMPARE(css.value(QStringLiteral("table.grid thead")).value(QStringLiteral("display")),
             QStringLiteral("table-header-group"));
}

void TestReport::fullConfigurationAsPdf()
{
    // 512 + 512 rules through the real command line: A4 pages, upright for
    // the text and the maps, across for the rule tables; every page's footer
    // names the configuration and says "n / N"; every rule page starts with
    // the header row; every rule is printed once.
    const auto full = [](ParGenModel&, S7ProtocolModel& rules) {
        const char* types[] = {"Word", "Real", "Bit", "DInt", "String", "Byte"};
        for (S7RuleList* list : {&rules.readList(), &rules.writeList()}) {
            for (int row = 1; row <= S7RuleList::Rule_Count; ++row) {
                setRule(*list, row,
                        {row % 50 == 0 ? "N" : "Y", QStringLiteral("10.0.%1.%2").arg(row % 2).arg(row % 5 + 1), "102",
                         QString::fromLatin1(types[row % 6]), QString::number(row * 2 % 1500), QString::number(row % 8),
                         row % 7 == 0 ? QStringLiteral("M%1 %2").arg(row).arg(Long_Mnemonic)
                                      : QStringLiteral("M%1 pump status").arg(row)});
            }
        }
    };
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(full, QStringLiteral("Plant 7 press")));
    QVERIFY(dir);
    const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
    const Run run = runCli(
        {QStringLiteral("report"), dir->filePath(QStringLiteral("Plant 7 press")), QStringLiteral("--output"), pdf});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QVERIFY(readBytes(pdf).startsWith("%PDF-"));

    GC_SKIP_WITHOUT_POPPLER();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1000"), pdf});
    if (!info.waitForFinished(60000) && info.error() == QProcess::FailedToStart)
        QFAIL("pdfinfo is missing: install poppler-utils (scripts/setup.sh does)");
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(infoText);
    QVERIFY2(pagesMatch.hasMatch(), qPrintable(infoText));
    const int pages = pagesMatch.captured(1).toInt();
    QStringList sizes;
    QRegularExpressionMatchIterator sizeMatches =
        QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts")).globalMatch(infoText);
    while (sizeMatches.hasNext()) {
        const QRegularExpressionMatch m = sizeMatches.next();
        const double width = m.captured(1).toDouble();
        const double height = m.captured(2).toDouble();
        const auto near = [](double a, double b) { return qAbs(a - b) < 1; };
        QVERIFY2((near(width, 595.28) && near(height, 841.89)) || (near(width, 841.89) && near(height, 595.28)),
                 qPrintable(m.captured(0)));
        sizes.append(width < height ? QStringLiteral("upright") : QStringLiteral("across"));
    }
    QCOMPARE(sizes.size(), pages);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QStringList pageTexts = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    QVERIFY(pageTexts.size() >= pages);
    // 512 rules a list at some 40 a page, each list on pages of its own.
    QVERIFY2(pages >= 28 && pages <= 60, qPrintable(QString::number(pages)));
    int rulePages = 0;
    QSet<QString> mnemonics;
    int mnemonicLines = 0;
    for (int page = 0; page < pages; ++page) {
        const QString& pageText = pageTexts[page];
        const QStringList lines = pageText.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), qPrintable(QString::number(page + 1)));
        const QString footer = lines.last().simplified();
        QVERIFY2(footer.startsWith(QStringLiteral("Plant 7 press ")), qPrintable(footer));
        QVERIFY2(footer.endsWith(QStringLiteral(" %1 / %2").arg(page + 1).arg(pages)), qPrintable(footer));
        if (sizes[page] == u"across") {
            ++rulePages;
            const int header = pageText.indexOf(QStringLiteral("Mnemonic"));
            QVERIFY2(header >= 0, qPrintable(QString::number(page + 1)));
            const QRegularExpression rule(QStringLiteral("\\bM(\\d+) "));
            QRegularExpressionMatchIterator found = rule.globalMatch(pageText);
            while (found.hasNext()) {
                const QRegularExpressionMatch m = found.next();
                // No rule line comes before the header row of its page.
                QVERIFY(m.capturedStart() > header);
                mnemonics.insert(m.captured(1));
                ++mnemonicLines;
            }
        }
    }
    QCOMPARE(sizes.first(), QStringLiteral("upright"));
    QCOMPARE(sizes.last(), QStringLiteral("upright"));
    QVERIFY(rulePages >= 20);
    QCOMPARE(mnemonics.size(), 512);
    QCOMPARE(mnemonicLines, 1024); // each row of each list once
    QVERIFY(pageTexts.first().contains(QStringLiteral("Configuration Report")));
    QVERIFY(pageTexts.first().contains(QStringLiteral("Set Communication")));
    bool mapPage = false;
    for (int page = 0; page < pages; ++page)
        mapPage = mapPage || (sizes[page] == u"upright" && pageTexts[page].contains(QStringLiteral("Data Map")) &&
                              pageTexts[page].contains(QStringLiteral("of 1500 bytes used")));
    QVERIFY(mapPage);
    QVERIFY(pageTexts[pages - 1].contains(QStringLiteral("Block_Checksum")));
}

void TestReport::hugeTextsAreCutOnPaper()
{
    // Texts of pages (a device name or a Mnemonic of 60 000 characters) are
    // cut on paper after a quarter of a page, with an ellipsis; the HTML page
    // keeps them whole.
    const QString huge = QStringLiteral("word ").repeated(12000);
    const auto hostile = [&huge](ParGenModel& p, S7ProtocolModel& rules) {
        p.Eth_Conn_Device_Name = huge;
        for (int row = 1; row <= 8; ++row)
            setRule(rules.readList(), row, {"Y", "10.0.0.1", "102", "Word", QString::number(row * 2), "0", huge});
    };
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(hostile));
    QVERIFY(dir);
    TextTable texts;
    texts.Fill_Default_Texts();
    const ReportBuild build =
        buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, QDateTime::currentDateTime());
    QVERIFY(build.ok);
    QVERIFY(reportToHtml(build.report).contains(huge.toUtf8()));
    GC_SKIP_WITHOUT_POPPLER();
    const QString pdf = dir->filePath(QStringLiteral("huge.pdf"));
    QVERIFY(writeReportFile(build.report, pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const qsizetype pages = printed.count(u'\f');
    // The parameters page, two pages of eight quarter-page rows, the empty
    // write list, the maps and the findings: far from the 80 pages the
    // texts would fill.
    QVERIFY2(pages >= 4 && pages <= 8, qPrintable(QString::number(pages)));
    // The device name in the title block and under Ethernet Connection, and
    // the eight Mnemonics.
    QCOMPARE(printed.count(QChar(0x2026)), qsizetype(10));
}

// A language file, the device name and a Mnemonic may hold control characters
// and bidirectional overrides: the page stays well-formed XML and the page
// and the paper show each such character escaped, never acting on the text
// around it (the device name "devname" + U+202E + "?" would print reversed).
void TestReport::textsThatWouldActShowEscaped()
{
    const auto hostile = [](ParGenModel& p, S7ProtocolModel& rules) {
        smallConfiguration(p, rules);
        p.Eth_Conn_Device_Name = QStringLiteral("devname\u202e?");
        rules.readList().setField(1, S7Field::Mnemonic, QStringLiteral("Tank\u2066level\u009b"));
    };
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(hostile));
    QVERIFY(dir);
    const QString language = dir->filePath(QStringLiteral("Hostile.lng"));
    writeBytes(language, "STR1600 = Report\x1b]0;owned\x07 of the day\r\n"
                         "STR930 = Device\x01name\r\n");
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(language));
    QCOMPARE(texts.text(Text_Report_Title), QStringLiteral("Report\x1b]0;owned\x07 of the day"));
    const ReportBuild build =
        buildConfigReport(dir->filePath(QStringLiteral("Line 3")), texts, QDateTime::currentDateTime());
    QVERIFY(build.ok);

    const QByteArray html = reportToHtml(build.report);
    const std::unique_ptr<Node> page = parseHtml(html);
    QVERIFY(page);
    QCOMPARE(page->byId(QStringLiteral("title"))->all("h1").front()->text(),
             QStringLiteral("Report\\x1b]0;owned\\x07 of the day"));
    const QMap<QString, QString> title = fieldsOf(*page->byId(QStringLiteral("title")));
    QCOMPARE(title.value(QStringLiteral("Device\\x01name")), QStringLiteral("devname\\u202e?"));
    QVERIFY(gridOf(*page->byId(QStringLiteral("read-rules")))
                .rows.front()
                .contains(QStringLiteral("Tank\\u2066level\\u009b")));
    const QString pageText = QString::fromUtf8(html);
    for (const QChar c : pageText)
        QVERIFY2(c == u'\n' || !isEscapedWhenShown(c.unicode()), qPrintable(QString::number(c.unicode(), 16)));

    GC_SKIP_WITHOUT_POPPLER();
    const QString pdf = dir->filePath(QStringLiteral("hostile.pdf"));
    QVERIFY(writeReportFile(build.report, pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* shown : {"devname\\u202e?", "Report\\x1b]0;owned\\x07", "Device\\x01name"})
        QVERIFY2(printed.contains(QString::fromLatin1(shown)), shown);
    for (const QChar c : {QChar(0x1b), QChar(0x202e), QChar(0x2066), QChar(0x9b), QChar(0x01)})
        QVERIFY(!printed.contains(c));
}

void TestReport::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no output") << QStringList{"report", "@"} << 2 << "usage: gc20417-cli report";
    QTest::newRow("output without name") << QStringList{"report", "@", "--output"} << 2 << "usage:";
    QTest::newRow("two folders") << QStringList{"report", "@", "@", "--output", "@/r.pdf"} << 2 << "usage:";
    QTest::newRow("unknown option") << QStringList{"report", "@", "--outptu", "@/r.pdf"} << 2 << "usage:";
    QTest::newRow("other ending") << QStringList{"report", "@", "--output", "@/r.txt"} << 2 << "must end in .pdf";
    QTest::newRow("no folder") << QStringList{"report", "@/nothing", "--output", "@/r.pdf"} << 1
                               << "no configuration folder";
    QTest::newRow("missing output folder") << QStringList{"report", "@", "--output", "@/none/r.html"} << 1 << "r.html";
    QTest::newRow("output is a folder") << QStringList{"report", "@", "--output", "@/bin.html"} << 1 << "bin.html";
    QTest::newRow("html") << QStringList{"report", "@", "--output", "@/r.html"} << 0 << "";
    QTest::newRow("pdf, any letter case") << QStringList{"report", "@", "--output", "@/R.PDF"} << 0 << "";
}

void TestReport::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    const QString folder = dir->filePath(QStringLiteral("Line 3"));
    QVERIFY(QDir(folder).mkdir(QStringLiteral("bin.html")));
    for (QString& arg : args)
        arg.replace(u'@', folder);
    const Run run = runCli(args);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    const QString output = args.value(args.indexOf(QStringLiteral("--output")) + 1);
    if (exitCode == 0) {
        QVERIFY(run.err.isEmpty());
        const QByteArray bytes = readBytes(output);
        QVERIFY(bytes.startsWith(output.endsWith(u".html") ? QByteArray("<!DOCTYPE html>") : QByteArray("%PDF-")));
    } else if (!output.isEmpty() && output != folder && !output.endsWith(u"bin.html")) {
        QVERIFY(!QFileInfo::exists(output));
    }
}

void TestReport::commandLineLanguageAndFailures()
{
    std::unique_ptr<QTemporaryDir> dir(makeConfiguration(smallConfiguration));
    QVERIFY(dir);
    const QString folder = dir->filePath(QStringLiteral("Line 3"));
    const QString html = dir->filePath(QStringLiteral("r.html"));

    const Run german = runCli({"report", folder, "--output", html, "--language", shippedLanguage("Deutsch")});
    QVERIFY2(german.exitCode == 0, german.err.constData());
    TextTable texts;
    texts.Fill_Default_Texts();
    QVERIFY(texts.Load_Lang_File(shippedLanguage("Deutsch")));
    const std::unique_ptr<Node> page = parseHtml(readBytes(html));
    QVERIFY(page);
    QCOMPARE(page->byId(QStringLiteral("title"))->all("h1").front()->text(), texts.text(Text_Report_Title));

    const Run noLanguage = runCli({"report", folder, "--output", html, "--language", folder + "/None.lng"});
    QCOMPARE(noLanguage.exitCode, 1);
    QVERIFY(noLanguage.err.contains("None.lng"));

    // A file that cannot be loaded: exit 1 with the loader's message, and the
    // report written before stays as it was.
    const QByteArray before = readBytes(html);
    writeBytes(parGenPath(folder), "<Par_Gen><S7_Protocol_IP1>");
    const Run broken = runCli({"report", folder, "--output", html});
    QCOMPARE(broken.exitCode, 1);
    QVERIFY2(broken.err.contains("ParGen.xml"), broken.err.constData());
    QCOMPARE(readBytes(html), before);

    // A link where the report should go is not written through.
    QVERIFY(QFile::remove(parGenPath(folder)));
    const QString target = dir->filePath(QStringLiteral("elsewhere.html"));
    writeBytes(target, "mine");
    const QString link = dir->filePath(QStringLiteral("link.html"));
    GC_MAKE_LINK(target, link);
    const Run linked = runCli({"report", folder, "--output", link});
    QCOMPARE(linked.exitCode, 1);
    QCOMPARE(readBytes(target), QByteArray("mine"));

    // Without its module beside it the command says so.
    const QString alone = dir->filePath(QStringLiteral("alone/") + QFileInfo(QStringLiteral(GC_CLI_PATH)).fileName());
    QVERIFY(QDir().mkpath(QFileInfo(alone).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral(GC_CLI_PATH), alone));
    QProcess lonely;
    lonely.start(alone, {QStringLiteral("report"), folder, QStringLiteral("--output"), html});
    QVERIFY(lonely.waitForFinished(60000));
    QCOMPARE(lonely.exitCode(), 1);
    QVERIFY(lonely.readAllStandardError().contains("cannot load the report module"));

    // The compile does not load Qt Gui; only the report does.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        QProcess compile;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        compile.setProcessEnvironment(environment);
        compile.start(QStringLiteral(GC_CLI_PATH), {QStringLiteral("compile"), folder});
        QVERIFY(compile.waitForFinished(60000));
        QCOMPARE(compile.exitCode(), 0);
        const QByteArray loaded = compile.readAllStandardError();
        QVERIFY2(loaded.contains("libQt6Core"), "LD_DEBUG lists no library here");
        QVERIFY(!loaded.contains("libQt6Gui"));
    }
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
