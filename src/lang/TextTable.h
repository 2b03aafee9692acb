#pragma once

#include "common/SafeFile.h"

#include <QString>
#include <QStringList>

// The indexed table of every text the user sees. Windows read entries by
// fixed index; a language file overwrites entries by the same indexes.
class TextTable
{
public:
    static constexpr int Entry_Count = 2900;

    // Empties the table and fills it with the built-in English texts.
    void Fill_Default_Texts();

    // Overwrites entries from a language file; never adds or removes entries.
    // Returns false, leaving the table untouched, when the file cannot be read.
    bool Load_Lang_File(const QString& path);
    bool Load_Lang_File(const FileBytes& file);

    // Applies the lines of a language file's decoded text.
    void applyLanguageText(const QString& content);

    // The text at index, or the empty text for an index outside the table.
    QString text(int index) const;
    int count() const { return m_count; }
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
    int m_count = 0; // bounds the indexes accepted from language files
};

// What a failed write says in the table's language: a refusal of the
// program's own in its entry of the table, anything else (the system's own
// text) as it came.
QString writeFailureText(const WriteResult& result, const TextTable& texts);

// Turns the bytes of a language file into text: a byte-order mark selects
// UTF-8, UTF-16LE or UTF-16BE; without one, bytes that are valid UTF-8 are
// read as UTF-8 and any others as Windows-1252.
QString decodeLanguageFile(const QByteArray& bytes);

// Fills the table with English, then loads <languageFolder>/<curLanguage>.lng.
// When that file does not exist, or curLanguage is no plain file name (a path
// separator, "." or ".."), curLanguage becomes "English" and English.lng is
// loaded if present.
void Select_Lang(TextTable& table, const QString& languageFolder, QString& curLanguage);
