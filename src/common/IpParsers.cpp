#include "common/IpParsers.h"

#include "common/Conversion.h"

namespace {

bool isByteValue(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

bool Get_IP_Bytes(QStringView text, IpBytes& bytes)
{
    if (text.isEmpty())
        return true;

    bool error = false;
    QStringView rest = text;
    for (std::size_t part = 0; part < bytes.size(); ++part) {
        const qsizetype dot = rest.indexOf(u'.');
        // Without a dot there is no text before one: the part is empty.
        const QStringView partText = part == bytes.size() - 1 ? rest : (dot < 0 ? QStringView() : rest.left(dot));
        const std::optional<int> value = parseWholeNumber(partText);
        if (value && isByteValue(*value)) {
            bytes[part] = static_cast<std::uint8_t>(*value);
        } else {
            bytes[part] = 0;
            error = true;
        }
        if (dot >= 0)
            rest = rest.mid(dot + 1);
    }
    return error;
}

bool Check_IP_Text(QStringView text, std::array<QString, 4>& parts)
{
    QStringView rest = text.trimmed();
    // The first three parts each need a dot after them; the fourth is the rest.
    for (std::size_t part = 0; part < 3; ++part) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0)
            return false;
        parts[part] = rest.left(dot).trimmed().toString();
        rest = rest.mid(dot + 1).trimmed();
    }
    parts[3] = rest.toString();

    bool valid = true;
    for (const QString& part : parts) {
        // A part that is no number counts as out of range.
        if (!isByteValue(strToIntDef(part, 1000)))
            valid = false;
    }
    return valid;
}

QString ipAddressText(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}
