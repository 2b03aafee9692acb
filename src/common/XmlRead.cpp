#include "common/XmlRead.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix)
{
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// A text of the document as UTF-16. QString::fromUtf8 drops a byte-order
// mark at the start of what it converts; inside a document that character is
// text like any other and stays.
QString textOf(const char* utf8, qsizetype length)
{
    QString text = QString::fromUtf8(utf8, length);
    if (length >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0)
        text.prepend(QChar(0xFEFF));
    return text;
}

// --- Encoding -------------------------------------------------------------

// The encoding named in the XML declaration at the start of text, or empty.
QByteArray declaredEncoding(std::string_view text)
{
    if (!startsWith(text, 0, "<?xml"))
        return {};
    const std::size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end == std::string_view::npos ? text.size() : end);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return {};
    std::size_t i = key + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '\t' || declaration[i] == '\r' ||
                                      declaration[i] == '\n' || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos)
        return {};
    return QByteArray(declaration.data() + i + 1, static_cast<qsizetype>(close - i - 1));
}

bool validEncodingName(const QByteArray& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

// The document as UTF-8, whatever its encoding: a byte-order mark or the
// pattern of its first character says UTF-16 or UTF-32 (and a declaration
// must then name that family), otherwise the XML declaration names it,
// otherwise it is UTF-8.
bool toUtf8(const QByteArray& data, QByteArray* utf8, QString* problem)
{
    const std::optional<QStringConverter::Encoding> detected = QStringConverter::encodingForData(data, u'<');
    const bool wide = detected && *detected != QStringConverter::Utf8;
    QByteArrayView bytes(data);
    QStringDecoder decoder;
    if (wide) {
        decoder = QStringDecoder(*detected);
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        const QByteArray name =
            declaredEncoding(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
        const QByteArray lower = name.toLower();
        if (name.isEmpty() || lower == "utf-8" || lower == "utf8") {
            *utf8 = bytes.size() == data.size() ? data : bytes.toByteArray();
            return true;
        }
        if (!validEncodingName(name)) {
            *problem = QStringLiteral("%1 is an invalid encoding name").arg(QString::fromLatin1(name));
            return false;
        }
        decoder = QStringDecoder(name.constData());
        if (!decoder.isValid()) {
            *problem = QStringLiteral("Encoding %1 is unsupported").arg(QString::fromLatin1(name));
            return false;
        }
    }
    const QString text = decoder.decode(bytes);
    // A lone surrogate in UTF-16 is no character either.
    bool pairsBroken = false;
    for (qsizetype i = 0; i < text.size() && !pairsBroken; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            pairsBroken = text[i].isSurrogate();
    }
    if (decoder.hasError() || pairsBroken) {
        *problem = QStringLiteral("Encountered incorrectly encoded content");
        return false;
    }
    *utf8 = text.toUtf8();
    if (wide) {
        const QByteArray name =
            declaredEncoding(std::string_view(utf8->constData(), static_cast<std::size_t>(utf8->size())));
        const QByteArray lower = name.toLower();
        if (!name.isEmpty() && !validEncodingName(name)) {
            *problem = QStringLiteral("%1 is an invalid encoding name").arg(QString::fromLatin1(name));
            return false;
        }
        if (!name.isEmpty() && !lower.startsWith("utf-16") && !lower.startsWith("utf-32") &&
            !lower.startsWith("ucs-2") && !lower.startsWith("ucs-4") && !lower.startsWith("utf16") &&
            !lower.startsWith("utf32") && lower != "unicode") {
            *problem = QStringLiteral("The document is in %1, but its declaration names the encoding %2")
                           .arg(*detected == QStringConverter::Utf16LE || *detected == QStringConverter::Utf16BE ||
                                        *detected == QStringConverter::Utf16
                                    ? QStringLiteral("UTF-16")
                                    : QStringLiteral("UTF-32"),
                                QString::fromLatin1(name));
            return false;
        }
    }
    return true;
}

// --- Checks on the text ---------------------------------------------------

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Every byte sequence is valid UTF-8 and every character one XML allows.
std::optional<XmlFault> checkCharacters(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight plain printable ASCII bytes at a time: no high bit and none
        // below the blank (a byte below 0x20 borrows into its high bit).
        while (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            constexpr std::uint64_t high = 0x8080808080808080u;
            if (((word | (word - 0x2020202020202020u)) & high) != 0)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 && lead != 0x9 && lead != 0xA && lead != 0xD)
                return XmlFault{QStringLiteral("Invalid XML character"), static_cast<qsizetype>(i)};
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        }
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= size;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || c < smallest[length])
            return XmlFault{QStringLiteral("Encountered incorrectly encoded content"), static_cast<qsizetype>(i)};
        if (!isXmlChar(c))
            return XmlFault{QStringLiteral("Invalid XML character"), static_cast<qsizetype>(i)};
        i += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

// The reference at text[at] ('&'): one of the five predefined entities or a
// character reference to an XML character. Sets *end past its ';'.
std::optional<XmlFault> checkReference(std::string_view text, std::size_t at, std::size_t* end)
{
    const std::size_t semicolon = text.find(';', at + 1);
    // Names are short; a long run without ';' is no reference at all.
    const std::size_t length = semicolon == std::string_view::npos ? 0 : semicolon - at - 1;
    const std::string_view name = text.substr(at + 1, length);
    *end = at + 1;
    const auto offset = static_cast<qsizetype>(at);
    if (semicolon == std::string_view::npos || length == 0 || length > 64)
        return XmlFault{QStringLiteral("Expected a name or a character reference after '&'"), offset};
    *end = semicolon + 1;
    if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
        return std::nullopt;
    if (name.front() != '#')
        return XmlFault{QStringLiteral("Entity '%1' not declared")
                            .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
                        offset};
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    char32_t value = 0;
    bool valid = !digits.empty();
    for (const char d : digits) {
        int digit = -1;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        valid = valid && digit >= 0 && value <= 0x10FFFF;
        if (valid)
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (!valid || !isXmlChar(value))
        return XmlFault{QStringLiteral("Invalid character reference"), offset};
    return std::nullopt;
}

// --- Limits ---------------------------------------------------------------

// The words for a limit passed, the same whether the walk over the text or
// the count on the tree finds it.
XmlFault tooManyTags(qsizetype offset)
{
    return XmlFault{
        QStringLiteral("The document holds more than %1 tags, more than any file of this program").arg(Xml_Max_Markup),
        offset};
}

XmlFault tooManyAttributes(qsizetype offset)
{
    return XmlFault{QStringLiteral("The document holds more than %1 attributes, more than any file of this program")
                        .arg(Xml_Max_Attributes),
                    offset};
}

XmlFault nestedTooDeeply(qsizetype offset)
{
    return XmlFault{QStringLiteral("Elements are nested too deeply"), offset};
}

// --- The walk over the markup ---------------------------------------------

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A document type names the root element and nothing else: "<!DOCTYPE
// Par_Gen>". None of our files has one. Declarations in brackets could
// declare entities, and an external identifier names definitions outside the
// file that we never read; both may hold quoted text, comments and processing
// instructions, whose quotes and brackets a walk that does not parse them
// exactly as pugixml does takes for its own, loses its place on, and so misses
// all that follows. Refused, they leave nothing in a document type to lose
// one's place on. Sets *end past its '>'.
std::optional<XmlFault> scanDocumentType(std::string_view text, std::size_t at, std::size_t* end)
{
    const std::size_t size = text.size();
    std::size_t i = at + 9; // past "<!DOCTYPE"
    const std::size_t afterKeyword = i;
    while (i < size && isBlankByte(text[i]))
        ++i;
    const std::size_t name = i;
    while (i < size && !isBlankByte(text[i]) && std::string_view("<>[\"'").find(text[i]) == std::string_view::npos)
        ++i;
    const bool named = name > afterKeyword && i > name;
    while (i < size && isBlankByte(text[i]))
        ++i;
    if (i >= size)
        return XmlFault{QStringLiteral("Premature end of document"), static_cast<qsizetype>(at)};
    if (named && text[i] == '>') {
        *end = i + 1;
        return std::nullopt;
    }
    if (text[i] == '[') {
        return XmlFault{
            QStringLiteral("Declarations in a document type, entities among them, are not accepted: none of "
                           "the program's files has any"),
            static_cast<qsizetype>(i)};
    }
    return XmlFault{QStringLiteral("A document type may only name the root element: none of the program's files "
                                   "has more in one"),
                    static_cast<qsizetype>(i)};
}

// pugixml takes "<?xml", in any case, followed by a blank for the XML
// declaration.
bool isDeclaration(std::string_view text, std::size_t at)
{
    return text.size() - at >= 6 && (text[at + 2] | ' ') == 'x' && (text[at + 3] | ' ') == 'm' &&
           (text[at + 4] | ' ') == 'l' && isBlankByte(text[at + 5]);
}

// The XML declaration from at to its first "?>" (end is past it). pugixml
// ends the declaration there and then reads what comes before as a tag's
// attributes: a quoted value still open at the "?>", or a '>' before it, lets
// it read on into the document, taking what follows for the declaration's
// attributes or children, none of which this walk would see. A well-formed
// declaration holds neither, nor a '<'. Its attributes count like any other.
std::optional<XmlFault> scanDeclaration(std::string_view text, std::size_t at, std::size_t end, qsizetype* attributes)
{
    const XmlFault invalid{QStringLiteral("Invalid XML declaration"), static_cast<qsizetype>(at)};
    char quote = 0;
    for (std::size_t i = at + 5; i + 2 < end; ++i) {
        const char c = text[i];
        if (c == '<' || c == '>')
            return invalid;
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '=' && ++*attributes > Xml_Max_Attributes)
            return tooManyAttributes(static_cast<qsizetype>(i));
    }
    if (quote)
        return invalid;
    return std::nullopt;
}

// The bytes checkMarkup stops at; it runs over all others.
struct MarkupBytes
{
    bool stop[256] = {};
    constexpr MarkupBytes()
    {
        for (const char c : {'<', '>', '&', '"', '\'', '='})
            stop[static_cast<unsigned char>(c)] = true;
    }
};
constexpr MarkupBytes kMarkupBytes;

// Walks the markup once: skips comments, CDATA sections and processing
// instructions, refuses a document type that does more than name the root
// element and an XML declaration pugixml would read on past, checks every
// reference in text and attribute values, refuses '<' inside an attribute
// value, and counts tags and attributes against the limits, so that a file
// far beyond them is refused before pugixml builds a tree of it. What is
// malformed in other ways is left to the parser, which says so. This walk
// is no parser: the limits are counted again on the tree pugixml built
// (checkXmlTree), so markup that leads it astray cannot pass them.
std::optional<XmlFault> checkMarkup(std::string_view text)
{
    const std::size_t size = text.size();
    qsizetype markup = 0;
    qsizetype attributes = 0;
    std::size_t i = 0;
    auto skipTo = [&](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        return found == std::string_view::npos ? size : found + end.size();
    };
    const auto skipPlain = [&](std::size_t from) {
        while (from < size && !kMarkupBytes.stop[static_cast<unsigned char>(text[from])])
            ++from;
        return from;
    };
    while (i < size) {
        i = skipPlain(i);
        if (i >= size)
            break;
        const char c = text[i];
        if (c == '&') {
            std::size_t end = 0;
            if (std::optional<XmlFault> fault = checkReference(text, i, &end))
                return fault;
            i = end;
            continue;
        }
        if (c != '<') {
            if (c == '>' && i >= 2 && text[i - 1] == ']' && text[i - 2] == ']')
                return XmlFault{QStringLiteral("Sequence ']]>' not allowed in content"), static_cast<qsizetype>(i - 2)};
            ++i;
            continue;
        }
        if (++markup > Xml_Max_Markup)
            return tooManyTags(static_cast<qsizetype>(i));
        if (i + 1 >= size)
            return XmlFault{QStringLiteral("Premature end of document"), static_cast<qsizetype>(i)};
        if (startsWith(text, i, "<!--")) {
            // "--" may only end a comment.
            const std::size_t dashes = text.find("--", i + 4);
            if (dashes != std::string_view::npos && (dashes + 2 >= size || text[dashes + 2] != '>'))
                return XmlFault{QStringLiteral("'--' is not allowed inside a comment"), static_cast<qsizetype>(dashes)};
            i = dashes == std::string_view::npos ? size : dashes + 3;
        } else if (startsWith(text, i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
        } else if (startsWith(text, i, "<?")) {
            const std::size_t end = skipTo(i + 2, "?>");
            if (isDeclaration(text, i)) {
                if (std::optional<XmlFault> fault = scanDeclaration(text, i, end, &attributes))
                    return fault;
            }
            i = end;
        } else if (startsWith(text, i, "<!DOCTYPE")) {
            std::size_t end = 0;
            if (std::optional<XmlFault> fault = scanDocumentType(text, i, &end))
                return fault;
            i = end;
        } else {
            // A tag: its attribute values lie in quotes.
            char quote = 0;
            for (++i; (i = skipPlain(i)) < size; ++i) {
                const char d = text[i];
                if (quote) {
                    if (d == quote) {
                        quote = 0;
                    } else if (d == '<') {
                        return XmlFault{QStringLiteral("'<' is not allowed in an attribute value"),
                                        static_cast<qsizetype>(i)};
                    } else if (d == '&') {
                        std::size_t end = 0;
                        if (std::optional<XmlFault> fault = checkReference(text, i, &end))
                            return fault;
                        i = end - 1;
                    }
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '=') {
                    if (++attributes > Xml_Max_Attributes)
                        return tooManyAttributes(static_cast<qsizetype>(i));
                } else if (d == '>' || d == '<') {
                    break;
                }
            }
            if (i < size && text[i] == '>')
                ++i;
        }
    }
    return std::nullopt;
}

// --- Checks on the tree ---------------------------------------------------

bool isBlank(const char* text)
{
    for (; *text; ++text) {
        if (!isBlankByte(*text))
            return false;
    }
    return true;
}

qsizetype offsetOf(const pugi::xml_node& node)
{
    return static_cast<qsizetype>(node.offset_debug());
}

// No attribute of the node (an element or the declaration) is given twice;
// its attributes are added to *counted, which must stay within the limit.
// The names are gathered once (pugixml's accessors are calls into its
// library) and compared by a key of their length and ends first.
std::optional<XmlFault> checkAttributes(const pugi::xml_node& node, qsizetype* counted)
{
    struct Name
    {
        std::string_view text;
        std::size_t hash;
        bool operator<(const Name& other) const { return hash != other.hash ? hash < other.hash : text < other.text; }
        bool operator==(const Name& other) const { return hash == other.hash && text == other.text; }
    };
    QVarLengthArray<Name, 32> names;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (++*counted > Xml_Max_Attributes)
            return tooManyAttributes(offsetOf(node));
        const std::string_view text(a.name());
        // Length and the first and last bytes tell most names apart.
        const std::size_t key = text.empty() ? 0
                                             : text.size() << 16 | static_cast<unsigned char>(text.front()) << 8 |
                                                   static_cast<unsigned char>(text.back());
        names.append({text, key});
    }
    const Name* twice = nullptr;
    if (names.size() <= 32) {
        // Our rows have about twenty: pairwise is quickest.
        for (qsizetype i = 0; i < names.size() && !twice; ++i) {
            for (qsizetype j = i + 1; j < names.size() && !twice; ++j)
                twice = names[i] == names[j] ? &names[i] : nullptr;
        }
    } else {
        std::sort(names.begin(), names.end());
        const auto same = std::adjacent_find(names.begin(), names.end());
        twice = same == names.end() ? nullptr : &*same;
    }
    if (!twice)
        return std::nullopt;
    return XmlFault{QStringLiteral("Attribute '%1' redefined")
                        .arg(QString::fromUtf8(twice->text.data(), static_cast<qsizetype>(twice->text.size()))),
                    offsetOf(node)};
}

// The XML declaration: only at the very start, version first, then the
// encoding, then standalone, nothing else.
std::optional<XmlFault> checkDeclaration(const pugi::xml_node& declaration, bool atStart)
{
    if (!atStart)
        return XmlFault{QStringLiteral("XML declaration not at start of document"), offsetOf(declaration)};
    static constexpr std::string_view order[] = {"version", "encoding", "standalone"};
    std::size_t next = 0; // where in order the next attribute may stand
    for (pugi::xml_attribute a = declaration.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name(a.name());
        const std::string_view value(a.value());
        std::size_t at = next;
        while (at < std::size(order) && order[at] != name)
            ++at;
        bool valid = at < std::size(order) && (next > 0 || at == 0) && !value.empty();
        if (valid && at == 0)
            valid = value.size() >= 3 && value.substr(0, 2) == "1." &&
                    value.find_first_not_of("0123456789", 2) == std::string_view::npos;
        if (valid && at == 2)
            valid = value == "yes" || value == "no";
        if (!valid)
            return XmlFault{QStringLiteral("Invalid attribute in XML declaration"), offsetOf(declaration)};
        next = at + 1;
    }
    if (next == 0)
        return XmlFault{QStringLiteral("Invalid XML version string"), offsetOf(declaration)};
    return std::nullopt;
}

// One root element, nothing but whitespace beside it, the declaration at the
// start and the document type before the root.
std::optional<XmlFault> checkTopLevel(const pugi::xml_document& document, bool declarationAtStart)
{
    pugi::xml_node root;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (node.type() == pugi::node_cdata || !isBlank(node.value()))
                return XmlFault{root ? QStringLiteral("Extra content at end of document")
                                     : QStringLiteral("Start tag expected"),
                                offsetOf(node)};
            break;
        case pugi::node_element:
            if (root)
                return XmlFault{QStringLiteral("Extra content at end of document"), offsetOf(node)};
            root = node;
            break;
        case pugi::node_doctype:
            if (root)
                return XmlFault{QStringLiteral("A document type must come before the root element"), offsetOf(node)};
            break;
        case pugi::node_declaration:
            if (std::optional<XmlFault> fault =
                    checkDeclaration(node, declarationAtStart && node == document.first_child()))
                return fault;
            break;
        default:
            break;
        }
    }
    if (!root)
        return XmlFault{QStringLiteral("Premature end of document"), std::numeric_limits<qsizetype>::max()};
    return std::nullopt;
}

// --- From pugixml's tree to ours ------------------------------------------

// Copies a checked tree; the checks bound its depth, so recursion is safe.
class TreeBuilder
{
public:
    void build(const pugi::xml_document& source, XmlDocument* target)
    {
        for (pugi::xml_node node = source.first_child(); node; node = node.next_sibling()) {
            // Outside the root only whitespace can occur; it is no node.
            if (node.type() == pugi::node_pcdata)
                continue;
            target->nodes.emplace_back();
            convert(node, &target->nodes.back());
        }
    }

private:
    // Names repeat (every row has the same attribute names), so each is made
    // once and shared.
    QString name(const char* text)
    {
        const std::string_view key(text);
        auto found = m_names.find(key);
        if (found != m_names.end())
            return found->second;
        const QString made = textOf(text, static_cast<qsizetype>(key.size()));
        m_names.emplace(key, made);
        return made;
    }

    static QString value(const char* text) { return textOf(text, static_cast<qsizetype>(std::strlen(text))); }

    void convert(const pugi::xml_node& node, XmlNode* out)
    {
        switch (node.type()) {
        case pugi::node_element:
            convertElement(node, out);
            return;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            out->kind = XmlNode::Kind::Text;
            out->value = value(node.value());
            return;
        case pugi::node_comment:
            out->kind = XmlNode::Kind::Comment;
            out->value = value(node.value());
            return;
        case pugi::node_pi:
            out->kind = XmlNode::Kind::ProcessingInstruction;
            out->name = name(node.name());
            out->value = value(node.value());
            return;
        case pugi::node_declaration:
            out->kind = XmlNode::Kind::Declaration;
            out->name = QStringLiteral("xml");
            out->value = QStringLiteral("version=\"%1\"").arg(value(node.attribute("version").value()));
            if (const pugi::xml_attribute encoding = node.attribute("encoding"))
                out->value += QStringLiteral(" encoding=\"%1\"").arg(value(encoding.value()));
            return;
        case pugi::node_doctype: {
            out->kind = XmlNode::Kind::DocumentType;
            const QString text = value(node.value());
            out->name = text.section(u' ', 0, 0, QString::SectionSkipEmpty).section(u'[', 0, 0);
            out->value = QStringLiteral("<!DOCTYPE %1>").arg(text);
            return;
        }
        case pugi::node_null:
        case pugi::node_document:
            return;
        }
    }

    void convertElement(const pugi::xml_node& node, XmlNode* out)
    {
        out->kind = XmlNode::Kind::Element;
        out->name = name(node.name());
        qsizetype attributeCount = 0;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            ++attributeCount;
        out->attributes.reserve(attributeCount);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            out->attributes.append({name(a.name()), value(a.value())});

        std::size_t childCount = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            ++childCount;
        out->children.reserve(childCount);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            const bool text = child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata;
            // Text split by a CDATA section is one text, as a reader reports it.
            if (text && !out->children.empty() && out->children.back().kind == XmlNode::Kind::Text) {
                out->children.back().value += value(child.value());
                continue;
            }
            out->children.emplace_back();
            convert(child, &out->children.back());
        }
    }

    std::unordered_map<std::string_view, QString> m_names;
};

// Line and column (in characters) of a byte offset in UTF-8 text.
void position(std::string_view text, qsizetype offset, XmlReadError* error)
{
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max<qsizetype>(offset, 0)));
    qint64 line = 1;
    qint64 column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    error->line = line;
    error->column = column;
}

} // namespace

QString xmlErrorText(const XmlReadError& error)
{
    return QStringLiteral("%1 (line %2, column %3)").arg(error.message).arg(error.line).arg(error.column);
}

std::optional<XmlFault> checkXmlTree(const pugi::xml_document& document)
{
    qsizetype markup = 0;
    qsizetype attributes = 0;
    int depth = 0; // of node: 0 for the document's own nodes
    // Depth first over every node, without recursion: a file may nest as deep
    // as it likes before the limit says so.
    for (pugi::xml_node node = document.first_child(); node;) {
        const pugi::xml_node_type type = node.type();
        // Text lies between two other nodes at most, so bounding those
        // bounds it.
        if (type != pugi::node_pcdata && ++markup > Xml_Max_Markup)
            return tooManyTags(offsetOf(node));
        if (type == pugi::node_element && depth >= Xml_Max_Depth)
            return nestedTooDeeply(offsetOf(node));
        if (type == pugi::node_element || type == pugi::node_declaration) {
            if (std::optional<XmlFault> fault = checkAttributes(node, &attributes))
                return fault;
        }
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        while (depth > 0 && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        node = node.next_sibling();
    }
    return std::nullopt;
}

CheckedXml::CheckedXml() : m_document(std::make_unique<pugi::xml_document>()) {}

std::optional<CheckedXml> CheckedXml::parse(const QByteArray& data, XmlReadError* error)
{
    XmlReadError ignored;
    XmlReadError& failure = error ? *error : ignored;
    QByteArray utf8;
    QString problem;
    if (!toUtf8(data, &utf8, &problem)) {
        failure = {problem, 1, 1};
        return std::nullopt;
    }
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    auto fail = [&](const XmlFault& fault) -> std::optional<CheckedXml> {
        failure.message = fault.message;
        position(text, fault.offset, &failure);
        return std::nullopt;
    };
    if (std::optional<XmlFault> fault = checkCharacters(text))
        return fail(*fault);
    if (std::optional<XmlFault> fault = checkMarkup(text))
        return fail(*fault);

    CheckedXml checked;
    // As a fragment, so that text beside the root is kept and refused here
    // (a document keeps none of it); one root is checked here too.
    const unsigned int options = pugi::parse_default | pugi::parse_pi | pugi::parse_comments | pugi::parse_declaration |
                                 pugi::parse_doctype | pugi::parse_ws_pcdata | pugi::parse_fragment;
    const pugi::xml_parse_result result = checked.m_document->load_buffer(
        utf8.constData(), static_cast<std::size_t>(utf8.size()), options, pugi::encoding_utf8);
    if (!result)
        return fail(XmlFault{QString::fromUtf8(result.description()), static_cast<qsizetype>(result.offset)});
    // The limits first, on what pugixml built, before anything else reads it.
    if (std::optional<XmlFault> fault = checkXmlTree(*checked.m_document))
        return fail(*fault);
    if (std::optional<XmlFault> fault = checkTopLevel(*checked.m_document, startsWith(text, 0, "<?xml")))
        return fail(*fault);
    return checked;
}

pugi::xml_node CheckedXml::firstNode() const
{
    pugi::xml_node node = m_document->first_child();
    while (node && node.type() == pugi::node_pcdata)
        node = node.next_sibling();
    return node;
}

pugi::xml_node firstChildElement(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return child;
    }
    return {};
}

Utf16Text::Utf16Text(const char* utf8)
{
    const std::size_t length = std::strlen(utf8);
    if (length <= std::size(m_small)) {
        bool ascii = true;
        for (std::size_t i = 0; i < length && ascii; ++i) {
            ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
            m_small[i] = static_cast<char16_t>(utf8[i]);
        }
        if (ascii) {
            m_view = QStringView(m_small, static_cast<qsizetype>(length));
            return;
        }
    }
    m_large = textOf(utf8, static_cast<qsizetype>(length));
    m_view = m_large;
}

std::optional<XmlDocument> readXml(const QByteArray& data, XmlReadError* error)
{
    const std::optional<CheckedXml> checked = CheckedXml::parse(data, error);
    if (!checked)
        return std::nullopt;
    XmlDocument document;
    TreeBuilder().build(checked->document(), &document);
    return document;
}
