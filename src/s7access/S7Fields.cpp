#include "s7access/S7Fields.h"

#include <array>

namespace {

struct FieldInfo
{
    S7Field field;
    QStringView name;
    EditorKind editor;
    int readHeader;
    int writeHeader;
    int readHint;
    int writeHint;
};

// In enumerator order, so a field indexes its own entry.
constexpr std::array<FieldInfo, S7_Field_Count> Field_Infos = {{
    {S7Field::Enable, u"Enable", EditorKind::CheckBox, 1217, 1230, 1244, 1256},
    {S7Field::PLC_Address, u"PLC_Address", EditorKind::Text, 1218, 1231, 1245, 1257},
    {S7Field::PLC_Port, u"PLC_Port", EditorKind::Text, 1219, 1232, 1246, 1258},
    {S7Field::PLC_Type, u"PLC_Type", EditorKind::List, 1220, 1233, 1247, 1259},
    {S7Field::Rack, u"Rack", EditorKind::Text, 1313, 1315, 1317, 1319},
    {S7Field::Slot, u"Slot", EditorKind::Text, 1314, 1316, 1318, 1320},
    {S7Field::Data_Type, u"Data_Type", EditorKind::List, 1221, 1234, 1248, 1260},
    {S7Field::String_Len, u"String_Len", EditorKind::Text, 1325, 1326, 1327, 1328},
    {S7Field::Data_Identifier, u"Data_Identifier", EditorKind::List, 1222, 1235, 1249, 1261},
    {S7Field::DB_Number, u"DB_Number", EditorKind::Text, 1289, 1293, 1297, 1301},
    {S7Field::PLC_Area, u"PLC_Area", EditorKind::List, 1290, 1294, 1298, 1302},
    {S7Field::PLC_Add, u"PLC_Add", EditorKind::Text, 1291, 1295, 1299, 1303},
    {S7Field::PLC_Bit, u"PLC_Bit", EditorKind::List, 1292, 1296, 1300, 1304},
    {S7Field::PollTime, u"PollTime", EditorKind::Text, 1223, 1236, 1250, 1262},
    {S7Field::OnChange, u"OnChange", EditorKind::CheckBox, 0, 1237, 0, 1263},
    {S7Field::OnCMD, u"OnCMD", EditorKind::CheckBox, 0, 1238, 0, 1264},
    {S7Field::Position, u"Position", EditorKind::List, 1224, 1239, 1251, 1265},
    {S7Field::Bit, u"Bit", EditorKind::List, 1225, 1240, 1252, 1266},
    {S7Field::Swap, u"Swap", EditorKind::CheckBox, 1226, 1241, 1253, 1267},
    {S7Field::SwapWord, u"SwapWord", EditorKind::CheckBox, 1227, 1242, 1254, 1268},
    {S7Field::Mnemonic, u"Mnemonic", EditorKind::Text, 1228, 1243, 1255, 1269},
}};

constexpr bool infosInEnumOrder()
{
    for (std::size_t i = 0; i < Field_Infos.size(); ++i) {
        if (static_cast<std::size_t>(Field_Infos[i].field) != i)
            return false;
    }
    return true;
}
static_assert(infosInEnumOrder());

constexpr std::array<S7Field, 19> Read_Fields = {
    S7Field::Enable,   S7Field::PLC_Address, S7Field::PLC_Port,   S7Field::PLC_Type,        S7Field::Rack,
    S7Field::Slot,     S7Field::Data_Type,   S7Field::String_Len, S7Field::Data_Identifier, S7Field::DB_Number,
    S7Field::PLC_Area, S7Field::PLC_Add,     S7Field::PLC_Bit,    S7Field::PollTime,        S7Field::Position,
    S7Field::Bit,      S7Field::Swap,        S7Field::SwapWord,   S7Field::Mnemonic,
};

constexpr std::array<S7Field, 21> Write_Fields = {
    S7Field::Enable,    S7Field::PLC_Address, S7Field::PLC_Port,
    S7Field::PLC_Type,  S7Field::Rack,        S7Field::Slot,
    S7Field::Data_Type, S7Field::String_Len,  S7Field::Data_Identifier,
    S7Field::DB_Number, S7Field::PLC_Area,    S7Field::PLC_Add,
    S7Field::PLC_Bit,   S7Field::PollTime,    S7Field::OnChange,
    S7Field::OnCMD,     S7Field::Position,    S7Field::Bit,
    S7Field::Swap,      S7Field::SwapWord,    S7Field::Mnemonic,
};

const FieldInfo& info(S7Field field)
{
    return Field_Infos[static_cast<std::size_t>(field)];
}

} // namespace

QStringView s7FieldName(S7Field field)
{
    return info(field).name;
}

EditorKind s7FieldEditorKind(S7Field field)
{
    return info(field).editor;
}

std::span<const S7Field> s7ListFields(S7ListKind kind)
{
    if (kind == S7ListKind::Read)
        return Read_Fields;
    return Write_Fields;
}

QStringView s7SectionName(S7ListKind kind)
{
    return kind == S7ListKind::Read ? QStringView(u"S7_Protocol_Read") : QStringView(u"S7_Protocol_Write");
}

int s7HeaderTextIndex(S7ListKind kind, S7Field field)
{
    return kind == S7ListKind::Read ? info(field).readHeader : info(field).writeHeader;
}

int s7HintTextIndex(S7ListKind kind, S7Field field)
{
    return kind == S7ListKind::Read ? info(field).readHint : info(field).writeHint;
}

QString s7ListName(S7ListKind kind)
{
    return kind == S7ListKind::Read ? QStringLiteral("read") : QStringLiteral("write");
}
