/*
 * Reads version texts as four-digit numbers and compares the site's reply with the program's own
 * version, using -1 and false for anything unreadable.
 */
#include "options/VersionReply.h"

#include "common/Conversion.h"

int Conv_Version(const QString& Ver_str)
{
    const qsizetype blank = Ver_str.indexOf(u' ');
    const QString version =
        trimBlanksAndControls(blank >= 0 ? QStringView(Ver_str).sliced(blank + 1) : QStringView(Ver_str));
    if (version.size() < 5)
        return -1;
    // The second character, normally the point, is skipped: "1,002" reads as
    // 1002 too.
    const QString digits = version.first(1) + version.sliced(2, 3);
    return parseWholeNumber(digits).value_or(-1);
}

bool Check_Version_Reply(const QString& reply, const QString& ownVersion)
{
    const QString latestText = trimBlanksAndControls(reply);
    if (latestText.isEmpty() || latestText.toUpper() == u"VER. 0.000")
        return false;
    const int own = Conv_Version(ownVersion);
    const int latest = Conv_Version(latestText);
    return own != -1 && latest != -1 && latest > own;
}
