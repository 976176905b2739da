// Listening in the window (offscreen): Space, Escape and the rows' play buttons with a
// stand-in audio output that the test drains by hand, the progress line, and what a user
// sees when there is no audio device or the file cannot be played.
#include "app/conversion/LoudnessController.h"
#include "app/playback/AudioOutput.h"
#include "app/playback/PlaybackController.h"
#include "app/shell/MainWindow.h"
#include "audio/WemDecoder.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/app/QuickItems.h"
#include "tests/support/Tracks.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

const std::string kCorpus = WAVELORE_WEM_CORPUS_DIR;
const std::string kStereo = kCorpus + "/large.wem"; // 2 channels, 44.1 kHz, 267264 frames
const std::string kMono = kCorpus + "/test.wem";    // 1 channel, 48 kHz, 48278 frames

// What the stand-in output was asked, shared with the test after the output is gone.
struct OutputLog {
    int made = 0;                // outputs the factory made
    int prepares = 0;            // asked to get ready ahead of a track
    QIODevice* source = nullptr; // while started
    int starts = 0;
    int stops = 0;
    int channels = 0;
    int rate = 0;
};

class FakeOutput final : public AudioOutput {
public:
    explicit FakeOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
    ~FakeOutput() override { Stop(); }
    void Prepare() override { ++log_->prepares; }
    bool Start(QIODevice& source, int channels, int rate, QString& /*error*/) override {
        log_->source = &source;
        ++log_->starts;
        log_->channels = channels;
        log_->rate = rate;
        return true;
    }
    void Stop() override {
        if (log_->source) {
            log_->source = nullptr;
            ++log_->stops;
        }
    }

private:
    std::shared_ptr<OutputLog> log_;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<OutputLog> log = std::make_shared<OutputLog>();

    Fixture() {
        window = std::make_unique<MainWindow>(dir.path());
        // Before the window shows: once drawn, it gets its output ready.
        window->playback()->SetOutputFactory([log = log] {
            ++log->made;
            return std::make_unique<FakeOutput>(log);
        });
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        window->buttonSelGame_Click(QStringLiteral("0"));
        QTRY_VERIFY(!window->SelGameGrid().visible());
        QTRY_VERIFY(!window->conversion()->loading()); // every track of the list file is in
    }
    QQuickWindow* Window() const { return window->Window(); }
    PlaybackController& Playback() const { return *window->playback(); }
    QQuickItem* Find(const QString& name) const { return FindItem(Window()->contentItem(), name); }
    QPoint At(QQuickItem* item, qreal fx = 0.5, qreal fy = 0.5) const {
        return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    }
    QQuickItem* InRow(int row, const char* name) const {
        QQuickItem* rowItem = Find(QStringLiteral("mainListRow%1").arg(row));
        return rowItem ? FindItem(rowItem, QLatin1String(name)) : nullptr;
    }
    void Add(const std::string& path) const {
        CheckedTrack track = CheckTrack(testsupport::PickedFile(path));
        QVERIFY(track.entry);
        window->StationList().Append(*track.entry);
    }
    void ClickRow(int row) const {
        QQuickItem* rowItem = nullptr;
        QTRY_VERIFY((rowItem = Find(QStringLiteral("mainListRow%1").arg(row))));
        QTest::mouseClick(Window(), Qt::LeftButton, {}, At(rowItem, 0.6));
    }
    // Reads what the output would play: `frames` frames, as they become ready.
    void Drain(std::size_t frames) const {
        QTRY_VERIFY(log->source);
        std::vector<char> bytes(frames * static_cast<std::size_t>(log->channels) * sizeof(float));
        std::size_t got = 0;
        QTRY_VERIFY((got += static_cast<std::size_t>(
                         log->source->read(bytes.data() + got, qint64(bytes.size() - got))),
                     got == bytes.size()));
    }
    // The next `frames` frames the output reads.
    std::vector<float> Read(std::size_t frames) const {
        std::vector<float> samples(frames * static_cast<std::size_t>(log->channels));
        std::size_t got = 0;
        const auto more = [&] {
            if (log->source) {
                got +=
                    static_cast<std::size_t>(log->source->read(reinterpret_cast<char*>(samples.data()) + got,
                                                               qint64(samples.size() * sizeof(float) - got)));
            }
            return got == samples.size() * sizeof(float);
        };
        [&] { QTRY_VERIFY(more()); }();
        return samples;
    }
    void SetVolume(int row, float volume) const {
        ListEntry entry = window->StationList().at(row);
        entry.Volume = volume;
        window->StationList().StoreAt(row, entry);
    }
};

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void spaceEscapeAndPlayButtons();
    void outputReadyBeforeTheFirstKey();
    void progressLineShowsAndSeeks();
    void outputIsToldWhenAudioComesAgain();
    void playingRowFollowsItsTrack();
    void trackEndsByItself();
    void cannotPlay_data();
    void cannotPlay();
    void playbackFollowsTheVolume_data();
    void playbackFollowsTheVolume();
    void backgroundWorkStopsWhenClosing();

    void loudnessMeasuredOnceAndShown();
    void measuredWemTakesLevelledVolume();
    void evenOutLoudnessAndUndo();
    void loudnessSurvivesTheListFile();
};

void PlaybackTest::spaceEscapeAndPlayButtons() {
    Fixture f;
    f.Add(kStereo);
    f.Add(kMono);
    QTRY_VERIFY(f.Find(QStringLiteral("mainListRow1")));

    // Space with nothing selected plays nothing.
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(f.Playback().playingRow(), -1);

    // Space on the selected track plays it at the file's own rate and channels; again stops it.
    f.ClickRow(0);
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(f.Playback().playingRow(), 0);
    QTRY_COMPARE(f.log->starts, 1);
    QCOMPARE(f.log->channels, 2);
    QCOMPARE(f.log->rate, 44100);
    QVERIFY(f.InRow(0, "stopGlyph")->isVisible());
    f.Drain(4096);
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(f.Playback().playingRow(), -1);
    QCOMPARE(f.log->stops, 1);
    QVERIFY(!f.log->source);
    QVERIFY(f.InRow(0, "playGlyph")->isVisible());

    // Space on another selected track switches to it; Escape stops it.
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTRY_COMPARE(f.log->starts, 2);
    f.ClickRow(1);
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(f.Playback().playingRow(), 1);
    QTRY_COMPARE(f.log->starts, 3);
    QCOMPARE(f.log->stops, 2);
    QCOMPARE(f.log->channels, 1);
    QCOMPARE(f.log->rate, 48000);
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QCOMPARE(f.Playback().playingRow(), -1);
    QCOMPARE(f.log->stops, 3);

    // The play button of a row that is not selected plays that row; a second click stops it.
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, f.At(f.InRow(0, "playButton")));
    QCOMPARE(f.Playback().playingRow(), 0);
    QCOMPARE(f.window->SelectedIndex(), 1);
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, f.At(f.InRow(0, "playButton")));
    QCOMPARE(f.Playback().playingRow(), -1);
}

// Connecting to the sound server is done once the window is drawn, not when the first key
// is pressed: the first track plays through the output made then, and so do the next ones.
void PlaybackTest::outputReadyBeforeTheFirstKey() {
    Fixture f;
    QTRY_COMPARE(f.log->prepares, 1);
    QCOMPARE(f.log->made, 1);
    QCOMPARE(f.log->starts, 0);
    f.Add(kMono);
    f.Add(kStereo);
    f.ClickRow(0);
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTRY_COMPARE(f.log->starts, 1);
    // Asked again while one plays, or after it stopped: the output there is kept.
    f.Playback().PrepareOutput();
    f.window->PlayTrack(1);
    QTRY_COMPARE(f.log->starts, 2);
    f.Playback().Stop();
    f.Playback().PrepareOutput();
    f.window->PlayTrack(0);
    QTRY_COMPARE(f.log->starts, 3);
    QCOMPARE(f.log->made, 1);
    QCOMPARE(f.log->prepares, 1);
}

void PlaybackTest::progressLineShowsAndSeeks() {
    Fixture f;
    f.Add(kMono);
    f.Add(kStereo);
    QTRY_VERIFY(f.Find(QStringLiteral("mainListRow1")));
    QQuickItem* row = f.Find(QStringLiteral("mainListRow1"));
    const qreal restingHeight = row->height();
    QQuickItem* line = f.InRow(1, "playProgress");
    QVERIFY(line && !line->isVisible());

    f.window->PlayTrack(1);
    QTRY_VERIFY(line->isVisible());
    QVERIFY(row->height() > restingHeight);
    QTRY_COMPARE(f.Playback().TotalFrames(), std::uint64_t(267264));
    f.Drain(44100);
    QTRY_VERIFY(f.Playback().progress() > 0.15);
    QVERIFY(f.Playback().progress() < 0.2);
    QQuickItem* fill = FindItem(line, QStringLiteral("progressFill"));
    QTRY_VERIFY(fill->width() > 0.1 * line->width());

    // A click three quarters along the line goes on from there, and the audio that follows
    // is that part of the track.
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, f.At(line, 0.75));
    QVERIFY(qAbs(double(f.Playback().PositionFrames()) - 0.75 * 267264) < 267264 * 0.01);
    f.Drain(2048);
    QVERIFY(f.Playback().progress() > 0.74);
    QCOMPARE(f.Playback().playingRow(), 1);

    // The line lies inside the list, whose rows fit its width.
    QQuickItem* list = f.Find(QStringLiteral("mainList"));
    QVERIFY(list->mapRectToScene(list->boundingRect()).contains(line->mapRectToScene(line->boundingRect())));

    f.window->StopPlaying();
    QTRY_VERIFY(!line->isVisible());
    QTRY_COMPARE(row->height(), restingHeight);

    // A click on the line before the file is open goes there once it is.
    f.window->PlayTrack(1);
    f.Playback().SeekTo(0.5);
    QTRY_COMPARE(f.log->starts, 2);
    QVERIFY(qAbs(double(f.Playback().PositionFrames()) - 0.5 * 267264) < 267264 * 0.01);
}

void PlaybackTest::outputIsToldWhenAudioComesAgain() {
    // An output that found no audio (after a seek, or behind a slow decoder) may wait for
    // readyRead before it reads again, as Qt's PulseAudio output does: without it the sound
    // would stop for good while the track still shows as playing.
    Fixture f;
    f.Add(kStereo);
    f.window->PlayTrack(0);
    QTRY_VERIFY(f.log->source);
    QIODevice* source = f.log->source;
    int told = 0;
    QObject receiver; // on this thread: the signal comes from the decoding job, queued
    QObject::connect(source, &QIODevice::readyRead, &receiver, [&told] { ++told; });
    f.Drain(4096);
    for (const double at : {0.25, 0.9, 0.1}) {
        const int before = told;
        f.Playback().SeekTo(at);
        QTRY_VERIFY2(told > before, qPrintable(QStringLiteral("after a seek to %1").arg(at)));
        f.Drain(2048);
    }
}

void PlaybackTest::playingRowFollowsItsTrack() {
    Fixture f;
    for (int i = 0; i < 3; ++i) {
        f.Add(kMono);
    }
    f.window->PlayTrack(1);
    QTRY_COMPARE(f.log->starts, 1);
    // A track added before it, or one removed before it, moves the playing row with it.
    f.window->StationList().RemoveAt(0);
    QCOMPARE(f.Playback().playingRow(), 0);
    f.window->StationList().RemoveAt(1);
    QCOMPARE(f.Playback().playingRow(), 0);
    QCOMPARE(f.log->stops, 0);
    // Removing the playing track stops it.
    f.window->StationList().RemoveAt(0);
    QCOMPARE(f.Playback().playingRow(), -1);
    QCOMPARE(f.log->stops, 1);
}

void PlaybackTest::trackEndsByItself() {
    Fixture f;
    f.Add(kMono);
    f.window->PlayTrack(0);
    f.Drain(48278);
    QTRY_COMPARE(f.Playback().playingRow(), -1);
    QCOMPARE(f.log->stops, 1);
    QVERIFY(!f.window->overlays()->infoFade()->visible());
}

void PlaybackTest::cannotPlay_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("systemOutput");
    QTest::addColumn<bool>("prepared"); // the output got ready before the key
    QTest::addColumn<QString>("message");
    // The test runs without a sound server (see CMakeLists.txt): the real output must
    // give up at once.
    QTest::newRow("no audio device") << QString::fromStdString(kMono) << true << false
                                     << QStringLiteral("No audio output device was found.");
    QTest::newRow("no audio device, got ready ahead") << QString::fromStdString(kMono) << true << true
                                                      << QStringLiteral("No audio output device was found.");
    QTest::newRow("file gone") << QStringLiteral("gone.wem") << false << false
                               << QStringLiteral("gone.wem cannot be played: ");
}

void PlaybackTest::cannotPlay() {
    QFETCH(QString, file);
    QFETCH(bool, systemOutput);
    QFETCH(bool, prepared);
    QFETCH(QString, message);
    Fixture f;
    if (systemOutput) {
        f.window->playback()->SetOutputFactory(MakeSystemAudioOutput);
        if (prepared) {
            f.Playback().PrepareOutput();
        }
        f.Add(file.toStdString());
    } else {
        // Added while it existed, deleted before playing.
        const QString path = f.dir.filePath(file);
        QVERIFY(QFile::copy(QString::fromStdString(kMono), path));
        f.Add(path.toStdString());
        QVERIFY(QFile::remove(path));
        message = f.dir.filePath(message);
    }
    f.ClickRow(0);
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTRY_VERIFY(f.window->overlays()->infoFade()->visible());
    QCOMPARE(f.Playback().playingRow(), -1);
    QCOMPARE(f.window->overlays()->infoHeading(), QStringLiteral("Play music"));
    QVERIFY2(f.window->overlays()->infoText().startsWith(message),
             qPrintable(f.window->overlays()->infoText()));
    QCOMPARE(f.log->starts, 0);
}

void PlaybackTest::playbackFollowsTheVolume_data() {
    QTest::addColumn<float>("volume");
    QTest::addColumn<float>("gain");
    QTest::addColumn<QString>("shown");
    QTest::newRow("as the file is") << 0.0f << 1.0f << QStringLiteral("0.0 dB");
    QTest::newRow("quieter") << -6.0f << 0.501187f << QStringLiteral("-6.0 dB");
    QTest::newRow("louder, cut at full scale") << 20.0f << 10.0f << QStringLiteral("20.0 dB");
    QTest::newRow("below the range") << -45.5f << 0.1f << QStringLiteral("-45.5 dB");
}

void PlaybackTest::playbackFollowsTheVolume() {
    QFETCH(float, volume);
    QFETCH(float, gain);
    QFETCH(QString, shown);
    Fixture f;
    f.Add(kStereo);
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    f.SetVolume(0, volume);
    // What the file holds, to compare with what the output receives.
    WemDecoder decoder = DecodeWem(kStereo);
    QVERIFY(decoder.Ok());
    constexpr std::size_t kFrames = 8192;
    std::vector<float> file(2 * kFrames * 2);
    QCOMPARE(decoder.Read(file.data(), 2 * kFrames), 2 * kFrames);
    // How many samples of `heard` differ from the file's scaled by `by` (and cut at full
    // scale); `cut` tells whether any had to be cut.
    const auto wrongSamples = [&file](const std::vector<float>& heard, std::size_t from, float by,
                                      bool& cut) {
        int wrong = 0;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            cut = cut || std::abs(file[from + i] * by) > 1.0f;
            wrong += std::abs(heard[i] - std::clamp(file[from + i] * by, -1.0f, 1.0f)) > 1e-5f ? 1 : 0;
        }
        return wrong;
    };

    f.window->PlayTrack(0);
    QTRY_COMPARE(f.log->starts, 1);
    QCOMPARE(f.Playback().volumeText(), shown);
    bool cut = false;
    QCOMPARE(wrongSamples(f.Read(kFrames), 0, gain, cut), 0);
    QCOMPARE(cut, gain > 1.0f); // the loud case does reach full scale
    // Changed while playing: the next frames follow the new volume.
    f.SetVolume(0, -12.0f);
    QCOMPARE(f.Playback().volumeText(), QStringLiteral("-12.0 dB"));
    QCOMPARE(wrongSamples(f.Read(kFrames), kFrames * 2, PlaybackController::Gain(-12.0f), cut), 0);
    f.window->StopPlaying();
    QCOMPARE(f.Playback().volumeText(), QString());
}

void PlaybackTest::backgroundWorkStopsWhenClosing() {
    // Long tracks: measuring one takes seconds; stopping must not wait for its end.
    QTemporaryDir dir;
    const std::string longTrack = dir.filePath(QStringLiteral("long.wem")).toStdString();
    QVERIFY(testsupport::WriteRepeatedTrack(kCorpus + "/test1.wem", longTrack, 40)); // 20 minutes
    StationListModel list;
    for (int i = 0; i < 4; ++i) {
        // Each name is another track to the measuring.
        const std::string link = dir.filePath(QStringLiteral("link%1.wem").arg(i)).toStdString();
        QVERIFY(::symlink(longTrack.c_str(), link.c_str()) == 0);
        list.Append(testsupport::MadeUpTrack("link", kDefaultVolume, 1200, std::string(kDefaultCondition),
                                             std::nullopt, link));
    }
    {
        LoudnessController loudness(list, 2);
        QVERIFY(loudness.Measuring());
        QTest::qWait(200); // well into the first two tracks
        QElapsedTimer stopping;
        stopping.start();
        loudness.Shutdown();
        QVERIFY(loudness.Wait(1000)); // a watchdog; the jobs end within a block of audio
        qInfo("measuring stopped in %lld ms", stopping.elapsed());
        QVERIFY(!list.at(0).Loudness);
    }

    // Playing: the decoding job waits for the output, and ends when closing asks it to.
    Fixture f;
    f.Add(longTrack);
    f.window->PlayTrack(0);
    QTRY_COMPARE(f.log->starts, 1);
    QVERIFY(f.window->loudness()->Threads() <= std::max(1, BackgroundJobs::DefaultThreads() - 1));
    f.Playback().Shutdown();
    QVERIFY(f.Playback().Wait(1000));
    QCOMPARE(f.Playback().playingRow(), -1);
    f.window->PlayTrack(0); // opens nothing more
    QCOMPARE(f.Playback().playingRow(), -1);
}

void PlaybackTest::measuredWemTakesLevelledVolume() {
    Fixture f;
    f.Add(kStereo);
    f.Add(kMono);
    f.SetVolume(1, -3.0f); // set by the user before the measurement came
    // A track from the list file whose volume happens to be the default one: the user's.
    CheckedTrack listed = CheckTrack(testsupport::ListedFile(kMono, "listed", kDefaultVolume, 0, "0-23"));
    QVERIFY(listed.entry);
    f.window->StationList().Append(*listed.entry);
    QCOMPARE(f.window->StationList().at(0).Volume, kDefaultVolume);
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    const ListEntry& added = f.window->StationList().at(0);
    QVERIFY(added.Loudness);
    QCOMPARE(added.Volume, LevelledVolume(added.Loudness));
    QVERIFY(added.Volume != kDefaultVolume);
    QCOMPARE(f.window->StationList().at(1).Volume, -3.0f);
    QVERIFY(f.window->StationList().at(2).Loudness);
    QCOMPARE(f.window->StationList().at(2).Volume, kDefaultVolume);
}

void PlaybackTest::loudnessMeasuredOnceAndShown() {
    Fixture f;
    int measured = 0;
    QObject::connect(f.window->loudness(), &LoudnessController::measured, [&measured] { ++measured; });
    f.Add(kStereo);
    f.Add(kStereo); // the same file twice is measured once
    f.Add(kMono);
    // Until a track is measured its tooltip says so; then the tooltip gives the loudness.
    for (int row = 0; row < 3; ++row) {
        QVERIFY(f.window->loudness()->isMeasuring(row));
    }
    QVERIFY(!f.window->loudness()->isMeasuring(3));
    QVERIFY(f.window->StationList()
                .data(f.window->StationList().index(0), StationListModel::TooltipRole)
                .toString()
                .indexOf(QStringLiteral("Loudness")) < 0);
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    QCOMPARE(measured, 2);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(f.window->StationList().at(row).Loudness);
        const QString tip = f.window->StationList()
                                .data(f.window->StationList().index(row), StationListModel::TooltipRole)
                                .toString();
        QVERIFY2(tip.contains(QStringLiteral("\nLoudness: -")) && tip.endsWith(QStringLiteral(" LUFS")),
                 qPrintable(tip));
    }
    // Added again later in the run: known at once.
    f.Add(kMono);
    QVERIFY(f.window->StationList().at(3).Loudness);
    QVERIFY(!f.window->loudness()->Measuring());
    QCOMPARE(measured, 2);

    // A file replaced at its path since it was measured is measured again when it is added
    // again; the earlier measurement is of another song.
    const std::string path = f.dir.filePath(QStringLiteral("replaced.wem")).toStdString();
    std::filesystem::copy_file(kMono, path);
    f.Add(path);
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    const std::optional<double> before = f.window->StationList().at(4).Loudness;
    QCOMPARE(before, f.window->StationList().at(3).Loudness);
    std::filesystem::copy_file(kStereo, path, std::filesystem::copy_options::overwrite_existing);
    f.Add(path);
    QVERIFY(f.window->loudness()->isMeasuring(5));
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    QVERIFY(f.window->StationList().at(5).Loudness);
    QCOMPARE(f.window->StationList().at(5).Loudness, f.window->StationList().at(0).Loudness);
    QCOMPARE(measured, 4);
}

void PlaybackTest::evenOutLoudnessAndUndo() {
    Fixture f;
    f.Add(kStereo);
    f.Add(kMono);
    f.window->StationList().Append(f.window->StationList().at(0));
    ListEntry silent = f.window->StationList().at(1);
    silent.FileName = "/music/gone.wem"; // never measurable: keeps its volume
    silent.Volume = 3.0f;
    f.window->StationList().Append(silent);
    // Asked before the measuring is done: says so.
    QCOMPARE(LoudnessController::Describe(f.window->loudness()->EvenOut()),
             QStringLiteral(
                 "No volume changed.\nNot measured yet: 4 tracks (try again when the measuring is done)."));
    QTRY_VERIFY(!f.window->loudness()->Measuring());
    for (int row : {0, 1, 2}) {
        f.SetVolume(row, 1.0f); // as the user left them
    }
    const std::vector<ListEntry> before = f.window->StationList().entries();

    // From the context menu, as the user does it.
    QObject* item = f.Window()->findChild<QObject*>(QStringLiteral("evenOutLoudnessMenuItem"));
    QVERIFY(item);
    QCOMPARE(item->property("text").toString(), QStringLiteral("Even out loudness"));
    QTRY_VERIFY(item->property("enabled").toBool());
    QMetaObject::invokeMethod(item, "triggered");
    const std::vector<ListEntry>& after = f.window->StationList().entries();
    for (int row : {0, 1, 2}) {
        QCOMPARE(after[row].Volume, LevelledVolume(before[row].Loudness));
        QVERIFY(after[row].Volume != before[row].Volume);
    }
    QCOMPARE(after[0].Volume, after[2].Volume);
    QCOMPARE(after[3].Volume, 3.0f);
    // The user is told what changed, and why the rest did not.
    QVERIFY(f.window->overlays()->infoFade()->visible());
    QCOMPARE(f.window->overlays()->infoHeading(), QStringLiteral("Even out loudness"));
    QCOMPARE(f.window->overlays()->infoText(),
             QStringLiteral("The volume of 3 tracks changed.\nCould not be read: 1 track."));

    f.window->UndoListChange();
    QVERIFY(f.window->StationList().entries() == before);
}

void PlaybackTest::loudnessSurvivesTheListFile() {
    std::optional<double> measured;
    {
        Fixture f;
        f.Add(kStereo);
        QTRY_VERIFY(!f.window->loudness()->Measuring());
        measured = f.window->StationList().at(0).Loudness;
        QVERIFY(measured);
        const SaveOutcome saved = WriteStationList(f.window->StationListPath(),
                                                   f.window->StationList().entries(), SystemNumberSymbols());
        QVERIFY(saved.saved);
        // The next run reads it back and measures nothing again.
        MainWindow next(f.dir.path());
        int measuring = 0;
        QObject::connect(next.loudness(), &LoudnessController::measuringRowsChanged,
                         [&measuring] { ++measuring; });
        next.Show();
        next.buttonSelGame_Click(QStringLiteral("1"));
        QTRY_VERIFY(!next.conversion()->loading());
        QCOMPARE(next.StationList().count(), 1);
        QVERIFY(next.StationList().at(0).Loudness);
        QVERIFY(qAbs(*next.StationList().at(0).Loudness - *measured) < 0.05);
        QVERIFY(!next.loudness()->Measuring());
        QCOMPARE(measuring, 0);
    }
}

QTEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
