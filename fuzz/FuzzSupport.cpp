#include "FuzzSupport.h"

#include "lang/TextTable.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzzsupport {

const TextTable& englishTexts()
{
    static const TextTable texts = [] {
        TextTable t;
        t.Fill_Default_Texts();
        return t;
    }();
    return texts;
}

namespace {

std::string g_folder; // kept as bytes too, for the exit handler

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

QString makeFolder()
{
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK | X_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/gc20417-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("gc20417 fuzz: cannot make the scratch folder");
        std::abort();
    }
    g_folder = pattern;
    std::atexit(removeFolder);
    return QString::fromStdString(g_folder);
}

} // namespace

const QString& scratchFolder()
{
    static const QString folder = makeFolder();
    return folder;
}

QString scratchPath(const QString& name)
{
    return scratchFolder() + QLatin1Char('/') + name;
}

QString writeScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "gc20417 fuzz: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
    return path;
}

void removeScratchFile(const QString& name)
{
    QFile::remove(scratchPath(name));
}

std::optional<QByteArray> readScratchFile(const QString& name)
{
    QFile file(scratchPath(name));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "gc20417 fuzz: cannot read %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        std::abort();
    }
    return file.readAll();
}

QByteArray inputBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

ConfigurationFiles configurationFiles(const QByteArray& input)
{
    const qsizetype nul = input.indexOf('\0');
    const QByteArray parGen = nul < 0 ? input : input.first(nul);
    const QByteArray rules = nul < 0 ? QByteArray() : input.sliced(nul + 1);
    const auto fileOf = [](const QString& name, const QByteArray& part) {
        const QString path = scratchPath(name);
        return part.isEmpty() ? FileBytes::absent(path) : FileBytes::held(path, part);
    };
    return {fileOf(QStringLiteral("ParGen.xml"), parGen), fileOf(QStringLiteral("S7_Protocol.xml"), rules)};
}

void invariantFailed(const char* condition, const char* file, int line, const QString& detail)
{
    std::fprintf(stderr, "\n==gc20417 fuzz== invariant broken at %s:%d: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "==gc20417 fuzz== %s\n", qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzzsupport
