#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// What the updater is asked to do: the device's address as the four octet
// texts were typed, which files to load, and whether to read them back.
struct UpdateJob
{
    std::array<QString, 4> octets;
    int updateOption = 0; // 0 firmware + configuration, 1 firmware, 2 configuration
    bool readBack = true;
    QString Prog_Folder;
    QString Master_Folder;
    QString Conf_Folder;
};

// <Prog_Folder>/Ethernet_Update.xml
QString jobFilePath(const QString& progFolder);

// The external updater beside the configurator.
QString updaterProgramPath(const QString& progFolder);

// The firmware file the job names: <Master_Folder>/Sim20417.sim.
QString firmwareFilePath(const QString& masterFolder);

// The job document: root Ethernet_Update with its nine children, one
// Operation per file to load, the last one asking the device to start its
// application. Nothing, with *error set, when a text cannot be stored.
std::optional<QByteArray> jobDocument(const UpdateJob& job, QString* error);

// Writes the job file, replacing the old one whole; a failure carries the
// system's text and the updater must not be started then.
WriteResult Compile_XML_Parameter_New_Boot(const UpdateJob& job);
