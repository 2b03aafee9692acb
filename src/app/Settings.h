#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct Shared_State;

// <Settings_Folder>/Quendil.xml
QString settingsFilePath(const Shared_State& state);

// Reads Quendil.xml setting by setting: a missing group or value element
// gives that one setting its default; a missing or malformed file gives every
// setting its default. Nothing is reported.
void Read_Setting(Shared_State& state);
// The same from what was read of that file.
void Read_Setting(Shared_State& state, const FileBytes& file);

// The settings document as written: root Conf_Settings with its four groups,
// no declaration, no indentation, UTF-8.
// Returns nothing, with *error set, when a text cannot be stored in XML.
std::optional<QByteArray> settingsDocument(const Shared_State& state, QString* error);

// Writes Quendil.xml from the state. A failure leaves the old file as it was
// and returns the system's text. A Quendil.xml that Read_Setting could not
// read is first kept as Quendil.xml.bak (once), and the save is refused when
// that copy cannot be made.
WriteResult Save_Setting(Shared_State& state);
