#pragma once

// gc20417-cli report DIR --output FILE [--language FILE.lng]. The command
// lives in a module of its own beside the program: it needs Qt Gui (fonts and
// the PDF writer), which the rest of the command line never loads. The
// module makes its own application object, so the caller must have none.
using ReportMainFunction = int (*)(int argc, char** argv);
inline constexpr const char* Report_Module_Name = "gc20417_report";
inline constexpr const char* Report_Entry_Point = "gc20417_report_main";
