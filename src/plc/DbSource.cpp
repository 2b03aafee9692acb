/*
 * Reads declaration sources into one DbSources. Each file's bytes are decoded, a Lexer cuts the
 * text into tokens, and a Reader walks them recursively, collecting data blocks, data types and
 * function block names. The Reader's own next hides comments but remembers one, so a member's
 * trailing comment can be matched by line. A single token of lookahead lets the Reader test what
 * follows before taking it. Any fault throws a Refusal that ends reading at once; readDbSources
 * returns it as the error, and after all files it refuses a data type named twice.
 */
#include "plc/DbSource.h"

#include "common/Conversion.h"
#include "lang/TextTable.h"

#include <QDir>
#include <QSet>
#include <QStringView>

namespace plc {

namespace {

// A token's text is a view into the source, so the source must outlive every token that is still
// read.
struct Token
{
    enum class Kind
    {
        End,
        Word,    // a name or keyword: letters, digits and _
        Quoted,  // "a name in quotes", the quotes left out of text
        Text,    // 'a text in single quotes', quotes included
        Number,  // decimal digits
        Symbol,  // := .. or any other single character
        Comment, // a // comment, the slashes left out of text
    };
    Kind kind = Kind::End;
    QStringView text;
    int line = 0;
    qsizetype start = 0; // where the token begins in the source
};

// Thrown inside the reader only, to leave a file at its first fault.
struct Refusal
{
    DbSourceError error;
};

// Keeps a position and a line count over the source. Each call to next first passes blanks and
// block comments, then reads exactly one token.
class Lexer
{
public:
    Lexer(QStringView source, const QString& file) : m_source(source), m_file(file)
    {
        // A leading byte order mark is passed over, so the file's first word is not read with it
        // in front.
        if (!m_source.isEmpty() && m_source.front() == QChar(0xFEFF))
            m_position = 1;
    }

    // The next token, comments included.
    Token next()
    {
        // The line is taken after the blanks, so it is the line where the token starts.
        skipBlanksAndBlockComments();
        Token token;
        token.line = m_line;
        token.start = m_position;
        // At the end comes an End token, and every later call returns End again.
        if (m_position >= m_source.size())
            return token;
        const char16_t c = m_source[m_position].unicode();
        const char16_t after = m_position + 1 < m_source.size() ? m_source[m_position + 1].unicode() : 0;
        // A // comment runs to the line end but leaves the line break itself, which the next skip
        // counts.
        if (c == u'/' && after == u'/') {
            qsizetype end = m_position + 2;
            while (end < m_source.size() && m_source[end] != u'\n' && m_source[end] != u'\r')
                ++end;
            token.kind = Token::Kind::Comment;
            // The text comes without the slashes and trimmed: "// Speed " gives "Speed".
            token.text = m_source.mid(m_position + 2, end - m_position - 2).trimmed();
            m_position = end;
        } else if (isWordStart(QChar(c))) {
            qsizetype end = m_position + 1;
            while (end < m_source.size() && isWordPart(m_source[end]))
                ++end;
            token.kind = Token::Kind::Word;
            token.text = m_source.mid(m_position, end - m_position);
            m_position = end;
        } else if (c >= u'0' && c <= u'9') {
            qsizetype end = m_position + 1;
            while (end < m_source.size() && m_source[end] >= u'0' && m_source[end] <= u'9')
                ++end;
            token.kind = Token::Kind::Number;
            token.text = m_source.mid(m_position, end - m_position);
            m_position = end;
        } else if (c == u'"') {
            // A name in quotes stays on its line.
            qsizetype end = m_position + 1;
            while (end < m_source.size() && m_source[end] != u'"' && m_source[end] != u'\n' && m_source[end] != u'\r')
                ++end;
            // A line end or the file's end before the closing quote is refused, at the line of the
            // opening quote.
            if (end >= m_source.size() || m_source[end] != u'"')
                refuse(Text_Db_Unclosed, {QStringLiteral("\"")});
            // No name is empty: "" is a symbol, refused wherever a name is due
            // (an element without a name would have no path to show).
            token.kind = end == m_position + 1 ? Token::Kind::Symbol : Token::Kind::Quoted;
            token.text = token.kind == Token::Kind::Symbol ? m_source.mid(m_position, 2)
                                                           : m_source.mid(m_position + 1, end - m_position - 1);
            m_position = end + 1;
        } else if (c == u'\'') {
            // $ escapes the character after it ($' is a quote, $$ a dollar).
            qsizetype end = m_position + 1;
            int lines = 0;
            // The scan steps over the character after each $, so $' does not end the text. A text
            // may span lines, and these are added only once it is closed, so an unclosed text is
            // refused at the line where it starts.
            while (end < m_source.size() && m_source[end] != u'\'') {
                if (m_source[end] == u'\n')
                    ++lines;
                // After a final $, end may pass the size by one; the loop test and the check below
                // both treat that as unclosed.
                end += m_source[end] == u'$' ? 2 : 1;
            }
            if (end >= m_source.size())
                refuse(Text_Db_Unclosed, {QStringLiteral("'")});
            token.kind = Token::Kind::Text;
            // The token keeps its quotes: 'abc' has five characters of text.
            token.text = m_source.mid(m_position, end + 1 - m_position);
            m_position = end + 1;
            m_line += lines;
        } else {
            // Only := and .. pair up; any other character, such as ; [ { or -, is a symbol of its
            // own, so 1..10 reads as 1, .. and 10.
            const bool pair = (c == u':' && after == u'=') || (c == u'.' && after == u'.');
            token.kind = Token::Kind::Symbol;
            token.text = m_source.mid(m_position, pair ? 2 : 1);
            m_position += pair ? 2 : 1;
        }
        return token;
    }

    // Passes over the rest of the line from where the token at start began
    // (a TITLE's text, a VERSION's number).
    void skipLineFrom(qsizetype start)
    {
        // The line count stays unchanged, since the line break is left for the next skip to count.
        m_position = start;
        while (m_position < m_source.size() && m_source[m_position] != u'\n' && m_source[m_position] != u'\r')
            ++m_position;
    }

    // Back to where the token at start began.
    void rewindTo(const Token& token)
    {
        m_position = token.start;
        m_line = token.line;
    }

    [[noreturn]] void refuse(int text, const QStringList& args = {}) const
    {
        // The place is the lexer's current line, which is the line of the token that faulted.
        throw Refusal{{m_file, m_line, text, args}};
    }

private:
    static bool isWordStart(QChar c) { return c == u'_' || c.isLetter(); }
    static bool isWordPart(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

    void skipBlanksAndBlockComments()
    {
        while (m_position < m_source.size()) {
            const char16_t c = m_source[m_position].unicode();
            const char16_t after = m_position + 1 < m_source.size() ? m_source[m_position + 1].unicode() : 0;
            // Only \n counts a line, so \r\n counts once and a lone \r counts none.
            if (c == u'\n') {
                ++m_line;
                ++m_position;
            } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v') {
                ++m_position;
            } else if ((c == u'(' && after == u'*') || (c == u'/' && after == u'*')) {
                const char16_t close = c == u'(' ? u')' : u'/';
                const int startLine = m_line;
                qsizetype end = m_position + 2;
                // end + 1 < size keeps room for the two-character close; when the close is found,
                // end stands at its *.
                while (end + 1 < m_source.size() && !(m_source[end] == u'*' && m_source[end + 1] == close)) {
                    if (m_source[end] == u'\n')
                        ++m_line;
                    ++end;
                }
                // The line is set back so that the message points at where the comment opened, not
                // at the file's end.
                if (end + 1 >= m_source.size()) {
                    m_line = startLine;
                    refuse(Text_Db_Unclosed, {c == u'(' ? QStringLiteral("(*") : QStringLiteral("/*")});
                }
                m_position = end + 2;
            } else {
                return;
            }
        }
    }

    QStringView m_source;
    QString m_file;
    qsizetype m_position = 0;
    int m_line = 1;
};

// The recursive reading of one file.
class Reader
{
public:
    // fileIndex is the file's position in the sources' list. It is stored in each block's and
    // type's place for later messages.
    Reader(QStringView source, const QString& file, int fileIndex, DbSources& into)
        : m_lexer(source, file), m_file(file), m_fileIndex(fileIndex), m_into(into)
    {}

    // At the top level only blocks may stand. Data blocks and types are read, code blocks are
    // passed over to their end keyword, and any other token is refused as where DATA_BLOCK or TYPE
    // was due.
    void readFile()
    {
        for (;;) {
            const Token token = next();
            if (token.kind == Token::Kind::End)
                return;
            if (isWord(token, "DATA_BLOCK"))
                readDataBlock(token);
            else if (isWord(token, "TYPE"))
                readDataType(token);
            else if (isWord(token, "FUNCTION_BLOCK"))
                passOverCode("END_FUNCTION_BLOCK", true);
            else if (isWord(token, "FUNCTION"))
                passOverCode("END_FUNCTION", false);
            else if (isWord(token, "ORGANIZATION_BLOCK"))
                passOverCode("END_ORGANIZATION_BLOCK", false);
            else
                expected(token, QStringLiteral("DATA_BLOCK, TYPE"));
        }
    }

private:
    static bool isWord(const Token& token, const char* keyword)
    {
        // Keywords match only Word tokens, so a quoted "STRUCT" is always a name, never the
        // keyword.
        return token.kind == Token::Kind::Word && isKeyword(token.text, keyword);
    }

    // The next token that is no comment; the last comment passed over is
    // kept, for the member whose line it closes.
    Token next()
    {
        // A peeked token is handed out first; the comments before it were already passed when it
        // was peeked.
        if (m_peeked) {
            const Token token = *m_peeked;
            m_peeked.reset();
            return token;
        }
        for (;;) {
            const Token token = m_lexer.next();
            if (token.kind != Token::Kind::Comment)
                return token;
            // m_comment keeps the first comment seen since it was last cleared, and later ones do
            // not replace it.
            if (m_comment.kind != Token::Kind::Comment)
                m_comment = token;
        }
    }

    // Reads at most one token ahead, and further peeks return the same token until next takes it.
    // The reference is valid only until the next call to next.
    const Token& peek()
    {
        if (!m_peeked)
            m_peeked = next();
        return *m_peeked;
    }

    // The comment on the line of token, when one follows it there. Called
    // right after token is read, before anything after it.
    QString commentAfter(const Token& token)
    {
        // Whatever comes next is read, so the first comment after token (if
        // any) has been passed over by then.
        m_comment = {};
        // Clearing m_comment and then peeking makes the lexer pass over the comments right after
        // token, and the first of them is kept.
        peek();
        // Both line and position must fit, since a comment on a later line or before the token
        // belongs to something else. For "x : INT; // Speed", the comment after the ; gives
        // "Speed".
        if (m_comment.kind == Token::Kind::Comment && m_comment.line == token.line && m_comment.start > token.start)
            return m_comment.text.toString();
        return {};
    }

    void skipRestOfLine(const Token& from)
    {
        // The peeked token is dropped, because the lexer moves back to its start and on to the
        // line end. The rest of the line is never cut into tokens, so an apostrophe in a title
        // cannot open a text.
        m_peeked.reset();
        m_lexer.skipLineFrom(from.start);
    }

    [[noreturn]] void refuseAt(int line, int text, const QStringList& args = {}) const
    {
        throw Refusal{{m_file, line, text, args}};
    }

    [[noreturn]] void expected(const Token& found, const QString& what) const
    {
        // The found token is shown at most 40 characters long, with a quoted name given its quotes
        // back. At the file's end the shown part stays empty, and describeDbError replaces it with
        // the table's words.
        QString shown;
        switch (found.kind) {
        case Token::Kind::End:
            break; // the end of the file, said in the table's words
        case Token::Kind::Quoted:
            shown = u'"' + found.text.toString() + u'"';
            break;
        default:
            shown = found.text.left(40).toString();
            break;
        }
        throw Refusal{{m_file, found.line, Text_Db_Expected, {what, shown}}};
    }

    // Takes the next token, which must be that symbol, and returns it for its line and position.
    Token expectSymbol(const char* symbol)
    {
        const Token token = next();
        if (token.kind != Token::Kind::Symbol || token.text != QLatin1String(symbol))
            expected(token, QString::fromLatin1(symbol));
        return token;
    }

    // Takes the symbol only when it comes next and leaves anything else for the caller, for tokens
    // that may be left out, such as the ; after END_STRUCT.
    bool takeSymbol(const char* symbol)
    {
        if (peek().kind == Token::Kind::Symbol && peek().text == QLatin1String(symbol)) {
            next();
            return true;
        }
        return false;
    }

    bool takeWord(const char* keyword)
    {
        if (isWord(peek(), keyword)) {
            next();
            return true;
        }
        return false;
    }

    qint64 number(bool mayBeNegative)
    {
        // The minus is a symbol of its own, so "- 5" with a blank also reads as -5.
        const bool negative = mayBeNegative && takeSymbol("-");
        const Token token = next();
        if (token.kind != Token::Kind::Number)
            expected(token, QStringLiteral("0-9"));
        // Digits past what any bound needs are refused as too large below.
        bool ok = false;
        // Up to 12 digits always fit in qint64, so only longer numbers fail and are refused as
        // bounds. 000000000000010, with its 15 digits, is refused although it is 10.
        const qint64 value = token.text.size() <= 12 ? token.text.toLongLong(&ok) : 0;
        if (!ok)
            refuseAt(token.line, Text_Db_Bounds, {token.text.left(40).toString()});
        return negative ? -value : value;
    }

    // { Name := 'value'; ... }: the attributes of a block, a member or a
    // type. Only the block's access matters.
    void readAttributes(bool ofABlock)
    {
        // The { taken here is the token the caller peeked. The attributes end at the first }, and
        // the file's end before it is refused at the line of the {.
        const Token open = next(); // {
        for (;;) {
            const Token token = next();
            if (token.kind == Token::Kind::End)
                refuseAt(open.line, Text_Db_Unclosed, {QStringLiteral("{")});
            if (token.kind == Token::Kind::Symbol && token.text == u"}")
                return;
            // Only S7_OPTIMIZED_ACCESS := 'TRUE' among a block's attributes refuses it. The value
            // is compared without its quotes, and every other attribute is passed over token by
            // token.
            if (ofABlock && isWord(token, "S7_OPTIMIZED_ACCESS") && takeSymbol(":=")) {
                const Token value = next();
                if (value.kind == Token::Kind::Text && isKeyword(value.text.mid(1, value.text.size() - 2), "TRUE"))
                    refuseAt(token.line, Text_Db_Optimized);
            }
        }
    }

    // Passes over what a header holds before the declarations: attributes,
    // TITLE, AUTHOR, FAMILY, NAME, VERSION and the block's properties.
    // Returns the first token that is none of them.
    Token passOverHeader(bool ofABlock)
    {
        // Each header item is peeked and then taken by its own rule. The first other token is
        // taken and returned, so the caller gets it already read.
        for (;;) {
            const Token token = peek();
            if (token.kind == Token::Kind::Symbol && token.text == u"{") {
                readAttributes(ofABlock);
            } else if (isWord(token, "TITLE") || isWord(token, "AUTHOR") || isWord(token, "FAMILY") ||
                       isWord(token, "NAME") || isWord(token, "VERSION")) {
                skipRestOfLine(token);
            } else if (isWord(token, "NON_RETAIN") || isWord(token, "RETAIN") || isWord(token, "KNOW_HOW_PROTECT") ||
                       isWord(token, "READ_ONLY") || isWord(token, "UNLINKED") || isWord(token, "DB_SPECIFIC")) {
                next();
            } else {
                return next();
            }
        }
    }

    // The name after DATA_BLOCK or TYPE: "a name", DB 10, DB10, UDT 1, Name.
    QString readBlockName(const char* numbered, std::optional<int>* stated)
    {
        // A quoted name is kept as written. DB 10 becomes DB10 and UDT 1 stays "UDT 1", both
        // stating their number. DB10 as one word keeps its own spelling, and any other word is the
        // name, with no number stated.
        const Token token = next();
        if (token.kind == Token::Kind::Quoted)
            return token.text.toString();
        if (token.kind != Token::Kind::Word)
            expected(token, QStringLiteral("\"…\""));
        const QString word = token.text.toString();
        const qsizetype prefix = qsizetype(std::char_traits<char>::length(numbered));
        if (isKeyword(token.text, numbered) && peek().kind == Token::Kind::Number) {
            // DB 10, UDT 1
            const qint64 n = number(false);
            if (stated)
                *stated = int(qMin<qint64>(n, 65535));
            return isKeyword(token.text, "UDT") ? QStringLiteral("UDT %1").arg(n) : word.toUpper() + QString::number(n);
        }
        if (word.size() > prefix && isKeyword(token.text.left(prefix), numbered)) {
            // DB10, UDT1
            bool ok = false;
            const int n = token.text.mid(prefix).toInt(&ok);
            // DB70000 as one word is out of range and DBX has no number after its prefix, so both
            // stay plain names with nothing stated.
            if (ok && n >= 0 && n <= 65535) {
                if (stated)
                    *stated = n;
                return isKeyword(token.text.left(prefix), "UDT") ? QStringLiteral("UDT %1").arg(n) : word;
            }
        }
        return word;
    }

    void readDataBlock(const Token& start)
    {
        // The block's type comes in one of three forms: a STRUCT, one or more VAR sections joined
        // into one struct, or a single named type. FB or SFB after the header marks an instance
        // block, which is refused.
        DataBlockSource block;
        block.place = {m_fileIndex, start.line};
        block.name = readBlockName("DB", &block.number);
        Token token = passOverHeader(true);
        if (isWord(token, "STRUCT")) {
            block.type = readStruct(token, 1, nullptr);
            takeSymbol(";");
        } else if (isWord(token, "VAR")) {
            // One or more VAR ... END_VAR sections.
            block.type.kind = DeclaredType::Kind::Struct;
            block.type.written = QStringLiteral("STRUCT");
            block.type.line = token.line;
            while (isWord(token, "VAR")) {
                // At most one of RETAIN or NON_RETAIN after VAR is passed over.
                if (!takeWord("RETAIN"))
                    takeWord("NON_RETAIN");
                readMembers(block.type.members, "END_VAR", 1);
                takeSymbol(";");
                token = next();
            }
            // The token after the last section is put back, for the BEGIN or END_DATA_BLOCK check
            // below.
            m_peeked = token;
        } else if (isWord(token, "FB") || isWord(token, "SFB")) {
            // DATA_BLOCK DB 5 ... FB 3: an instance data block.
            const qint64 n = peek().kind == Token::Kind::Number ? number(false) : 0;
            refuseAt(token.line, Text_Db_Instance, {token.text.toString().toUpper() + u' ' + QString::number(n)});
        } else if (token.kind == Token::Kind::Quoted ||
                   (token.kind == Token::Kind::Word && !isWord(token, "BEGIN") && !isWord(token, "END_DATA_BLOCK"))) {
            // Any name other than BEGIN or END_DATA_BLOCK, quoted or not, is the block's type, and
            // it is put back for readType to read.
            m_peeked = token;
            block.type = readType(1, nullptr);
            takeSymbol(";");
        } else {
            expected(token, QStringLiteral("STRUCT, VAR"));
        }
        // BEGIN opens initial values, which are passed over up to END_DATA_BLOCK; a block may also
        // end right after its type.
        token = next();
        if (isWord(token, "BEGIN"))
            passOverUntil("END_DATA_BLOCK");
        else if (!isWord(token, "END_DATA_BLOCK"))
            expected(token, QStringLiteral("BEGIN"));
        m_into.blocks.push_back(std::move(block));
    }

    void readDataType(const Token& start)
    {
        DataTypeSource type;
        type.place = {m_fileIndex, start.line};
        // A data type's name is read like a block's with UDT in place of DB, so UDT1 and UDT 1
        // both become "UDT 1", the name readType gives to a UDT n reference.
        type.name = readBlockName("UDT", nullptr);
        // The : after the name is optional.
        takeSymbol(":");
        const Token token = passOverHeader(false);
        if (!isWord(token, "STRUCT"))
            expected(token, QStringLiteral("STRUCT"));
        type.type = readStruct(token, 1, nullptr);
        takeSymbol(";");
        // END_TYPE must follow the struct, with an optional ; before and after it.
        const Token end = next();
        if (!isWord(end, "END_TYPE"))
            expected(end, QStringLiteral("END_TYPE"));
        takeSymbol(";");
        m_into.types.push_back(std::move(type));
    }

    // Everything up to the keyword (the BEGIN section's values, a block of
    // code) is passed over.
    void passOverUntil(const char* keyword)
    {
        // Tokens are read rather than text skipped. A keyword inside a text or comment does not
        // end the section, and an unclosed quote in it still refuses the file.
        for (;;) {
            const Token token = next();
            if (token.kind == Token::Kind::End)
                expected(token, QString::fromLatin1(keyword));
            if (isWord(token, keyword))
                return;
        }
    }

    void passOverCode(const char* end, bool functionBlock)
    {
        if (functionBlock) {
            std::optional<int> unused;
            // Only the name is kept; the number readBlockName states is thrown away.
            m_into.functionBlocks.append(readBlockName("FB", &unused));
        }
        passOverUntil(end);
    }

    // STRUCT ... END_STRUCT, the STRUCT token already read.
    DeclaredType readStruct(const Token& keyword, int depth, QString* comment)
    {
        DeclaredType type;
        type.kind = DeclaredType::Kind::Struct;
        type.written = QStringLiteral("STRUCT");
        type.line = keyword.line;
        // Taken before the members, as it stands right after STRUCT on the member's line.
        const QString onItsLine = commentAfter(keyword);
        if (comment)
            *comment = onItsLine;
        readMembers(type.members, "END_STRUCT", depth);
        return type;
    }

    void readMembers(std::vector<Member>& members, const char* end, int depth)
    {
        // The refusal uses the peeked token's line, so the message points at the first member that
        // is nested too deep.
        if (depth > Max_Nesting)
            refuseAt(peek().line, Text_Db_Too_Deep, {QString::number(Max_Nesting)});
        for (;;) {
            const Token token = next();
            // A member list ends only at its end keyword. The file's end or a symbol in a name's
            // place is refused as where that keyword was due.
            if (isWord(token, end))
                return;
            Member member;
            member.line = token.line;
            if (token.kind == Token::Kind::Quoted || token.kind == Token::Kind::Word)
                member.name = token.text.toString();
            else
                expected(token, QString::fromLatin1(end));
            // Attributes may stand between a member's name and its colon; those of a member never
            // refuse it.
            if (peek().kind == Token::Kind::Symbol && peek().text == u"{")
                readAttributes(false);
            expectSymbol(":");
            QString structComment;
            member.type = readType(depth + 1, &structComment);
            // A struct, or an array of structs, ends at END_STRUCT, so its ; is optional and its
            // comment was taken after STRUCT. Any other member must end with ; and takes the
            // comment on that ;'s line.
            if (member.type.kind == DeclaredType::Kind::Struct ||
                (member.type.kind == DeclaredType::Kind::Array && endsInStruct(member.type))) {
                // The comment stands after STRUCT, on the member's first line.
                member.comment = structComment;
                if (takeSymbol(":="))
                    passOverValue();
                takeSymbol(";");
            } else {
                if (takeSymbol(":="))
                    passOverValue();
                const Token semicolon = expectSymbol(";");
                member.comment = commentAfter(semicolon);
            }
            members.push_back(std::move(member));
        }
    }

    static bool endsInStruct(const DeclaredType& type)
    {
        // Follows the element types through nested arrays: ARRAY[0..1] OF ARRAY[0..2] OF STRUCT
        // ends in a struct.
        const DeclaredType* element = &type;
        while (element->kind == DeclaredType::Kind::Array)
            element = element->element.get();
        return element->kind == DeclaredType::Kind::Struct;
    }

    // An initial value, up to the ; that ends the declaration.
    void passOverValue()
    {
        // Brackets are counted so that a ; inside ( ) or [ ] does not end the value, and an
        // unmatched closing bracket never takes depth below zero. A ; inside a text is part of the
        // Text token and never seen here. The final ; is left for the caller.
        int depth = 0;
        for (;;) {
            const Token& token = peek();
            if (token.kind == Token::Kind::End)
                expected(token, QStringLiteral(";"));
            if (token.kind == Token::Kind::Symbol) {
                if (token.text == u";" && depth == 0)
                    return;
                if (token.text == u"(" || token.text == u"[")
                    ++depth;
                else if ((token.text == u")" || token.text == u"]") && depth > 0)
                    --depth;
            }
            next();
        }
    }

    DeclaredType readType(int depth, QString* structComment)
    {
        if (depth > Max_Nesting)
            refuseAt(peek().line, Text_Db_Too_Deep, {QString::number(Max_Nesting)});
        const Token token = next();
        DeclaredType type;
        type.line = token.line;
        // A quoted name is always a data type, even one that spells an elementary type: "INT" in
        // quotes is looked up as a data type named INT.
        if (token.kind == Token::Kind::Quoted) {
            type.kind = DeclaredType::Kind::Named;
            type.name = token.text.toString();
            type.written = u'"' + type.name + u'"';
            return type;
        }
        if (token.kind != Token::Kind::Word)
            expected(token, QStringLiteral("BOOL, INT, STRUCT, ARRAY, \"…\""));
        if (isWord(token, "STRUCT"))
            return readStruct(token, depth, structComment);
        if (isWord(token, "ARRAY")) {
            type.kind = DeclaredType::Kind::Array;
            type.written = QStringLiteral("ARRAY");
            expectSymbol("[");
            // Dimensions are low..high pairs separated by commas. Bounds may be negative, must fit
            // in 32 bits and must not be reversed, so [5..3] is refused and [-2..2] gives five
            // elements.
            do {
                ArrayBounds bounds;
                bounds.low = number(true);
                expectSymbol("..");
                bounds.high = number(true);
                if (bounds.high < bounds.low || bounds.low < -2147483648LL || bounds.high > 2147483647LL)
                    refuseAt(token.line, Text_Db_Bounds, {QStringLiteral("%1..%2").arg(bounds.low).arg(bounds.high)});
                type.bounds.push_back(bounds);
            } while (takeSymbol(","));
            expectSymbol("]");
            const Token of = next();
            if (!isWord(of, "OF"))
                expected(of, QStringLiteral("OF"));
            // The element type is read one level deeper and receives structComment, so the comment
            // after an array of structs' STRUCT reaches the member.
            type.element = std::make_shared<DeclaredType>(readType(depth + 1, structComment));
            return type;
        }
        if (isWord(token, "STRING") || isWord(token, "WSTRING")) {
            const bool wide = isWord(token, "WSTRING");
            type.kind = wide ? DeclaredType::Kind::WString : DeclaredType::Kind::String;
            type.written = wide ? QStringLiteral("WSTRING") : QStringLiteral("STRING");
            type.length = Max_String_Length;
            if (takeSymbol("[")) {
                const Token length = peek();
                // The length is a plain number from 1 to the type's limit. STRING[0] is refused,
                // at the line of the number.
                const qint64 n = number(false);
                const int most = wide ? Max_WString_Length : Max_String_Length;
                if (n < 1 || n > most)
                    refuseAt(length.line, Text_Db_String_Length, {length.text.left(40).toString()});
                expectSymbol("]");
                type.length = int(n);
                // The written form keeps the length: STRING[20].
                type.written += u'[' + QString::number(n) + u']';
            }
            return type;
        }
        // UDT followed by a number names a data type "UDT n", the same name readBlockName gives to
        // TYPE UDT n, so the layout finds it.
        if (isWord(token, "UDT") && peek().kind == Token::Kind::Number) {
            type.kind = DeclaredType::Kind::Named;
            type.name = QStringLiteral("UDT %1").arg(number(false));
            type.written = u'"' + type.name + u'"';
            return type;
        }
        if (const ElementaryType* elementary = elementaryType(token.text)) {
            type.kind = DeclaredType::Kind::Elementary;
            type.elementary = elementary;
            // Elementary types are written in capitals: int becomes INT.
            type.written = token.text.toString().toUpper();
            return type;
        }
        // A data type named without quotes, or a type this reader does not
        // know (a system type such as IEC_TIMER): the layout tells.
        type.kind = DeclaredType::Kind::Named;
        type.name = token.text.toString();
        type.written = u'"' + type.name + u'"';
        return type;
    }

    Lexer m_lexer;
    QString m_file;
    int m_fileIndex;
    DbSources& m_into;
    // m_peeked is the single token of lookahead, filled by peek and emptied by next.
    std::optional<Token> m_peeked;
    // The first comment passed since commentAfter last cleared it.
    Token m_comment;
};

} // namespace

// Reads the files in order into one DbSources. A missing or unreadable file ends reading at once,
// and no sources are returned.
DbReadResult readDbSources(std::span<const FileBytes> files)
{
    DbSources sources;
    for (int i = 0; i < int(files.size()); ++i) {
        const FileBytes& file = files[std::size_t(i)];
        // The path is listed before the file is read, so index i matches both the place the Reader
        // stores and the file list used in later messages.
        sources.files.append(file.path);
        switch (file.read.status) {
        case ReadResult::Status::Missing:
            return {std::nullopt, {file.path, 0, Text_Db_Missing, {}}};
        case ReadResult::Status::Failed:
            return {std::nullopt, {file.path, 0, Text_Db_Unreadable, {file.read.error}}};
        case ReadResult::Status::Read:
            break;
        }
        // What the engineering tools write is UTF-8 (TIA Portal) or the
        // Windows code page (STEP 7).
        const bool utf8 = isValidUtf8(file.read.bytes);
        // Bytes that are valid UTF-8 are read as UTF-8, anything else as Windows-1252. windows1252
        // records that choice for each file, in file order.
        const QString text = utf8 ? QString::fromUtf8(file.read.bytes) : decodeWindows1252(file.read.bytes);
        sources.windows1252.push_back(!utf8);
        try {
            // The Reader works on a view into text, which lives until readFile returns; names are
            // copied out as QStrings.
            Reader(text, file.path, i, sources).readFile();
        } catch (const Refusal& refusal) {
            return {std::nullopt, refusal.error};
        }
    }
    QSet<QString> names;
    for (const DataTypeSource& type : sources.types) {
        const QString key = type.name.toCaseFolded();
        // Names are compared case folded across all files, so TYPE "Motor" in one file and TYPE
        // "MOTOR" in another are refused at the second one's place.
        if (names.contains(key))
            return {std::nullopt, {sources.files.at(type.place.file), type.place.line, Text_Db_Twice, {type.name}}};
        names.insert(key);
    }
    return {std::move(sources), {}};
}

QString describeDbError(const DbSourceError& error, const TextTable& texts)
{
    QStringList args = error.args;
    // An Expected error with an empty found part means the file's end, which is shown in the
    // table's words instead.
    if (error.text == Text_Db_Expected && args.size() == 2 && args.at(1).isEmpty())
        args[1] = texts.text(Text_Db_End_Of_File);
    // All arguments at once: one that holds "%1" is not filled in again.
    QString message = texts.text(error.text);
    // Only the first two arguments are used.
    if (args.size() == 1)
        message = message.arg(args.at(0));
    else if (args.size() >= 2)
        message = message.arg(args.at(0), args.at(1));
    const QString file = QDir::toNativeSeparators(error.file);
    // A line of 0 marks an error of a whole file, such as a missing one or no block found, and
    // uses the form without a line.
    const QString place = error.line > 0 ? texts.text(Text_Db_Place).arg(file, QString::number(error.line))
                                         : texts.text(Text_Db_File).arg(file);
    return place + message;
}

} // namespace plc
