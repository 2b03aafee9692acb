#include "common/Paths.h"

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
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && base[3] >= u'1' && base[3] <= u'9')
        return false;
    return true;
}
