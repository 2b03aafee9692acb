#include "cli/CliCommands.h"

#include "common/ConfigurationLock.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/WaitClock.h"
#include "image/BankDecode.h"
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include <QFile>
#include <QJsonDocument>

#include <memory>

bool isConfigurationFolder(const QString& folder, CliStreams io)
{
    if (isFolderAt(folder))
        return true;
    io.err << "gc20417-cli: no configuration folder at " << shownPath(folder) << '\n';
    return false;
}

bool readWhole(const QString& path, QByteArray& bytes, CliStreams io)
{
    const ReadResult read = readWholeFile(path);
    if (read.status != ReadResult::Status::Read) {
        io.err << "gc20417-cli: "
               << shownText(read.status == ReadResult::Status::Missing
                                ? QStringLiteral("no file at ") + QDir::toNativeSeparators(path)
                                : read.error)
               << '\n';
        return false;
    }
    bytes = read.bytes;
    return true;
}

ConfigurationLock lockConfiguration(const QString& folder, const QString& written, CliStreams io)
{
    SleepingWaitClock clock;
    ConfigurationLock lock = ConfigurationLock::take(folder, written, clock);
    if (!lock.held())
        io.err << "gc20417-cli: " << lock.result().error << '\n';
    return lock;
}

// gc20417-cli compile DIR: the Step 4 compile, writing DIR/bin/bank1.bin and
// DIR/bin/bank2.bin; nothing is written when the compile stops.
int runCompileCommand(const QStringList& args, CliStreams io)
{
    if (args.size() != 1) {
        io.err << "usage: gc20417-cli compile DIR\n";
        return 2;
    }
    const QString& folder = args.first();
    if (!isConfigurationFolder(folder, io))
        return 1;
    // The files read and the pair written belong to one moment: no other
    // compile or save of the folder runs in between.
    const ConfigurationLock lock = lockConfiguration(folder, joinPath(folder, QStringLiteral("bin")), io);
    if (!lock.held())
        return 1;
    const CompileResult compiled = Compile_Images(parGenPath(folder), s7ProtocolPath(folder));
    if (!compiled.ok) {
        io.err << "gc20417-cli: " << shownText(compiled.error) << '\n';
        return 1;
    }
    const WriteResult written = Write_Bank_Files(compiled.images, folder);
    if (!written) {
        io.err << "gc20417-cli: " << shownText(written.error) << '\n';
        return 1;
    }
    io.out << "wrote " << shownPath(bank1Path(folder)) << " and " << shownPath(bank2Path(folder)) << " ("
           << compiled.images.ruleCount << " rules)\n";
    return 0;
}

// gc20417-cli validate DIR: both files loaded as the editing windows load
// them, then the parameter checks and the S7 checks; the first failure is
// printed as the window's error box shows it.
int runValidateCommand(const QStringList& args, CliStreams io)
{
    if (args.size() != 1) {
        io.err << "usage: gc20417-cli validate DIR\n";
        return 2;
    }
    const QString& folder = args.first();
    if (!isConfigurationFolder(folder, io))
        return 2;

    const ParGenLoad parameters = LoadParGen(parGenPath(folder));
    if (!parameters.ok()) {
        io.err << "gc20417-cli: " << shownText(parameters.error) << '\n';
        return 2;
    }
    auto rules = std::make_unique<S7ProtocolModel>();
    const S7LoadResult loaded = rules->Load(s7ProtocolPath(folder));
    if (!loaded.ok()) {
        io.err << "gc20417-cli: " << shownText(loaded.error) << '\n';
        return 2;
    }

    TextTable texts;
    texts.Fill_Default_Texts();
    const ParGenCheck checked = Controllo_Dati(parameters.model);
    if (!checked) {
        io.out << shownText(texts.text(checked.messageIndex)) << '\n';
        return 1;
    }
    const S7CheckResult s7 = rules->Controllo_dati(texts);
    if (!s7.ok) {
        io.out << shownText(s7.message) << '\n';
        return 1;
    }
    return 0;
}

// gc20417-cli inspect [--json] DIR | BANK1 BANK2: the images decoded.
int runInspectCommand(const QStringList& arguments, CliStreams io)
{
    QStringList args = arguments;
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    QString first;
    QString second;
    if (args.size() == 1) {
        if (!isConfigurationFolder(args.first(), io))
            return 1;
        first = bank1Path(args.first());
        second = bank2Path(args.first());
    } else if (args.size() == 2) {
        first = args.at(0);
        second = args.at(1);
    } else {
        io.err << "usage: gc20417-cli inspect [--json] DIR | BANK1 BANK2\n";
        return 2;
    }
    QByteArray bank1;
    QByteArray bank2;
    if (!readWhole(first, bank1, io) || !readWhole(second, bank2, io))
        return 1;
    const DecodeResult decoded = decodeBanks(bank1, bank2);
    if (!decoded.ok) {
        io.err << "gc20417-cli: " << shownText(decoded.error) << '\n';
        return 1;
    }
    if (json)
        io.out << shownJson(QJsonDocument(decodedBanksToJson(decoded.banks)));
    else
        io.out << formatDecodedBanks(decoded.banks);
    return 0;
}
