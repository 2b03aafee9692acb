#include "app/ConfigDiff.h"

#include "app/SharedState.h"
#include "common/ShownText.h"

#include <algorithm>

namespace {

const QString Par_Gen_File = QStringLiteral("ParGen.xml");
const QString S7_Protocol_File = QStringLiteral("S7_Protocol.xml");

// The name of the document's root element: what comes first after the
// declaration, comments, processing instructions and a document type.
QStringView rootElementName(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        at = text.indexOf(u'<', at);
        if (at < 0 || at + 1 >= text.size())
            return {};
        const QStringView rest = text.sliced(at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = text.indexOf(u"-->", at + 4);
            if (end < 0)
                return {};
            at = end + 3;
        } else if (rest.startsWith(u"<?") || rest.startsWith(u"<!")) {
            const qsizetype end = text.indexOf(u'>', at + 2);
            if (end < 0)
                return {};
            at = end + 1;
        } else {
            qsizetype end = at + 1;
            while (end < text.size() && !text[end].isSpace() && text[end] != u'>' && text[end] != u'/')
                ++end;
            return text.sliced(at + 1, end - at - 1);
        }
    }
    return {};
}

QString loadError(const QString& path, const QString& why)
{
    return QStringLiteral("%1: %2").arg(shownPath(path), why);
}

bool loadParameters(DiffInput& input, const FileBytes& file)
{
    ParGenLoad loaded = LoadParGen(file);
    if (!loaded.ok()) {
        input.error = loadError(file.path, loaded.error);
        return false;
    }
    input.side.parameters = std::move(loaded.model);
    return true;
}

bool loadRules(DiffInput& input, const FileBytes& file)
{
    auto rules = std::make_shared<S7ProtocolModel>();
    const S7LoadResult loaded = rules->Load(file);
    if (!loaded.ok()) {
        input.error = loadError(file.path, loaded.error);
        return false;
    }
    input.side.rules = std::move(rules);
    return true;
}

QString valueText(const std::optional<QString>& value)
{
    if (!value)
        return QStringLiteral("(none)");
    if (value->isEmpty())
        return QStringLiteral("\"\"");
    return shownText(*value);
}

QString listName(S7ListKind list)
{
    return list == S7ListKind::Read ? QStringLiteral("read") : QStringLiteral("write");
}

void diffParameters(const ParGenModel& a, const ParGenModel& b, std::vector<ConfigChange>& changes)
{
    for (const ParGenField& field : ParGen_Fields) {
        QString left;
        QString right;
        if (field.kind == ParGenField::Kind::Text) {
            left = a.*field.text;
            right = b.*field.text;
        } else {
            left = (a.*field.flag) ? QStringLiteral("1") : QStringLiteral("0");
            right = (b.*field.flag) ? QStringLiteral("1") : QStringLiteral("0");
        }
        if (left != right)
            changes.push_back({Par_Gen_File, std::nullopt, 0, field.name.toString(), left, right});
    }
}

void diffRules(const S7ProtocolModel& a, const S7ProtocolModel& b, std::vector<ConfigChange>& changes)
{
    for (const S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& left = a.list(kind);
        const S7RuleList& right = b.list(kind);
        const int leftRows = left.extent();
        const int rightRows = right.extent();
        for (int row = 1; row <= std::max(leftRows, rightRows); ++row) {
            for (const S7Field field : left.fields()) {
                std::optional<QString> leftText;
                std::optional<QString> rightText;
                if (row <= leftRows)
                    leftText = left.field(row, field);
                if (row <= rightRows)
                    rightText = right.field(row, field);
                if (leftText != rightText)
                    changes.push_back(
                        {S7_Protocol_File, kind, row, s7FieldName(field).toString(), leftText, rightText});
            }
        }
    }
}

} // namespace

DiffInput loadDiffInput(const QString& path)
{
    DiffInput input;
    if (isFolderAt(path)) {
        input.kind = DiffInputKind::Folder;
        if (loadParameters(input, FileBytes::of(parGenPath(path))))
            loadRules(input, FileBytes::of(s7ProtocolPath(path)));
        return input;
    }
    // Version control names the missing side of an added or removed file so.
    if (path == QLatin1String("/dev/null") || path.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0) {
        input.kind = DiffInputKind::Empty;
        return input;
    }
    const FileBytes file = FileBytes::of(path);
    if (file.read.status == ReadResult::Status::Missing) {
        input.error = loadError(path, QStringLiteral("no such file or folder"));
        return input;
    }
    if (file.read.status == ReadResult::Status::Failed) {
        input.error = loadError(path, file.read.error);
        return input;
    }
    if (file.read.bytes.trimmed().isEmpty()) {
        input.kind = DiffInputKind::Empty;
        return input;
    }
    const QString text = QString::fromUtf8(file.read.bytes.left(64 * 1024));
    const QStringView root = rootElementName(text);
    if (root == u"Par_Gen") {
        input.kind = DiffInputKind::ParGen;
        loadParameters(input, file);
    } else if (root == u"S7_Protocol") {
        input.kind = DiffInputKind::S7Protocol;
        loadRules(input, file);
    } else {
        input.error = loadError(path, QStringLiteral("neither a ParGen.xml nor an S7_Protocol.xml"));
    }
    return input;
}

QString matchDiffInputs(DiffInput& a, DiffInput& b)
{
    const auto fill = [](DiffInput& empty, DiffInputKind kind) {
        empty.kind = kind;
        if (kind == DiffInputKind::Folder || kind == DiffInputKind::ParGen)
            empty.side.parameters = ParGenModel{};
        if (kind == DiffInputKind::Folder || kind == DiffInputKind::S7Protocol)
            empty.side.rules = std::make_shared<S7ProtocolModel>();
    };
    if (a.kind == DiffInputKind::Empty && b.kind == DiffInputKind::Empty) {
        fill(a, DiffInputKind::Folder);
        fill(b, DiffInputKind::Folder);
    } else if (a.kind == DiffInputKind::Empty) {
        fill(a, b.kind);
    } else if (b.kind == DiffInputKind::Empty) {
        fill(b, a.kind);
    }
    if (a.kind != b.kind)
        return QStringLiteral("compare two configuration folders, two ParGen.xml or two S7_Protocol.xml files");
    return {};
}

std::vector<ConfigChange> diffConfigurations(const DiffSide& a, const DiffSide& b)
{
    std::vector<ConfigChange> changes;
    if (a.parameters && b.parameters)
        diffParameters(*a.parameters, *b.parameters, changes);
    if (a.rules && b.rules)
        diffRules(*a.rules, *b.rules, changes);
    return changes;
}

QString diffText(const std::vector<ConfigChange>& changes)
{
    QString text;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ConfigChange& change = changes[i];
        if (!change.list) {
            text += QStringLiteral("%1  %2: %3 -> %4\n")
                        .arg(change.file, change.field, valueText(change.a), valueText(change.b));
            continue;
        }
        const QString where = QStringLiteral("%1 row %2").arg(listName(*change.list)).arg(change.row);
        if (!change.a || !change.b) {
            // A rule on one side only: one line for all its fields.
            text +=
                QStringLiteral("%1  (only in %2)\n").arg(where, change.a ? QStringLiteral("A") : QStringLiteral("B"));
            while (i + 1 < changes.size() && changes[i + 1].list == change.list && changes[i + 1].row == change.row)
                ++i;
            continue;
        }
        text += QStringLiteral("%1  %2: %3 -> %4\n").arg(where, change.field, valueText(change.a), valueText(change.b));
    }
    return text;
}

QByteArray diffJson(const std::vector<ConfigChange>& changes)
{
    const auto json = [](const std::optional<QString>& value) {
        return value ? shownJsonString(*value) : QStringLiteral("null");
    };
    QString text = QStringLiteral("{\"changes\": [");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ConfigChange& change = changes[i];
        text += QStringLiteral("%1{\"file\": \"%2\", \"list\": %3, \"row\": %4, \"field\": %5, \"a\": %6, \"b\": %7}")
                    .arg(i == 0 ? QStringLiteral("\n  ") : QStringLiteral(",\n  "), change.file,
                         change.list ? QStringLiteral("\"%1\"").arg(listName(*change.list)) : QStringLiteral("null"),
                         change.list ? QString::number(change.row) : QStringLiteral("null"),
                         shownJsonString(change.field), json(change.a), json(change.b));
    }
    text += changes.empty() ? QStringLiteral("]}\n") : QStringLiteral("\n]}\n");
    return text.toUtf8();
}
