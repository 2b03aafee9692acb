#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// What every loader target shares: a scratch folder of this process's own for
// the files the loaders read, and a check that stops the run so libFuzzer
// keeps the input that broke an invariant.
class TextTable;

namespace fuzzsupport {

// The built-in English texts, built once.
const TextTable& englishTexts();

// A folder made once per process (under /dev/shm when it can be used, so the
// many small writes stay in memory) and removed when the process ends.
const QString& scratchFolder();

// The path of name inside the scratch folder.
QString scratchPath(const QString& name);

// Replaces the file name in the scratch folder with bytes and gives its path.
// Stops the run when the file cannot be written: a harness that silently
// tests nothing is worse than one that stops.
QString writeScratchFile(const QString& name, const QByteArray& bytes);

// Removes the file name from the scratch folder, if it is there.
void removeScratchFile(const QString& name);

// The bytes of the file name in the scratch folder, or nothing when there is
// no such file.
std::optional<QByteArray> readScratchFile(const QString& name);

// The fuzzer's input as bytes, without a copy.
QByteArray inputBytes(const std::uint8_t* data, std::size_t size);

// An input that stands for a configuration folder: the bytes before the
// first NUL are ParGen.xml, the bytes after it S7_Protocol.xml (XML can hold
// no NUL, so the split costs the fuzzer nothing). An empty part, or a missing
// NUL for the second file, means that file does not exist.
struct ConfigurationFiles
{
    FileBytes parGen;
    FileBytes rules;
};
ConfigurationFiles configurationFiles(const QByteArray& input);

// Reports the broken invariant with the place in the harness and aborts, so
// libFuzzer reports a crash and keeps the input.
[[noreturn]] void invariantFailed(const char* condition, const char* file, int line, const QString& detail = {});

} // namespace fuzzsupport

// For the harness's own checks over large tables: their branches say nothing
// about the code under test, so they feed no coverage to the fuzzer and cost
// no tracing.
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Checks an invariant that must hold whatever the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzzsupport::invariantFailed(#condition, __FILE__, __LINE__);                                            \
    } while (false)

// The same, with a text that says what was found.
#define FUZZ_CHECK_MSG(condition, detail)                                                                              \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzzsupport::invariantFailed(#condition, __FILE__, __LINE__, (detail));                                  \
    } while (false)
