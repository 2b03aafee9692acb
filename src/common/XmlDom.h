#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

// A small XML tree shared by every file format of the program.
//
// Our readers need what many XML readers hide: an XML declaration, a document
// type, a comment or a processing instruction before the root element is
// itself the document's first node, and that first node is taken as the root
// whatever it is. Text is kept exactly as written, whitespace-only text
// included, so a blank typed by the user survives a save and a load.
// Attributes keep the order in which they were read or added, so written files
// come out the same from run to run.
struct XmlNode
{
    enum class Kind
    {
        Element,
        Text,
        Comment,
        ProcessingInstruction,
        Declaration,
        DocumentType,
    };

    Kind kind = Kind::Element;
    QString name;  // element name, processing-instruction target
    QString value; // text, comment text, processing-instruction data
    QList<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;

    static XmlNode element(const QString& elementName, const QString& text = {});
    static XmlNode comment(const QString& text);

    bool isElement() const { return kind == Kind::Element; }

    // The first child element of that name, or nullptr.
    const XmlNode* firstChildElement(QStringView elementName) const;
    // The attribute's value, or nothing when the element lacks it.
    std::optional<QString> attribute(QStringView attributeName) const;
    // The element's text, or nothing when it holds child elements (its
    // content is then not plain text and counts as missing).
    std::optional<QString> textContent() const;

    // Building: children and attributes are kept in the order added.
    XmlNode& appendElement(const QString& elementName, const QString& text = {});
    XmlNode& setAttribute(const QString& attributeName, const QString& attributeValue);
};

struct XmlDocument
{
    std::vector<XmlNode> nodes; // the top-level nodes in document order

    // The document's first top-level node, whatever its kind, or nullptr.
    const XmlNode* firstNode() const { return nodes.empty() ? nullptr : &nodes.front(); }
};

// Parses XML text. On a malformed document returns nothing and sets *error to
// the parser's text with the line and column.
std::optional<XmlDocument> parseXml(const QByteArray& data, QString* error);

struct XmlFile
{
    enum class Status
    {
        Loaded,
        Missing, // no file at the path
        Failed,  // unreadable or not well-formed; see error
    };
    Status status = Status::Missing;
    XmlDocument document;
    QString error;
};

// Parses what was read of a file.
XmlFile loadXmlFile(const FileBytes& file);
// Reads and parses the file at path.
XmlFile loadXmlFile(const QString& path);

// Writes the document without XML declaration and without indentation.
// Returns nothing, with *error set, when a text holds characters that XML
// cannot carry (most control characters), rather than dropping them.
std::optional<QByteArray> serializeXml(const XmlDocument& document, QString* error);
