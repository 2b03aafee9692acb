#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// bank1.bin and bank2.bin read back into named fields, for inspecting what a
// compile produced or what is about to go into a converter.

struct DecodedBlockField
{
    QString name;
    int offset = 0;
    int size = 0;
    QString value;        // readable: a number, a dotted address or a text
    bool numeric = false; // a number field; its value is number
    quint32 number = 0;
};

struct DecodedRule
{
    int record = 0; // index in the rule image
    bool writeRule = false;
    QString PLC_Address;
    int PLC_Port = 0;
    QString PLC_Type; // the text, or "code N" for a code no text gives
    int Rack = 0;
    int Slot = 0;
    QString Data_Type;
    int Data_Len = 0;
    QString Data_Identifier;
    int DB_Number = 0;
    QString PLC_Area;
    int PLC_Add = 0;
    int PLC_Bit = 0;
    quint32 PollTime = 0;
    bool OnChange = false;
    bool OnCMD = false;
    int Position = 0;
    int Bit = 0;
    bool Swap = false;
    bool SwapWord = false;
};

struct DecodedBanks
{
    QList<DecodedBlockField> block; // every live and fixed field, in offset order
    quint32 storedChecksum = 0;
    quint32 computedChecksum = 0;
    bool checksumMatches() const { return storedChecksum == computedChecksum; }
    int ruleCount = 0;        // as the block says
    QList<DecodedRule> rules; // the records in use
    QStringList remarks;      // anything that does not fit a well-formed pair
};

struct DecodeResult
{
    bool ok = false;
    QString error;
    DecodedBanks banks;
};

// Decodes a pair of images; fails when a size is not 2048 or 28672.
DecodeResult decodeBanks(const QByteArray& bank1, const QByteArray& bank2);

// The decoded images as readable text (the texts of the block shown as
// shownText shows them), and as JSON (the texts as they are).
QString formatDecodedBanks(const DecodedBanks& banks);
QJsonObject decodedBanksToJson(const DecodedBanks& banks);
