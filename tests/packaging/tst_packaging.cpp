#include "s7access/S7ValueSets.h"

#include "CliRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using namespace clitest;
using namespace testsupport;

// What the package installs beside the programs: the two manual pages and
// the bash completion of gc20417-cli. They are written by hand, so they drift
// from the program unless something holds them to it: here, the usage that
// gc20417-cli --help prints is the reference, and every command and option
// in it must be in the manual page and offered by the completion, and the
// completion must offer nothing the program does not take.

namespace {

QString packagingFile(const char* name)
{
    return QStringLiteral(GC_PACKAGING_DIR "/") + QLatin1String(name);
}

// Where Debian's bash-completion keeps its functions; the completion uses
// them when they are loaded, and must work as well when they are not.
const char* const Bash_Completion_Library = "/usr/share/bash-completion/bash_completion";

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The usage of gc20417-cli --help, taken apart.
struct Usage
{
    QStringList commands;                 // compile, validate, ... in their order
    QMap<QString, QStringList> optionsOf; // each command's options, from its usage lines
    QMap<QString, QString> synopsisOf;    // each command's usage lines, joined
    QStringList globalOptions;            // --data-folder: "option of every command"
    QStringList firstWordOptions;         // --help: in the place of a command
    QStringList allOptions;               // every --option the text names anywhere
};

QStringList optionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral(R"((?<![\w-])--[a-z][a-z0-9-]*)"));
    QStringList options;
    for (const QRegularExpressionMatch& match : option.globalMatch(text)) {
        if (!options.contains(match.captured()))
            options.append(match.captured());
    }
    return options;
}

// A command's usage is its line "  gc20417-cli COMMAND ..." and the lines
// indented less than the descriptions that follow it; on each, two spaces
// part the usage from the description beside it.
Usage parseUsage(const QString& help)
{
    static const QRegularExpression commandLine(QStringLiteral(R"(^  gc20417-cli (\S+)(.*)$)"));
    static const QRegularExpression continuation(QStringLiteral(R"(^( {3,29})(\S.*)$)"));
    static const QRegularExpression globalOption(QStringLiteral(R"(^  (--[a-z][a-z0-9-]*))"));
    Usage usage;
    QString current;
    for (const QString& line : help.split(u'\n')) {
        QString part;
        if (const QRegularExpressionMatch match = commandLine.match(line); match.hasMatch()) {
            current = match.captured(1);
            part = match.captured(2);
            if (current.startsWith(u'-')) {
                usage.firstWordOptions.append(current);
                current.clear();
                continue;
            }
            if (!usage.commands.contains(current))
                usage.commands.append(current);
        } else if (const QRegularExpressionMatch more = continuation.match(line);
                   more.hasMatch() && !current.isEmpty()) {
            part = more.captured(2);
        } else {
            if (const QRegularExpressionMatch global = globalOption.match(line); global.hasMatch())
                usage.globalOptions.append(global.captured(1));
            if (!line.startsWith(QStringLiteral("    ")))
                current.clear();
            continue;
        }
        const qsizetype description = part.indexOf(QStringLiteral("  "), 1);
        if (description >= 0)
            part.truncate(description);
        QString& synopsis = usage.synopsisOf[current];
        synopsis += u' ' + part.trimmed();
        for (const QString& option : optionsIn(part)) {
            if (!usage.optionsOf[current].contains(option))
                usage.optionsOf[current].append(option);
        }
    }
    usage.allOptions = optionsIn(help);
    return usage;
}

// The text of a manual page as it reads: \- a hyphen, font changes,
// zero-width characters and hyphenation marks gone.
QString plainRoff(QString text)
{
    static const QRegularExpression fonts(QStringLiteral(R"(\\f(\[[^\]]*\]|\(..|.))"));
    text.remove(fonts);
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    text.replace(QStringLiteral("\\(dq"), QStringLiteral("\""));
    text.remove(QStringLiteral("\\%"));
    text.remove(QStringLiteral("\\&"));
    return text;
}

bool hasWord(const QString& text, const QString& word)
{
    return text.contains(
        QRegularExpression(QStringLiteral(R"((?<![\w-])%1(?![\w-]))").arg(QRegularExpression::escape(word))));
}

// Whether text has a tagged paragraph for option: ".TP" and then the option
// in bold first on the tag line, as "--list read|write" or "--json" (a
// mention in a heading or in running text describes nothing).
bool describesOption(const QString& text, const QString& option)
{
    return text.contains(QRegularExpression(
        QStringLiteral(R"(^\.TP\n\.B[IR]? \x22?%1(?![\w-]))").arg(QRegularExpression::escape(option)),
        QRegularExpression::MultilineOption));
}

// The manual page's section for a command: its .SS heading up to the next
// heading; empty when it has none.
QString commandSection(const QString& page, const QString& command)
{
    const QRegularExpression heading(
        QStringLiteral(R"(^\.SS \x22?%1(?=[\s\x22]|$))").arg(QRegularExpression::escape(command)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(page);
    if (!match.hasMatch())
        return {};
    static const QRegularExpression next(QStringLiteral(R"(^\.S[SH] )"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch end = next.match(page, match.capturedEnd());
    return page.mid(match.capturedStart(), end.hasMatch() ? end.capturedStart() - match.capturedStart() : -1);
}

struct Completion
{
    bool ran = false;
    QStringList words; // COMPREPLY, sorted
    QByteArray err;
};

// Runs the completion as bash runs it on a TAB: the words of the command
// line in COMP_WORDS (the last word the one under the cursor, an empty one
// after a blank), the line in COMP_LINE, the cursor at its end, then
// _gc20417_cli with the command, the current and the previous word.
// library: bash-completion's functions to load first, or empty for a bash
// without them.
Completion complete(const QStringList& line, const QString& library, const QString& folder)
{
    // Plain literals: moc, which finds the slots below, loses its way in a
    // raw string that holds a double quote (the expressions here write one
    // as \x22).
    static const QString script = QStringLiteral("if [ -n \"$2\" ]; then source \"$2\" || exit 3; fi\n"
                                                 "source \"$1\" || exit 4\n"
                                                 "COMP_LINE=$3\n"
                                                 "shift 3\n"
                                                 "COMP_WORDS=(\"$@\")\n"
                                                 "COMP_CWORD=$(($# - 1))\n"
                                                 "COMP_POINT=${#COMP_LINE}\n"
                                                 "_gc20417_cli \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" "
                                                 "\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
                                                 "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    // The line as typed: bash makes a word of its own of an "=" (it is in
    // COMP_WORDBREAKS), with no blank on either side.
    QString typed;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i > 0 && line.at(i) != QStringLiteral("=") && line.at(i - 1) != QStringLiteral("="))
            typed += u' ';
        typed += line.at(i);
    }
    QProcess bash;
    bash.setWorkingDirectory(folder);
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"), script,
                           QStringLiteral("bash"), packagingFile("gc20417-cli.bash-completion"), library, typed} +
                   line);
    Completion completion;
    if (!bash.waitForFinished(60000) || bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0) {
        completion.err = bash.readAllStandardError();
        return completion;
    }
    completion.ran = true;
    completion.err = bash.readAllStandardError();
    const QString out = QString::fromUtf8(bash.readAllStandardOutput());
    completion.words = sorted(out.split(u'\n', Qt::SkipEmptyParts));
    return completion;
}

} // namespace

class TestPackaging : public QObject
{
    Q_OBJECT

    Usage m_usage;
    QTemporaryDir m_folder;
    bool m_haveBash = false;

    // One row per way of running the completion, with and without
    // bash-completion's functions, for each case given.
    void addCompletionRow(const QString& name, const QStringList& words, const QStringList& expected)
    {
        const QStringList line = QStringList{QStringLiteral("gc20417-cli")} + words;
        QTest::addRow("plain bash: %s", qPrintable(name)) << line << expected << QString();
        QTest::addRow("bash-completion: %s", qPrintable(name))
            << line << expected << QString::fromLatin1(Bash_Completion_Library);
    }
    void addCompletionColumns()
    {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("library");
    }
    void checkCompletion()
    {
        QFETCH(QStringList, line);
        QFETCH(QStringList, expected);
        QFETCH(QString, library);
        if (!m_haveBash)
            QSKIP("no bash on this system");
        if (!library.isEmpty() && !QFileInfo::exists(library))
            QSKIP("bash-completion is not installed");
        const QString folder = m_folder.path();
        for (QString& word : line)
            word.replace(QStringLiteral("@TMP@"), folder);
        for (QString& word : expected)
            word.replace(QStringLiteral("@TMP@"), folder);
        const Completion completion = complete(line, library, folder);
        QVERIFY2(completion.ran, completion.err.constData());
        // As text, so that a failure shows what was offered.
        QCOMPARE(completion.words.join(u' '), sorted(expected).join(u' '));
        // An error of the script (a bad subscript, a missing function) shows
        // only here.
        QCOMPARE(completion.err, QByteArray());
    }

private Q_SLOTS:
    void initTestCase()
    {
        const Run help = runCli({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        m_usage = parseUsage(QString::fromUtf8(help.out));
        m_haveBash = !QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty();
        // Folders and files for the completion of paths: "al" begins a
        // folder and a file, so a case that must offer folders alone shows it.
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("alpha")));
        QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("beta")));
        writeBytes(m_folder.filePath(QStringLiteral("alfile")), "x");
        writeBytes(m_folder.filePath(QStringLiteral("bfile")), "x");
    }

    // The reading of the usage is what the other tests trust: a change of
    // its layout that left it empty would let them pass on nothing.
    void usageIsReadWhole()
    {
        QVERIFY2(m_usage.commands.size() >= 14, qPrintable(m_usage.commands.join(u' ')));
        for (const char* command : {"compile", "check", "job", "import", "import-db", "plc-test", "diff", "texts"})
            QVERIFY2(m_usage.commands.contains(QLatin1String(command)), command);
        QVERIFY(m_usage.firstWordOptions.contains(QStringLiteral("--help")));
        QVERIFY(m_usage.globalOptions.contains(QStringLiteral("--data-folder")));
        for (const char* option : {"--list", "--timeout", "--json"})
            QVERIFY2(m_usage.optionsOf.value(QStringLiteral("plc-test")).contains(QLatin1String(option)), option);
        // A usage line broken over two lines is one usage.
        QVERIFY(m_usage.optionsOf.value(QStringLiteral("job")).contains(QStringLiteral("--program-folder")));
        QVERIFY(m_usage.optionsOf.value(QStringLiteral("import-db")).contains(QStringLiteral("--select")));
        // The descriptions are no usage: the help names --data-folder in
        // job's and the option's own text, not in a usage line.
        QVERIFY(!m_usage.optionsOf.value(QStringLiteral("job")).contains(QStringLiteral("--data-folder")));
    }

    void manPageDescribesCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        for (const QString& command : std::as_const(m_usage.commands))
            QTest::newRow(qPrintable(command)) << command << m_usage.optionsOf.value(command);
        QTest::newRow("--help") << QStringLiteral("--help") << QStringList();
    }
    // Each command has a section of its own in gc20417-cli(1) that
    // describes every option its usage has.
    void manPageDescribesCommand()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const QString page = plainRoff(QString::fromUtf8(readBytes(packagingFile("gc20417-cli.1"))));
        QVERIFY(!page.isEmpty());
        const QString section = commandSection(page, command);
        QVERIFY2(!section.isEmpty(), qPrintable(QStringLiteral("no .SS heading for ") + command));
        for (const QString& option : std::as_const(options))
            QVERIFY2(describesOption(section, option),
                     qPrintable(option + QStringLiteral(" has no .TP in its section")));
    }

    // Every option the help names anywhere is in the manual page, and the
    // options of every command are described in its OPTIONS section.
    void manPageNamesEveryOption()
    {
        const QString page = plainRoff(QString::fromUtf8(readBytes(packagingFile("gc20417-cli.1"))));
        QVERIFY(!page.isEmpty());
        QVERIFY(m_usage.allOptions.size() > 20);
        for (const QString& option : std::as_const(m_usage.allOptions))
            QVERIFY2(hasWord(page, option), qPrintable(option));
        const qsizetype options = page.indexOf(QStringLiteral("\n.SH OPTIONS"));
        QVERIFY(options >= 0);
        const QString optionsSection = page.mid(options, page.indexOf(QStringLiteral("\n.SH "), options + 1) - options);
        for (const QString& option : std::as_const(m_usage.globalOptions))
            QVERIFY2(describesOption(optionsSection, option), qPrintable(option));
    }

    void manPageHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("gc20417-cli.1") << QStringLiteral("gc20417-cli.1") << QStringLiteral(".TH GC20417-CLI 1 ")
                                       << QStringList{QStringLiteral("NAME"),        QStringLiteral("SYNOPSIS"),
                                                      QStringLiteral("DESCRIPTION"), QStringLiteral("COMMANDS"),
                                                      QStringLiteral("OPTIONS"),     QStringLiteral("ENVIRONMENT"),
                                                      QStringLiteral("EXIT STATUS"), QStringLiteral("FILES"),
                                                      QStringLiteral("EXAMPLES"),    QStringLiteral("SEE ALSO")};
        QTest::newRow("gc20417.1") << QStringLiteral("gc20417.1") << QStringLiteral(".TH GC20417 1 ")
                                   << QStringList{QStringLiteral("NAME"),        QStringLiteral("SYNOPSIS"),
                                                  QStringLiteral("DESCRIPTION"), QStringLiteral("OPTIONS"),
                                                  QStringLiteral("ENVIRONMENT"), QStringLiteral("FILES"),
                                                  QStringLiteral("SEE ALSO")};
    }
    // man finds a page by the name and section of its file: its header must
    // say the same, and it has the sections a reader looks for.
    void manPageHeader()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        const QString page = plainRoff(QString::fromUtf8(readBytes(packagingFile(qPrintable(file)))));
        QVERIFY2(page.startsWith(title), qPrintable(page.left(60)));
        QStringList found;
        static const QRegularExpression heading(QStringLiteral(R"(^\.SH \x22?([^\x22\n]*)\x22?$)"),
                                                QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& match : heading.globalMatch(page)) {
            if (sections.contains(match.captured(1)))
                found.append(match.captured(1));
        }
        QCOMPARE(found.join(u','), sections.join(u',')); // all of them, in the usual order
    }

    void manPageRendersCleanly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        for (const char* file : {"gc20417.1", "gc20417-cli.1"}) {
            const QString path = packagingFile(file);
            QTest::addRow("groff %s", file)
                << path << QStringLiteral("groff")
                << QStringList{QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), path};
            // As lintian reads a manual page.
            QTest::addRow("man %s", file) << path << QStringLiteral("man")
                                          << QStringList{QStringLiteral("--warnings"),
                                                         QStringLiteral("-E"),
                                                         QStringLiteral("UTF-8"),
                                                         QStringLiteral("-l"),
                                                         QStringLiteral("-Tutf8"),
                                                         QStringLiteral("-Z"),
                                                         path};
        }
    }
    // Every warning of the formatter is a fault of the page: a macro it does
    // not know, a line it cannot break, a character it has no glyph for.
    void manPageRendersCleanly()
    {
        QFETCH(QString, file);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + QStringLiteral(" is not installed")));
        QVERIFY(QFileInfo::exists(file));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("MANROFFSEQ"), QString());
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.isEmpty(), err.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        if (program == QStringLiteral("man"))
            QVERIFY(!process.readAllStandardOutput().isEmpty()); // it formatted something
    }

    void completionFollowsUsage_data()
    {
        addCompletionColumns();
        // The first word: the commands, and in their place the options.
        addCompletionRow(QStringLiteral("commands"), {QString()}, m_usage.commands);
        addCompletionRow(QStringLiteral("first-word options"), {QStringLiteral("-")},
                         m_usage.firstWordOptions + m_usage.globalOptions);
        // After each command its options, and --data-folder with every one.
        for (const QString& command : std::as_const(m_usage.commands)) {
            addCompletionRow(QStringLiteral("options of ") + command, {command, QStringLiteral("--")},
                             m_usage.optionsOf.value(command) + m_usage.globalOptions);
        }
        // An option whose usage lists its values ("--list read|write") has
        // them offered, per command.
        static const QRegularExpression choice(
            QStringLiteral(R"(^\[?(--[a-z][a-z0-9-]*) ([a-z0-9]+(\|[a-z0-9]+)+)\]?$)"));
        static const QRegularExpression pair(QStringLiteral(R"(\[?--[a-z][a-z0-9-]* [^\s\[\]]+\]?)"));
        int choices = 0;
        for (const QString& command : std::as_const(m_usage.commands)) {
            const QString synopsis = m_usage.synopsisOf.value(command);
            for (const QRegularExpressionMatch& match : pair.globalMatch(synopsis)) {
                const QRegularExpressionMatch values = choice.match(match.captured());
                if (!values.hasMatch())
                    continue;
                ++choices;
                addCompletionRow(QStringLiteral("%1 %2").arg(command, values.captured(1)),
                                 {command, QStringLiteral("DIR"), values.captured(1), QString()},
                                 values.captured(2).split(u'|'));
            }
        }
        // export, import, import-db and plc-test --list; job --option and --read-back
        QVERIFY2(choices >= 6, qPrintable(QString::number(choices)));
    }
    // Nothing the program takes is missing from the completion, and nothing
    // it offers is unknown to the program.
    void completionFollowsUsage() { checkCompletion(); }

    void completion_data()
    {
        addCompletionColumns();
        const QStringList folders{QStringLiteral("@TMP@/alpha")};
        const QStringList files{QStringLiteral("@TMP@/alpha"), QStringLiteral("@TMP@/alfile")};
        QStringList plcTypes;
        for (const QStringView type : S7ValueSets::PLC_Types)
            plcTypes.append(type.toString());

        addCompletionRow(QStringLiteral("a command begun"), {QStringLiteral("com")}, {QStringLiteral("compile")});
        addCompletionRow(QStringLiteral("a command that is a prefix of another"), {QStringLiteral("import")},
                         {QStringLiteral("import"), QStringLiteral("import-db")});
        addCompletionRow(QStringLiteral("export --list"),
                         {QStringLiteral("export"), QStringLiteral("DIR"), QStringLiteral("--list"), QString()},
                         {QStringLiteral("read"), QStringLiteral("write")});
        addCompletionRow(QStringLiteral("plc-test --list"),
                         {QStringLiteral("plc-test"), QStringLiteral("DIR"), QStringLiteral("--list"), QString()},
                         {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("both")});
        addCompletionRow(
            QStringLiteral("--list begun"),
            {QStringLiteral("plc-test"), QStringLiteral("DIR"), QStringLiteral("--list"), QStringLiteral("b")},
            {QStringLiteral("both")});
        // The texts the S7 editor takes as the PLC type.
        addCompletionRow(QStringLiteral("--plc-type"),
                         {QStringLiteral("import-db"), QStringLiteral("DIR"), QStringLiteral("--plc-type"), QString()},
                         plcTypes);
        addCompletionRow(QStringLiteral("an option begun"),
                         {QStringLiteral("plc-test"), QStringLiteral("DIR"), QStringLiteral("--ti")},
                         {QStringLiteral("--timeout")});
        // Folder arguments offer folders alone, file arguments files and
        // the folders to go into.
        addCompletionRow(QStringLiteral("a folder argument"), {QStringLiteral("compile"), QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("compile's second folder"),
                         {QStringLiteral("compile"), QStringLiteral("@TMP@/beta"), QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("duplicate's DST"),
                         {QStringLiteral("duplicate"), QStringLiteral("@TMP@/beta"), QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("--output"),
                         {QStringLiteral("export"), QStringLiteral("@TMP@/beta"), QStringLiteral("--output"),
                          QStringLiteral("@TMP@/al")},
                         files);
        addCompletionRow(
            QStringLiteral("--language"),
            {QStringLiteral("report"), QStringLiteral("DIR"), QStringLiteral("--language"), QStringLiteral("@TMP@/al")},
            files);
        addCompletionRow(QStringLiteral("--program-folder"),
                         {QStringLiteral("job"), QStringLiteral("DIR"), QStringLiteral("--program-folder"),
                          QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("import's DIR"), {QStringLiteral("import"), QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("import's CSV after its DIR and --list"),
                         {QStringLiteral("import"), QStringLiteral("@TMP@/beta"), QStringLiteral("--list"),
                          QStringLiteral("read"), QStringLiteral("@TMP@/al")},
                         files);
        addCompletionRow(QStringLiteral("import-db's sources"),
                         {QStringLiteral("import-db"), QStringLiteral("@TMP@/beta"), QStringLiteral("@TMP@/bfile"),
                          QStringLiteral("@TMP@/al")},
                         files);
        addCompletionRow(QStringLiteral("layout's FILEs"),
                         {QStringLiteral("layout"), QStringLiteral("@TMP@/bfile"), QStringLiteral("@TMP@/al")}, files);
        addCompletionRow(QStringLiteral("inspect's bank files"),
                         {QStringLiteral("inspect"), QStringLiteral("@TMP@/bfile"), QStringLiteral("@TMP@/al")}, files);
        addCompletionRow(QStringLiteral("texts' LANGUAGE_FILE"), {QStringLiteral("texts"), QStringLiteral("@TMP@/al")},
                         files);
        // --data-folder takes a folder before the command, after it, and as
        // --data-folder=DIR; the command is found after it.
        addCompletionRow(QStringLiteral("--data-folder first"),
                         {QStringLiteral("--data-folder"), QStringLiteral("@TMP@/al")}, folders);
        addCompletionRow(QStringLiteral("--data-folder after a command"),
                         {QStringLiteral("report"), QStringLiteral("DIR"), QStringLiteral("--data-folder"),
                          QStringLiteral("@TMP@/al")},
                         folders);
        addCompletionRow(QStringLiteral("--data-folder=DIR"), {QStringLiteral("--data-folder=@TMP@/al")}, folders);
        addCompletionRow(QStringLiteral("--data-folder=DIR as bash splits it"),
                         {QStringLiteral("--data-folder"), QStringLiteral("="), QStringLiteral("@TMP@/al")}, folders);
        addCompletionRow(
            QStringLiteral("the command after --data-folder=DIR as bash splits it"),
            {QStringLiteral("--data-folder"), QStringLiteral("="), QStringLiteral("@TMP@"), QStringLiteral("com")},
            {QStringLiteral("compile")});
        // The other options take no "=": nothing to offer for that form.
        addCompletionRow(QStringLiteral("--list=VALUE"),
                         {QStringLiteral("export"), QStringLiteral("DIR"), QStringLiteral("--list=r")}, {});
        addCompletionRow(QStringLiteral("the command after --data-folder"),
                         {QStringLiteral("--data-folder"), QStringLiteral("@TMP@"), QStringLiteral("com")},
                         {QStringLiteral("compile")});
        addCompletionRow(QStringLiteral("a folder after --data-folder=DIR and a command"),
                         {QStringLiteral("--data-folder=@TMP@"), QStringLiteral("check"), QStringLiteral("@TMP@/al")},
                         folders);
        // Options given once are not offered again; those taken several
        // times are.
        addCompletionRow(QStringLiteral("an option given"),
                         {QStringLiteral("export"), QStringLiteral("DIR"), QStringLiteral("--list"),
                          QStringLiteral("read"), QStringLiteral("--")},
                         {QStringLiteral("--output"), QStringLiteral("--data-folder")});
        addCompletionRow(QStringLiteral("an option taken again"),
                         {QStringLiteral("duplicate"), QStringLiteral("A"), QStringLiteral("B"),
                          QStringLiteral("--replace"), QStringLiteral("1.1.1.1=2.2.2.2"), QStringLiteral("--re")},
                         {QStringLiteral("--replace")});
        // Once the positional arguments are given, what is left are options.
        addCompletionRow(QStringLiteral("after the last positional argument"),
                         {QStringLiteral("export"), QStringLiteral("DIR"), QString()},
                         {QStringLiteral("--list"), QStringLiteral("--output"), QStringLiteral("--data-folder")});
        // A value of the user's own has nothing to offer, nor has a word
        // after --help or after a command the program does not know.
        addCompletionRow(QStringLiteral("--ip"),
                         {QStringLiteral("job"), QStringLiteral("DIR"), QStringLiteral("--ip"), QString()}, {});
        addCompletionRow(QStringLiteral("after --help"), {QStringLiteral("--help"), QString()}, {});
        addCompletionRow(QStringLiteral("an unknown command"), {QStringLiteral("compiles"), QString()}, {});
    }
    void completion() { checkCompletion(); }
};

QTEST_GUILESS_MAIN(TestPackaging)
#include "tst_packaging.moc"
