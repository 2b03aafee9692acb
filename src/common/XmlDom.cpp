#include "common/XmlDom.h"

#include "common/SafeFile.h"

#include "common/XmlRead.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace {

// Writes element text so that it reads back unchanged. A reader turns a raw
// carriage return into a line feed, so it goes out as a character reference;
// the writer already does the same for attribute values.
void writeText(QXmlStreamWriter& writer, const QString& text)
{
    qsizetype start = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
        if (cr > start)
            writer.writeCharacters(text.sliced(start, cr - start));
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    if (start < text.size())
        writer.writeCharacters(text.sliced(start));
}

void writeNode(QXmlStreamWriter& writer, const XmlNode& node)
{
    switch (node.kind) {
    case XmlNode::Kind::Element:
        if (node.children.empty() && node.value.isEmpty()) {
            writer.writeEmptyElement(node.name);
            for (const auto& [name, value] : node.attributes)
                writer.writeAttribute(name, value);
            return;
        }
        writer.writeStartElement(node.name);
        for (const auto& [name, value] : node.attributes)
            writer.writeAttribute(name, value);
        if (!node.value.isEmpty())
            writeText(writer, node.value);
        for (const XmlNode& child : node.children)
            writeNode(writer, child);
        writer.writeEndElement();
        return;
    case XmlNode::Kind::Text:
        writeText(writer, node.value);
        return;
    case XmlNode::Kind::Comment:
        writer.writeComment(node.value);
        return;
    case XmlNode::Kind::ProcessingInstruction:
        writer.writeProcessingInstruction(node.name, node.value);
        return;
    case XmlNode::Kind::Declaration:
    case XmlNode::Kind::DocumentType:
        // Never written: our files carry no declaration and no document type.
        return;
    }
}

} // namespace

XmlNode XmlNode::element(const QString& elementName, const QString& text)
{
    XmlNode node;
    node.kind = Kind::Element;
    node.name = elementName;
    node.value = text;
    return node;
}

XmlNode XmlNode::comment(const QString& text)
{
    XmlNode node;
    node.kind = Kind::Comment;
    node.value = text;
    return node;
}

const XmlNode* XmlNode::firstChildElement(QStringView elementName) const
{
    for (const XmlNode& child : children) {
        if (child.isElement() && child.name == elementName)
            return &child;
    }
    return nullptr;
}

std::optional<QString> XmlNode::attribute(QStringView attributeName) const
{
    for (const auto& [key, attributeValue] : attributes) {
        if (key == attributeName)
            return attributeValue;
    }
    return std::nullopt;
}

std::optional<QString> XmlNode::textContent() const
{
    QString text = value;
    for (const XmlNode& child : children) {
        if (child.isElement())
            return std::nullopt;
        if (child.kind == Kind::Text)
            text += child.value;
    }
    return text;
}

XmlNode& XmlNode::appendElement(const QString& elementName, const QString& text)
{
    children.push_back(element(elementName, text));
    return children.back();
}

XmlNode& XmlNode::setAttribute(const QString& attributeName, const QString& attributeValue)
{
    attributes.append({attributeName, attributeValue});
    return *this;
}

std::optional<XmlDocument> parseXml(const QByteArray& data, QString* error)
{
    XmlReadError failure;
    std::optional<XmlDocument> document = readXml(data, &failure);
    if (!document && error)
        *error = xmlErrorText(failure);
    return document;
}

XmlFile loadXmlFile(const FileBytes& file)
{
    XmlFile result;
    switch (file.read.status) {
    case ReadResult::Status::Missing:
        result.status = XmlFile::Status::Missing;
        return result;
    case ReadResult::Status::Failed:
        result.status = XmlFile::Status::Failed;
        result.error = file.read.error;
        return result;
    case ReadResult::Status::Read:
        break;
    }
    std::optional<XmlDocument> document = parseXml(file.read.bytes, &result.error);
    if (!document) {
        result.status = XmlFile::Status::Failed;
        return result;
    }
    result.status = XmlFile::Status::Loaded;
    result.document = std::move(*document);
    return result;
}

XmlFile loadXmlFile(const QString& path)
{
    return loadXmlFile(FileBytes::of(path));
}

std::optional<QByteArray> serializeXml(const XmlDocument& document, QString* error)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    for (const XmlNode& node : document.nodes)
        writeNode(writer, node);
    if (writer.hasError()) {
        if (error)
            *error = QStringLiteral("The data holds characters that cannot be stored in an XML file");
        return std::nullopt;
    }
    return out;
}
