#include "app/Settings.h"
#include "app/SharedState.h"
#include "common/Paths.h"
#include "image/Compile.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"
#include "update/JobFile.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace testsupport;

// Every file the program writes, under every way a write can fail: the
// failure is reported with the system's own text, and the old file (both bank
// files for the pair) is left byte for byte as it was, with no temporary file
// left behind.

namespace {

enum class Failure
{
    ReadOnlyFile,
    ReadOnlyFolder,
    MissingFolder,
    PartWay, // the file size limit stops the write after a few bytes
};

// One file the program writes: where it lies below a configuration-like
// folder tree, and the program's own call that writes it.
struct Writer
{
    QString folder;    // relative to the temporary root
    QStringList files; // the files the call replaces, in that folder
    std::function<WriteResult(const QString& root)> write;
};

Writer writerFor(const QString& name)
{
    if (name == QStringLiteral("ParGen.xml")) {
        return {QStringLiteral("conf"), {name}, [](const QString& root) {
                    ParGenModel model;
                    model.Eth_Conn_Device_Name = QStringLiteral("new name");
                    return SaveParGen(model, root + QStringLiteral("/conf/ParGen.xml"));
                }};
    }
    if (name == QStringLiteral("S7_Protocol.xml")) {
        return {QStringLiteral("conf"), {name}, [](const QString& root) {
                    auto model = std::make_unique<S7ProtocolModel>();
                    model->readList().setField(1, S7Field::PLC_Address, QStringLiteral("10.0.0.1"));
                    return model->Save(root + QStringLiteral("/conf/S7_Protocol.xml"));
                }};
    }
    if (name == QStringLiteral("Quendil.xml")) {
        return {QStringLiteral("prog"), {name}, [](const QString& root) {
                    Shared_State state;
                    state.setProgramFolder(root + QStringLiteral("/prog"));
                    state.Conf_Name = QStringLiteral("Line 3");
                    return Save_Setting(state);
                }};
    }
    if (name == QStringLiteral("Ethernet_Update.xml")) {
        return {QStringLiteral("prog"), {name}, [](const QString& root) {
                    UpdateJob job;
                    job.octets = {QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7")};
                    job.Job_Folder = root + QStringLiteral("/prog");
                    job.Master_Folder = job.Job_Folder + QStringLiteral("/MASTER");
                    job.Conf_Folder = root + QStringLiteral("/conf");
                    return Compile_XML_Parameter_New_Boot(job);
                }};
    }
    // The bank files are one pair, replaced together or not at all.
    return {QStringLiteral("conf/bin"),
            {QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")},
            [](const QString& root) {
                const CompileResult compiled = Compile_Images(QString(), QString());
                return Write_Bank_Files(compiled.images, root + QStringLiteral("/conf"));
            }};
}

// The same calls with values that make each file larger than the program's
// loaders read (Max_Read_File_Size).
std::function<WriteResult(const QString& root)> oversizedWriterFor(const QString& name)
{
    const QString huge(17'000'000, u'x');
    if (name == QStringLiteral("ParGen.xml")) {
        return [huge](const QString& root) {
            ParGenModel model;
            model.Eth_Conn_Device_Name = huge;
            return SaveParGen(model, root + QStringLiteral("/conf/ParGen.xml"));
        };
    }
    if (name == QStringLiteral("S7_Protocol.xml")) {
        // 3.5 million characters that XML writes as five each ("&amp;").
        return [](const QString& root) {
            auto model = std::make_unique<S7ProtocolModel>();
            model->readList().setField(1, S7Field::PLC_Address, QStringLiteral("10.0.0.1"));
            model->readList().setField(1, S7Field::Mnemonic, QString(3'500'000, u'&'));
            return model->Save(root + QStringLiteral("/conf/S7_Protocol.xml"));
        };
    }
    if (name == QStringLiteral("Quendil.xml")) {
        return [huge](const QString& root) {
            Shared_State state;
            state.setProgramFolder(root + QStringLiteral("/prog"));
            state.Conf_Name = huge;
            return Save_Setting(state);
        };
    }
    return [huge](const QString& root) {
        UpdateJob job;
        job.octets = {huge, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("7")};
        job.Job_Folder = root + QStringLiteral("/prog");
        job.Master_Folder = job.Job_Folder + QStringLiteral("/MASTER");
        job.Conf_Folder = root + QStringLiteral("/conf");
        return Compile_XML_Parameter_New_Boot(job);
    };
}

// The save of a file after the program read it, as the windows do: the
// settings at start, the S7 lists when the editor opens (SaveParGen reads
// ParGen.xml itself).
WriteResult saveAfterReading(const QString& name, const QString& root)
{
    if (name == QStringLiteral("S7_Protocol.xml")) {
        const QString path = root + QStringLiteral("/conf/S7_Protocol.xml");
        auto model = std::make_unique<S7ProtocolModel>();
        model->Load(path);
        model->readList().setField(1, S7Field::PLC_Address, QStringLiteral("10.0.0.1"));
        return model->Save(path);
    }
    if (name == QStringLiteral("Quendil.xml")) {
        Shared_State state;
        state.setProgramFolder(root + QStringLiteral("/prog"));
        Read_Setting(state);
        state.Conf_Name = QStringLiteral("Line 3");
        return Save_Setting(state);
    }
    return writerFor(name).write(root);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifndef Q_OS_WIN
void setMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Lowers the file size limit for the lifetime of the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
};
#endif

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestFailureMatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyWriteFailsCleanly_data();
    void everyWriteFailsCleanly();
    void writersSucceedWhereNothingStandsInTheWay_data();
    void writersSucceedWhereNothingStandsInTheWay();
    void writesNeverFollowALink_data();
    void writesNeverFollowALink();
    void foldersAboveMayBeLinks_data();
    void foldersAboveMayBeLinks();
    void linkSwappedInMeanwhileIsNeverFollowed_data();
    void linkSwappedInMeanwhileIsNeverFollowed();
    void savesLargerThanTheLoadersReadAreRefused_data();
    void savesLargerThanTheLoadersReadAreRefused();
    void fileNotReadIsKeptBeforeItIsReplaced_data();
    void fileNotReadIsKeptBeforeItIsReplaced();
};

void TestFailureMatrix::initTestCase()
{
    // Past the file size limit the system sends SIGXFSZ, which would end the
    // test; ignored, the write fails with EFBIG instead, as on a full disk.
#ifndef Q_OS_WIN
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void TestFailureMatrix::everyWriteFailsCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("error");

    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml", "Ethernet_Update.xml", "bank files"}) {
        QTest::addRow("%s, read-only file", file) << QString::fromLatin1(file) << Failure::ReadOnlyFile << EACCES;
        QTest::addRow("%s, read-only folder", file) << QString::fromLatin1(file) << Failure::ReadOnlyFolder << EACCES;
        QTest::addRow("%s, missing folder", file) << QString::fromLatin1(file) << Failure::MissingFolder << ENOENT;
        QTest::addRow("%s, fails part-way", file) << QString::fromLatin1(file) << Failure::PartWay << EFBIG;
    }
}

void TestFailureMatrix::everyWriteFailsCleanly()
{
    QFETCH(QString, file);
    QFETCH(Failure, failure);
    QFETCH(int, error);

    const bool permissions = failure == Failure::ReadOnlyFile || failure == Failure::ReadOnlyFolder;
    if (permissions)
        GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (permissions && runningAsRoot())
        QSKIP("root writes through read-only files and folders, so this failure cannot be produced");
    if (failure == Failure::PartWay)
        GC_SKIP_ON_WINDOWS("Windows has no file size limit per process (RLIMIT_FSIZE) to make a write fail part-way");

    QTemporaryDir root;
    const Writer writer = writerFor(file);
    const QString folder = root.filePath(writer.folder);
    QMap<QString, QByteArray> before;
    // With a missing folder nothing exists below the root; for the bank files
    // the configuration folder itself is gone, as a missing bin folder alone
    // is made again on purpose.
    if (failure != Failure::MissingFolder) {
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : writer.files) {
            // Well-formed, so no backup copy joins the folder.
            const QByteArray old = "<Old>old content of " + name.toUtf8() + "</Old>";
            writeBytes(joinPath(folder, name), old);
            before.insert(name, old);
        }
    }
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    WriteResult result;
    switch (failure) {
    case Failure::MissingFolder:
        result = writer.write(root.path());
        break;
#ifdef Q_OS_WIN
    case Failure::ReadOnlyFile:
    case Failure::ReadOnlyFolder:
    case Failure::PartWay:
        break; // skipped above
#else
    case Failure::ReadOnlyFile:
        setMode(joinPath(folder, writer.files.first()), 0444);
        result = writer.write(root.path());
        setMode(joinPath(folder, writer.files.first()), 0644);
        break;
    case Failure::ReadOnlyFolder:
        setMode(folder, 0555);
        result = writer.write(root.path());
        setMode(folder, 0755);
        break;
    case Failure::PartWay: {
        const FileSizeLimit limit(40);
        result = writer.write(root.path());
        break;
    }
#endif
    }

    QVERIFY2(!result, "a failed write was reported as success");
    QVERIFY2(failure == Failure::MissingFolder ? namesAMissingFolder(result.error)
                                               : result.error.contains(systemText(error)),
             qPrintable(result.error));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(readBytes(joinPath(folder, it.key())), it.value());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
}

void TestFailureMatrix::writersSucceedWhereNothingStandsInTheWay_data()
{
    QTest::addColumn<QString>("file");
    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml", "Ethernet_Update.xml", "bank files"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestFailureMatrix::writersSucceedWhereNothingStandsInTheWay()
{
    // The same calls, unhindered, replace the old files: the matrix above
    // fails for the reasons it sets up, not for a fault of its own.
    QFETCH(QString, file);
    QTemporaryDir root;
    const Writer writer = writerFor(file);
    const QString folder = root.filePath(writer.folder);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("prog"))));
    for (const QString& name : writer.files)
        writeBytes(joinPath(folder, name), "old");
    const WriteResult result = writer.write(root.path());
    QVERIFY2(result, qPrintable(result.error));
    for (const QString& name : writer.files)
        QVERIFY(readBytes(joinPath(folder, name)) != "old");
}

// Every file below root with its bytes; folders end in "/", links show
// their target after "->".
QMap<QString, QByteArray> treeOf(const QString& root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            tree.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            tree.insert(name + u'/', {});
        else
            tree.insert(name, readBytes(path));
    }
    return tree;
}

void TestFailureMatrix::writesNeverFollowALink_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("link");   // relative to the root
    QTest::addColumn<QString>("target"); // relative to the root; a missing target makes a dangling link
    QTest::addColumn<QByteArray>("targetBytes");

    // A target that does not read as one of our files would be kept as a
    // .bak copy before the save, inside the project.
    const QByteArray unreadable = "not xml <";
    const QByteArray wellFormed = "<Old>outside</Old>";
    QTest::newRow("ParGen.xml to a file") << "ParGen.xml"
                                          << "conf/ParGen.xml"
                                          << "outside/victim" << wellFormed;
    QTest::newRow("ParGen.xml to an unreadable file") << "ParGen.xml"
                                                      << "conf/ParGen.xml"
                                                      << "outside/victim" << unreadable;
    QTest::newRow("ParGen.xml dangling") << "ParGen.xml"
                                         << "conf/ParGen.xml"
                                         << "outside/missing" << QByteArray();
    QTest::newRow("ParGen.xml.bak to a file") << "ParGen.xml"
                                              << "conf/ParGen.xml.bak"
                                              << "outside/victim" << wellFormed;
    QTest::newRow("S7_Protocol.xml to a file") << "S7_Protocol.xml"
                                               << "conf/S7_Protocol.xml"
                                               << "outside/victim" << wellFormed;
    QTest::newRow("S7_Protocol.xml dangling") << "S7_Protocol.xml"
                                              << "conf/S7_Protocol.xml"
                                              << "outside/missing" << QByteArray();
    QTest::newRow("bin to a folder") << "bank files"
                                     << "conf/bin"
                                     << "outside/folder" << QByteArray();
    QTest::newRow("bin dangling") << "bank files"
                                  << "conf/bin"
                                  << "outside/missing" << QByteArray();
    QTest::newRow("bank1.bin to a file") << "bank files"
                                         << "conf/bin/bank1.bin"
                                         << "outside/victim" << wellFormed;
    QTest::newRow("bank2.bin dangling") << "bank files"
                                        << "conf/bin/bank2.bin"
                                        << "outside/missing" << QByteArray();
    QTest::newRow("Quendil.xml to a file") << "Quendil.xml"
                                           << "prog/Quendil.xml"
                                           << "outside/victim" << wellFormed;
    QTest::newRow("Ethernet_Update.xml to a file") << "Ethernet_Update.xml"
                                                   << "prog/Ethernet_Update.xml"
                                                   << "outside/victim" << wellFormed;
    QTest::newRow("Ethernet_Update.xml dangling") << "Ethernet_Update.xml"
                                                  << "prog/Ethernet_Update.xml"
                                                  << "outside/missing" << QByteArray();
}

void TestFailureMatrix::writesNeverFollowALink()
{
    QFETCH(QString, file);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QByteArray, targetBytes);

    QTemporaryDir root;
    const Writer writer = writerFor(file);
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("conf"))));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("prog"))));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("outside/folder"))));
    writeBytes(root.filePath(QStringLiteral("outside/folder/bank1.bin")), "outside bank 1");
    writeBytes(root.filePath(QStringLiteral("outside/folder/bank2.bin")), "outside bank 2");
    if (!targetBytes.isNull())
        writeBytes(root.filePath(target), targetBytes);
    // The project's own files, unreadable where a backup copy could follow.
    if (link != QStringLiteral("conf/bin"))
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("conf/bin"))));
    if (link.endsWith(QStringLiteral(".bak")))
        writeBytes(root.filePath(QStringLiteral("conf/ParGen.xml")), "not xml <");
    GC_MAKE_LINK(root.filePath(target), root.filePath(link));

    const QMap<QString, QByteArray> before = treeOf(root.path());
    const WriteResult result = writer.write(root.path());

    QVERIFY2(!result, "a write through a symbolic link was reported as success");
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(root.filePath(link))), qPrintable(result.error));
    QVERIFY2(result.error.contains(QStringLiteral("symbolic link")), qPrintable(result.error));
    // Nothing anywhere changed: not the target, not the project (no copy of
    // the target as .bak, no new file beside the link, no temporary file).
    QCOMPARE(treeOf(root.path()), before);
}

void TestFailureMatrix::foldersAboveMayBeLinks_data()
{
    QTest::addColumn<QString>("file");
    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml", "Ethernet_Update.xml", "bank files"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestFailureMatrix::foldersAboveMayBeLinks()
{
    // Where a configuration or the program folder lives is the user's
    // choice: the folders that hold the files may be links (a configuration
    // kept on another disk, PROJECTS shared), and the files go where they
    // point. Only what the program writes inside them is never a link.
    QFETCH(QString, file);
    QTemporaryDir root;
    const Writer writer = writerFor(file);
    for (const char* folder : {"conf", "prog"}) {
        const QString real = root.filePath(QStringLiteral("elsewhere/") + QString::fromLatin1(folder));
        QVERIFY(QDir().mkpath(real));
        GC_MAKE_LINK(real, root.filePath(QString::fromLatin1(folder)));
    }
    const WriteResult result = writer.write(root.path());
    QVERIFY2(result, qPrintable(result.error));
    const QString real = root.filePath(QStringLiteral("elsewhere/") + writer.folder);
    for (const QString& name : writer.files)
        QVERIFY2(QFileInfo(joinPath(real, name)).isFile(), qPrintable(name));
}

void TestFailureMatrix::linkSwappedInMeanwhileIsNeverFollowed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("swapped"); // relative to the root
    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml", "Ethernet_Update.xml"}) {
        const QString name = QString::fromLatin1(file);
        QTest::newRow(file) << name << writerFor(name).folder + u'/' + name;
    }
    // The backup copy of a ParGen.xml that cannot be read.
    QTest::newRow("ParGen.xml.bak") << "ParGen.xml"
                                    << "conf/ParGen.xml.bak";
    QTest::newRow("an exported file") << "export"
                                      << "conf/S7comm_Read.csv";
    // bin, between the folder and a link to a folder elsewhere.
    QTest::newRow("bin") << "bank files"
                         << "conf/bin";
}

void TestFailureMatrix::linkSwappedInMeanwhileIsNeverFollowed()
{
    // Another process keeps turning the file the program is about to write
    // into a link to a file elsewhere and back, as fast as it can. Whatever
    // each write then does (replace the plain file or the link itself, or
    // refuse), the file elsewhere is never touched.
#ifdef Q_OS_WIN
    QSKIP("the swapping thread renames POSIX symlinks over open names, which Windows refuses while a file is open");
#else
    QFETCH(QString, file);
    QFETCH(QString, swapped);
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("conf/bin"))));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("prog"))));
    const QString victim = root.filePath(QStringLiteral("outside/victim"));
    writeBytes(victim, "<Old>outside</Old>");
    const QString victimFolder = root.filePath(QStringLiteral("outside/folder"));
    writeBytes(joinPath(victimFolder, QStringLiteral("bank1.bin")), "outside bank 1");
    writeBytes(joinPath(victimFolder, QStringLiteral("notes.txt")), "outside notes");
    const QMap<QString, QByteArray> outsideBefore = treeOf(root.filePath(QStringLiteral("outside")));
    const QString target = root.filePath(swapped);
    const bool backup = swapped.endsWith(QStringLiteral(".bak"));
    const bool folder = file == QStringLiteral("bank files");
    const QString damaged = root.filePath(QStringLiteral("conf/ParGen.xml"));
    const std::function<WriteResult(const QString&)> write =
        file == QStringLiteral("export")
            ? [target](const QString&) { return writeFileSafely(target, "Enable,PLC_Address\r\n"); }
            : writerFor(file).write;

    const QByteArray link = QFile::encodeName(target + QStringLiteral(".swap-link"));
    const QByteArray plain = QFile::encodeName(target + QStringLiteral(".swap-file"));
    const QByteArray into = QFile::encodeName(target);
    const QByteArray pointed = QFile::encodeName(folder ? victimFolder : victim);
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    // Each round makes a link and a plain file beside the target, then
    // renames one and the other over it, so each stays about as long. A
    // folder is set aside (under a name of its own each round) while the
    // link takes its place; then the link goes, and the write makes the
    // folder anew.
    std::thread swapper([&] {
        for (int round = 0; folder && !stop; ++round) {
            ::unlink(link.constData());
            const bool linked = ::symlink(pointed.constData(), link.constData()) == 0;
            ::rename(into.constData(), plain + QByteArray::number(round));
            if (linked && ::rename(link.constData(), into.constData()) == 0)
                ++swaps;
            std::this_thread::yield();
            ::unlink(into.constData());
            std::this_thread::yield();
        }
        while (!stop) {
            ::unlink(link.constData());
            const bool linked = ::symlink(pointed.constData(), link.constData()) == 0;
            FILE* f = std::fopen(plain.constData(), "w");
            if (f) {
                std::fputs("<Old>plain</Old>", f);
                std::fclose(f);
            }
            if (linked && ::rename(link.constData(), into.constData()) == 0)
                ++swaps;
            std::this_thread::yield();
            if (f)
                ::rename(plain.constData(), into.constData());
            std::this_thread::yield();
        }
    });
    // At least 2000 writes and 500 links swapped in, however the two
    // threads share the processors: a cheap write on a busy machine may leave
    // the swapper few turns, so the bound is a generous time, not a count.
    int writes = 0;
    int succeeded = 0;
    const QDeadlineTimer enough(std::chrono::minutes(2));
    for (; !enough.hasExpired() && (writes < 2000 || swaps < 500); ++writes) {
        if (backup)
            writeBytes(damaged, "not xml <");
        succeeded += write(root.path()).ok ? 1 : 0;
    }
    stop = true;
    swapper.join();

    QCOMPARE(treeOf(root.filePath(QStringLiteral("outside"))), outsideBefore);
    // The race really ran: the writes met links and plain files alike.
    QVERIFY2(swaps >= 500, qPrintable(QString::number(swaps)));
    QVERIFY(succeeded > 0);
    qInfo("%d of %d writes went through, %d links swapped in", succeeded, writes, swaps.load());
#endif
}

void TestFailureMatrix::savesLargerThanTheLoadersReadAreRefused_data()
{
    QTest::addColumn<QString>("file");
    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml", "Ethernet_Update.xml"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestFailureMatrix::savesLargerThanTheLoadersReadAreRefused()
{
    // A file the program would then refuse to load must not be written: the
    // save is refused, naming the limit, and the old file stays.
    QFETCH(QString, file);
    QTemporaryDir root;
    const Writer writer = writerFor(file);
    const QString folder = root.filePath(writer.folder);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("prog"))));
    const QByteArray old = "<Old>old content</Old>";
    writeBytes(joinPath(folder, file), old);
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const WriteResult result = oversizedWriterFor(file)(root.path());
    QVERIFY2(!result, "a file larger than the loaders read was written");
    QVERIFY2(result.error.contains(file) && result.error.contains(QStringLiteral("16 MB")) &&
                 result.error.contains(QString::number(Max_Read_File_Size)),
             qPrintable(result.error));
    QCOMPARE(readBytes(joinPath(folder, file)), old);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
}

void TestFailureMatrix::fileNotReadIsKeptBeforeItIsReplaced_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    const QByteArray overLimit = QByteArray("<Old>") + QByteArray(17'000'000, 'o') + QByteArray("</Old>");
    for (const char* file : {"ParGen.xml", "S7_Protocol.xml", "Quendil.xml"}) {
        QTest::addRow("%s, malformed", file) << QString::fromLatin1(file) << QByteArray("<Old>cut off");
        QTest::addRow("%s, over the size limit", file) << QString::fromLatin1(file) << overLimit;
    }
}

void TestFailureMatrix::fileNotReadIsKeptBeforeItIsReplaced()
{
    // A file the program could not read holds what the user never saw: it
    // is kept as <name>.bak, byte for byte, before the program's own file
    // takes its place, whether it was malformed or too large to read.
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QTemporaryDir root;
    const Writer writer = writerFor(file);
    const QString folder = root.filePath(writer.folder);
    QVERIFY(QDir().mkpath(folder));
    writeBytes(joinPath(folder, file), content);

    const WriteResult result = saveAfterReading(file, root.path());
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(readBytes(joinPath(folder, file + QStringLiteral(".bak"))) == content);
    QVERIFY(readBytes(joinPath(folder, file)) != content);
}

QTEST_GUILESS_MAIN(TestFailureMatrix)
#include "tst_failure_matrix.moc"
