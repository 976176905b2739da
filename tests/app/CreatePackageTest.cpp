// "Create package" in the window: the package type question, the list checks, the save
// picker (a stand-in here), the build on its worker thread with the progress overlay,
// its outcomes, and closing the window while a build runs.
#include "app/MainWindow.h"
#include "app/PackageController.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/app/QuickItems.h"
#include "tests/support/QtFiles.h"
#include "tests/support/Tracks.h"
#include "tests/wem/WemBuilder.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

constexpr int kBigBuildTimeoutMs = 120000;

QString Text(QQuickItem* item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QByteArray ReadAll(const QString& path) {
    return testsupport::ReadFileBytes(path);
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QVERIFY(testsupport::WriteFile(path, bytes));
}

// Entries a finished zip says it holds, from its end record (the package has no comment).
int ZipEntryCount(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    if (bytes.size() < 22 || !bytes.sliced(bytes.size() - 22).startsWith("PK\x05\x06")) {
        return -1;
    }
    const auto* end = reinterpret_cast<const uchar*>(bytes.constData() + bytes.size() - 22);
    return end[10] | (end[11] << 8);
}

// How long this thread has waited for a processor while ready to run (Linux keeps the
// figure per thread), so a gap the scheduler caused on a busy machine is told apart from
// one the window caused by being blocked. 0 where the figure is missing.
qint64 RunQueueWaitMs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
}

// The first bytes of a WEM file of `size` bytes in all that the track check accepts; the
// audio that follows may be anything.
QByteArray WemHeader(qint64 size) {
    const std::vector<std::uint8_t> bytes = testsupport::WemHeader(static_cast<std::uint64_t>(size), 16000);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// As adding makes the track when its file passes the check; listed as it is otherwise.
ListEntry Track(const QString& path, const QString& name) {
    return testsupport::CheckedOrListed(
        testsupport::ListedFile(QFile::encodeName(path).toStdString(), name.toStdString(), -3.5f));
}

// A window on its main screen whose save picker answers from `pickerAnswer`.
struct Fixture {
    QTemporaryDir base;
    QTemporaryDir music;
    QTemporaryDir target;
    std::unique_ptr<MainWindow> window;
    std::vector<SavePickerRequest> pickerCalls;
    QString pickerAnswer;

    Fixture() {
        window = std::make_unique<MainWindow>(base.path());
        pickerAnswer = target.filePath(QStringLiteral("station.qpk"));
        Build().SetSavePicker([this](const SavePickerRequest& request) {
            pickerCalls.push_back(request);
            return pickerAnswer;
        });
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        window->buttonSelGame_Click(QStringLiteral("0"));
        QTRY_VERIFY(!window->SelGameGrid().visible());
    }
    QQuickWindow* Window() const { return window->Window(); }
    PackageController& Build() const { return *window->packageController(); }
    QQuickItem* Find(const char* name) const {
        return FindItem(Window()->contentItem(), QLatin1String(name));
    }
    void Click(const char* name) const {
        QQuickItem* item = Find(name);
        QVERIFY(item);
        QTest::mouseClick(Window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Tiny WEM files: a header the build checks again, and a few bytes of audio.
    void AddTracks(int count) {
        for (int i = 0; i < count; ++i) {
            const QString path = music.filePath(QStringLiteral("track%1.wem").arg(i));
            const QByteArray audio = QByteArray::number(i);
            WriteAll(path, WemHeader(94 + audio.size()) + audio);
            window->StationList().Append(Track(path, QStringLiteral("Track number %1").arg(i)));
        }
    }
    // Listed only: for the checks that must refuse before any file is read.
    void AddMissingTracks(int count) {
        for (int i = 0; i < count; ++i) {
            window->StationList().Append(
                Track(QStringLiteral("/nowhere/%1.wem").arg(i), QStringLiteral("x")));
        }
    }

    // "Create package", then the answer to the package type question.
    void CreatePackage(const char* answerButton) {
        window->button1_Click();
        QTRY_COMPARE(Find("gridDialogAsk")->opacity(), 1.0);
        Click(answerButton);
    }
    QString InfoText() const { return Text(Find("dialogInfoLabel")); }
    bool InfoShown() const { return window->GridDialogInfo().visible(); }
    QStringList TargetFiles() const { return QDir(target.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

class CreatePackageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void questionTextAndCaptions();
    void refusedListsShowNoPicker_data();
    void refusedListsShowNoPicker();
    void legacyRefusalThenNewBuild();
    void pickerStartsOnDesktopOnlyWhenItExists_data();
    void pickerStartsOnDesktopOnlyWhenItExists();
    void pickerCancelledWritesNothing();
    void closingRightAfterTheAnswerShowsNoPicker();
    void failedBuildKeepsEarlierPackage();
    void unavailableTracksAreNamedAndNoPickerShown();
    void windowStaysResponsiveDuringLargeBuild();
    void closingDuringBuildAsksFirst();
    void cancelStopsTheBuildAndKeepsEarlierPackage_data();
    void cancelStopsTheBuildAndKeepsEarlierPackage();
    void savedMessageShowsPathAndFolder();

private:
    // Three 100 MB files of random bytes: deflate gains nothing, so the build takes a while.
    QTemporaryDir bigDir_;
    QStringList bigFiles_;
    // Enough of the same bytes that a build is surely still running when a test stops it.
    QStringList longBuildFiles_;
};

void CreatePackageTest::initTestCase() {
    QVERIFY(bigDir_.isValid());
    const QString first = bigDir_.filePath(QStringLiteral("noise0.wem"));
    QFile file(first);
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::mt19937_64 random(7);
    std::vector<quint64> block(1 << 17); // 1 MiB
    const QByteArray header = WemHeader(qint64(100) * block.size() * 8 + 94);
    QCOMPARE(file.write(header), header.size());
    for (int mb = 0; mb < 100; ++mb) {
        for (quint64& word : block) {
            word = random();
        }
        QCOMPARE(file.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 8)),
                 qint64(block.size() * 8));
    }
    file.close();
    bigFiles_ << first;
    // Further names for the same bytes cost no disk.
    for (int i = 1; i < 3; ++i) {
        const QString name = bigDir_.filePath(QStringLiteral("noise%1.wem").arg(i));
        QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()), 0);
        bigFiles_ << name;
    }
    longBuildFiles_ = bigFiles_;
    for (int i = 3; i < 40; ++i) {
        const QString name = bigDir_.filePath(QStringLiteral("noise%1.wem").arg(i));
        QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()), 0);
        longBuildFiles_ << name;
    }
}

void CreatePackageTest::questionTextAndCaptions() {
    Fixture f;
    f.Click("button1");
    QVERIFY(f.window->GridDialogAsk().visible());
    QCOMPARE(Text(f.Find("dialogAskName")), QStringLiteral("Package type"));
    QCOMPARE(Text(f.Find("dialogAskDesc")),
             QStringLiteral(
                 "Use new or legacy package type?\n\nNew\nAllows up to 900 music files and 30 stations\n"
                 "DOES NOT WORK IN COOP\n\nLegacy\nAllows up to 90 music files and 10 stations\n"
                 "WORKS IN COOP (but both players must have selected same station number for the "
                 "package)"));
    QCOMPARE(Text(f.Find("dialogAskBtnYes")), QStringLiteral("New"));
    QCOMPARE(Text(f.Find("dialogAskBtnNo")), QStringLiteral("Legacy"));
}

void CreatePackageTest::refusedListsShowNoPicker_data() {
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    const QString empty = QStringLiteral("There are no music files, can't create package!");
    const QString tooMany = QStringLiteral(
        "You have too much music files, remove some of them. Maximum count of musics per station is ");
    QTest::newRow("empty list, New") << 0 << QByteArray("dialogAskBtnYes") << empty;
    QTest::newRow("empty list, Legacy") << 0 << QByteArray("dialogAskBtnNo") << empty;
    QTest::newRow("901 tracks, New") << 901 << QByteArray("dialogAskBtnYes") << tooMany + "900.";
    QTest::newRow("91 tracks, Legacy") << 91 << QByteArray("dialogAskBtnNo") << tooMany + "90.";
}

void CreatePackageTest::refusedListsShowNoPicker() {
    QFETCH(int, tracks);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    Fixture f;
    f.AddMissingTracks(tracks);
    f.CreatePackage(answer.constData());

    QVERIFY(f.InfoShown());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(f.InfoText(), message);
    QTest::qWait(50); // the picker would come one event later
    QVERIFY(f.pickerCalls.empty());
    QVERIFY(!f.Build().busy());
    QVERIFY(f.TargetFiles().isEmpty());
}

void CreatePackageTest::legacyRefusalThenNewBuild() {
    Fixture f;
    f.AddTracks(91);
    f.CreatePackage("dialogAskBtnNo");
    QCOMPARE(f.InfoText(),
             QStringLiteral("You have too much music files, remove some of them. Maximum count of "
                            "musics per station is 90."));
    f.window->ButtonDialogInfoClose_Click();
    QTRY_VERIFY(!f.InfoShown());

    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(f.pickerCalls.size(), std::size_t(1));
    QCOMPARE(f.pickerCalls[0].caption, QStringLiteral("FC5 Wavelore v4.01"));
    QCOMPARE(QFileInfo(f.pickerCalls[0].initialPath).fileName(), QStringLiteral("Wavelore.qpk"));
    QCOMPARE(f.pickerCalls[0].filter, QStringLiteral("Modkeeper package (*.qpk)"));

    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
    QVERIFY(f.InfoShown());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(f.InfoText(), QStringLiteral("Successfuly saved!\n") + f.pickerAnswer);
    QCOMPARE(ZipEntryCount(f.pickerAnswer), 91 + 4);
    QCOMPARE(f.TargetFiles(), QStringList{"station.qpk"}); // no temporary file left beside it
    QVERIFY(!f.Build().busy());
    QTRY_VERIFY(!f.Find("gridDialogProgress")->isVisible());
}

void CreatePackageTest::pickerStartsOnDesktopOnlyWhenItExists_data() {
    QTest::addColumn<bool>("desktopExists");
    QTest::newRow("desktop folder exists") << true;
    QTest::newRow("no desktop folder") << false;
}

void CreatePackageTest::pickerStartsOnDesktopOnlyWhenItExists() {
    QFETCH(bool, desktopExists);
    Fixture f;
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    if (desktopExists) {
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
    }
    const SavePickerRequest request = f.Build().PickerRequest(f.window->windowTitle());
    qputenv("HOME", oldHome);

    const QString folder = desktopExists ? home.filePath(QStringLiteral("Desktop")) : home.path();
    QCOMPARE(request.initialPath, QDir(folder).filePath(QStringLiteral("Wavelore.qpk")));
}

void CreatePackageTest::pickerCancelledWritesNothing() {
    Fixture f;
    f.AddTracks(2);
    f.pickerAnswer.clear();
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(f.pickerCalls.size(), std::size_t(1));
    QTest::qWait(Fade::kHideDelayMs + 50);
    QVERIFY(!f.InfoShown());
    QVERIFY(!f.Build().busy());
    QVERIFY(!f.window->packageController()->ProgressFade().visible());
    QVERIFY(f.TargetFiles().isEmpty());
}

void CreatePackageTest::closingRightAfterTheAnswerShowsNoPicker() {
    Fixture f;
    f.AddTracks(1);
    f.window->button1_Click();
    f.window->ButtonDialogAskClose_Click(QStringLiteral("1")); // the picker would come one event later
    f.Window()->close();
    QTest::qWait(50);
    QVERIFY(f.pickerCalls.empty());
    QVERIFY(!f.Build().busy());
}

void CreatePackageTest::failedBuildKeepsEarlierPackage() {
    Fixture f;
    f.AddTracks(3);
    WriteAll(f.pickerAnswer, "the earlier package");
    const std::string gone = f.window->StationList().at(1).FileName;
    QVERIFY(QFile::remove(QFile::decodeName(gone.c_str())));

    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnNo");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Refused);
    QVERIFY(f.InfoShown());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(f.InfoText(),
             QStringLiteral("The music file %1 doesn't exist anymore.").arg(QString::fromStdString(gone)));
    QCOMPARE(ReadAll(f.pickerAnswer), QByteArray("the earlier package"));
    QCOMPARE(f.TargetFiles(), QStringList{"station.qpk"});
}

void CreatePackageTest::unavailableTracksAreNamedAndNoPickerShown() {
    Fixture f;
    f.AddTracks(2);
    const QString away = f.music.filePath(QStringLiteral("away.wem"));
    f.window->StationList().Append(UnavailableTrack(
        {QFile::encodeName(away).toStdString(), "Away", "7-12", 184, -6.5f}, "File away doesn't exist."));
    f.CreatePackage("dialogAskBtnYes");
    QTRY_VERIFY(f.InfoShown());
    QVERIFY(f.pickerCalls.empty());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QVERIFY2(f.InfoText().contains(QStringLiteral("Away (%1)").arg(away)), qPrintable(f.InfoText()));
    QVERIFY(!f.InfoText().contains(QStringLiteral("Track number")));

    // Once the file is back, the same answer builds the package with the track.
    QVERIFY(QFile::copy(f.music.filePath(QStringLiteral("track0.wem")), away));
    f.window->ButtonDialogInfoClose_Click();
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
    QCOMPARE(ZipEntryCount(f.pickerAnswer), 3 + 4);
}

void CreatePackageTest::windowStaysResponsiveDuringLargeBuild() {
    Fixture f;
    for (const QString& path : bigFiles_) {
        f.window->StationList().Append(Track(path, QFileInfo(path).baseName()));
    }
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    QSignalSpy progressUpdates(&f.Build(), &PackageController::progressChanged);

    // The timer stands for everything else the window does while the build runs.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastWait = 0;
    qint64 maxGap = 0;    // as the clock on the wall says
    qint64 maxOwnGap = 0; // less the time the thread waited for a processor
    QStringList seenCounts;
    double seenProgress = 0.0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 wait = RunQueueWaitMs();
        maxGap = std::max(maxGap, now - lastTick);
        maxOwnGap = std::max(maxOwnGap, now - lastTick - (wait - lastWait));
        lastTick = now;
        lastWait = wait;
        if (f.Build().busy()) {
            const QString count = Text(f.Find("dialogProgressCount"));
            if (!seenCounts.contains(count)) {
                seenCounts << count;
            }
            seenProgress = std::max(seenProgress, f.Build().progress());
        }
    });

    // From the answer on, with the focus left on a button beneath.
    f.Find("button1")->forceActiveFocus();
    clock.start();
    lastTick = 0;
    lastWait = RunQueueWaitMs();
    ticker.start();
    const int updatesAtStart = progressUpdates.count();
    f.window->MakePackage(false, 900);
    QTRY_VERIFY(f.Build().busy());

    // Meanwhile the overlay shows where the build is and takes every click.
    QTRY_VERIFY(f.Find("gridDialogProgress")->isVisible());
    QCOMPARE(Text(f.Find("dialogProgressName")), QStringLiteral("Create package"));
    QVERIFY(Text(f.Find("dialogProgressTrack")).startsWith(QStringLiteral("noise")));
    f.Click("button1");
    // The keyboard stays in the overlay, on its one button.
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QTRY_VERIFY(f.Find("dialogProgressCancel")->hasActiveFocus());
    QVERIFY(!f.window->GridDialogAsk().visible());

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kBigBuildTimeoutMs);
    const qint64 buildMs = clock.elapsed();
    ticker.stop();
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
    QCOMPARE(f.InfoText(), QStringLiteral("Successfuly saved!\n") + f.pickerAnswer);
    QCOMPARE(ZipEntryCount(f.pickerAnswer), 3 + 4);

    qInfo("build of 300 MB: %lld ms, longest gap between timer ticks: %lld ms (%lld ms less waits for a "
          "processor), progress updates: %lld",
          buildMs, maxGap, maxOwnGap, qint64(progressUpdates.count() - updatesAtStart));
    QVERIFY2(maxOwnGap <= 100 + 30, qPrintable(QStringLiteral("longest gap %1 ms").arg(maxOwnGap)));
    QVERIFY(seenCounts.contains(QStringLiteral("Track 1 of 3")));
    QVERIFY(seenCounts.contains(QStringLiteral("Track 3 of 3")));
    QVERIFY(seenProgress > 0.0 && seenProgress <= 1.0);
    // Throttled: at most one update per interval, not one per block read.
    QVERIFY(progressUpdates.count() - updatesAtStart <=
            buildMs / PackageController::kProgressInterval.count() + 2);
}

void CreatePackageTest::closingDuringBuildAsksFirst() {
    Fixture f;
    for (const QString& path : longBuildFiles_) {
        f.window->StationList().Append(Track(path, QFileInfo(path).baseName()));
    }
    f.CreatePackage("dialogAskBtnYes");
    QTRY_VERIFY(f.Build().busy());
    QTRY_VERIFY(f.Build().progress() > 0.0);

    // Closing asks; Escape answers neither way and the build goes on.
    f.Click("closeButton");
    QVERIFY(f.Window()->isVisible());
    QVERIFY(f.window->GridDialogAsk().visible());
    QCOMPARE(Text(f.Find("dialogAskDesc")), QStringLiteral("A package is being created. Stop and close?"));
    QTRY_COMPARE(f.Find("gridDialogAsk")->opacity(), 1.0);
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QVERIFY(!f.window->GridDialogAsk().controlsEnabled());
    QVERIFY(f.Build().busy());
    QVERIFY(f.Window()->isVisible());

    // Asked again, Return presses the yes button, which has the focus.
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible());
    f.Window()->close();
    QTRY_VERIFY(f.Find("dialogAskBtnYes")->hasActiveFocus());
    QElapsedTimer closing;
    closing.start();
    QTest::keyClick(f.Window(), Qt::Key_Return);
    qInfo("closing during the build took %lld ms", closing.elapsed());
    // The window closed only after the build thread ended.
    QVERIFY(!f.Window()->isVisible());
    QVERIFY(!f.Build().busy());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Cancelled);
    QVERIFY(f.TargetFiles().isEmpty());
    // The closing sequence still saved the station list.
    QVERIFY(QFile::exists(f.base.filePath(QStringLiteral("Wavelore.xml"))));
}

void CreatePackageTest::cancelStopsTheBuildAndKeepsEarlierPackage_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

void CreatePackageTest::cancelStopsTheBuildAndKeepsEarlierPackage() {
    QFETCH(bool, byKey);
    Fixture f;
    for (const QString& path : longBuildFiles_) {
        f.window->StationList().Append(Track(path, QFileInfo(path).baseName()));
    }
    WriteAll(f.pickerAnswer, "the earlier package");
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_VERIFY(f.Build().progress() > 0.0);
    QTRY_COMPARE(f.Find("gridDialogProgress")->opacity(), 1.0);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible()); // the package type question has faded out
    QCOMPARE(Text(f.Find("dialogProgressCancel")), QStringLiteral("Cancel"));
    if (byKey) {
        QTest::keyClick(f.Window(), Qt::Key_Escape);
    } else {
        f.Click("dialogProgressCancel");
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kBigBuildTimeoutMs);
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Cancelled);
    QVERIFY(!f.InfoShown());
    QTRY_VERIFY(!f.Find("gridDialogProgress")->isVisible());
    // No temporary file beside it, and the earlier package untouched.
    QCOMPARE(f.TargetFiles(), QStringList{"station.qpk"});
    QCOMPARE(ReadAll(f.pickerAnswer), QByteArray("the earlier package"));
    QVERIFY(f.Window()->isVisible());
}

// Opens nothing: notes which folder the window asked the desktop to show.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

void CreatePackageTest::savedMessageShowsPathAndFolder() {
    Fixture f;
    f.AddTracks(2);
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(f.InfoText(), QStringLiteral("Successfuly saved!\n") + f.pickerAnswer);
    QCOMPARE(Text(f.Find("dialogInfoAction")), QStringLiteral("Show in folder"));
    QVERIFY(f.Find("dialogInfoAction")->isVisible());

    FolderOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    QTRY_COMPARE(f.Find("gridDialogInfo")->opacity(), 1.0);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible()); // the package type question has faded out
    f.Click("dialogInfoAction");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(f.target.path())});
    QVERIFY(!f.window->GridDialogInfo().controlsEnabled());

    // Other messages have Close alone.
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("x"));
    QVERIFY(!f.Find("dialogInfoAction")->isVisible());
}

QTEST_MAIN(CreatePackageTest)
#include "CreatePackageTest.moc"
