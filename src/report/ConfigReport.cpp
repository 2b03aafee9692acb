#include "report/ConfigReport.h"

#include "app/SharedState.h"
#include "common/Conversion.h"
#include "common/IpParsers.h"
#include "common/Paths.h"
#include "common/ShownText.h"
#include "datamap/DataFindingTexts.h"
#include "image/BankDecode.h"
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenLayout.h"
#include "params/ParGenModel.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

constexpr int Text_Set_Communication = 20;
constexpr int Text_Device_Name = 930;

// A field as printed: an empty value would read as a gap in the paper.
ReportField shownField(const QString& label, const QString& value)
{
    return {label, value.trimmed().isEmpty() ? QStringLiteral("\u2014") : value};
}

QString fieldText(const ParGenModel& model, QStringView name)
{
    const ParGenField* field = findParGenField(name);
    if (!field)
        return {};
    return field->kind == ParGenField::Kind::Text ? model.*(field->text) : QString();
}

bool flagOn(const ParGenModel& model, QStringView name)
{
    const ParGenField* field = findParGenField(name);
    return field && field->kind == ParGenField::Kind::Flag && model.*(field->flag);
}

// The value a row of the Set Communication window shows, as one text: an
// address as its four octets, a time with its unit, a flag as On or Off, and
// a flag with a value as the value when it is on.
QString rowValue(const ParGenModel& model, const ParGenRow& row, const TextTable& texts)
{
    QString value;
    if (row.right == ParGenRow::Right::Octets) {
        QStringList octets;
        for (int n = 1; n <= 4; ++n)
            octets.append(fieldText(model, octetName(row.field, n)));
        value = octets.join(QLatin1Char('.'));
    } else if (row.right == ParGenRow::Right::Edit) {
        value = fieldText(model, row.field);
        if (row.field == u"S7_Protocol_TimeOut")
            value += QStringLiteral(" ms");
        else if (row.field == u"S7_Protocol_Reset_TimeOut")
            value += QStringLiteral(" s");
    }
    if (row.left != ParGenRow::Left::CheckBox)
        return value;
    if (!flagOn(model, row.flag))
        return texts.text(Text_Report_Off);
    return value.isEmpty() ? texts.text(Text_Report_On) : texts.text(Text_Report_On) + QStringLiteral(", ") + value;
}

std::vector<ReportGroup> parameterGroups(const ParGenModel& model, const TextTable& texts)
{
    std::vector<ReportGroup> groups;
    for (const ParGenPanel& panel : ParGen_Panels) {
        ReportGroup group{panel.number.toString() + texts.text(panel.title), {}};
        for (const ParGenRow& row : panel.rows) {
            // The converter has no Wi-Fi: the window shows that row greyed
            // out for good, and paper has no use for it.
            if (row.enabled == ParGenRow::Enabled::Never)
                continue;
            group.fields.push_back(shownField(texts.text(row.caption), rowValue(model, row, texts)));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

bool ruleEnabled(const S7RuleList& list, int rule)
{
    // The compile takes a rule exactly when its Enable is "Y".
    return list.field(rule, S7Field::Enable) == u"Y";
}

bool blankRule(const S7RuleList& list, int rule)
{
    for (S7Field field : list.fields()) {
        if (field != S7Field::Enable && !list.field(rule, field).trimmed().isEmpty())
            return false;
    }
    return true;
}

// A cell as the editor shows it. A check box is ticked exactly when its
// field is "Y" (as the compile reads it); any other text, the empty one of a
// box never set included, is an unticked box: "N" on paper too.
QString cellText(const S7RuleList& list, int rule, S7Field field)
{
    const QString& text = list.field(rule, field);
    if (s7FieldEditorKind(field) == EditorKind::CheckBox)
        return flagYesText(isFlagYes(text));
    return text;
}

ReportRules ruleSection(const S7RuleList& list, const TextTable& texts)
{
    const S7ListKind kind = list.kind();
    ReportRules section;
    section.id = kind == S7ListKind::Read ? QStringLiteral("read-rules") : QStringLiteral("write-rules");
    section.title = texts.text(kind == S7ListKind::Read ? Text_Tab_Read : Text_Tab_Write);
    ReportTable& table = section.table;
    table.headers.append(
        texts.text(kind == S7ListKind::Read ? Text_Row_Number_Header_Read : Text_Row_Number_Header_Write));
    for (S7Field field : list.fields()) {
        if (field == S7Field::Mnemonic)
            table.wrapColumn = int(table.headers.size());
        table.headers.append(texts.text(s7HeaderTextIndex(kind, field)));
    }
    // Enabled rules first, in their order; the disabled ones after them.
    const int rows = s7CsvRowCount(list);
    int enabled = 0;
    int disabled = 0;
    for (bool wanted : {true, false}) {
        for (int rule = 1; rule <= rows; ++rule) {
            if (ruleEnabled(list, rule) != wanted || blankRule(list, rule))
                continue;
            ReportTable::Row row;
            row.dimmed = !wanted;
            row.cells.append(QString::number(rule));
            for (S7Field field : list.fields())
                row.cells.append(cellText(list, rule, field));
            table.rows.push_back(std::move(row));
            ++(wanted ? enabled : disabled);
        }
    }
    section.summary = table.rows.empty()
                          ? texts.text(Text_Report_No_Rules)
                          : QString::number(enabled) + texts.text(Text_Report_Enabled) + QStringLiteral(", ") +
                                QString::number(disabled) + texts.text(Text_Report_Disabled);
    return section;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void addImage(ConfigReport& report, const BankImages& images, const S7ProtocolModel& rules, const TextTable& texts)
{
    const DataMap map = analyseImages(images);

    report.connectionsSummary = QString::number(map.connections.size()) + texts.text(Text_Of_10_Connections);
    for (const DataConnection& connection : map.connections)
        report.connections.rows.push_back(
            {{ipAddressText(connection.address), QString::number(connection.port),
              QString::number(connection.readRules), QString::number(connection.writeRules)},
             false});

    for (S7ListKind list : {S7ListKind::Read, S7ListKind::Write}) {
        const std::size_t index = dataListIndex(list);
        report.maps.push_back({list == S7ListKind::Read ? QStringLiteral("map-read") : QStringLiteral("map-write"),
                               texts.text(list == S7ListKind::Read ? Text_Tab_Read : Text_Tab_Write) +
                                   QStringLiteral(": ") + QString::number(map.bytesUsed[index]) +
                                   texts.text(Text_Bytes_Used),
                               drawDataMap(map, list)});
    }
    for (const DataFinding& finding : map.findings)
        report.findings.append(
            datamaptexts::findingText(finding, texts, datamaptexts::findingMnemonic(rules, finding.list, finding.row)));
    if (report.findings.isEmpty())
        report.findings.append(texts.text(Text_No_Findings));

    // As the block holds them.
    const DecodedBanks banks = decodeBanks(images.bank1, images.bank2).banks;
    const quint32 checksum = banks.storedChecksum;
    report.imageFields = {
        {QStringLiteral("Rule_Count"), QString::number(banks.ruleCount)},
        {QStringLiteral("Block_Checksum"),
         QStringLiteral("%1 (0x%2)")
             .arg(checksum)
             .arg(QStringLiteral("%1").arg(checksum, 8, 16, QLatin1Char('0')).toUpper())},
        {QStringLiteral("SHA-256 bank1.bin"), sha256(images.bank1)},
        {QStringLiteral("SHA-256 bank2.bin"), sha256(images.bank2)},
    };
}

// Every text of the report as the page and the paper show it (shownText): a
// language file, the device name or a Mnemonic may hold control characters,
// which no XML page can hold and which paper shows as nothing, or a
// bidirectional override, which would print the text after it reversed.
void showEscaped(ConfigReport& report)
{
    const auto fields = [](std::vector<ReportField>& list) {
        for (ReportField& field : list) {
            field.label = shownText(field.label);
            field.value = shownText(field.value);
        }
    };
    const auto table = [](ReportTable& grid) {
        for (QString& header : grid.headers)
            header = shownText(header);
        for (ReportTable::Row& row : grid.rows) {
            for (QString& cell : row.cells)
                cell = shownText(cell);
        }
    };
    for (QString* text :
         {&report.title, &report.configurationName, &report.dateTime, &report.parametersTitle, &report.connectionsTitle,
          &report.connectionsSummary, &report.disabledNote, &report.mapTitle, &report.sharedBytesLegend,
          &report.findingsTitle, &report.imageTitle, &report.imageNote, &report.compileError})
        *text = shownText(*text);
    fields(report.titleFields);
    for (ReportGroup& group : report.parameters) {
        group.title = shownText(group.title);
        fields(group.fields);
    }
    table(report.connections);
    for (ReportRules& rules : report.rules) {
        rules.title = shownText(rules.title);
        rules.summary = shownText(rules.summary);
        table(rules.table);
    }
    for (ReportMap& map : report.maps)
        map.title = shownText(map.title);
    for (QString& finding : report.findings)
        finding = shownText(finding);
    fields(report.imageFields);
}

} // namespace

bool hasDimmedRows(const ReportTable& table)
{
    return std::any_of(table.rows.begin(), table.rows.end(), [](const ReportTable::Row& row) { return row.dimmed; });
}

ReportBuild buildConfigReport(const QString& folder, const TextTable& texts, const QDateTime& when)
{
    // Each file is read once: the lists and parameters shown are exactly the
    // ones the image is compiled from.
    return buildConfigReport(FileBytes::of(parGenPath(folder)), FileBytes::of(s7ProtocolPath(folder)), folder, texts,
                             when);
}

ReportBuild buildConfigReport(const FileBytes& parGenFile, const FileBytes& rulesFile, const QString& folder,
                              const TextTable& texts, const QDateTime& when)
{
    ReportBuild build;
    const ParGenLoad parameters = LoadParGen(parGenFile);
    if (!parameters.ok()) {
        build.error = parameters.error;
        return build;
    }
    auto rules = std::make_unique<S7ProtocolModel>();
    const S7LoadResult loaded = rules->Load(rulesFile);
    if (!loaded.ok()) {
        build.error = loaded.error;
        return build;
    }

    ConfigReport& report = build.report;
    report.title = texts.text(Text_Report_Title);
    report.configurationName = QFileInfo(QDir::cleanPath(folder)).fileName();
    report.dateTime = when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    report.titleFields = {
        shownField(texts.text(Text_Report_Configuration), report.configurationName),
        shownField(texts.text(Text_Device_Name), parameters.model.Eth_Conn_Device_Name),
        shownField(texts.text(Text_Report_Program),
                   Shared_State::SW_Title.trimmed() + QLatin1Char(' ') + Shared_State::SW_Version),
        shownField(texts.text(Text_Report_Date), report.dateTime),
        shownField(texts.text(Text_Report_Folder), QDir::toNativeSeparators(absolutePathOf(folder))),
    };

    report.parametersTitle = texts.text(Text_Set_Communication);
    report.parameters = parameterGroups(parameters.model, texts);

    report.connectionsTitle = texts.text(Text_Connections);
    report.connections.headers = {texts.text(s7HeaderTextIndex(S7ListKind::Read, S7Field::PLC_Address)),
                                  texts.text(s7HeaderTextIndex(S7ListKind::Read, S7Field::PLC_Port)),
                                  texts.text(Text_Read_Rules), texts.text(Text_Write_Rules)};

    report.rules = {ruleSection(rules->readList(), texts), ruleSection(rules->writeList(), texts)};
    report.disabledNote = texts.text(Text_Report_Disabled_Note);

    report.mapTitle = texts.text(Text_Data_Map);
    report.sharedBytesLegend = texts.text(Text_Shared_Bytes);
    report.findingsTitle = texts.text(Text_Findings);
    report.imageTitle = texts.text(Text_Report_Image);
    report.imageNote = texts.text(Text_Report_Image_Note);

    const CompileResult compiled = Compile_Images(parGenFile, rulesFile);
    if (compiled.ok)
        addImage(report, compiled.images, *rules, texts);
    else
        report.compileError = texts.text(Text_Report_Not_Compiled) + compiled.error;
    showEscaped(report);
    build.ok = true;
    return build;
}
