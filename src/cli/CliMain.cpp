#include "cli/CliCommands.h"

#include "app/DataFolders.h"
#include "common/Paths.h"
#include "platform/ProcessSetup.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = R"(gc20417-cli - command-line access to the GC20417 configurator

usage:
  gc20417-cli compile DIR...          compile the configuration in DIR
                                      (ParGen.xml, S7_Protocol.xml) into
                                      DIR/bin/bank1.bin and DIR/bin/bank2.bin,
                                      exactly as the Update Device step does;
                                      exit 1, writing nothing, when a file
                                      cannot be loaded or compiled, or when
                                      another compile or save of DIR keeps it
                                      for more than 5 seconds
  gc20417-cli validate DIR...         check DIR as the editing windows do:
                                      exit 0 when both files pass; exit 1 and
                                      print the first failure as the window
                                      shows it; exit 2 when a file cannot be
                                      loaded
  gc20417-cli check [--json] DIR...   check where the rules of DIR, as the
                                      compile gives them, place their values
                                      in the converter's data arrays (1500
                                      bytes for read rules, 1500 for write
                                      rules); nothing is written. Prints one
                                      line per finding: overlap (shares a bit
                                      with an earlier rule of its list),
                                      overflow (runs past byte 1499), empty
                                      (takes no bit), unedited (from a row
                                      beyond the 512th); --json prints one
                                      object with the findings, the PLC
                                      connections and the bytes used. Exit 0
                                      without findings, 1 with findings, 2
                                      when a file cannot be loaded or compiled
  gc20417-cli inspect [--json] DIR    print the images in DIR/bin decoded into
  gc20417-cli inspect [--json] BANK1 BANK2
                                      named fields, or as JSON
  gc20417-cli job DIR --ip T1.T2.T3.T4 --option 0|1|2 --read-back 0|1
                [--program-folder P]
                                      write the updater job file
                                      P/Ethernet_Update.xml for the
                                      configuration in DIR (option 0 firmware
                                      and configuration, 1 firmware, 2
                                      configuration); without P, the job goes
                                      where the configurator keeps it (see
                                      --data-folder) and names the firmware
                                      it would name; an address that is no
                                      IPv4 address is refused (exit 2)
  gc20417-cli export DIR --list read|write [--output FILE]
                                      write the read or the write list of
                                      DIR/S7_Protocol.xml as CSV to FILE, or
                                      to standard output: comma separated,
                                      UTF-8, CRLF line ends, a header line of
                                      field names, then rows 1 to the last
                                      row that is not fresh (no file: the
                                      header line alone); a text that a
                                      spreadsheet would take for a formula
                                      (=, +, -, @, tab or CR first, not a
                                      number) is written with ' before it
  gc20417-cli import DIR --list read|write FILE
                                      replace that list of
                                      DIR/S7_Protocol.xml with the rows of the
                                      CSV FILE and save the file as the S7
                                      editor's OK does (created when missing;
                                      the other list is kept). FILE may be
                                      separated by commas or semicolons, have
                                      a byte-order mark, CRLF or LF line ends,
                                      the columns in any order; a column it
                                      lacks takes the fresh value (Enable Y,
                                      others empty); the ' export puts before
                                      a formula-like text is taken off. A
                                      refused FILE (not UTF-8 text, a header
                                      name that is no field or comes twice, a
                                      line with more fields than the header,
                                      broken quoting, more than 512 rows,
                                      larger than 16 MB, no header) is
                                      reported with its line and column, and
                                      nothing is written; nor is anything when
                                      S7_Protocol.xml would be larger than
                                      16 MB, or another compile or save of DIR
                                      keeps it for more than 5 seconds
  gc20417-cli report DIR --output FILE [--language LANGUAGE_FILE]
                                      write a report of the configuration in
                                      DIR to FILE, to print or to keep: title
                                      block, communication parameters,
                                      connections, read and write rules
                                      (disabled ones last, in grey), the data
                                      maps with their findings, and the
                                      image's Rule_Count, Block_Checksum and
                                      the SHA-256 of bank1.bin and bank2.bin as
                                      the compile makes them (nothing is
                                      written to DIR). A PDF for A4 paper when
                                      FILE ends in .pdf, one self-contained
                                      HTML page when it ends in .html. In
                                      English, or in the language of
                                      LANGUAGE_FILE. Needs no display; exit 1
                                      when a file cannot be loaded or written
  gc20417-cli layout FILE [FILE...] [--block NAME] [--json]
                                      print where every element of a data
                                      block with standard access lies, read
                                      from the sources the PLC's tools
                                      generate (TIA Portal .db/.udt in SCL
                                      form, STEP 7 .awl), data types (TYPE)
                                      in any of the files: the first block,
                                      or the one --block names (a name, or
                                      DB10). One line per element:
                                      byte.bit  path  type; --json prints
                                      {"block", "number", "length",
                                      "elements": [{"path", "type", "byte",
                                      "bit", "size", "comment"}]}, each
                                      structure, array and data type before
                                      its members, size in bytes (null for a
                                      BOOL). A block with optimized access,
                                      an instance data block, an unknown type
                                      or anything malformed is refused with
                                      its file and line (exit 1)
  gc20417-cli import-db DIR --list read|write FILE [FILE...]
                --plc ADDRESS [--port 102] --plc-type TYPE --rack R
                --slot S [--db-number N] [--block NAME] [--poll MS]
                [--position P] [--select PATTERN]...
                                      append one rule per element of the
                                      block (as layout reads it) to that list
                                      of DIR/S7_Protocol.xml and save it as
                                      the S7 editor's OK does, after the same
                                      checks: Data_Identifier DB, DB_Number
                                      from --db-number or the source, PLC_Add
                                      and PLC_Bit from the layout, Data_Type
                                      from the element's type (BOOL Bit,
                                      BYTE/SINT/USINT Byte, CHAR Char,
                                      WORD/UINT/S5TIME/DATE Word, INT Int,
                                      DWORD/UDINT/TIME_OF_DAY DWord, DINT/TIME
                                      DInt, REAL Real, STRING[n] String n up
                                      to 250; others are listed as skipped),
                                      Positions packed from P (default: after
                                      every byte the list uses), Bits sharing
                                      a byte, Mnemonic the path and comment,
                                      poll time MS (1000). --select takes
                                      only the elements whose path matches a
                                      PATTERN (* any text, ? one character).
                                      Nothing is written when a check fails
                                      or more than 512 rows would result
  gc20417-cli plc-test DIR [--list read|write|both] [--timeout MS] [--json]
                                      read every enabled rule of
                                      DIR/S7_Protocol.xml (both lists, or the
                                      one --list names) once from its PLC over
                                      S7comm, from this computer: only reads,
                                      never a write to a PLC. One line per
                                      rule: list, row, S7 address (DB10.DBW20,
                                      M10.0, IW4, ...), ok and the value, or
                                      error and why (connection refused, no
                                      answer within MS milliseconds per PLC,
                                      default 3000; the PLC refused the
                                      connection; DB missing; address out of
                                      range; access denied; ...), or not
                                      tested and why (a field the editor's
                                      checks refuse, a text the converter does
                                      not know, the eleventh connection).
                                      --json prints {"rules": [{"list",
                                      "row", "address", "status" ("ok",
                                      "error", "not tested"), "error",
                                      "value"}]}, value a number (a Bit 0 or
                                      1) or for a Char or String a string.
                                      Exit 0 when every rule was read, 1 when
                                      any was not, 2 for wrong usage or a file
                                      that cannot be loaded
  gc20417-cli duplicate SRC DST [--replace OLD=NEW]... [--device-name NAME]
                                      make the configuration folder DST (its
                                      parent must exist; New Configuration's
                                      name rules; an existing one is refused)
                                      from SRC: ParGen.xml and S7_Protocol.xml
                                      as the editors save them, not bin (the
                                      images are made at the next update).
                                      Each --replace changes every field that
                                      holds exactly the address OLD (blanks
                                      around it aside; a rule's PLC address,
                                      or the converter's own addresses, whose
                                      four octets count as one) into NEW, an
                                      IPv4 address; --device-name sets the
                                      device name. The copy must pass the
                                      editors' checks. Exit 1, writing
                                      nothing, when an OLD occurs nowhere or
                                      anything is refused
  gc20417-cli diff A B [--json]       print the differences between two
                                      configuration folders, two ParGen.xml
                                      or two S7_Protocol.xml files (an empty
                                      file counts as defaults or fresh
                                      lists, as version control passes for an
                                      added or removed file): parameters by
                                      name, rules by list and row within each
                                      list's extent. One line per difference:
                                        ParGen.xml  S7_Protocol_IP3: 0 -> 1
                                        read row 12  PLC_Add: 20 -> 24
                                        write row 3  (only in B)
                                      --json
                                      prints {"changes": [{"file", "list",
                                      "row", "field", "a", "b"}]}, a rule on
                                      one side only as one change per field
                                      with the other side null. Exit 0 when
                                      equal, 1 when they differ, 2 when a
                                      file cannot be loaded or for wrong usage
  gc20417-cli texts [LANGUAGE_FILE]   print the text table as a JSON array of
                                      2900 strings (index = position): the
                                      built-in English texts, overwritten by
                                      LANGUAGE_FILE when one is given
  gc20417-cli --help                  show this help

option of every command:
  --data-folder DIR                   where the configurator keeps the
                                      updater's job (and Quendil.xml,
                                      PROJECTS, MASTER): DIR, as the
                                      configurator's own --data-folder; also
                                      the environment variable
                                      GC20417_DATA_FOLDER. Without either, the
                                      program folder when gc20417.portable
                                      lies in it, else the user's folders
                                      (~/.local/share/gc20417,
                                      %APPDATA%\gc20417)

compile, validate and check take several folders: each is done in turn,
its name before every line it prints (check --json: {"folders": [{"folder",
"exit", "result"}]}), and the exit code is the worst of them.

exit codes: 0 success, 1 failure, 2 wrong usage (validate and check: 2 also
when a file cannot be loaded)
)";

// Runs command once per folder when several are given, each folder's name
// before each line it prints; the exit code is the worst of them. With
// --json, one object: {"folders": [{"folder", "exit", "result"}]}, result the
// command's own JSON (or null).
int runForEachFolder(int (*command)(const QStringList&, CliStreams), const QStringList& args, CliStreams io)
{
    QStringList options;
    QStringList folders;
    for (const QString& arg : args)
        (arg.startsWith(QStringLiteral("--")) ? options : folders) << arg;
    if (folders.size() <= 1)
        return command(args, io);
    const bool json = options.contains(QStringLiteral("--json"));
    int worst = 0;
    if (json)
        io.out << "{\"folders\": [";
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int code = command(options + QStringList{folders[i]}, {outStream, errStream});
        outStream.flush();
        errStream.flush();
        worst = std::max(worst, code);
        const QString name = shownPath(folders[i]);
        if (json) {
            io.out << (i == 0 ? "\n  " : ",\n  ") << "{\"folder\": " << shownJsonString(folders[i])
                   << ", \"exit\": " << code
                   << ", \"result\": " << (out.trimmed().isEmpty() ? QStringLiteral("null") : out.trimmed()) << '}';
        } else {
            for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
                io.out << name << ": " << line << '\n';
        }
        for (const QString& line : err.split(u'\n', Qt::SkipEmptyParts))
            io.err << name << ": " << line << '\n';
    }
    if (json)
        io.out << "\n]}\n";
    return worst;
}

} // namespace

int main(int argc, char* argv[])
{
    platform::makeStandardStreamsBinary();
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return runReportCommand(argc, argv);
    QCoreApplication app(argc, argv);
    // The configurator, the command line and the updater share one name, so
    // that they find the same folders of the user's.
    QCoreApplication::setApplicationName(QStringLiteral("gc20417"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    const CliStreams io{out, err};

    // Paths as the bytes given, so a name that is no UTF-8 names its own file.
    QStringList args = commandLineArguments(argc, argv);
    QString dataFolderError;
    const QString dataFolder = takeDataFolderOption(args, &dataFolderError);
    if (!dataFolderError.isEmpty()) {
        err << "gc20417-cli: " << dataFolderError << '\n' << kUsage;
        return 2;
    }
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
        out << kUsage;
        return 0;
    }
    if (command == QStringLiteral("texts"))
        return runTextsCommand(args, io);
    if (command == QStringLiteral("compile"))
        return runForEachFolder(runCompileCommand, args, io);
    if (command == QStringLiteral("validate"))
        return runForEachFolder(runValidateCommand, args, io);
    if (command == QStringLiteral("check"))
        return runForEachFolder(runCheckCommand, args, io);
    if (command == QStringLiteral("inspect"))
        return runInspectCommand(args, io);
    if (command == QStringLiteral("job"))
        return runJobCommand(args, dataFolder, io);
    if (command == QStringLiteral("export"))
        return runExportCommand(args, io);
    if (command == QStringLiteral("import"))
        return runImportCommand(args, io);
    if (command == QStringLiteral("layout"))
        return runLayoutCommand(args, io);
    if (command == QStringLiteral("import-db"))
        return runImportDbCommand(args, io);
    if (command == QStringLiteral("plc-test"))
        return runPlcTestCommand(args, io);
    if (command == QStringLiteral("diff"))
        return runDiffCommand(args, io);
    if (command == QStringLiteral("duplicate"))
        return runDuplicateCommand(args, io);

    err << "gc20417-cli: unknown command '" << shownText(command) << "'\n\n" << kUsage;
    return 2;
}
