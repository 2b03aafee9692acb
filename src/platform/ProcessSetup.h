#pragma once

// How a process of ours prepares itself where Linux and Windows differ:
// ProcessSetupLinux.cpp and ProcessSetupWindows.cpp, of which the build takes
// the one of its system.
namespace platform {

// Standard output and standard error take the bytes written as they are.
// Windows opens them in text mode, which turns every "\n" into "\r\n" (and an
// exported "\r\n" into "\r\r\n"); what our command-line programs print must
// be the same bytes everywhere, for scripts that read them.
void makeStandardStreamsBinary();

// Before the QGuiApplication of a process that draws but never shows (the
// report): Qt's offscreen platform, which needs no display, and fonts it
// finds. On Linux it asks fontconfig like any program. On Windows it reads
// font files from one folder only, by default a "fonts" folder beside Qt's
// libraries, which a Windows system does not have; without fonts the PDF
// would hold no text. It takes the fonts shipped in the program folder's
// "fonts" folder, else the system's own fonts folder, unless QT_QPA_FONTDIR
// already names one.
void prepareHeadlessGui();

} // namespace platform
