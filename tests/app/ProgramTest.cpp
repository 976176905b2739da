// The program as a process: the crash log and the command line. Runs the test stand-in
// of the wavelore executable, which throws from a slot or closes its window on request.
#include "tests/support/QtFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunApp(const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           const QStringList& runAs = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (runAs.isEmpty()) {
        process.start(QStringLiteral(WAVELORE_TEST_APP), arguments);
    } else {
        process.start(runAs.first(),
                      runAs.mid(1) + QStringList{QStringLiteral(WAVELORE_TEST_APP)} + arguments);
    }
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

using testsupport::ReadFile;
using testsupport::WriteFile;

// A program folder its user cannot write, as for a copy unpacked into a system folder, and
// that user's home. Root passes every permission check, so as root the stand-in runs as
// nobody (setpriv) in a folder root owns; any other user gets the folder's write bits cleared.
class ReadOnlyProgramFolder {
public:
    static constexpr uid_t kNobody = 65534;

    ReadOnlyProgramFolder() {
        ::chmod(QFile::encodeName(top_.path()).constData(), 0755);
        for (const char* folder : {"program", "home", "home/data", "home/runtime"}) {
            QDir(top_.path()).mkpath(QLatin1String(folder));
        }
        ::chmod(QFile::encodeName(Home() + QStringLiteral("/runtime")).constData(), 0700);
    }
    ~ReadOnlyProgramFolder() { ::chmod(QFile::encodeName(Program()).constData(), 0755); }

    QString Program() const { return top_.filePath(QStringLiteral("program")); }
    QString Home() const { return top_.filePath(QStringLiteral("home")); }
    QString DataFolder() const { return Home() + QStringLiteral("/data/Wavelore"); }

    // Call once the folders hold what the run should find. Empty when the run is not possible.
    QStringList Prepare() {
        if (::geteuid() != 0) {
            ::chmod(QFile::encodeName(Program()).constData(), 0555);
            return {QStringLiteral("env")};
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            return {};
        }
        QDirIterator it(Home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // Best effort: what stays root's shows up as the program's own failure.
        [[maybe_unused]] int owned = ::chown(QFile::encodeName(Home()).constData(), kNobody, kNobody);
        while (it.hasNext()) {
            owned = ::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
        }
        return {setpriv, QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), Home());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Home() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Home() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home() + QStringLiteral("/runtime"));
        return environment;
    }

private:
    QTemporaryDir top_;
};

QByteArray ListNaming(const QString& trackFile, const char* name) {
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)"
               R"(<Files><Music FileName="%1" Name="%2" Volume="-8" Duration="1" Condition="0-23"/></Files>)")
        .arg(trackFile, QLatin1String(name))
        .toUtf8();
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void crashLogIsWrittenAndReplaced_data();
    void crashLogIsWrittenAndReplaced();
    void crashLogFallsBackToStandardError();
    void crashLogAfterFatalSignal();
    void terminationSignalSavesTheList_data();
    void terminationSignalSavesTheList();
    void secondWindowOnTheSameListIsRefused();
    void processEndsSoonAfterTheWindowWithAFifoListed_data();
    void processEndsSoonAfterTheWindowWithAFifoListed();
    void argumentsAreIgnored_data();
    void argumentsAreIgnored();
    void windowFitsScaledScreens_data();
    void windowFitsScaledScreens();
    void versionAndHelpNeedNoWindow_data();
    void versionAndHelpNeedNoWindow();
    void withoutDisplayTheStartFailsPlainly();
    void installedWithoutHomeKeepsNothing();
    void listWhenProgramFolderIsReadOnly_data();
    void listWhenProgramFolderIsReadOnly();
    void crashLogWhenProgramFolderIsReadOnly();
    void unusableListInReadOnlyFolderStaysAndIsNotPromisedAway();
};

void ProgramTest::crashLogIsWrittenAndReplaced_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("type");
    QTest::newRow("thrown by a slot") << "crash"
                                      << "std::runtime_error";
    QTest::newRow("thrown by C++ the layout's script called") << "crash-qml"
                                                              << "std::logic_error";
}

void ProgramTest::crashLogIsWrittenAndReplaced() {
    QFETCH(QString, mode);
    QFETCH(QString, type);
    QTemporaryDir dir;
    const QString log = QDir(dir.path()).filePath(QStringLiteral("Error.txt"));

    Run first = RunApp({mode, dir.path(), "first failure with a long text so the file shrinks later"});
    QCOMPARE(first.exitCode, 1);
    const QString firstText = ReadFile(log);
    QVERIFY2(firstText.startsWith(type + QStringLiteral(": first failure")), qPrintable(firstText));
    QVERIFY(firstText.contains(QStringLiteral("   at ")));                 // a call trace follows
    QVERIFY(firstText.contains(QStringLiteral("QCoreApplication::exec"))); // caught inside the run loop

    Run second = RunApp({mode, dir.path(), "second failure"});
    QCOMPARE(second.exitCode, 1);
    const QString secondText = ReadFile(log);
    QVERIFY(secondText.startsWith(type + QStringLiteral(": second failure\n")));
    QVERIFY(!secondText.contains(QStringLiteral("first failure")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Error.txt"});
}

void ProgramTest::crashLogFallsBackToStandardError() {
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("no/such/folder"));
    // Neither the program's folder nor a data folder (beneath a plain file) can be written.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("file"));
    QVERIFY(WriteFile(file, "not a folder"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), file);
    Run run = RunApp({"crash", missing, "nowhere to write"}, environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("std::runtime_error: nowhere to write")), qPrintable(run.err));
    QVERIFY(!QFile::exists(QDir(missing).filePath(QStringLiteral("Error.txt"))));
}

void ProgramTest::crashLogAfterFatalSignal() {
    QTemporaryDir dir;
    const QString log = QDir(dir.path()).filePath(QStringLiteral("Error.txt"));
    {
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    Run run = RunApp({"segv", dir.path()});
    QCOMPARE(run.exitCode, -2); // the signal still ends the process
    const QString text = ReadFile(log);
    QVERIFY2(text.startsWith(QStringLiteral("SIGSEGV")), qPrintable(text.left(300)));
    QVERIFY(text.contains(QStringLiteral("wavelore_test_app"))); // a call trace follows
    QVERIFY(!text.contains(QStringLiteral("xxxxxxxx")));         // replaced, not appended
}

void ProgramTest::terminationSignalSavesTheList_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A logout or `kill` ends the program as closing its window would: the list is saved.
void ProgramTest::terminationSignalSavesTheList() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    QProcess app;
    app.start(QStringLiteral(WAVELORE_TEST_APP), {QStringLiteral("edit"), dir.path()});
    QVERIFY(app.waitForReadyRead(30000));
    QCOMPARE(app.readAllStandardOutput().trimmed(), QByteArray("ready"));
    QVERIFY(::kill(pid_t(app.processId()), signal) == 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(
        ReadFile(dir.filePath(QStringLiteral("Wavelore.xml"))).contains(QStringLiteral("/music/edited.wem")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Wavelore.xml.lock"))));
}

// Two windows on one list would overwrite each other's edits: the second one says so
// and ends, the first one goes on.
void ProgramTest::secondWindowOnTheSameListIsRefused() {
    QTemporaryDir dir;
    QProcess first;
    first.start(QStringLiteral(WAVELORE_TEST_APP), {QStringLiteral("edit"), dir.path()});
    QVERIFY(first.waitForReadyRead(30000));
    const Run second = RunApp({QStringLiteral("close"), dir.path()});
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.startsWith(QStringLiteral("Wavelore is already running")), qPrintable(second.out));
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
    QVERIFY(first.waitForFinished(30000));
    // Once the first has ended, a new start gets its window.
    const Run third = RunApp({QStringLiteral("close"), dir.path()});
    QCOMPARE(third.exitCode, 0);
    QVERIFY(!third.out.contains(QStringLiteral("already running")));
}

void ProgramTest::processEndsSoonAfterTheWindowWithAFifoListed_data() {
    QTest::addColumn<QString>("mode");
    // The list file names a FIFO; or a listed track's file becomes one while the window runs
    // (whatever reads it in the background then waits for a writer that never comes).
    QTest::newRow("in the list file") << QStringLiteral("pick-and-close");
    QTest::newRow("listed, then a FIFO") << QStringLiteral("track-and-close");
}

// Closing ends the process soon after the window goes, whatever a worker waits for; the list
// is saved and its lock released, so the next start gets its window.
void ProgramTest::processEndsSoonAfterTheWindowWithAFifoListed() {
    QFETCH(QString, mode);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("stuck.wem"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    if (mode == QLatin1String("pick-and-close")) {
        WriteFile(dir.filePath(QStringLiteral("Wavelore.xml")), ListNaming(fifo, "stuck"));
    }
    QProcess app;
    app.start(QStringLiteral(WAVELORE_TEST_APP), {mode, dir.path(), fifo});
    QVERIFY(app.waitForStarted(30000));
    QVERIFY(app.waitForReadyRead(30000));
    QElapsedTimer sinceClosing;
    sinceClosing.start();
    // Generous for a loaded machine; a process kept alive by a blocked worker never ends.
    const bool ended = app.waitForFinished(10000);
    const qint64 took = sinceClosing.elapsed();
    if (!ended) {
        app.kill();
        app.waitForFinished();
        QFAIL("the process outlived its window");
    }
    qInfo("the process ended %lld ms after closing", took);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(ReadFile(dir.filePath(QStringLiteral("Wavelore.xml"))).contains(fifo));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Wavelore.xml.lock"))));
    const Run next = RunApp({QStringLiteral("close"), dir.path()});
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(!next.out.contains(QStringLiteral("already running")), qPrintable(next.out));
}

void ProgramTest::argumentsAreIgnored_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("Qt's own options") << QStringList{"-platform", "nowhere", "-reverse", "-style", "Fusion"};
    QTest::newRow("files and flags") << QStringList{"--verbose", "Wavelore.xml", "/music/a.wem", ""};
}

void ProgramTest::argumentsAreIgnored() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // An old crash log stays as it is after a normal run.
    const QString log = QDir(dir.path()).filePath(QStringLiteral("Error.txt"));
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old crash");
    }
    Run run = RunApp(QStringList{"close", dir.path()} + arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("Wavelore v4.01\n"));
    QCOMPARE(ReadFile(log), QStringLiteral("old crash"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Error.txt"});
}

// The scale factor and the screen are read once, when the application starts: each case
// runs the program in a process of its own on an offscreen screen of that size.
void ProgramTest::windowFitsScaledScreens_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::newRow("1280×720") << QSize(1280, 720) << QStringLiteral("1");
    QTest::newRow("1280×720 at 150 %") << QSize(1280, 720) << QStringLiteral("1.5");
    QTest::newRow("1280×720 at 200 %") << QSize(1280, 720) << QStringLiteral("2");
    QTest::newRow("Steam Deck 1280×800") << QSize(1280, 800) << QStringLiteral("1");
    QTest::newRow("1280×800 at 150 %") << QSize(1280, 800) << QStringLiteral("1.5");
    QTest::newRow("1600×1000 at 200 %") << QSize(1600, 1000) << QStringLiteral("2");
    QTest::newRow("1920×1080 at 150 %") << QSize(1920, 1080) << QStringLiteral("1.5");
    QTest::newRow("4K at 200 %") << QSize(3840, 2160) << QStringLiteral("2");
}

void ProgramTest::windowFitsScaledScreens() {
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath(QStringLiteral("screen.json"));
    WriteFile(config, QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, )"
                                     R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                          .arg(screen.width())
                          .arg(screen.height())
                          .toUtf8());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    const QString base = QDir(dir.path()).filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(base));
    const Run run = RunApp({QStringLiteral("fit"), base}, environment);
    QVERIFY2(run.exitCode == 0 && run.out.endsWith(QStringLiteral("\nfits\n")),
             qPrintable(run.out + run.err));
    // The screen the program saw is the one of the case, in logical pixels.
    const QSize logical(qRound(screen.width() / scale.toDouble()),
                        qRound(screen.height() / scale.toDouble()));
    QVERIFY2(run.out.contains(QStringLiteral("screen 0,0 %1x%2").arg(logical.width()).arg(logical.height())),
             qPrintable(run.out));
}

namespace {

// The environment of a session without any display: no X, no Wayland, Qt left to its default.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    return environment;
}

} // namespace

void ProgramTest::versionAndHelpNeedNoWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--version") << QStringList{"--version"} << "wavelore 4.01";
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: wavelore [--help | --version]";
    QTest::newRow("-h among files") << QStringList{"a.wem", "-h"} << "Usage: wavelore [--help | --version]";
}

// Asked for its version or its usage, the program prints it and ends, even where no window
// could be shown, and keeps no file.
void ProgramTest::versionAndHelpNeedNoWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    const Run run = RunApp(QStringList{"close", dir.path()} + arguments, WithoutDisplay());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.section(u'\n', 0, 0), firstLine);
    QCOMPARE(run.err, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// Started where there is no display at all (a console, ssh without X forwarding), the
// program says why on the terminal and fails, as a start that could not happen, not as a
// crash: an earlier crash log stays as it was.
void ProgramTest::withoutDisplayTheStartFailsPlainly() {
    QTemporaryDir dir;
    const QString log = QDir(dir.path()).filePath(QStringLiteral("Error.txt"));
    QVERIFY(WriteFile(log, "an earlier crash"));
    const Run run = RunApp({"close", dir.path()}, WithoutDisplay());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("platform plugin")), qPrintable(run.err)); // Qt's reason
    QVERIFY2(run.err.endsWith(QStringLiteral("Wavelore needs a graphical desktop (no display found).\n")),
             qPrintable(run.err));
    QCOMPARE(ReadFile(log), QStringLiteral("an earlier crash"));
}

// The installed program where neither HOME nor XDG_DATA_HOME is set (a service, `env -i`)
// has no folder of its own: it says so before the game selection and keeps nothing (Qt would
// take the root of the file system, shared by every user).
void ProgramTest::installedWithoutHomeKeepsNothing() {
    QTemporaryDir dir;
    const bool rootDataBefore = QFileInfo::exists(QStringLiteral("/.local/share/Wavelore"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    const Run run = RunApp({"installed-close", dir.path()}, environment);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out,
             QStringLiteral("Wavelore has no folder for your station list and converted music: neither "
                            "HOME nor XDG_DATA_HOME is set. Set one of them and start Wavelore again.\n"));
    QVERIFY2(run.err.contains(QStringLiteral("neither HOME nor XDG_DATA_HOME is set")), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    if (!rootDataBefore) {
        QVERIFY(!QFileInfo::exists(QStringLiteral("/.local/share/Wavelore")));
    }
}

// Lists beside the program and in the data folder before the run, and which one the
// window reads and which one it writes at closing.
void ProgramTest::listWhenProgramFolderIsReadOnly_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("listBeside");
    QTest::addColumn<bool>("listInData");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("writtenBeside");
    QTest::newRow("writable folder: beside the program, as always")
        << false << true << true << "beside" << true;
    QTest::newRow("read-only, no list yet: the data folder") << true << false << false << "" << false;
    QTest::newRow("read-only, list beside: it comes along") << true << true << false << "beside" << false;
    QTest::newRow("read-only, both: the data folder's") << true << true << true << "in data" << false;
}

void ProgramTest::listWhenProgramFolderIsReadOnly() {
    QFETCH(bool, readOnly);
    QFETCH(bool, listBeside);
    QFETCH(bool, listInData);
    QFETCH(QString, read);
    QFETCH(bool, writtenBeside);
    ReadOnlyProgramFolder folders;
    const QString track = folders.Home() + QStringLiteral("/track.wem");
    QVERIFY(QFile::copy(QStringLiteral(WAVELORE_WEM_CORPUS "/small.wem"), track));
    const QString beside = folders.Program() + QStringLiteral("/Wavelore.xml");
    const QString inData = folders.DataFolder() + QStringLiteral("/Wavelore.xml");
    const QByteArray besideList = ListNaming(track, "beside");
    if (listBeside) {
        QVERIFY(WriteFile(beside, besideList));
    }
    if (listInData) {
        QVERIFY(QDir().mkpath(folders.DataFolder()));
        QVERIFY(WriteFile(inData, ListNaming(track, "in data")));
    }
    QStringList runAs = readOnly ? folders.Prepare() : QStringList{QStringLiteral("env")};
    if (runAs.isEmpty()) {
        QSKIP("running as root without setpriv: root can write every folder");
    }

    Run run = RunApp({"pick-and-close", folders.Program()}, folders.Environment(), runAs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.trimmed(), read);
    const QString written = ReadFile(writtenBeside ? beside : inData);
    QVERIFY2(
        written.contains(read.isEmpty() ? QStringLiteral("<Files") : QStringLiteral("Name=\"%1\"").arg(read)),
        qPrintable(written));
    if (!writtenBeside) {
        // Beside the program everything is as it was.
        QCOMPARE(QDir(folders.Program()).entryList(QDir::Files | QDir::Hidden),
                 listBeside ? QStringList{"Wavelore.xml"} : QStringList{});
        if (listBeside) {
            QCOMPARE(ReadFile(beside).toUtf8(), besideList);
        }
    } else {
        QVERIFY(ReadFile(inData).contains(QStringLiteral("Name=\"in data\"")));
    }
}

void ProgramTest::crashLogWhenProgramFolderIsReadOnly() {
    ReadOnlyProgramFolder folders;
    QStringList runAs = folders.Prepare();
    if (runAs.isEmpty()) {
        QSKIP("running as root without setpriv: root can write every folder");
    }
    Run run =
        RunApp({"crash", folders.Program(), "failure in a read-only folder"}, folders.Environment(), runAs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(ReadFile(folders.DataFolder() + QStringLiteral("/Error.txt"))
                .startsWith(QStringLiteral("std::runtime_error: failure in a read-only folder")));
    QCOMPARE(QDir(folders.Program()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// An unusable list beside a program whose folder cannot be written, with no data folder to
// go to: the window says the file stays where it is, and promises no replacement that
// saving in that folder could not make.
void ProgramTest::unusableListInReadOnlyFolderStaysAndIsNotPromisedAway() {
    ReadOnlyProgramFolder folders;
    const QString list = folders.Program() + QStringLiteral("/Wavelore.xml");
    const QByteArray unusable = "<Files><Music FileName=\"/a.wem\"";
    QVERIFY(WriteFile(list, unusable));
    const QString plainFile = folders.Home() + QStringLiteral("/file");
    QVERIFY(WriteFile(plainFile, "not a folder"));
    const QStringList runAs = folders.Prepare();
    if (runAs.isEmpty()) {
        QSKIP("running as root without setpriv: root can write every folder");
    }
    QProcessEnvironment environment = folders.Environment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), plainFile); // the data folder can't be made

    Run run = RunApp({"pick-and-tell", folders.Program()}, environment, runAs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out,
             QStringLiteral("The station list %1 could not be read: it is not well-formed XML (Error "
                            "parsing start element tag at byte 30). The list starts empty, and the "
                            "file could not be moved aside (Permission denied).\n")
                 .arg(list));
    QCOMPARE(ReadFile(list).toUtf8(), unusable);
    QCOMPARE(QDir(folders.Program()).entryList(QDir::Files | QDir::Hidden), QStringList{"Wavelore.xml"});
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
