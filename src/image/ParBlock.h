#pragma once

#include "common/SafeFile.h"

#include "image/ParBlockLayout.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

// The outcome of Read_ParGen_Block.
struct ParGenBlockRead
{
    enum class Status
    {
        Loaded,
        Missing, // no ParGen.xml: the block was left as it was
        Failed,  // unreadable or not well-formed; see error. The block was left as it was.
    };

    Status status = Status::Missing;
    QString error; // the parser's or the system's text when Failed

    bool ok() const { return status != Status::Failed; }
};

// The parameter block image: 2048 bytes laid out as in ParBlockLayout.
//
// The compile owns one and rebuilds it from scratch each time: Set_Default_Block,
// Read_ParGen_Block, setRuleImageAddress, setRuleCount, then Put_Block, which
// stores the checksum last.
class Par_Block
{
public:
    static constexpr int Size = ParBlockLayout::Block_Size;
    using Bytes = std::array<quint8, Size>;

    // A new block already holds the defaults.
    Par_Block();

    // Every byte zero except the fixed values and the starting values of the
    // S7comm address, mask and gateway and of the two Ethernet ports.
    void Set_Default_Block();

    // Encodes ParGen.xml into the block, with the compiler's own fallbacks for
    // a missing element, an element holding child elements, or a text that is
    // no whole number. A missing file leaves the block untouched and is no
    // error; a file that cannot be loaded is reported and also changes nothing.
    ParGenBlockRead Read_ParGen_Block(const FileBytes& file);
    ParGenBlockRead Read_ParGen_Block(const QString& path) { return Read_ParGen_Block(FileBytes::of(path)); }

    // Writes the version text "1.000" into Image_Version.
    void Set_Image_Version();

    // Filled in by the compile of the rule image.
    void setRuleImageAddress(quint32 address);
    void setRuleCount(quint32 count);

    // Stores Block_Checksum, then copies the block into buffer at position
    // and gives position + 2048. Gives nothing, and writes nothing into the
    // buffer, when the block does not fit there.
    std::optional<qsizetype> Put_Block(std::span<quint8> buffer, qsizetype position);

    const Bytes& bytes() const { return m_bytes; }

    // The unsigned number in a Number field.
    quint32 number(const ParBlockLayout::Field& field) const;

private:
    void putNumber(const ParBlockLayout::Field& field, quint32 value);
    void putAddress(const ParBlockLayout::Field& field, const std::array<quint8, 4>& address);
    void putText(const ParBlockLayout::Field& field, QStringView text, int maxChars);
    void clear(const ParBlockLayout::Field& field);

    Bytes m_bytes{};
};
