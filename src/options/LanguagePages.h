#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TextTable;

// The language pages of the software options window: which language files
// there are, how they fall on pages of six, and which flag each one shows.

inline constexpr int Languages_Per_Page = 6;
inline const QString Default_Flag_File = QStringLiteral("DefaultFlag.bmp");

// The language files of a folder ("<name>.lng", with their ending), sorted
// ignoring letter case. Hidden files count; folders and read-only files do
// not. The ending must be ".lng" exactly, the only file a language is loaded
// from.
QStringList listLanguageFiles(const QString& languageFolder);

// Pages needed for a number of languages: 0 for none, 1 for 1 to 6, ...
int languagePageCount(qsizetype languageCount);

// Position in the list of the language at slot (1 to 6) of page (from 1).
qsizetype languageEntryIndex(int page, int slot);

// The language a file stands for: its name without ".lng".
QString languageNameOf(const QString& fileName);

// The flag picture of a language: <name>.bmp, else DefaultFlag.bmp, else
// the empty text (no picture).
QString flagPicturePath(const QString& languageFolder, const QString& languageName);

struct LanguageSlot
{
    QString name;
    QString flagPath; // empty: no picture, only the name
};

struct LanguagePage
{
    int number = 1;
    int pageCount = 0;
    bool showPrevious = false;
    bool showNext = false;
    QList<LanguageSlot> languages; // the filled slots, at most six, in slot order
};

// Everything one page shows.
LanguagePage languagePage(const QStringList& languageFiles, int pageNumber, const QString& languageFolder);

// "Page 2 / 3" in the table's language.
QString languagePageLine(const TextTable& texts, int pageNumber, int pageCount);

// "Selected Language : Italiano" in the table's language.
QString selectedLanguageLine(const TextTable& texts, const QString& language);

// The question before a language change, in the table's language.
QString languageChangeQuestion(const TextTable& texts, const QString& from, const QString& to);
