#include "common/XmlDom.h"

#include "common/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Our files are three levels deep. A limit keeps a hostile file from
// exhausting the stack of the recursive tree teardown and writer.
constexpr int kMaxDepth = 256;

QString positionedError(const QString& message, qint64 line, qint64 column)
{
    return QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
}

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
    QXmlStreamReader reader(data);
    // Prefixed names are taken as plain names: our files use none, and a
    // stray prefix must not turn a readable file into a malformed one.
    reader.setNamespaceProcessing(false);

    XmlDocument document;
    // Open elements, innermost last. A parent's children vector is only
    // appended to while that parent is innermost, so the pointers stay valid.
    std::vector<XmlNode*> open;
    auto append = [&](XmlNode node) -> XmlNode& {
        std::vector<XmlNode>& siblings = open.empty() ? document.nodes : open.back()->children;
        siblings.push_back(std::move(node));
        return siblings.back();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentVersion().isEmpty()) {
                XmlNode declaration;
                declaration.kind = XmlNode::Kind::Declaration;
                declaration.name = QStringLiteral("xml");
                declaration.value = QStringLiteral("version=\"%1\"").arg(reader.documentVersion().toString());
                if (!reader.documentEncoding().isEmpty())
                    declaration.value += QStringLiteral(" encoding=\"%1\"").arg(reader.documentEncoding().toString());
                document.nodes.push_back(std::move(declaration));
            }
            break;
        case QXmlStreamReader::DTD: {
            XmlNode doctype;
            doctype.kind = XmlNode::Kind::DocumentType;
            doctype.name = reader.dtdName().toString();
            doctype.value = reader.text().toString();
            append(std::move(doctype));
            break;
        }
        case QXmlStreamReader::StartElement: {
            if (open.size() >= static_cast<std::size_t>(kMaxDepth)) {
                if (error)
                    *error = positionedError(QStringLiteral("Elements are nested too deeply"), reader.lineNumber(),
                                             reader.columnNumber());
                return std::nullopt;
            }
            XmlNode element = XmlNode::element(reader.qualifiedName().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes)
                element.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
            open.push_back(&append(std::move(element)));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            // Outside the root only whitespace can occur; it is no node.
            if (open.empty())
                break;
            std::vector<XmlNode>& siblings = open.back()->children;
            if (!siblings.empty() && siblings.back().kind == XmlNode::Kind::Text) {
                siblings.back().value += reader.text();
            } else {
                XmlNode text;
                text.kind = XmlNode::Kind::Text;
                text.value = reader.text().toString();
                siblings.push_back(std::move(text));
            }
            break;
        }
        case QXmlStreamReader::Comment:
            append(XmlNode::comment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode instruction;
            instruction.kind = XmlNode::Kind::ProcessingInstruction;
            instruction.name = reader.processingInstructionTarget().toString();
            instruction.value = reader.processingInstructionData().toString();
            append(std::move(instruction));
            break;
        }
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            break;
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = positionedError(reader.errorString(), reader.lineNumber(), reader.columnNumber());
        return std::nullopt;
    }
    return document;
}

XmlFile loadXmlFile(const QString& path)
{
    XmlFile result;
    const ReadResult read = readWholeFile(path);
    if (read.status == ReadResult::Status::Missing) {
        result.status = XmlFile::Status::Missing;
        return result;
    }
    if (read.status == ReadResult::Status::Failed) {
        result.status = XmlFile::Status::Failed;
        result.error = read.error;
        return result;
    }
    std::optional<XmlDocument> document = parseXml(read.bytes, &result.error);
    if (!document) {
        result.status = XmlFile::Status::Failed;
        return result;
    }
    result.status = XmlFile::Status::Loaded;
    result.document = std::move(*document);
    return result;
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
