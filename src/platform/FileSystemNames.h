#pragma once

#include <QString>

// Shared by the two implementations of FileSystem.h.
namespace platform {

// A fresh name for a temporary file of ours; see NewFile::createTemporary.
QString temporaryName();

// How often createTemporary tries another name when one is taken.
inline constexpr int Temporary_Name_Tries = 100;

} // namespace platform
