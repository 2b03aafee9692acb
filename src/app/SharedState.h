#pragma once

#include "app/DataFolders.h"
#include "lang/TextTable.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

// The one process-wide record: folders, the active configuration, the program
// settings and the text table. The application owns it and hands it to every
// window by reference.
struct Shared_State
{
    // Identity of this configurator.
    static inline const QString SW_Code = QStringLiteral("GC20417");
    static inline const QString SW_Desc = QStringLiteral("Ethernet / S7comm - Converter");
    static inline const QString SW_Title = QStringLiteral("Brelvo - Configurator GC20417 - Ethernet / S7comm ");
    static inline const QString SW_Version = QStringLiteral("1.000");

    // Settings as they are when Quendil.xml is missing.
    static inline const QString Default_IP_Address = QStringLiteral("192.168.2.205");
    static inline const QString Default_Language = QStringLiteral("English");

    // Folders, without a trailing separator (see DataFolders.h): the
    // executables; Quendil.xml; the updater's job and log; the user's
    // configurations; the firmware and the language files, the user's own
    // when there are any, else the shipped ones.
    QString Prog_Folder;
    QString Settings_Folder;
    QString Data_Folder;
    QString Master_Folder;
    QString Projects_Folder;
    QString Language_Folder;

    // The active configuration: active exactly when Conf_Folder is not empty.
    QString Conf_Name;
    QString Conf_Folder;
    QString File_ParGen;
    QString File_S7_Protocol;

    // Settings kept in Quendil.xml.
    QString Last_IP_Address = Default_IP_Address;
    QString Cur_Language = Default_Language;
    bool enable_internet = false;
    bool enable_update = false;
    bool enable_jump_field_tables = false;
    bool Double_Click_Auto_Size = false;
    // The size the user last gave each resizable window, by the window's
    // object name; kept in Quendil.xml as extra elements older readers skip.
    QMap<QString, QSize> Window_Sizes;

    // Quendil.xml when it was there but could not be read (malformed, or no
    // settings element first), until it has been kept as Quendil.xml.bak:
    // the next save must not be the end of it.
    QString Unread_Settings_File;

    // Kept for the run only.
    int Update_Option = 0;
    bool Update_Read_Back = true;

    TextTable Text_Table;
    // The data cells of the row copied last in any editable table.
    QStringList Row_Copy_Buffer;

    bool configurationActive() const { return !Conf_Folder.isEmpty(); }

    // Points File_ParGen and File_S7_Protocol into Conf_Folder.
    void Set_Files();

    // Sets the program folder and the three folders below it, everything in
    // one folder as a portable program keeps it.
    void setProgramFolder(const QString& folder);
    // Sets every folder as folders says.
    void setFolders(const DataFolders& folders);

    // Resets the settings to their values for a missing Quendil.xml.
    void resetSettings();
};

// The two files of the configuration in folder.
QString parGenPath(const QString& folder);
QString s7ProtocolPath(const QString& folder);
