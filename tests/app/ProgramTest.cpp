// The program as a process: the crash log and the command line. Runs the test stand-in
// of the wavelore executable, which throws from a slot or closes its window on request.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunApp(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(WAVELORE_TEST_APP), arguments);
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

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
    void argumentsAreIgnored_data();
    void argumentsAreIgnored();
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
    Run run = RunApp({"crash", missing, "nowhere to write"});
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

void ProgramTest::argumentsAreIgnored_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("Qt's own options") << QStringList{"-platform", "nowhere", "-reverse", "-style", "Fusion"};
    QTest::newRow("files and flags") << QStringList{"--help", "Wavelore.xml", "/music/a.wem", ""};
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

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
