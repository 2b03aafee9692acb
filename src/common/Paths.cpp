/*
 * Converts paths between the system's bytes and QString, and checks folder names. On Windows the
 * bytes are UTF-8 both ways. Elsewhere pathFromBytes keeps each byte that is no UTF-8 as the unit
 * 0xDC00 plus the byte, and pathBytes turns lone units of that range back into their byte, so
 * bytes read into a path come back unchanged. commandLineArguments and absolutePathOf pass
 * arguments and the working folder through pathFromBytes.
 */
#include "common/Paths.h"

#include "common/Conversion.h"

#include <QCoreApplication>

#ifndef Q_OS_WIN
#include <climits>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

// Where pathFromBytes keeps a byte that is no UTF-8.
constexpr char16_t Kept_Byte_Base = 0xDC00;

} // namespace
#endif

bool isPortableFolderName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.front() == u' ' || name.back() == u' ' || name.back() == u'.')
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        if (QStringView(u"/\\<>:\"|?*").contains(c))
            return false;
    }
    // Windows reserves these names whatever follows the first dot.
    const QString base = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                         QStringLiteral("NUL")};
    if (reserved.contains(base))
        return false;
    // COM1..COM9 and LPT1..LPT9 are refused, also as "com3.txt"; "COM0" and "COM10" pass.
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && base[3] >= u'1' && base[3] <= u'9')
        return false;
    return true;
}

QString pathFromBytes(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    QString path;
    path.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t code = 0;
        const int length = utf8Sequence(p, end, code);
        // utf8Sequence never fails below 0x80, so kept bytes land in 0xDC80..0xDCFF: the lone 0xE9
        // of "caf\xE9" becomes U+DCE9.
        if (length == 0) {
            path += QChar(char16_t(Kept_Byte_Base + *p));
            ++p;
            continue;
        }
        const char32_t one[1] = {code};
        // Accepted UTF-8 never yields a surrogate, so a decoded character cannot be taken for a
        // kept byte; code points above 0xFFFF become a surrogate pair.
        path += QString::fromUcs4(one, 1);
        p += length;
    }
    return path;
#endif
}

QByteArray pathBytes(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype run = 0; // start of the text not yet converted
    const auto flush = [&](qsizetype to) {
        bytes += QStringView(path).sliced(run, to - run).toUtf8();
        run = to + 1;
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A lone one: as the second half of a pair it is part of a character.
        const char16_t unit = path[i].unicode();
        if (unit >= Kept_Byte_Base + 0x80 && unit <= Kept_Byte_Base + 0xFF &&
            (i == 0 || !path[i - 1].isHighSurrogate())) {
            // The text before the unit goes out as UTF-8, then the unit becomes its one byte and
            // run skips past it.
            flush(i);
            bytes += char(unit - Kept_Byte_Base);
        }
    }
    flush(path.size());
    return bytes;
#endif
}

QStringList commandLineArguments(int argc, char** argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    return QCoreApplication::arguments().mid(1);
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(pathFromBytes(argv[i]));
    return arguments;
#endif
}

QString absolutePathOf(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
#ifdef Q_OS_WIN
    const QString current = QDir::currentPath();
#else
    char buffer[PATH_MAX];
    // The working folder's bytes go through pathFromBytes so they convert back unchanged; when
    // getcwd fails, Qt's current path is used instead.
    const QString current = ::getcwd(buffer, sizeof buffer) ? pathFromBytes(buffer) : QDir::currentPath();
#endif
    // cleanPath folds "." and "..": "../y" in "/home/x" gives "/home/y".
    return QDir::cleanPath(current + QLatin1Char('/') + path);
}
