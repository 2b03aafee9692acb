#pragma once

#include "common/SafeFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The two images the updater loads into the converter.
struct BankImages
{
    QByteArray bank1; // the parameter block, 2048 bytes
    QByteArray bank2; // the rule image, 28672 bytes
    int ruleCount = 0;
    // For each record in use, the 1-based row it came from among the child
    // elements of its section of S7_Protocol.xml (disabled rows counted).
    // Not part of the images: it lets findings about a record name its row.
    std::vector<int> recordRows;
};

struct CompileResult
{
    bool ok = false;
    QString error; // why the compile stopped: the parser's or system's text
    BankImages images;
};

// Builds both images from scratch out of a configuration's two files. A
// missing file is no error (defaults, no rules); a file that cannot be loaded,
// a rules file without one of its sections, or more enabled rules than the
// converter holds stops the compile with the reason.
CompileResult Compile_Images(const FileBytes& parGen, const FileBytes& rules);
CompileResult Compile_Images(const QString& File_ParGen, const QString& File_S7_Protocol);

// <folder>/bin/bank1.bin and <folder>/bin/bank2.bin
QString bank1Path(const QString& confFolder);
QString bank2Path(const QString& confFolder);

// Writes both images into the configuration's bin folder (made when missing):
// both files are replaced, or neither is, even when the program is killed
// part way (see replaceFilesTogether). A failure is returned with the
// system's text; the update must not go on then. A link where bin or a bank
// file should be is refused. faults serve tests only.
WriteResult Write_Bank_Files(const BankImages& images, const QString& confFolder, const PairWriteFaults& faults = {});
