#include "cli/CliCommands.h"

#include "common/Conversion.h"
#include "lang/TextTable.h"
#include "plc/DbLayout.h"
#include "plc/PlcTest.h"
#include "plc/RulesFromBlock.h"
#include "s7access/S7RuleList.h"
#include "s7access/S7ValueSets.h"

#include <memory>
#include <vector>

namespace {

struct LayoutArguments
{
    QStringList files;
    QString block;
    bool json = false;
};

// FILE [FILE...] [--block NAME] [--json]; nothing when the usage is wrong
// (said on the error stream).
std::optional<LayoutArguments> parseLayoutArguments(const QStringList& args, CliStreams io)
{
    LayoutArguments parsed;
    bool blockGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--json")) {
            parsed.json = true;
        } else if (arg == QStringLiteral("--block")) {
            if (blockGiven || i + 1 >= args.size()) {
                io.err << "gc20417-cli: --block " << (blockGiven ? "is given twice" : "needs a value") << '\n';
                return std::nullopt;
            }
            blockGiven = true;
            parsed.block = args.at(++i);
        } else if (arg.startsWith(u'-')) {
            io.err << "gc20417-cli: unknown option '" << shownText(arg) << "'\n";
            return std::nullopt;
        } else {
            parsed.files.append(arg);
        }
    }
    if (parsed.files.isEmpty())
        return std::nullopt;
    return parsed;
}

QString jsonNumber(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

// The sources read and the block laid out, or nothing when the message is
// given.
std::optional<plc::DbLayout> readLayout(const QStringList& files, const QString& block, CliStreams io)
{
    std::vector<FileBytes> read;
    read.reserve(std::size_t(files.size()));
    for (const QString& file : files)
        read.push_back(FileBytes::of(file));
    TextTable texts;
    texts.Fill_Default_Texts();
    const plc::DbReadResult sources = plc::readDbSources(read);
    if (!sources.sources) {
        io.err << "gc20417-cli: " << shownText(plc::describeDbError(sources.error, texts)) << '\n';
        return std::nullopt;
    }
    plc::DbLayoutResult laidOut = plc::layOutBlock(*sources.sources, block);
    if (!laidOut.layout) {
        io.err << "gc20417-cli: " << shownText(plc::describeDbError(laidOut.error, texts)) << '\n';
        return std::nullopt;
    }
    return std::move(laidOut.layout);
}

} // namespace

// gc20417-cli layout FILE [FILE...] [--block NAME] [--json]: where every
// element of a data block with standard access lies.
int runLayoutCommand(const QStringList& args, CliStreams io)
{
    const std::optional<LayoutArguments> parsed = parseLayoutArguments(args, io);
    if (!parsed) {
        io.err << "usage: gc20417-cli layout FILE [FILE...] [--block NAME] [--json]\n";
        return 2;
    }
    const std::optional<plc::DbLayout> layout = readLayout(parsed->files, parsed->block, io);
    if (!layout)
        return 1;
    if (!parsed->json) {
        for (const plc::DbElement& element : layout->elements)
            io.out << element.byte << '.' << element.bit << "  " << shownText(element.path) << "  "
                   << shownText(element.type) << '\n';
        return 0;
    }
    io.out << "{\n  \"block\": " << shownJsonString(layout->block)
           << ",\n  \"number\": " << jsonNumber(layout->number ? std::optional<qint64>(*layout->number) : std::nullopt)
           << ",\n  \"length\": " << layout->length << ",\n  \"elements\": [";
    bool first = true;
    for (const plc::DbElement& element : layout->elements) {
        io.out << (first ? "\n    " : ",\n    ") << "{\"path\": " << shownJsonString(element.path)
               << ", \"type\": " << shownJsonString(element.type) << ", \"byte\": " << element.byte
               << ", \"bit\": " << element.bit << ", \"size\": " << jsonNumber(element.size)
               << ", \"comment\": " << shownJsonString(element.comment) << '}';
        first = false;
    }
    io.out << (first ? "]\n}\n" : "\n  ]\n}\n");
    return 0;
}

namespace {

const char* const kImportDbUsage =
    "usage: gc20417-cli import-db DIR --list read|write FILE [FILE...] --plc ADDRESS [--port PORT]\n"
    "                             --plc-type TYPE --rack R --slot S [--db-number N] [--block NAME]\n"
    "                             [--poll MS] [--position P] [--select PATTERN]...\n";

struct ImportDbArguments
{
    QString folder;
    S7ListKind list = S7ListKind::Read;
    QStringList files;
    QString block;
    QStringList select;
    plc::BlockRuleSettings settings;
};

// The arguments, or nothing when the usage is wrong (said on the error
// stream).
std::optional<ImportDbArguments> parseImportDbArguments(const QStringList& args, CliStreams io)
{
    ImportDbArguments parsed;
    QStringList positional;
    QMap<QString, QString> values;
    const QStringList once{QStringLiteral("--list"),      QStringLiteral("--plc"),   QStringLiteral("--port"),
                           QStringLiteral("--plc-type"),  QStringLiteral("--rack"),  QStringLiteral("--slot"),
                           QStringLiteral("--db-number"), QStringLiteral("--block"), QStringLiteral("--poll"),
                           QStringLiteral("--position")};
    const auto fail = [&io](const QString& why) {
        io.err << "gc20417-cli: " << shownText(why) << '\n' << kImportDbUsage;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool isSelect = arg == QStringLiteral("--select");
        if (once.contains(arg) || isSelect) {
            if (i + 1 >= args.size())
                return fail(arg + QStringLiteral(" needs a value"));
            const QString value = args.at(++i);
            if (isSelect)
                parsed.select.append(value);
            else if (values.contains(arg))
                return fail(arg + QStringLiteral(" is given twice"));
            else
                values.insert(arg, value);
        } else if (arg.startsWith(u'-')) {
            return fail(QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() < 2)
        return fail(QStringLiteral("a configuration folder and at least one source file are needed"));
    parsed.folder = positional.takeFirst();
    parsed.files = positional;
    const QString list = values.value(QStringLiteral("--list"));
    if (list == QStringLiteral("read"))
        parsed.list = S7ListKind::Read;
    else if (list == QStringLiteral("write"))
        parsed.list = S7ListKind::Write;
    else
        return fail(list.isEmpty() ? QStringLiteral("--list read or --list write is needed")
                                   : QStringLiteral("--list is read or write, not '%1'").arg(list));
    for (const char* needed : {"--plc", "--plc-type", "--rack", "--slot"}) {
        if (!values.contains(QString::fromLatin1(needed)))
            return fail(QString::fromLatin1(needed) + QStringLiteral(" is needed"));
    }
    plc::BlockRuleSettings& settings = parsed.settings;
    settings.plcAddress = values.value(QStringLiteral("--plc"));
    settings.plcPort = values.value(QStringLiteral("--port"), settings.plcPort);
    settings.rack = values.value(QStringLiteral("--rack"));
    settings.slot = values.value(QStringLiteral("--slot"));
    settings.dbNumber = values.value(QStringLiteral("--db-number"));
    settings.pollTime = values.value(QStringLiteral("--poll"), settings.pollTime);
    parsed.block = values.value(QStringLiteral("--block"));
    // The PLC type is picked from a list in the editor; here it must name one.
    const QString type = values.value(QStringLiteral("--plc-type"));
    for (const QStringView known : S7ValueSets::PLC_Types) {
        if (type.compare(known, Qt::CaseInsensitive) == 0)
            settings.plcType = known.toString();
    }
    if (settings.plcType.isEmpty()) {
        QStringList known;
        for (const QStringView name : S7ValueSets::PLC_Types)
            known.append(name.toString());
        return fail(QStringLiteral("--plc-type is one of %1, not '%2'").arg(known.join(QStringLiteral(", ")), type));
    }
    if (values.contains(QStringLiteral("--position"))) {
        const std::optional<int> position = parseWholeNumber(values.value(QStringLiteral("--position")));
        if (!position || *position < 0 || *position >= S7ValueSets::NByte_IN)
            return fail(
                QStringLiteral("--position is a byte of the data array, 0 to %1").arg(S7ValueSets::NByte_IN - 1));
        settings.position = *position;
    }
    return parsed;
}

} // namespace

// gc20417-cli import-db DIR --list read|write FILE [FILE...] --plc ADDRESS
// ...: one rule per element of a data block, appended to the list and saved
// as the editor's OK saves it, after the same checks.
int runImportDbCommand(const QStringList& args, CliStreams io)
{
    std::optional<ImportDbArguments> parsed = parseImportDbArguments(args, io);
    if (!parsed)
        return 2;
    if (!isConfigurationFolder(parsed->folder, io))
        return 1;
    const std::optional<plc::DbLayout> layout = readLayout(parsed->files, parsed->block, io);
    if (!layout)
        return 1;
    plc::BlockRuleSettings& settings = parsed->settings;
    if (settings.dbNumber.isEmpty()) {
        if (!layout->number) {
            io.err << "gc20417-cli: the source gives no number for the block " << shownText(layout->block)
                   << ": give one with --db-number\n";
            return 1;
        }
        settings.dbNumber = QString::number(*layout->number);
    }

    const QString rulesPath = s7ProtocolPath(parsed->folder);
    const ConfigurationLock lock = lockConfiguration(parsed->folder, rulesPath, io);
    if (!lock.held())
        return 1;
    auto rules = std::make_unique<S7ProtocolModel>();
    if (!loadRules(*rules, rulesPath, parsed->list, io))
        return 1;
    S7RuleList& list = rules->list(parsed->list);

    const std::vector<const plc::DbElement*> selected = plc::selectElements(*layout, parsed->select);
    const int firstPosition = settings.position.value_or(plc::firstFreePosition(list));
    const plc::BlockRules made = plc::rulesFromElements(selected, parsed->list, settings, firstPosition);
    // Never dropped without a word: what the converter cannot read is listed.
    for (const plc::SkippedElement& skipped : made.skipped) {
        io.err << "gc20417-cli: skipped " << shownText(skipped.path) << " (" << shownText(skipped.type)
               << "): the converter has no data type for it\n";
    }
    if (made.rows.empty()) {
        io.err << "gc20417-cli: no element of the block makes a rule; nothing was written\n";
        return 1;
    }
    const int firstRow = list.extent() + 1;
    if (!plc::appendRules(list, made.rows)) {
        io.err << "gc20417-cli: " << made.rows.size() << " rules after row " << firstRow - 1 << " would pass row "
               << S7RuleList::Rule_Count << "; nothing was written\n";
        return 1;
    }
    TextTable texts;
    texts.Fill_Default_Texts();
    const S7CheckResult checked = rules->Controllo_dati(texts);
    if (!checked.ok) {
        io.err << "gc20417-cli: " << shownText(checked.message) << "; nothing was written\n";
        return 1;
    }
    const WriteResult saved = rules->Save(rulesPath);
    if (!saved) {
        io.err << "gc20417-cli: " << shownText(writeFailureText(saved, texts)) << '\n';
        return 1;
    }
    const int lastRow = firstRow + int(made.rows.size()) - 1;
    io.out << "imported " << made.rows.size() << " rules of " << shownText(layout->block) << " into rows " << firstRow
           << " to " << lastRow << " of the " << s7ListName(parsed->list) << " list of " << shownPath(rulesPath)
           << '\n';
    return 0;
}

namespace {

const char* const kPlcTestUsage = "usage: gc20417-cli plc-test DIR [--list read|write|both] [--timeout MS] [--json]\n";

struct PlcTestArguments
{
    QString folder;
    plc::PlcLists lists = plc::PlcLists::Both;
    int timeLimitMs = plc::PlcTestOptions::Default_Time_Limit_Ms;
    bool json = false;
};

std::optional<PlcTestArguments> parsePlcTestArguments(const QStringList& args, CliStreams io)
{
    PlcTestArguments parsed;
    QStringList positional;
    bool listGiven = false;
    bool timeoutGiven = false;
    const auto fail = [&io](const QString& why) {
        io.err << "gc20417-cli: " << shownText(why) << '\n' << kPlcTestUsage;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--json")) {
            parsed.json = true;
        } else if (arg == QStringLiteral("--list") || arg == QStringLiteral("--timeout")) {
            bool& given = arg == QStringLiteral("--list") ? listGiven : timeoutGiven;
            if (given)
                return fail(arg + QStringLiteral(" is given twice"));
            if (i + 1 >= args.size())
                return fail(arg + QStringLiteral(" needs a value"));
            given = true;
            const QString value = args.at(++i);
            if (arg == QStringLiteral("--list")) {
                if (value == QStringLiteral("read"))
                    parsed.lists = plc::PlcLists::Read;
                else if (value == QStringLiteral("write"))
                    parsed.lists = plc::PlcLists::Write;
                else if (value == QStringLiteral("both"))
                    parsed.lists = plc::PlcLists::Both;
                else
                    return fail(QStringLiteral("--list takes read, write or both, not '%1'").arg(value));
            } else {
                // Up to a minute: a longer wait is no test at a desk.
                parsed.timeLimitMs = strToIntDef(value, -1);
                if (parsed.timeLimitMs < 1 || parsed.timeLimitMs > 60000)
                    return fail(QStringLiteral("--timeout takes milliseconds from 1 to 60000, not '%1'").arg(value));
            }
        } else if (arg.startsWith(u'-')) {
            return fail(QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 1)
        return fail(QStringLiteral("one configuration folder is needed"));
    parsed.folder = positional.first();
    return parsed;
}

const char* statusName(plc::PlcRuleResult::Status status)
{
    switch (status) {
    case plc::PlcRuleResult::Status::Ok:
        return "ok";
    case plc::PlcRuleResult::Status::Error:
        return "error";
    case plc::PlcRuleResult::Status::NotTested:
        break;
    }
    return "not tested";
}

// A value as JSON: a number for every number type, a string for a Char or
// String.
QString jsonValue(const plc::PlcValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QStringLiteral("null");
    if (std::holds_alternative<QString>(value))
        return shownJsonString(std::get<QString>(value));
    return plc::plcValueText(value);
}

} // namespace

int runPlcTestCommand(const QStringList& args, CliStreams io)
{
    const std::optional<PlcTestArguments> parsed = parsePlcTestArguments(args, io);
    if (!parsed)
        return 2;
    if (!isConfigurationFolder(parsed->folder, io))
        return 2;
    auto rules = std::make_unique<S7ProtocolModel>();
    const S7LoadResult loaded = rules->Load(s7ProtocolPath(parsed->folder));
    if (!loaded.ok()) {
        io.err << "gc20417-cli: " << shownText(loaded.error) << '\n';
        return 2;
    }
    TextTable texts;
    texts.Fill_Default_Texts();
    const plc::PlcTestPlan plan = plc::planPlcTest(*rules, parsed->lists, texts);
    plc::PlcTestOptions options;
    options.timeLimitMs = parsed->timeLimitMs;
    const auto outcome = plc::runPlcTest(plan, options);
    if (const plc::PlcFault* fault = std::get_if<plc::PlcFault>(&outcome)) {
        io.err << "gc20417-cli: " << shownText(plc::describePlcFault(*fault, texts)) << '\n';
        return 1;
    }
    const auto& results = std::get<std::vector<plc::PlcRuleResult>>(outcome);

    bool allRead = true;
    if (parsed->json)
        io.out << "{\"rules\": [";
    for (std::size_t i = 0; i < plan.rules.size(); ++i) {
        const plc::PlcRuleRead& rule = plan.rules[i];
        const plc::PlcRuleResult& result = results[i];
        allRead = allRead && result.status == plc::PlcRuleResult::Status::Ok;
        const QString error = result.status == plc::PlcRuleResult::Status::Error
                                  ? plc::describePlcFault(result.fault, texts)
                                  : rule.notTested;
        const QString list = rule.list == S7ListKind::Read ? QStringLiteral("read") : QStringLiteral("write");
        if (parsed->json) {
            io.out << (i == 0 ? "\n  " : ",\n  ") << "{\"list\": \"" << list << "\", \"row\": " << rule.row
                   << ", \"address\": "
                   << (rule.address.isEmpty() ? QStringLiteral("null") : shownJsonString(rule.address))
                   << ", \"status\": \"" << statusName(result.status)
                   << "\", \"error\": " << (error.isEmpty() ? QStringLiteral("null") : shownJsonString(error))
                   << ", \"value\": " << jsonValue(result.value) << '}';
        } else {
            io.out << list << " row " << rule.row << "  "
                   << (rule.address.isEmpty() ? QStringLiteral("-") : rule.address) << "  " << statusName(result.status)
                   << "  "
                   << shownText(result.status == plc::PlcRuleResult::Status::Ok ? plc::plcValueText(result.value)
                                                                                : error)
                   << '\n';
        }
    }
    if (parsed->json)
        io.out << (plan.rules.empty() ? "]}\n" : "\n]}\n");
    return allRead ? 0 : 1;
}
