#pragma once

#include <QString>

// Reading the maker site's answer to the version query. Pure functions, so the
// rules can be checked without a network.

// A version text "d.ddd" read as the number its four digits form ("1.002" is
// 1002). The text after the first blank is used when there is one, so the
// site's "VER. 1.002" reads the same. -1 when the text cannot be read.
int Conv_Version(const QString& Ver_str);

// True when the reply body names a version newer than ownVersion. An empty
// reply (every failed query ends as one), "VER. 0.000" in any letter case and
// anything that does not read as a version are not newer.
bool Check_Version_Reply(const QString& reply, const QString& ownVersion);
