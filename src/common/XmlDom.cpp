#include "common/XmlDom.h"

#include "common/SafeFile.h"

#include "common/XmlRead.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Writes the document as UTF-16, then turns it into UTF-8 in one go: one
// growing buffer instead of a stream and a string per write.
//
// Text goes out so that it reads back unchanged: '<', '>', '&' and '"' as
// references; in attribute values also tab, line feed and carriage return
// (a reader turns them into blanks otherwise), in element text the carriage
// return (a reader turns it into a line feed). A character that XML cannot
// carry at all (most control characters, U+FFFE, U+FFFF, half of a surrogate
// pair) fails the write rather than being dropped.
class XmlWriter
{
public:
    void node(const XmlNode& node)
    {
        switch (node.kind) {
        case XmlNode::Kind::Element:
            content();
            m_out += u'<';
            m_out += node.name;
            for (const auto& [name, value] : node.attributes) {
                m_out += u' ';
                m_out += name;
                m_out += u"=\"";
                escaped(value, true);
                m_out += u'"';
            }
            m_startTagOpen = true;
            text(node.value);
            for (const XmlNode& child : node.children)
                this->node(child);
            // An element that got no content is written as an empty element.
            if (m_startTagOpen) {
                m_out += u"/>";
                m_startTagOpen = false;
                return;
            }
            m_out += u"</";
            m_out += node.name;
            m_out += u'>';
            return;
        case XmlNode::Kind::Text:
            text(node.value);
            return;
        case XmlNode::Kind::Comment:
            content();
            m_out += u"<!--";
            m_out += node.value;
            m_out += u"-->";
            return;
        case XmlNode::Kind::ProcessingInstruction:
            content();
            m_out += u"<?";
            m_out += node.name;
            if (!node.value.isEmpty()) {
                m_out += u' ';
                m_out += node.value;
            }
            m_out += u"?>";
            return;
        case XmlNode::Kind::Declaration:
        case XmlNode::Kind::DocumentType:
            // Never written: our files carry no declaration and no document type.
            return;
        }
    }

    bool failed() const { return m_failed; }
    QByteArray utf8() const { return m_out.toUtf8(); }

private:
    // Content follows: the start tag before it is closed.
    void content()
    {
        if (m_startTagOpen)
            m_out += u'>';
        m_startTagOpen = false;
    }

    void text(QStringView value)
    {
        if (value.isEmpty())
            return;
        content();
        escaped(value, false);
    }

    void escaped(QStringView text, bool attribute)
    {
        qsizetype plain = 0; // start of the run not yet written
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = text[i].unicode();
            QStringView replacement;
            if (c >= 0x20 && c != u'<' && c != u'>' && c != u'&' && c != u'"' && c < 0xD800) {
                continue;
            } else if (c == u'<') {
                replacement = u"&lt;";
            } else if (c == u'>') {
                replacement = u"&gt;";
            } else if (c == u'&') {
                replacement = u"&amp;";
            } else if (c == u'"') {
                replacement = u"&quot;";
            } else if (c == u'\r') {
                replacement = u"&#13;";
            } else if (c == u'\t' || c == u'\n') {
                if (!attribute)
                    continue;
                replacement = c == u'\t' ? QStringView(u"&#9;") : QStringView(u"&#10;");
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            } else if (c >= 0xD800 && !QChar::isSurrogate(c) && c < 0xFFFE) {
                continue;
            } else {
                m_failed = true;
                continue;
            }
            m_out += text.sliced(plain, i - plain);
            m_out += replacement;
            plain = i + 1;
        }
        m_out += text.sliced(plain);
    }

    QString m_out;
    bool m_startTagOpen = false;
    bool m_failed = false;
};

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
    XmlWriter writer;
    for (const XmlNode& node : document.nodes)
        writer.node(node);
    if (writer.failed()) {
        if (error)
            *error = QStringLiteral("The data holds characters that cannot be stored in an XML file");
        return std::nullopt;
    }
    return writer.utf8();
}
