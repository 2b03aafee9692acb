#include "image/Compile.h"

#include "common/Paths.h"
#include "image/ParBlock.h"
#include "image/RuleTable.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <span>
#include <utility>

namespace {

// Where the converter keeps the rule image; the block tells it.
constexpr quint32 kRuleImageAddress = 0x80000;

std::span<quint8> bytesOf(QByteArray& array)
{
    return {reinterpret_cast<quint8*>(array.data()), static_cast<std::size_t>(array.size())};
}

} // namespace

CompileResult Compile_Images(const QString& File_ParGen, const QString& File_S7_Protocol)
{
    return Compile_Images(FileBytes::of(File_ParGen), FileBytes::of(File_S7_Protocol));
}

CompileResult Compile_Images(const FileBytes& File_ParGen, const FileBytes& File_S7_Protocol)
{
    CompileResult result;
    Par_Block block;                             // starts from the defaults
    auto rules = std::make_unique<Rule_Table>(); // 28 KB: not on the stack
    rules->Clear_Rule_Table();

    const ParGenBlockRead parameters = block.Read_ParGen_Block(File_ParGen);
    if (!parameters.ok()) {
        result.error = parameters.error;
        return result;
    }
    block.setRuleImageAddress(kRuleImageAddress);
    RuleRead read = rules->Read_S7_Rules(File_S7_Protocol);
    if (!read.ok()) {
        result.error = read.error;
        return result;
    }
    block.setRuleCount(static_cast<quint32>(read.count));

    result.images.bank1 = QByteArray(Par_Block::Size, '\0');
    result.images.bank2 = QByteArray(Rule_Table::Image_Size, '\0');
    block.Put_Block(bytesOf(result.images.bank1), 0);
    rules->Put_Rules(bytesOf(result.images.bank2), 0);
    result.images.ruleCount = read.count;
    result.images.recordRows = std::move(read.rows);
    result.ok = true;
    return result;
}

QString bank1Path(const QString& confFolder)
{
    return joinPath(joinPath(confFolder, QStringLiteral("bin")), QStringLiteral("bank1.bin"));
}

QString bank2Path(const QString& confFolder)
{
    return joinPath(joinPath(confFolder, QStringLiteral("bin")), QStringLiteral("bank2.bin"));
}

WriteResult Write_Bank_Files(const BankImages& images, const QString& confFolder, const PairWriteFaults& faults)
{
    // Both or neither: a new block with old rules would not fit together. The
    // bin folder is made again when someone removed it (one level: a
    // configuration folder that is gone stays gone, and the write says so).
    return replaceFilesTogether(
        joinPath(confFolder, QStringLiteral("bin")),
        {{QStringLiteral("bank1.bin"), images.bank1}, {QStringLiteral("bank2.bin"), images.bank2}}, faults);
}
