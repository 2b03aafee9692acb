/*
 * Lays out one data block bit by bit. layOutBlock picks the block by name or number, and a
 * Layouter walks its declarations depth first, keeping a bit offset that each element advances
 * after its alignment. Each element is appended before its members, and a container's size is
 * filled in once they are laid. A broken rule throws a Refusal, which layOutBlock returns as the
 * result's error.
 */
#include "plc/DbLayout.h"

#include <QHash>
#include <QSet>

namespace plc {

namespace {

struct Refusal
{
    DbSourceError error;
};

// One Layouter lays out one block: m_bits starts at zero and is never reset.
class Layouter
{
public:
    explicit Layouter(const DbSources& sources) : m_sources(sources)
    {
        // Keys are case folded, so a member of type "MOTOR" finds a type named Motor.
        for (const DataTypeSource& type : sources.types)
            m_types.insert(type.name.toCaseFolded(), &type);
    }

    DbLayout run(const DataBlockSource& block)
    {
        DbLayout layout;
        layout.block = block.name;
        layout.number = block.number;
        m_out = &layout.elements;
        m_file = block.place.file;
        if (block.type.kind == DeclaredType::Kind::Named) {
            // A block of a data type holds the type's members as its own.
            const DataTypeSource* type = m_types.value(block.type.name.toCaseFolded());
            if (!type)
                refuse(block.place.line, Text_Db_Instance, {block.type.written});
            // The block's own type counts as being expanded, so a member of that same type inside
            // it is refused as holding itself.
            m_active.insert(type);
            m_file = type->place.file;
            layMembers(type->type.members, {}, 0);
        } else {
            layMembers(block.type.members, {}, 0);
        }
        // Rounded to even before dividing: 3 bits give a length of 2 bytes, 17 bits one of 4.
        alignEven();
        layout.length = m_bits / 8;
        return layout;
    }

private:
    [[noreturn]] void refuse(int line, int text, const QStringList& args = {}) const
    {
        throw Refusal{{m_sources.files.value(m_file), line, text, args}};
    }

    void alignByte() { m_bits = (m_bits + 7) & ~qint64(7); }
    // Rounds up to an even byte, that is 16 bits: 17 bits become 32. alignByte does the same in
    // whole bytes, so 13 bits become 16 and 16 stays 16.
    void alignEven() { m_bits = (m_bits + 15) & ~qint64(15); }

    // Takes bits for the element just placed; refuses a block longer than
    // any data block with standard access.
    void take(qint64 bits, int line)
    {
        m_bits += bits;
        // Checked after adding, so the refusal names the line of the element that crosses 65536
        // bytes, which is 524288 bits.
        if (m_bits > Max_Block_Length * 8)
            refuse(line, Text_Db_Too_Long, {QString::number(Max_Block_Length)});
    }

    // Appends the element at the current offset and returns its index rather than a reference,
    // because later pushes may move the vector's storage. The caller fills in the size.
    std::size_t emit(const QString& path, const DeclaredType& type, const QString& comment, int depth, int line)
    {
        if (qint64(m_out->size()) >= Max_Block_Elements)
            refuse(line, Text_Db_Too_Many, {QString::number(Max_Block_Elements)});
        DbElement element;
        element.path = path;
        element.type = type.written;
        // Byte and bit come from the offset: bit offset 99 gives byte 12, bit 3.
        element.byte = m_bits / 8;
        element.bit = int(m_bits % 8);
        element.comment = comment;
        element.kind = type.kind;
        element.elementary = type.elementary;
        element.length = type.length;
        element.depth = depth;
        m_out->push_back(std::move(element));
        return m_out->size() - 1;
    }

    void layMembers(const std::vector<Member>& members, const QString& prefix, int depth)
    {
        for (const Member& member : members) {
            const QString path = prefix.isEmpty() ? member.name : prefix + u'.' + member.name;
            lay(path, member.type, member.comment, depth, member.line);
        }
    }

    void lay(const QString& path, const DeclaredType& type, const QString& comment, int depth, int line)
    {
        if (depth > Max_Nesting)
            refuse(line, Text_Db_Too_Deep, {QString::number(Max_Nesting)});
        switch (type.kind) {
        case DeclaredType::Kind::Elementary: {
            const ElementaryType& elementary = *type.elementary;
            // A BOOL gets no alignment. A BOOL at bit offset 35 lies at byte 4, bit 3, and the
            // next one starts at bit 36.
            if (elementary.placement == Placement::Bit) {
                emit(path, type, comment, depth, line);
                take(1, line);
                return;
            }
            // An INT after a single BOOL at byte 4 starts at byte 6: 33 bits round up to 48.
            if (elementary.placement == Placement::Byte)
                alignByte();
            else
                alignEven();
            const std::size_t index = emit(path, type, comment, depth, line);
            (*m_out)[index].size = elementary.size;
            take(qint64(elementary.size) * 8, line);
            return;
        }
        case DeclaredType::Kind::String:
        case DeclaredType::Kind::WString: {
            alignEven();
            const int size =
                type.kind == DeclaredType::Kind::String ? stringSize(type.length) : wstringSize(type.length);
            const std::size_t index = emit(path, type, comment, depth, line);
            (*m_out)[index].size = size;
            take(qint64(size) * 8, line);
            return;
        }
        case DeclaredType::Kind::Struct: {
            alignEven();
            // The size is measured after a final rounding to even, so a struct of one BOOL takes 2
            // bytes.
            const qint64 start = m_bits;
            const std::size_t index = emit(path, type, comment, depth, line);
            layMembers(type.members, path, depth + 1);
            alignEven();
            (*m_out)[index].size = (m_bits - start) / 8;
            return;
        }
        case DeclaredType::Kind::Named: {
            const DataTypeSource* named = m_types.value(type.name.toCaseFolded());
            if (!named)
                refuse(type.line, Text_Db_Unknown_Type, {type.written});
            // m_active holds only the types on the current path of expansion. A type used twice
            // side by side is allowed, while A holding B holding A is refused.
            if (m_active.contains(named))
                refuse(type.line, Text_Db_Contains_Itself, {type.written});
            alignEven();
            const qint64 start = m_bits;
            const std::size_t index = emit(path, type, comment, depth, line);
            m_active.insert(named);
            const int file = m_file;
            m_file = named->place.file;
            layMembers(named->type.members, path, depth + 1);
            m_file = file;
            m_active.remove(named);
            alignEven();
            (*m_out)[index].size = (m_bits - start) / 8;
            return;
        }
        case DeclaredType::Kind::Array:
            layArray(path, type, comment, depth, line);
            return;
        }
    }

    void layArray(const QString& path, const DeclaredType& type, const QString& comment, int depth, int line)
    {
        alignEven();
        const qint64 start = m_bits;
        const std::size_t index = emit(path, type, comment, depth, line);
        const DeclaredType& element = *type.element;
        // Only a BOOL array of several dimensions starts its rows on new bytes. One of a single
        // dimension packs its bits straight through.
        const bool bits = element.kind == DeclaredType::Kind::Elementary &&
                          element.elementary->placement == Placement::Bit && type.bounds.size() > 1;
        std::vector<qint64> at;
        for (const ArrayBounds& bounds : type.bounds)
            at.push_back(bounds.low);
        // Every element in turn, the last index running fastest; the
        // limits on length and elements end an array of any bounds early.
        for (bool first = true;; first = false) {
            // A row starts when the last index is back at its low bound. The first element needs
            // no alignment, since the array already starts on an even byte.
            if (bits && !first && at.back() == type.bounds.back().low)
                alignByte(); // a new row of a BOOL array
            QString indexed = path + u'[';
            for (std::size_t d = 0; d < at.size(); ++d) {
                if (d > 0)
                    indexed += u',';
                indexed += QString::number(at[d]);
            }
            indexed += u']';
            lay(indexed, element, comment, depth + 1, line);
            // Steps like an odometer. The last index counts up, and one at its high bound returns
            // to its low bound and carries to the one before. So [0..1,0..2] runs [0,0], [0,1],
            // [0,2], [1,0] and on.
            std::size_t d = at.size();
            while (d > 0) {
                --d;
                if (at[d] < type.bounds[d].high) {
                    ++at[d];
                    break;
                }
                at[d] = type.bounds[d].low;
                // The first index wrapping means every element is laid. ARRAY[0..1,0..2] OF BOOL
                // fills bits 0-2 of bytes 0 and 1 and, rounded to even, takes 2 bytes.
                if (d == 0) {
                    alignEven();
                    (*m_out)[index].size = (m_bits - start) / 8;
                    return;
                }
            }
        }
    }

    const DbSources& m_sources;
    QHash<QString, const DataTypeSource*> m_types;
    QSet<const DataTypeSource*> m_active; // the data types being laid out, for a type that holds itself
    std::vector<DbElement>* m_out = nullptr;
    qint64 m_bits = 0;
    int m_file = 0;
};

// Names first match with letter case ignored. Failing that, blanks are removed and DB with a
// number finds a block of that stated number, so "db 10" and "DB10" both find number 10.
bool namesBlock(const DataBlockSource& block, const QString& name)
{
    if (block.name.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    // DB10 or DB 10 for a block that states its number.
    QString compact = name.simplified().remove(u' ');
    if (block.number && compact.startsWith(QLatin1String("DB"), Qt::CaseInsensitive)) {
        bool ok = false;
        // toInt rejects anything after DB that is not a number, so DB10X finds no block by number.
        const int n = compact.mid(2).toInt(&ok);
        return ok && n == *block.number;
    }
    return false;
}

} // namespace

DbLayoutResult layOutBlock(const DbSources& sources, const QString& name)
{
    const DataBlockSource* block = nullptr;
    // The first block in the sources' order that the name finds wins.
    for (const DataBlockSource& candidate : sources.blocks) {
        if (name.isEmpty() || namesBlock(candidate, name)) {
            block = &candidate;
            break;
        }
    }
    if (!block) {
        const QString files = sources.files.join(QStringLiteral(", "));
        if (name.isEmpty())
            return {std::nullopt, {files, 0, Text_Db_No_Block, {}}};
        return {std::nullopt, {files, 0, Text_Db_No_Such_Block, {name}}};
    }
    try {
        return {Layouter(sources).run(*block), {}};
    } catch (const Refusal& refusal) {
        return {std::nullopt, refusal.error};
    }
}

QString s7AddressText(const DbElement& element)
{
    // Every element but a BOOL has a size, and the prefix goes by size alone, so a struct of 2
    // bytes also shows as DBW.
    if (element.kind == DeclaredType::Kind::Elementary && element.elementary->placement == Placement::Bit)
        return QStringLiteral("DBX %1.%2").arg(element.byte).arg(element.bit);
    const qint64 size = element.size.value_or(0);
    const char* prefix = size == 2 ? "DBW" : size == 4 ? "DBD" : "DBB";
    return QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(element.byte);
}

} // namespace plc
