#include "common/Paths.h"
#include "common/XmlDom.h"
#include "s7access/S7ProtocolModel.h"

#include <QDir>

#include <optional>

namespace {

const QString Root_Name = QStringLiteral("S7_Protocol");
const QString Row_Name = QStringLiteral("row");
const QString Version_Comment = QStringLiteral("SW_VERSION = 1.004");

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The value a rule takes when its row element lacks the attribute, or nothing
// when the attribute is required.
std::optional<QString> missingAttributeValue(S7Field field)
{
    switch (field) {
    case S7Field::Enable:
        return QStringLiteral("Y");
    case S7Field::Rack:
    case S7Field::Slot:
        return QStringLiteral("0");
    case S7Field::String_Len:
        return QString();
    default:
        return std::nullopt;
    }
}

// Files written by this program carry the attributes in field order, so the
// attribute at the field's own place is tried before the others.
const QString* findAttribute(const XmlNode& row, QStringView name, qsizetype expectedAt)
{
    if (expectedAt < row.attributes.size() && row.attributes[expectedAt].first == name)
        return &row.attributes[expectedAt].second;
    for (const auto& [key, value] : row.attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

// Whether XML can carry the text: no control characters other than tab, line
// feed and carriage return, no unpaired surrogates, no U+FFFE or U+FFFF.
bool fitsInXml(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r')
                return false;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

QString listTitle(S7ListKind kind)
{
    return kind == S7ListKind::Read ? QStringLiteral("S7comm Read") : QStringLiteral("S7comm Write");
}

} // namespace

void S7ProtocolModel::resetFresh()
{
    m_read.resetFresh();
    m_write.resetFresh();
}

S7LoadResult S7ProtocolModel::Load(const FileBytes& input)
{
    const QString& path = input.path;
    resetFresh();
    m_incompleteFile.clear();

    S7LoadResult result;
    const XmlFile file = loadXmlFile(input);
    if (file.status == XmlFile::Status::Missing) {
        result.status = S7LoadResult::Status::Missing;
        return result;
    }

    auto fail = [&](const QString& section, int row, const QString& attribute, const QString& error) {
        result.status = S7LoadResult::Status::Failed;
        result.section = section;
        result.row = row;
        result.attribute = attribute;
        result.error = error;
        m_incompleteFile = absolutePathOf(path);
        return result;
    };

    if (file.status == XmlFile::Status::Failed)
        return fail({}, 0, {}, QStringLiteral("Cannot read \"%1\": %2").arg(shownPath(path), file.error));

    const XmlNode* root = file.document.firstNode();
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const QString sectionName = s7SectionName(kind).toString();
        const XmlNode* section = root ? root->firstChildElement(sectionName) : nullptr;
        if (!section) {
            // Only the first node of the document is taken as the root, as the
            // image compiler does; say so when something else comes first.
            const QString why = root && !root->isElement()
                                    ? QStringLiteral(" (the file must begin with its root element, without a "
                                                     "declaration or comment before it)")
                                    : QString();
            return fail(
                sectionName, 0, {},
                QStringLiteral("The file \"%1\" has no section \"%2\"%3.").arg(shownPath(path), sectionName, why));
        }

        S7RuleList& rules = list(kind);
        const std::span<const S7Field> fields = rules.fields();
        int rule = 0;
        int notLoaded = 0;
        for (const XmlNode& row : section->children) {
            if (!row.isElement())
                continue;
            if (rule == S7RuleList::Rule_Count) {
                ++notLoaded;
                continue;
            }
            ++rule;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const int column = static_cast<int>(i) + 1;
                const QStringView name = s7FieldName(fields[i]);
                if (const QString* value = findAttribute(row, name, static_cast<qsizetype>(i))) {
                    rules.setCell(rule, column, *value);
                } else if (std::optional<QString> fallback = missingAttributeValue(fields[i])) {
                    rules.setCell(rule, column, *fallback);
                } else {
                    return fail(sectionName, rule, name.toString(),
                                QStringLiteral("Row %1 of the section \"%2\" in \"%3\" has no attribute \"%4\".")
                                    .arg(QString::number(rule), sectionName, shownPath(path), name.toString()));
                }
            }
        }
        (kind == S7ListKind::Read ? result.readRowsNotLoaded : result.writeRowsNotLoaded) = notLoaded;
    }

    // Rows beyond the 512th are not in the lists, and the next save would
    // drop them from the file: keep the file as it is until then.
    if (result.readRowsNotLoaded > 0 || result.writeRowsNotLoaded > 0)
        m_incompleteFile = absolutePathOf(path);
    return result;
}

std::optional<QByteArray> S7ProtocolModel::toXml(QString* error) const
{
    XmlNode root = XmlNode::element(Root_Name);
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& rules = list(kind);
        const std::span<const S7Field> fields = rules.fields();
        const int extent = rules.extent();
        XmlNode& section = root.appendElement(s7SectionName(kind).toString());
        section.children.reserve(static_cast<std::size_t>(extent));
        for (int rule = 1; rule <= extent; ++rule) {
            XmlNode& row = section.appendElement(Row_Name);
            row.attributes.reserve(static_cast<qsizetype>(fields.size()));
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const QString& text = rules.cell(rule, static_cast<int>(i) + 1);
                if (!fitsInXml(text)) {
                    if (error) {
                        *error = QStringLiteral("Row %1 of \"%2\": the field \"%3\" holds a character that cannot be "
                                                "stored in the file.")
                                     .arg(QString::number(rule), listTitle(kind), s7FieldName(fields[i]).toString());
                    }
                    return std::nullopt;
                }
                row.setAttribute(s7FieldName(fields[i]).toString(), text);
            }
        }
    }

    XmlDocument document;
    document.nodes.push_back(std::move(root));
    document.nodes.push_back(XmlNode::comment(Version_Comment));
    return serializeXml(document, error);
}

WriteResult S7ProtocolModel::Save(const QString& path)
{
    QString error;
    const std::optional<QByteArray> bytes = toXml(&error);
    if (!bytes)
        return WriteResult::failure(error);

    if (const WriteResult refusal = checkReplaceable(path); !refusal)
        return refusal;
    // A file that was not read whole holds more than the lists: keep it aside
    // before its first replacement, and never replace it without that copy.
    const bool keepCopy = !m_incompleteFile.isEmpty() && m_incompleteFile == absolutePathOf(path);
    if (keepCopy) {
        const WriteResult backup = keepBackupCopy(path);
        if (!backup) {
            return WriteResult::failure(
                QStringLiteral("\"%1\" was not read completely when it was opened, and no copy of it could be kept, "
                               "so it was not replaced. %2")
                    .arg(shownPath(path), backup.error));
        }
    }

    const WriteResult written = writeFileSafely(path, *bytes);
    if (written && keepCopy)
        m_incompleteFile.clear();
    return written;
}
