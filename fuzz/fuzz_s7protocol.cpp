// The S7 list Load on any bytes: it must never crash, must say where it
// stopped when it fails, and whatever it loaded must be saved and loaded back
// unchanged. When the loaded rules pass the editor's checks, the image
// compiler must turn the saved file into records holding exactly the numbers
// that were checked. Saving over a file that was not read whole keeps a copy.

#include "FuzzSupport.h"

#include "common/Conversion.h"
#include "common/IpParsers.h"
#include "image/RuleTable.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"

#include <memory>

namespace {

const QString kFileName = QStringLiteral("S7_Protocol.xml");
const QString kResavedName = QStringLiteral("S7_Protocol.resaved.xml");

void checkSameRules(const S7ProtocolModel& first, const S7ProtocolModel& second)
{
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& a = first.list(kind);
        const S7RuleList& b = second.list(kind);
        FUZZ_CHECK_MSG(a.extent() == b.extent(), QStringLiteral("%1 list: %2 rules before the save, %3 after")
                                                     .arg(s7ListName(kind))
                                                     .arg(a.extent())
                                                     .arg(b.extent()));
        for (int rule = 1; rule <= a.extent(); ++rule) {
            for (S7Field field : a.fields()) {
                FUZZ_CHECK_MSG(a.field(rule, field) == b.field(rule, field),
                               QStringLiteral("%1 list, rule %2, %3: \"%4\" before the save, \"%5\" after")
                                   .arg(s7ListName(kind))
                                   .arg(rule)
                                   .arg(s7FieldName(field).toString(), a.field(rule, field), b.field(rule, field)));
            }
        }
    }
}

// The records the compiler made of a file holding exactly these (checked)
// rules: one per rule whose Enable is exactly "Y", read rules first, with the
// numbers the checks accepted.
void checkCompiledRules(const S7ProtocolModel& model, const Rule_Table& table, int count)
{
    int k = 0;
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& rules = model.list(kind);
        for (int rule = 1; rule <= rules.extent(); ++rule) {
            if (!isFlagYes(rules.field(rule, S7Field::Enable)))
                continue;
            FUZZ_CHECK(k < count);
            const Rule_Record& r = table.records()[static_cast<std::size_t>(k++)];
            auto number = [&](S7Field f) { return strToIntDef(rules.field(rule, f), -1); };
            const QString where = QStringLiteral("%1 list, rule %2").arg(s7ListName(kind)).arg(rule);

            IpBytes ip{};
            FUZZ_CHECK(!Get_IP_Bytes(rules.field(rule, S7Field::PLC_Address), ip));
            const quint32 address = quint32(ip[0]) << 24 | quint32(ip[1]) << 16 | quint32(ip[2]) << 8 | ip[3];
            FUZZ_CHECK_MSG(r.PLC_IP == address, where);
            FUZZ_CHECK_MSG(r.PLC_Port == number(S7Field::PLC_Port), where);
            FUZZ_CHECK_MSG(r.Rack_Slot == number(S7Field::Rack) * 32 + number(S7Field::Slot), where);
            FUZZ_CHECK_MSG(r.DB_Number == number(S7Field::DB_Number), where);
            FUZZ_CHECK_MSG(r.PLC_Add == number(S7Field::PLC_Add), where);
            FUZZ_CHECK_MSG(static_cast<qint64>(r.Poll_Time) == number(S7Field::PollTime), where);
            FUZZ_CHECK_MSG(r.Position == number(S7Field::Position), where);
            FUZZ_CHECK_MSG(((r.Rule_Flags & RuleRecordLayout::Flag_Write_Rule) != 0) == (kind == S7ListKind::Write),
                           where);
            if (rules.field(rule, S7Field::Data_Type) == u"String")
                FUZZ_CHECK_MSG(r.Data_Len == number(S7Field::String_Len), where);
        }
    }
    FUZZ_CHECK(k == count);
    // The record after the last rule stays clear. (The compile target checks
    // the whole rest of the image at every run; here all 1024 records would
    // cost more than the rest of the run.)
    if (count < Rule_Table::Record_Count)
        FUZZ_CHECK(table.records()[static_cast<std::size_t>(count)] == Rule_Record{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The models are large (2 x 512 rules); Load starts from fresh lists every
    // time, so one pair serves every run.
    static S7ProtocolModel& model = *new S7ProtocolModel;
    static S7ProtocolModel& reloaded = *new S7ProtocolModel;
    static Rule_Table& table = *new Rule_Table;

    const QByteArray input = fuzzsupport::inputBytes(data, size);
    const QString path = fuzzsupport::scratchPath(kFileName);
    const S7LoadResult load = model.Load(FileBytes::held(path, input));
    FUZZ_CHECK(load.status != S7LoadResult::Status::Missing);
    if (load.status == S7LoadResult::Status::Failed) {
        FUZZ_CHECK(!load.error.isEmpty());
        FUZZ_CHECK(load.row >= 0 && load.row <= S7RuleList::Rule_Count);
        FUZZ_CHECK(!model.incompletelyLoadedFile().isEmpty());
    } else {
        FUZZ_CHECK(load.readRowsNotLoaded >= 0 && load.writeRowsNotLoaded >= 0);
        FUZZ_CHECK(model.incompletelyLoadedFile().isEmpty() ==
                   (load.readRowsNotLoaded == 0 && load.writeRowsNotLoaded == 0));
    }

    const S7CheckResult check = model.Controllo_dati(fuzzsupport::englishTexts());
    if (!check.ok) {
        FUZZ_CHECK(!check.message.isEmpty());
        FUZZ_CHECK(check.row >= 1 && check.row <= S7RuleList::Rule_Count);
        FUZZ_CHECK(check.textIndex > 0);
    }

    // What was loaded, up to the first rule without an address, is saved and
    // loads back the same, also after a failed load.
    QString error;
    const std::optional<QByteArray> document = model.toXml(&error);
    FUZZ_CHECK_MSG(document.has_value(), QStringLiteral("loaded rules cannot be saved: %1").arg(error));
    const FileBytes resaved = FileBytes::held(fuzzsupport::scratchPath(kResavedName), *document);
    const S7LoadResult again = reloaded.Load(resaved);
    FUZZ_CHECK_MSG(again.status == S7LoadResult::Status::Loaded, again.error);
    FUZZ_CHECK(again.readRowsNotLoaded == 0 && again.writeRowsNotLoaded == 0);
    checkSameRules(model, reloaded);

    if (check.ok) {
        table.Clear_Rule_Table();
        const RuleRead read = table.Read_S7_Rules(resaved);
        FUZZ_CHECK_MSG(read.status == RuleRead::Status::Loaded, read.error);
        checkCompiledRules(model, table, read.count);
    }

    // Saving over a file the load did not take in whole keeps it as
    // <file>.bak first. Only this case goes to the disk (a file read whole is
    // covered by the tests); most mutated inputs are such files, and the disk
    // is slow, so one input in sixteen takes the round trip, chosen by its
    // bytes so that a run can be repeated.
    if (model.incompletelyLoadedFile().isEmpty() || qHash(input) % 16 != 0)
        return 0;
    const QString backupName = kFileName + QStringLiteral(".bak");
    fuzzsupport::removeScratchFile(backupName);
    fuzzsupport::writeScratchFile(kFileName, input);
    const WriteResult saved = model.Save(path);
    FUZZ_CHECK_MSG(saved.ok, saved.error);
    FUZZ_CHECK(fuzzsupport::readScratchFile(kFileName) == document);
    FUZZ_CHECK_MSG(fuzzsupport::readScratchFile(backupName) == input,
                   QStringLiteral("the file not read whole was not kept before the save"));
    FUZZ_CHECK(model.incompletelyLoadedFile().isEmpty());
    return 0;
}
