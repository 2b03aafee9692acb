#pragma once

#include <QIcon>

// The program's own pictures, drawn in code so they stay sharp at any size
// and owe nothing to another product.
enum class IconKind
{
    NewConfiguration,
    OpenConfiguration,
    Communication,
    S7Access,
    UpdateDevice,
    Information,
    Options,
    Close,
    Ok,
    Cancel,
    DeleteRow,
    InsertRow,
    CopyRow,
    PasteRow,
    ExportList,
    ImportList,
    DataMap,
    Report,
    Previous,
    Next,
    CheckUpdate,
    Logo,
};

QIcon programIcon(IconKind kind);
