#include "s7access/S7Csv.h"

#include "common/Conversion.h"
#include "common/SafeFile.h"
#include "lang/TextTable.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QString& freshValue(S7Field field)
{
    static const QString yes = QStringLiteral("Y");
    static const QString empty;
    return field == S7Field::Enable ? yes : empty;
}

QStringList freshRow(std::span<const S7Field> fields)
{
    QStringList row;
    row.reserve(static_cast<qsizetype>(fields.size()));
    for (S7Field field : fields)
        row.append(freshValue(field));
    return row;
}

bool isFreshRule(const S7RuleList& list, int rule)
{
    const std::span<const S7Field> fields = list.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (list.cell(rule, static_cast<int>(i) + 1) != freshValue(fields[i]))
            return false;
    }
    return true;
}

// The length of the UTF-8 character at p when it is one S7_Protocol.xml can
// hold, else 0: bytes that are not UTF-8 (overlong forms and encoded
// surrogates included), control characters other than tab, CR and LF, and
// U+FFFE and U+FFFF.
int textCharLength(const unsigned char* p, const unsigned char* end)
{
    char32_t code = 0;
    const int length = utf8Sequence(p, end, code);
    if (length == 0 || code == 0xFFFE || code == 0xFFFF)
        return 0;
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
        return 0;
    return length;
}

// Walks the bytes of a CSV one field at a time. Every byte is looked at a
// fixed number of times, so a hostile file costs no more than its size.
class CsvScanner
{
public:
    enum class Ending
    {
        Separator,
        LineEnd,
        FileEnd,
    };

    struct Field
    {
        QByteArrayView bytes; // valid UTF-8, into the input or the scanner's buffer
        int line = 0;         // where the field begins
        Ending ending = Ending::FileEnd;
    };

    CsvScanner(const unsigned char* begin, const unsigned char* end) : m_p(begin), m_end(end) {}

    bool atEnd() const { return m_p == m_end; }
    bool atLineEnd() const { return m_p < m_end && (*m_p == '\n' || *m_p == '\r'); }
    int line() const { return m_line; }

    // CRLF, LF or a lone CR.
    void skipLineEnd()
    {
        if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n')
            ++m_p;
        ++m_p;
        ++m_line;
    }

    // The header line decides the separator: the first comma or semicolon
    // outside quotes, before the line ends; a comma when there is none.
    void chooseSeparator()
    {
        bool quoted = false;
        for (const unsigned char* p = m_p; p < m_end; ++p) {
            const unsigned char c = *p;
            if (c == '"') {
                quoted = !quoted;
            } else if (quoted) {
                continue;
            } else if (c == ',' || c == ';') {
                m_separator = c;
                return;
            } else if (c == '\n' || c == '\r') {
                break;
            }
        }
        m_separator = ',';
    }

    // Reads the field at the current position, which is the column-th of its
    // line, and what ends it.
    std::optional<S7CsvError> readField(int column, Field& field)
    {
        field.line = m_line;
        if (m_p < m_end && *m_p == '"')
            return readQuoted(column, field);

        const unsigned char* start = m_p;
        while (m_p < m_end && *m_p != m_separator && *m_p != '\n' && *m_p != '\r') {
            if (*m_p == '"')
                return fault(S7CsvError::Kind::BrokenQuoting, m_line, column);
            const int length = textCharLength(m_p, m_end);
            if (length == 0)
                return fault(S7CsvError::Kind::NotText, m_line, column);
            m_p += length;
        }
        field.bytes = QByteArrayView(start, m_p - start);
        finish(field);
        return std::nullopt;
    }

private:
    static S7CsvError fault(S7CsvError::Kind kind, int line, int column) { return S7CsvError{kind, line, column, {}}; }

    std::optional<S7CsvError> readQuoted(int column, Field& field)
    {
        m_buffer.resize(0); // keeps its memory for the next quoted field
        ++m_p;              // the opening quote
        const unsigned char* run = m_p;
        for (;;) {
            if (m_p == m_end)
                return fault(S7CsvError::Kind::BrokenQuoting, field.line, column);
            const unsigned char c = *m_p;
            if (c == '"') {
                m_buffer.append(reinterpret_cast<const char*>(run), m_p - run);
                ++m_p;
                if (m_p < m_end && *m_p == '"') {
                    // A doubled quote: the second one begins the next run.
                    run = m_p;
                    ++m_p;
                    continue;
                }
                break;
            }
            if (c == '\n' || (c == '\r' && !(m_p + 1 < m_end && m_p[1] == '\n')))
                ++m_line;
            const int length = textCharLength(m_p, m_end);
            if (length == 0)
                return fault(S7CsvError::Kind::NotText, m_line, column);
            m_p += length;
        }
        field.bytes = m_buffer;
        if (m_p < m_end && *m_p != m_separator && *m_p != '\n' && *m_p != '\r') {
            // Text after the closing quote. A byte that is no text is the
            // worse fault of the two.
            const S7CsvError::Kind kind =
                textCharLength(m_p, m_end) == 0 ? S7CsvError::Kind::NotText : S7CsvError::Kind::BrokenQuoting;
            return fault(kind, m_line, column);
        }
        finish(field);
        return std::nullopt;
    }

    // Steps over what ends the field.
    void finish(Field& field)
    {
        if (m_p == m_end) {
            field.ending = Ending::FileEnd;
        } else if (*m_p == m_separator) {
            ++m_p;
            field.ending = Ending::Separator;
        } else {
            skipLineEnd();
            field.ending = Ending::LineEnd;
        }
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    int m_line = 1;
    unsigned char m_separator = ',';
    QByteArray m_buffer; // the text of the last quoted field, its quotes undoubled
};

// A header name for a message: a file that is no CSV of ours may have a
// whole page on its first line.
QString shownName(const QString& name)
{
    constexpr qsizetype Longest = 40;
    if (name.size() <= Longest)
        return name;
    qsizetype cut = Longest;
    if (name[cut - 1].isHighSurrogate())
        --cut;
    return name.first(cut) + QStringLiteral("...");
}

// The field of the list a header name stands for, as an index into the list's
// fields, or -1.
int fieldIndexNamed(std::span<const S7Field> fields, QStringView name)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (s7FieldName(fields[i]).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool needsQuotes(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
}

// A sign, digits and at most one decimal point or comma with digits after it:
// a number to any spreadsheet, never a formula.
bool isSignedNumber(QStringView text)
{
    qsizetype i = 1; // past the sign
    const auto digits = [&text, &i] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

// Whether a spreadsheet could take the text of a cell for a formula: it
// begins with = + - or @, or with a tab or CR (which some strip before they
// look), and it is no plain number such as "-5" or "+3".
bool readsAsFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
        return true;
    return (first == u'+' || first == u'-') && !isSignedNumber(text);
}

// Such a text is written with a leading apostrophe, which spreadsheets read as
// "this is text"; so is one that already begins with apostrophes before such
// a text, so that the reader can always take exactly one off and give back
// the text as it was.
bool needsFormulaGuard(QStringView text)
{
    qsizetype quotes = 0;
    while (quotes < text.size() && text[quotes] == u'\'')
        ++quotes;
    return readsAsFormula(text.sliced(quotes));
}

QString withoutFormulaGuard(QString text)
{
    if (text.startsWith(u'\'') && needsFormulaGuard(QStringView(text).sliced(1)))
        text.remove(0, 1);
    return text;
}

void appendCsvField(QByteArray& out, const QString& text)
{
    const QByteArray bytes = needsFormulaGuard(text) ? "'" + text.toUtf8() : text.toUtf8();
    if (!needsQuotes(text)) {
        out += bytes;
        return;
    }
    out += '"';
    out += QByteArray(bytes).replace("\"", "\"\"");
    out += '"';
}

S7CsvRows refused(const S7CsvError& error)
{
    S7CsvRows result;
    result.error = error;
    return result;
}

} // namespace

QString describeCsvError(const S7CsvError& error, const TextTable& texts)
{
    QString message;
    if (error.line > 0) {
        message = texts.text(Text_Csv_Line) + QString::number(error.line) + texts.text(Text_Csv_Column) +
                  QString::number(error.column) + texts.text(Text_Csv_Place_End);
    }
    switch (error.kind) {
    case S7CsvError::Kind::NotText:
        message += texts.text(Text_Csv_Not_Text);
        break;
    case S7CsvError::Kind::UnknownHeader:
        message += texts.text(Text_Csv_Unknown_Header) + error.detail + texts.text(Text_Csv_Unknown_Header_End);
        break;
    case S7CsvError::Kind::RepeatedHeader:
        message += texts.text(Text_Csv_Repeated_Header) + error.detail + texts.text(Text_Csv_Repeated_Header_End);
        break;
    case S7CsvError::Kind::TooManyFields:
        message += texts.text(Text_Csv_Too_Many_Fields);
        break;
    case S7CsvError::Kind::BrokenQuoting:
        message += texts.text(Text_Csv_Broken_Quoting);
        break;
    case S7CsvError::Kind::TooManyRows:
        message += texts.text(Text_Csv_Too_Many_Rows);
        break;
    case S7CsvError::Kind::TooLarge:
        message += texts.text(Text_Csv_Too_Large);
        break;
    case S7CsvError::Kind::Empty:
        message += texts.text(Text_Csv_Empty);
        break;
    }
    return message + texts.text(Text_Csv_Nothing_Changed);
}

int s7CsvRowCount(const S7RuleList& list)
{
    // Rules from knownNewFrom on are fresh without looking.
    for (int rule = std::min(S7RuleList::Rule_Count, list.knownNewFrom(true) - 1); rule >= 1; --rule) {
        if (!isFreshRule(list, rule))
            return rule;
    }
    return 0;
}

QByteArray s7ListToCsv(const S7RuleList& list)
{
    const std::span<const S7Field> fields = list.fields();
    const int count = s7CsvRowCount(list);
    QByteArray out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += s7FieldName(fields[i]).toUtf8();
    }
    out += "\r\n";
    for (int rule = 1; rule <= count; ++rule) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            appendCsvField(out, list.cell(rule, static_cast<int>(i) + 1));
        }
        out += "\r\n";
    }
    return out;
}

std::optional<S7CsvError> s7CsvFileTooLarge(qint64 size)
{
    if (size <= Max_Read_File_Size)
        return std::nullopt;
    return S7CsvError{S7CsvError::Kind::TooLarge, 0, 0, {}};
}

S7CsvRows s7ListFromCsv(QByteArrayView bytes, S7ListKind kind)
{
    if (const std::optional<S7CsvError> tooLarge = s7CsvFileTooLarge(bytes.size()))
        return refused(*tooLarge);
    // A spreadsheet on Windows saves "CSV" in the ANSI code page: a file
    // without a byte-order mark that is not UTF-8 is read as Windows-1252.
    // One with the mark says it is UTF-8, so its bad bytes stay a fault.
    QByteArray converted;
    bool windows1252 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    } else if (!isValidUtf8(bytes)) {
        converted = decodeWindows1252(bytes).toUtf8();
        bytes = converted;
        windows1252 = true;
    }

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    CsvScanner scanner(data, data + bytes.size());
    while (scanner.atLineEnd())
        scanner.skipLineEnd();
    if (scanner.atEnd())
        return refused(S7CsvError{S7CsvError::Kind::Empty, 0, 0, {}});
    scanner.chooseSeparator();

    // The header line: for each column, the list field it fills. Every name
    // must be a field of the list and come once, so the loop ends after at
    // most one column more than the list has fields.
    const std::span<const S7Field> fields = s7ListFields(kind);
    std::vector<int> fieldOfColumn;
    std::vector<bool> named(fields.size(), false);
    CsvScanner::Field field;
    do {
        const int column = static_cast<int>(fieldOfColumn.size()) + 1;
        if (std::optional<S7CsvError> error = scanner.readField(column, field))
            return refused(*error);
        const QString name = QString::fromUtf8(field.bytes).trimmed();
        const int index = fieldIndexNamed(fields, name);
        if (index < 0)
            return refused(S7CsvError{S7CsvError::Kind::UnknownHeader, field.line, column, shownName(name)});
        if (named[static_cast<std::size_t>(index)])
            return refused(S7CsvError{S7CsvError::Kind::RepeatedHeader, field.line, column, shownName(name)});
        named[static_cast<std::size_t>(index)] = true;
        fieldOfColumn.push_back(index);
    } while (field.ending == CsvScanner::Ending::Separator);
    const int columns = static_cast<int>(fieldOfColumn.size());

    // QString::fromUtf8 drops a byte-order mark at the start of a text; in a
    // field it is a character like any other.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QStringList fresh = freshRow(fields);
    S7CsvRows result;
    result.readAsWindows1252 = windows1252;
    int emptyLines = 0; // waiting to become fresh rules if a rule follows them
    while (!scanner.atEnd()) {
        if (scanner.atLineEnd()) {
            scanner.skipLineEnd();
            ++emptyLines;
            continue;
        }
        if (static_cast<int>(result.rows.size()) + emptyLines >= S7RuleList::Rule_Count)
            return refused(S7CsvError{S7CsvError::Kind::TooManyRows, scanner.line(), 1, {}});

        QStringList row = fresh;
        int column = 0;
        do {
            ++column;
            if (column > columns)
                return refused(S7CsvError{S7CsvError::Kind::TooManyFields, scanner.line(), column, {}});
            if (std::optional<S7CsvError> error = scanner.readField(column, field))
                return refused(*error);
            row[fieldOfColumn[static_cast<std::size_t>(column - 1)]] = withoutFormulaGuard(decoder.decode(field.bytes));
        } while (field.ending == CsvScanner::Ending::Separator);

        result.rows.insert(result.rows.end(), static_cast<std::size_t>(emptyLines), fresh);
        emptyLines = 0;
        result.rows.push_back(std::move(row));
    }
    return result;
}

RowSpan s7SetListRows(S7RuleList& list, const std::vector<QStringList>& rows)
{
    const std::span<const S7Field> fields = list.fields();
    const int given = static_cast<int>(std::min<std::size_t>(rows.size(), S7RuleList::Rule_Count));
    RowSpan changed;
    auto noteChanged = [&changed](int rule) {
        if (changed.isEmpty())
            changed.first = rule;
        changed.last = rule;
    };

    for (int rule = 1; rule <= given; ++rule) {
        const QStringList& row = rows[static_cast<std::size_t>(rule - 1)];
        bool ruleChanged = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            const QString& text =
                static_cast<qsizetype>(i) < row.size() ? row[static_cast<qsizetype>(i)] : freshValue(fields[i]);
            if (list.cell(rule, column) != text) {
                list.setCell(rule, column, text);
                ruleChanged = true;
            }
        }
        if (ruleChanged)
            noteChanged(rule);
    }
    // Every rule after the given ones becomes fresh, and the list learns
    // that it is, so the next scan for its last used rule stops there.
    const int lastMaybeUsed = std::min(S7RuleList::Rule_Count, list.knownNewFrom(true) - 1);
    for (int rule = given + 1; rule <= lastMaybeUsed; ++rule) {
        if (!isFreshRule(list, rule))
            noteChanged(rule);
    }
    list.setNewRowsFrom(given + 1, true);
    return changed;
}
