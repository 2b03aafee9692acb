#include "lang/TextTable.h"

#include "common/Conversion.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "lang/EnglishTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString kPilcrow = QStringLiteral("\u00B6");
const QString kCommentMark = QStringLiteral("/#/");

// One line of a language file: "STR<index> = <text>". Returns the index and
// text to store, or nothing when the line sets no entry. Only the text that
// is stored is copied.
std::optional<std::pair<int, QString>> parseLanguageLine(QStringView rawLine, int entryCount)
{
    const QStringView line = trimmedBlanksAndControls(rawLine);
    if (!line.startsWith(u"STR"))
        return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    // The index runs from just after "STR" to the character before "=",
    // which is taken as the separating blank and dropped, whatever it is:
    // "STR12=Hello" therefore sets entry 1.
    const qsizetype indexLength = equals - 1 - 3;
    const QStringView indexText =
        indexLength > 0 ? trimmedBlanksAndControls(line.sliced(3, indexLength)) : QStringView();
    const std::optional<int> index = parseWholeNumber(indexText);
    if (!index || *index < 0 || *index >= entryCount)
        return std::nullopt;

    QStringView value = trimmedBlanksAndControls(line.sliced(equals + 1));
    if (value.isEmpty())
        return std::nullopt;
    const qsizetype comment = value.indexOf(kCommentMark);
    if (comment >= 0) {
        value = trimmedBlanksAndControls(value.first(comment));
        if (value.isEmpty())
            return std::nullopt;
    }
    // Pilcrows guard blanks that trimming would remove: "¶ text ¶".
    if (value.startsWith(kPilcrow))
        value = value.sliced(1);
    const qsizetype pilcrow = value.indexOf(kPilcrow);
    if (pilcrow >= 0)
        value = value.first(pilcrow);
    return std::make_pair(*index, value.toString());
}

} // namespace

void TextTable::Fill_Default_Texts()
{
    // Built once and shared: the table is filled at every start and every
    // change of language, and a language file replaces only some entries.
    static const QStringList english = [] {
        QStringList entries;
        entries.reserve(Entry_Count);
        for (int i = 0; i < Entry_Count; ++i)
            entries.append(QStringLiteral(" "));
        for (const EnglishText& entry : englishTexts())
            entries[entry.index] = QString::fromUtf8(entry.text);
        return entries;
    }();
    m_entries = english;
    m_count = Entry_Count;
}

bool TextTable::Load_Lang_File(const QString& path)
{
    // A language file of every entry is some hundred kilobytes; a larger file
    // up to the limit still loads, anything beyond is no language file.
    return Load_Lang_File(FileBytes::of(path));
}

bool TextTable::Load_Lang_File(const FileBytes& file)
{
    if (file.read.status != ReadResult::Status::Read)
        return false;
    applyLanguageText(decodeLanguageFile(file.read.bytes));
    return true;
}

void TextTable::applyLanguageText(const QString& content)
{
    const QStringView text(content);
    const char16_t* chars = text.utf16();
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The next CR and LF, each searched for again only once passed: a
    // language file can be a million lines long.
    qsizetype nextCr = -2;
    qsizetype nextLf = -2;
    while (start < n) {
        if (nextCr != -1 && nextCr < start)
            nextCr = text.indexOf(u'\r', start);
        if (nextLf != -1 && nextLf < start)
            nextLf = text.indexOf(u'\n', start);
        const qsizetype end = std::min(nextCr < 0 ? n : nextCr, nextLf < 0 ? n : nextLf);
        if (const auto entry = parseLanguageLine(text.sliced(start, end - start), m_count))
            m_entries[entry->first] = entry->second;
        // CR LF, LF and CR each end one line.
        const bool crLf = end < n && chars[end] == u'\r' && end + 1 < n && chars[end + 1] == u'\n';
        start = end + (crLf ? 2 : 1);
    }
}

QString TextTable::text(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : QString();
}

QString decodeLanguageFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

void Select_Lang(TextTable& table, const QString& languageFolder, QString& curLanguage)
{
    table.Fill_Default_Texts();
    // The name comes from a settings file that may have been edited by hand:
    // it names a file in the language folder, never a path out of it.
    const bool plainName = !curLanguage.isEmpty() && !curLanguage.contains(QLatin1Char('/')) &&
                           !curLanguage.contains(QLatin1Char('\\')) && curLanguage != QStringLiteral(".") &&
                           curLanguage != QStringLiteral("..");
    const QString chosen = joinPath(languageFolder, curLanguage + QStringLiteral(".lng"));
    if (plainName && QFileInfo(chosen).isFile()) {
        table.Load_Lang_File(chosen);
        return;
    }
    curLanguage = QStringLiteral("English");
    const QString english = joinPath(languageFolder, QStringLiteral("English.lng"));
    if (QFileInfo(english).isFile())
        table.Load_Lang_File(english);
}

QString writeFailureText(const WriteResult& result, const TextTable& texts)
{
    if (result.messageIndex < 0)
        return result.error;
    return result.filledIn(texts.text(result.messageIndex));
}
