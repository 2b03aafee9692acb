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
    QString Job_Folder; // where the job file goes and the updater looks for it
    QString Master_Folder;
    QString Conf_Folder;
};

// <jobFolder>/Ethernet_Update.xml
QString jobFilePath(const QString& jobFolder);

// The external updater: beside the configurator, or where an installed
// program keeps its helper programs (platform/Installation.h).
QString updaterProgramPath(const QString& progFolder);

// The updater's command line: the folder of the job (and of its log), as one
// argument however it is spelt.
QString updaterParameter(const QString& jobFolder);

// The firmware file the job names: <Master_Folder>/Sim20417.sim.
QString firmwareFilePath(const QString& masterFolder);

// The job document: root Ethernet_Update with its nine children, one
// Operation per file to load, the last one asking the device to start its
// application. Nothing, with *error set, when a text cannot be stored.
std::optional<QByteArray> jobDocument(const UpdateJob& job, QString* error);

// Writes the job file, replacing the old one whole; a failure carries the
// system's text and the updater must not be started then.
WriteResult Compile_XML_Parameter_New_Boot(const UpdateJob& job);
