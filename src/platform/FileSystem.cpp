/*
 * Builds and recognises the names of the temporary files on both systems. temporaryName puts 12
 * characters, each drawn from the 36 lower-case letters and digits, between a fixed prefix and
 * suffix. NewFile::isTemporaryName accepts a name only when it has exactly that shape.
 */
#include "platform/FileSystem.h"

#include "platform/FileSystemNames.h"

#include <QRandomGenerator>

#include <algorithm>

// What both systems share: the names of our temporary files.

namespace platform {

namespace {

constexpr QStringView kTemporaryPrefix = u".gc20417-";
constexpr QStringView kTemporarySuffix = u".tmp";
constexpr int kTemporaryRandomLength = 12;
constexpr QStringView kTemporaryAlphabet = u"abcdefghijklmnopqrstuvwxyz0123456789";

} // namespace

QString temporaryName()
{
    QString name = kTemporaryPrefix.toString();
    for (int i = 0; i < kTemporaryRandomLength; ++i)
        name += kTemporaryAlphabet.at(QRandomGenerator::global()->bounded(int(kTemporaryAlphabet.size())));
    return name + kTemporarySuffix.toString();
}

bool NewFile::isTemporaryName(const QString& name)
{
    // The length test comes first and is cheap: only prefix length + 12 + suffix length can match.
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporarySuffix.size() ||
        !name.startsWith(kTemporaryPrefix) || !name.endsWith(kTemporarySuffix))
        return false;
    const QStringView random = QStringView(name).mid(kTemporaryPrefix.size(), kTemporaryRandomLength);
    // Every character between prefix and suffix must come from the alphabet; a single other
    // character rejects the name.
    return std::all_of(random.begin(), random.end(), [](QChar c) { return kTemporaryAlphabet.contains(c); });
}

} // namespace platform
