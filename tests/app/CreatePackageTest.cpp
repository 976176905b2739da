// "Create package" in the window: the package type question, the list checks, the save
// picker (a stand-in here), the build on its worker thread with the progress overlay,
// its outcomes, and closing the window while a build runs.
#include "app/conversion/ConversionController.h"
#include "app/packaging/PackageController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Overlays.h"
#include "package/Games.h"
#include "package/PackageBuilder.h"
#include "package/PackageReader.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/app/QuickItems.h"
#include "tests/support/QtFiles.h"
#include "tests/support/Tracks.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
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

    explicit Fixture(const char* gameTag = "0") {
        window = std::make_unique<MainWindow>(base.path());
        pickerAnswer = target.filePath(QStringLiteral("station.qpk"));
        Build().SetSavePicker([this](const SavePickerRequest& request) {
            pickerCalls.push_back(request);
            return pickerAnswer;
        });
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        window->buttonSelGame_Click(QLatin1String(gameTag));
        QTRY_VERIFY(!window->SelGameGrid().visible());
        QTRY_VERIFY(!window->conversion()->loading()); // every track of the list file is in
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
    void pickerProposesGameAndFirstTrack_data();
    void pickerProposesGameAndFirstTrack();
    void pickerCancelledWritesNothing();
    void closingRightAfterTheAnswerShowsNoPicker();
    void failedBuildKeepsEarlierPackage();
    void unavailableTracksAreNamedAndNoPickerShown();
    void trackChangedAfterAddingIsRefused_data();
    void trackChangedAfterAddingIsRefused();
    void windowStaysResponsiveDuringLargeBuild();
    void closingDuringBuildAsksFirst();
    void buildEndingWhileClosingAsksLeavesNoQuestion_data();
    void buildEndingWhileClosingAsksLeavesNoQuestion();
    void cancelStopsTheBuildAndKeepsEarlierPackage_data();
    void cancelStopsTheBuildAndKeepsEarlierPackage();
    void savedMessageShowsPathAndFolder();
    void showInFolderWithoutFileManagerGivesThePath();
    void droppedPackageIsBuiltForAnotherGame();
    void droppedFileThatIsNoPackageAddsNothing();

private:
    // One 100 MB file of random bytes under 40 names: deflate gains nothing, so a build of
    // them all is surely still running when a test stops it.
    QTemporaryDir bigDir_;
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
    longBuildFiles_ << first;
    // Further names for the same bytes cost no disk.
    for (int i = 1; i < 40; ++i) {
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
    // "<game> <first track's name>.qpk".
    QCOMPARE(QFileInfo(f.pickerCalls[0].initialPath).fileName(),
             QStringLiteral("FC5 ") + QString::fromStdString(f.window->StationList().at(0).Name) +
                 QStringLiteral(".qpk"));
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

void CreatePackageTest::pickerProposesGameAndFirstTrack_data() {
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("plain") << "Night drive"
                           << "FC6 Night drive.qpk";
    QTest::newRow("characters no file name takes") << "AC/DC: Back?\tin <Black>|*"
                                                   << "FC6 AC DC Back in Black.qpk";
    QTest::newRow("hidden-file dot") << "..hidden"
                                     << "FC6 hidden.qpk";
    QTest::newRow("no name") << ""
                             << "Wavelore.qpk";
}

void CreatePackageTest::pickerProposesGameAndFirstTrack() {
    QFETCH(QString, firstName);
    QFETCH(QString, proposed);
    Fixture f;
    f.window->StationList().Append(Track(QStringLiteral("/m/a.wem"), firstName));
    f.window->StationList().Append(Track(QStringLiteral("/m/b.wem"), QStringLiteral("second")));
    const SavePickerRequest request = f.Build().PickerRequest(f.window->windowTitle(), 8);
    QCOMPARE(QFileInfo(request.initialPath).fileName(), proposed);

    // The folder the last package went to is proposed next time.
    QTemporaryDir settings;
    QTemporaryDir chosen;
    f.Build().SetSettingsFile(settings.filePath(QStringLiteral("Settings.ini")));
    f.pickerAnswer = chosen.filePath(QStringLiteral("mine.qpk"));
    f.AddTracks(1);
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(QFileInfo(f.Build().PickerRequest(f.window->windowTitle(), 8).initialPath).absolutePath(),
             chosen.path());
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

void CreatePackageTest::trackChangedAfterAddingIsRefused_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("earlierPackage");
    QTest::addColumn<QString>("says");
    QTest::newRow("truncated to 1000 bytes")
        << "truncate" << true
        << "can no longer be used: RIFF truncated. Add it to the list again, or remove it.";
    QTest::newRow("truncated, no earlier package")
        << "truncate" << false << "can no longer be used: RIFF truncated.";
    QTest::newRow("re-exported longer")
        << "longer" << true
        << "has changed since it was added: it is 4 s long now, it was 2 s. Add it to the list again, or "
           "remove it.";
    QTest::newRow("replaced by text") << "text" << true << "can no longer be used: missing RIFF.";
}

// A track dropped into the window whose file is cut short, re-exported or overwritten before
// "Create package": the build refuses naming it, the package saved before stays as it was,
// and the output folder holds nothing new.
void CreatePackageTest::trackChangedAfterAddingIsRefused() {
    QFETCH(QString, change);
    QFETCH(bool, earlierPackage);
    QFETCH(QString, says);
    Fixture f;
    // Two seconds each at the header's 16000 bytes a second.
    QList<QUrl> dropped;
    for (const char* name : {"kept.wem", "changed.wem"}) {
        const QString path = f.music.filePath(QLatin1String(name));
        WriteAll(path, WemHeader(94 + 32000) + QByteArray(32000, 'a'));
        dropped << QUrl::fromLocalFile(path);
    }
    const QString kept = dropped[0].toLocalFile();
    const QString changed = dropped[1].toLocalFile();
    f.window->listView1_DragDrop(true, dropped);
    QTRY_COMPARE(f.window->StationList().count(), 2);
    QTRY_VERIFY(!f.window->conversion()->busy());
    QCOMPARE(f.window->StationList().at(1).AudioLength, 2);

    // "Create package" clicked, then "New", as the user does.
    const auto createPackage = [&f] {
        QTRY_VERIFY(!f.Find("gridDialogInfo")->isVisible());
        f.Click("button1");
        QTRY_COMPARE(f.Find("gridDialogAsk")->opacity(), 1.0);
        f.Click("dialogAskBtnYes");
    };
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    QByteArray earlier;
    if (earlierPackage) {
        createPackage();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.takeFirst()[0].value<BuildOutcome>(), BuildOutcome::Saved);
        earlier = ReadAll(f.pickerAnswer);
        QCOMPARE(ZipEntryCount(f.pickerAnswer), 2 + 4);
        // Python's zipfile, unzip -t and xmllint take it too.
        QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                                   {QStringLiteral(WAVELORE_CHECK_ARCHIVES), f.target.path()}),
                 0);
        QTRY_COMPARE(f.Find("gridDialogInfo")->opacity(), 1.0);
        QTRY_VERIFY(!f.window->GridDialogAsk().visible());
        f.Click("dialogInfoClose");
    }

    if (change == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(changed, 1000));
    } else if (change == QLatin1String("longer")) {
        WriteAll(changed, WemHeader(94 + 64000) + QByteArray(64000, 'b'));
    } else {
        WriteAll(changed, "just some notes\n");
    }
    QStringList shown;
    connect(f.window->overlays(), &Overlays::infoChanged, this,
            [&] { shown << f.window->overlays()->infoText(); });
    createPackage();
    QTRY_COMPARE(finished.count(), 1);

    QCOMPARE(shown.size(), 1); // the refusal alone, never "Successfuly saved!"
    QCOMPARE(shown[0], f.InfoText());
    QVERIFY2(f.InfoText().startsWith(QStringLiteral("The music file ") + changed + QLatin1Char(' ')),
             qPrintable(f.InfoText()));
    QVERIFY2(f.InfoText().contains(says), qPrintable(f.InfoText()));
    QVERIFY(!f.InfoText().contains(kept));
    QVERIFY(f.InfoShown());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Refused);
    QVERIFY(!f.Find("dialogInfoAction")->isVisible()); // no "Show in folder"
    QCOMPARE(f.TargetFiles(), earlierPackage ? QStringList{"station.qpk"} : QStringList{});
    QCOMPARE(ReadAll(f.pickerAnswer), earlier);
    QTRY_VERIFY(!f.Find("gridDialogProgress")->isVisible());
}

void CreatePackageTest::windowStaysResponsiveDuringLargeBuild() {
    Fixture f;
    for (const QString& path : longBuildFiles_) {
        f.window->StationList().Append(Track(path, QFileInfo(path).baseName()));
    }
    const qsizetype trackCount = longBuildFiles_.size();
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    QSignalSpy progressUpdates(&f.Build(), &PackageController::progressChanged);

    // What the overlay showed at each update, and the updates that came after the window had
    // handled an event posted once the build was under way.
    QStringList shownCounts;
    double shownProgress = 0.0;
    bool postedHandled = false;
    bool busyWhenHandled = false;
    double progressWhenHandled = 0.0;
    int updatesAfterPosted = 0;
    connect(&f.Build(), &PackageController::progressChanged, this, [&] {
        const QString count = Text(f.Find("dialogProgressCount"));
        if (!shownCounts.contains(count)) {
            shownCounts << count;
        }
        shownProgress = std::max(shownProgress, f.Build().progress());
        if (postedHandled && f.Build().progress() > progressWhenHandled) {
            ++updatesAfterPosted;
        }
    });

    // From the answer on, with the focus left on a button beneath.
    f.Find("button1")->forceActiveFocus();
    QElapsedTimer clock;
    clock.start();
    const int updatesAtStart = progressUpdates.count();
    f.window->MakePackage(false, 900);
    QTRY_VERIFY(f.Build().busy());

    // The window goes on handling its events while the build runs: one posted now is handled
    // before the build ends, and the overlay moves on after it. A build that held the
    // window's thread would have sent all its updates and its end first.
    QMetaObject::invokeMethod(
        this,
        [&] {
            postedHandled = true;
            busyWhenHandled = f.Build().busy();
            progressWhenHandled = f.Build().progress();
        },
        Qt::QueuedConnection);
    QTRY_VERIFY(postedHandled);
    QVERIFY(busyWhenHandled);
    QTRY_VERIFY_WITH_TIMEOUT(updatesAfterPosted > 0, kBigBuildTimeoutMs);
    QVERIFY(f.Build().busy());

    // Meanwhile the overlay shows where the build is and takes every click.
    QTRY_VERIFY(f.Find("gridDialogProgress")->isVisible());
    QCOMPARE(Text(f.Find("dialogProgressName")), QStringLiteral("Create package"));
    QVERIFY(Text(f.Find("dialogProgressTrack")).startsWith(QStringLiteral("noise")));
    f.Click("button1");
    // The keyboard stays in the overlay, on its one button.
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QTRY_VERIFY(f.Find("dialogProgressCancel")->hasActiveFocus());
    QVERIFY(!f.window->GridDialogAsk().visible());
    QTRY_VERIFY_WITH_TIMEOUT(shownCounts.contains(QStringLiteral("Track 2 of %1").arg(trackCount)),
                             kBigBuildTimeoutMs);
    QVERIFY(f.Build().busy());

    // Return on that button stops the build.
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kBigBuildTimeoutMs);
    const qint64 buildMs = clock.elapsed();
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Cancelled);
    QVERIFY(f.TargetFiles().isEmpty());

    qInfo("build stopped after %lld ms, progress updates: %lld", buildMs,
          qint64(progressUpdates.count() - updatesAtStart));
    QCOMPARE(shownCounts.first(), QStringLiteral("Track 1 of %1").arg(trackCount));
    QVERIFY(shownProgress > 0.0 && shownProgress < 1.0);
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

void CreatePackageTest::buildEndingWhileClosingAsksLeavesNoQuestion_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("windowCloses");
    // The package is complete: the window closes as asked.
    QTest::newRow("saved") << false << true;
    // What went wrong shows, and the window stays to show it.
    QTest::newRow("failed") << true << false;
}

// "Stop and close?" is up when the build ends by itself: the question goes with the build,
// never to be answered about a build that is over.
void CreatePackageTest::buildEndingWhileClosingAsksLeavesNoQuestion() {
    QFETCH(bool, fails);
    QFETCH(bool, windowCloses);
    Fixture f;
    for (const QString& path : longBuildFiles_.mid(0, 3)) {
        f.window->StationList().Append(Track(path, QFileInfo(path).baseName()));
    }
    f.AddTracks(1); // last, and a file of its own
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_VERIFY(f.Build().progress() > 0.0);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible()); // the package type question has faded out
    f.Click("closeButton");
    QVERIFY(f.Build().busy());
    QCOMPARE(Text(f.Find("dialogAskDesc")), QStringLiteral("A package is being created. Stop and close?"));
    QVERIFY(f.window->GridDialogAsk().visible());
    if (fails) {
        QVERIFY(QFile::remove(f.music.filePath(QStringLiteral("track0.wem"))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kBigBuildTimeoutMs);
    QCOMPARE(finished[0][0].value<BuildOutcome>() == BuildOutcome::Saved, !fails);

    QVERIFY(!f.window->Closing().Held());
    QTRY_VERIFY(!f.window->GridDialogAsk().visible());
    QCOMPARE(f.Window()->isVisible(), !windowCloses);
    if (windowCloses) {
        QCOMPARE(f.TargetFiles(), QStringList{"station.qpk"});
        QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                                   {QStringLiteral(WAVELORE_CHECK_ARCHIVES), f.target.path()}),
                 0);
        QVERIFY(QFile::exists(f.base.filePath(QStringLiteral("Wavelore.xml"))));
    } else {
        // The failure's message is what shows, with nothing above it.
        QVERIFY(f.InfoShown());
        QVERIFY2(f.InfoText().contains(f.music.filePath(QStringLiteral("track0.wem"))),
                 qPrintable(f.InfoText()));
        QTRY_VERIFY(!f.Find("gridDialogProgress")->isVisible());
        QVERIFY(f.TargetFiles().isEmpty());
        // Closing again asks nothing: no build is left.
        f.Window()->close();
        QVERIFY(!f.Window()->isVisible());
    }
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

// With nothing to open the folder, "Show in folder" says so and gives the path to copy.
void CreatePackageTest::showInFolderWithoutFileManagerGivesThePath() {
    Fixture f;
    QList<QUrl> asked;
    f.window->SetUrlOpener([&asked](const QUrl& url) {
        asked << url;
        return false;
    });
    f.AddTracks(1);
    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnYes");
    QTRY_COMPARE(finished.count(), 1);
    QTRY_COMPARE(f.Find("gridDialogInfo")->opacity(), 1.0);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible());
    QVERIFY(!f.Find("dialogInfoCopyRow")->isVisible()); // the saved message has none
    f.Click("dialogInfoAction");
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(f.target.path())});

    // The failure replaces the saved message, and stays.
    QTRY_COMPARE(f.Find("gridDialogInfo")->opacity(), 1.0);
    QVERIFY(f.window->GridDialogInfo().controlsEnabled());
    QCOMPARE(Text(f.Find("dialogInfoName")), QStringLiteral("Show in folder"));
    QCOMPARE(f.InfoText(), QStringLiteral("No file manager could open the folder. Its path:"));
    QVERIFY(f.Find("dialogInfoCopyRow")->isVisible());
    QVERIFY(!f.Find("dialogInfoAction")->isVisible());
    QQuickItem* path = f.Find("dialogInfoCopyable");
    QCOMPARE(Text(path), QDir::toNativeSeparators(f.target.path()));
    QVERIFY(path->property("readOnly").toBool());
    QVERIFY(path->property("selectByMouse").toBool());

    QGuiApplication::clipboard()->clear();
    f.Click("dialogInfoCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(f.target.path()));
    QCOMPARE(Text(f.Find("dialogInfoCopy")), QStringLiteral("Copied"));
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogInfo().visible());
}

// A Far Cry 5 package dropped on the list of a Far Cry 6 window: its tracks come in with
// their names, volumes, lengths and hours, their music kept in the data folder, and
// "Create package" makes a Far Cry 6 package of them that every zip reader takes.
void CreatePackageTest::droppedPackageIsBuiltForAnotherGame() {
    QTemporaryDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const auto restore = qScopeGuard([&savedData] { qputenv("XDG_DATA_HOME", savedData); });

    Fixture f("2");
    std::vector<ListEntry> tracks;
    const float volumes[] = {-3.25f, 7.1f, -12.0f};
    const char* conditions[] = {"night", "7-12", "0-23"};
    for (int i = 0; i < 3; ++i) {
        // Two files of one name in two folders, and the first one listed twice.
        const QString path = f.music.filePath(QStringLiteral("%1/song.wem").arg(i == 1 ? "b" : "a"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (!QFile::exists(path)) {
            WriteAll(path, WemHeader(94 + 16000) + QByteArray(16000, char('a' + i)));
        }
        ListEntry track = Track(path, QStringLiteral("Track <%1> & co").arg(i));
        track.Volume = volumes[i];
        track.Condition = conditions[i];
        track.Duration = 100 + i;
        tracks.push_back(track);
    }
    const QString fc5 = f.music.filePath(QStringLiteral("fc5 station.qpk"));
    PackageRequest request;
    request.gameCode = kGameFarCry5;
    request.type = PackageType::New;
    request.tracks = tracks;
    request.targetPath = QFile::encodeName(fc5).toStdString();
    QCOMPARE(BuildPackage(request).outcome, BuildOutcome::Saved);

    f.window->listView1_DragDrop(true, {QUrl::fromLocalFile(fc5)});
    QTRY_COMPARE(f.window->StationList().count(), 3);
    QTRY_VERIFY(!f.window->conversion()->busy());
    QVERIFY(!f.InfoShown());
    const std::filesystem::path packages = ConversionController::PackagesFolder();
    QVERIFY(!packages.empty());
    QVERIFY2(packages.string().starts_with(QFile::encodeName(data.path()).toStdString()), packages.c_str());
    QCOMPARE(packages.filename().string(), "packages");
    const QString kept =
        QFile::decodeName(QByteArray::fromStdString((packages / "fc5 station").string() + "/"));
    for (int i = 0; i < 3; ++i) {
        const ListEntry& track = f.window->StationList().at(i);
        QCOMPARE(track.Name, tracks[i].Name);
        QCOMPARE(track.Volume, tracks[i].Volume);
        QCOMPARE(track.Condition, tracks[i].Condition);
        QCOMPARE(track.Duration, tracks[i].Duration);
        QVERIFY2(QString::fromStdString(track.FileName).startsWith(kept), track.FileName.c_str());
        QCOMPARE(ReadAll(QString::fromStdString(track.FileName)),
                 ReadAll(QString::fromStdString(tracks[i].FileName)));
    }

    QSignalSpy finished(&f.Build(), &PackageController::finished);
    f.CreatePackage("dialogAskBtnNo"); // Legacy
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.takeFirst()[0].value<BuildOutcome>(), BuildOutcome::Saved);
    const PackageReader built(QFile::encodeName(f.pickerAnswer).toStdString());
    QCOMPARE(built.Contents().gameCode, kGameFarCry6);
    QCOMPARE(built.Contents().type, PackageType::Legacy);
    QCOMPARE(built.Contents().tracks.size(), std::size_t{3});
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(built.Contents().tracks[i].name, tracks[i].Name);
        QCOMPARE(built.Contents().tracks[i].volume, tracks[i].Volume);
        QCOMPARE(built.Contents().tracks[i].condition, tracks[i].Condition);
    }
    QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                               {QStringLiteral(WAVELORE_CHECK_ARCHIVES), f.target.path()}),
             0);

    // The same package again only adds its tracks again: the music is not copied twice.
    f.Click("dialogInfoClose");
    f.window->listView1_DragDrop(true, {QUrl::fromLocalFile(fc5)});
    QTRY_COMPARE(f.window->StationList().count(), 6);
    QCOMPARE(QDir(kept).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("song (2).wem"), QStringLiteral("song (3).wem"),
                          QStringLiteral("song.wem")}));
}

// A dropped .qpk that is no package of this program, beside a good WEM file: the WEM
// file goes in, the other is named in the message, and nothing is unpacked.
void CreatePackageTest::droppedFileThatIsNoPackageAddsNothing() {
    QTemporaryDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const auto restore = qScopeGuard([&savedData] { qputenv("XDG_DATA_HOME", savedData); });

    Fixture f;
    const QString notes = f.music.filePath(QStringLiteral("notes.QPK"));
    WriteAll(notes, "PK\x03\x04 but nothing more");
    const QString wem = f.music.filePath(QStringLiteral("song.wem"));
    WriteAll(wem, WemHeader(94 + 100) + QByteArray(100, 'x'));
    f.window->listView1_DragDrop(true, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(wem)});
    QTRY_VERIFY(f.InfoShown());
    QCOMPARE(f.window->StationList().count(), 1);
    QVERIFY2(f.InfoText().contains(notes + QStringLiteral(" is damaged: it ends early")),
             qPrintable(f.InfoText()));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(
        QByteArray::fromStdString((ConversionController::PackagesFolder() / "notes").string()))));
}

QTEST_MAIN(CreatePackageTest)
#include "CreatePackageTest.moc"
