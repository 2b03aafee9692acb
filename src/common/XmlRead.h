#pragma once

#include "common/XmlDom.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <pugixml.hpp>

#include <memory>
#include <optional>

// Reading XML into our tree, in time and memory that grow with the size of
// the file, whatever the file holds.
//
// pugixml does the parsing (linear, no entity expansion). What it lets pass
// and a well-formed document must not hold is checked around it, so that a
// file is refused exactly when an XML reader must refuse it: bytes that are
// not in their encoding or are no XML characters, references to entities that
// are not declared, more than one root element or text beside it, an
// attribute given twice. A document type may only name the root element: none
// of our files has one, declared entities are how a small file grows to
// gigabytes, and a document type's internal subset or external identifier is
// where quotes and brackets could hide the rest of the file from the checks.

// Our files are three levels deep and hold a few thousand elements; these
// bounds are far beyond any of them and keep a hostile file from taking
// memory or time without end.
inline constexpr int Xml_Max_Depth = 256;
inline constexpr qsizetype Xml_Max_Markup = 200000;     // tags, comments, processing instructions
inline constexpr qsizetype Xml_Max_Attributes = 200000; // in the whole document

struct XmlReadError
{
    QString message;
    qint64 line = 0;   // 1 for the first line
    qint64 column = 0; // characters, 1 for the first of the line
};

// A failure found at a byte offset of the UTF-8 text pugixml reads (-1 for a
// node pugixml did not read from text).
struct XmlFault
{
    QString message;
    qsizetype offset = 0;
};

// Every node of the tree pugixml built from a document, checked once: the
// limits above (its nodes other than text, that is elements, comments,
// processing instructions, the declaration, the document type and CDATA
// sections, against Xml_Max_Markup; all attributes against
// Xml_Max_Attributes; the nesting of elements against Xml_Max_Depth), and no
// attribute given twice on one node. CheckedXml::parse checks every document
// so before anything is taken from it. A walk over the text before the parse
// refuses most files beyond the limits sooner, without building a tree, but
// only this count sees exactly what the parser made of the text. Gives the
// first fault, at the node where it was found.
std::optional<XmlFault> checkXmlTree(const pugi::xml_document& document);

// "message (line L, column C)", as every malformed file is reported.
QString xmlErrorText(const XmlReadError& error);

// A document read and checked, kept in pugixml's tree: names and texts are
// read in place, as UTF-8, without a copy. For the image compiler, which
// reads thousands of attributes once; everything else reads our tree.
class CheckedXml
{
public:
    // On a malformed document returns nothing and fills *error.
    static std::optional<CheckedXml> parse(const QByteArray& data, XmlReadError* error);

    // The document's first node as our tree counts them (whitespace outside
    // the root is no node), or an empty node.
    pugi::xml_node firstNode() const;
    const pugi::xml_document& document() const { return *m_document; }

private:
    CheckedXml();
    std::unique_ptr<pugi::xml_document> m_document;
};

// The first child element of that name (a processing instruction of that
// target does not count), or an empty node.
pugi::xml_node firstChildElement(const pugi::xml_node& node, const char* name);

// A text of a CheckedXml as UTF-16, kept on the stack when it is short.
class Utf16Text
{
public:
    explicit Utf16Text(const char* utf8);
    Utf16Text(const Utf16Text&) = delete;
    Utf16Text& operator=(const Utf16Text&) = delete;
    QStringView view() const { return m_view; }

private:
    char16_t m_small[48];
    QString m_large;
    QStringView m_view;
};

// Our tree of the document: CheckedXml::parse, then every node copied.
std::optional<XmlDocument> readXml(const QByteArray& data, XmlReadError* error);
