#include "options/LanguagePages.h"

#include "common/Paths.h"
#include "lang/TextTable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QStringList listLanguageFiles(const QString& languageFolder)
{
    const QString ending = QStringLiteral(".lng");
    QDir folder(languageFolder);
    folder.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    QStringList files;
    const QFileInfoList entries = folder.entryInfoList();
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The language is loaded from "<name>.lng" exactly; a file the loader
        // would not find is not offered. A read-only file is left out, and so
        // is anything that is not a plain file (a link to nowhere, a device).
        if (name.size() <= ending.size() || !name.endsWith(ending, Qt::CaseSensitive))
            continue;
        if (!entry.isFile() || !entry.isWritable())
            continue;
        files.append(name);
    }
    // Ignoring case, with a case-sensitive tie-break so that "a.lng" and
    // "A.lng" always come in the same order.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int blind = QString::compare(a, b, Qt::CaseInsensitive);
        return blind != 0 ? blind < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return files;
}

int languagePageCount(qsizetype languageCount)
{
    if (languageCount <= 0)
        return 0;
    return static_cast<int>((languageCount + Languages_Per_Page - 1) / Languages_Per_Page);
}

qsizetype languageEntryIndex(int page, int slot)
{
    return qsizetype(page - 1) * Languages_Per_Page + (slot - 1);
}

QString languageNameOf(const QString& fileName)
{
    return fileName.chopped(std::min<qsizetype>(4, fileName.size()));
}

QString flagPicturePath(const QString& languageFolder, const QString& languageName)
{
    const QString own = joinPath(languageFolder, languageName + QStringLiteral(".bmp"));
    if (QFileInfo(own).isFile())
        return own;
    const QString fallback = joinPath(languageFolder, Default_Flag_File);
    if (QFileInfo(fallback).isFile())
        return fallback;
    return QString();
}

LanguagePage languagePage(const QStringList& languageFiles, int pageNumber, const QString& languageFolder)
{
    LanguagePage page;
    page.number = pageNumber;
    page.pageCount = languagePageCount(languageFiles.size());
    page.showPrevious = pageNumber != 1;
    // There is no next page to show when there are no languages at all.
    page.showNext = pageNumber < page.pageCount;
    for (int slot = 1; slot <= Languages_Per_Page; ++slot) {
        const qsizetype entry = languageEntryIndex(pageNumber, slot);
        if (entry < 0 || entry >= languageFiles.size())
            break;
        const QString name = languageNameOf(languageFiles.at(entry));
        page.languages.append({name, flagPicturePath(languageFolder, name)});
    }
    return page;
}

QString languagePageLine(const TextTable& texts, int pageNumber, int pageCount)
{
    return texts.text(305) + QString::number(pageNumber) + texts.text(306) + QString::number(pageCount);
}

QString selectedLanguageLine(const TextTable& texts, const QString& language)
{
    return texts.text(304) + language;
}

QString languageChangeQuestion(const TextTable& texts, const QString& from, const QString& to)
{
    return texts.text(316) + from + texts.text(317) + to + texts.text(318);
}
