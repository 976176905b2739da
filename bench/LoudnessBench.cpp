// How fast the window measures the loudness of a long list, how well it answers meanwhile,
// and how soon a track is heard when the user plays it while the measuring goes on.
//
//   loudness_bench [COUNT [SECONDS [FOLDER]]]     default: 900 tracks of 240 s in ./loudness-bench
//
// The tracks are real Wwise Vorbis audio (993729938.wem of the corpus, 44.1 kHz stereo,
// repeated to SECONDS), each file made different by one more packet at its end, so that no
// two hold the same audio. They are written once into FOLDER and kept for the next run.
//
// The real window (offscreen) gets the tracks and measures them as it does after adding
// them. Printed: the wall time until every track is measured, the processor time used over
// it (cores = processor time / wall time), the longest gap between two ticks of a 10 ms timer
// on the window's thread (a key pressed then waits at most that long), and, for a few tracks
// played while measuring, the time from the play command to the first frames the output can
// pull (start) and from a switch to another track to its first frames (switch). The output
// is a stand-in that pulls every millisecond: a sound card adds its own buffer (Qt's default
// device: the 200 ms asked for in AudioOutput.cpp, less once it has started).
#include "app/playback/AudioOutput.h"
#include "app/shell/MainWindow.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/support/Tracks.h"
#include "wem/WEMFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace fs = std::filesystem;

namespace {

const std::string kSource = std::string(WAVELORE_WEM_CORPUS) + "/993729938.wem";

double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// `count` files of `seconds` each: the source repeated, plus packet i of it at the end of file i.
std::vector<std::string> MakeTracks(const fs::path& folder, int count, int seconds) {
    fs::create_directories(folder);
    WEMFile source;
    if (!source.LoadWEM(kSource)) {
        return {};
    }
    const double sourceSeconds = double(source.Vorbis().sampleCount) / 44100.0;
    const int times = std::max(1, int(std::lround(seconds / sourceSeconds)));
    const fs::path base = folder / "base.wem";
    if (!testsupport::WriteRepeatedTrack(kSource, base, times)) {
        return {};
    }
    WEMFile wem;
    wem.LoadWEM(base.string());
    const auto layout = wem.Vorbis();
    std::ifstream in(base, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The packets of the first repetition: a 2-byte size, then the packet.
    std::vector<std::pair<std::size_t, std::size_t>> packets;
    const std::size_t audio = layout.dataOffset + layout.firstAudioOffset;
    for (std::size_t at = audio; at + 2 <= bytes.size() && packets.size() < 1000;) {
        const std::size_t size = std::uint8_t(bytes[at]) | std::size_t(std::uint8_t(bytes[at + 1])) << 8;
        packets.emplace_back(at, 2 + size);
        at += 2 + size;
    }
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("track" + std::to_string(i) + ".wem");
        paths.push_back(path.string());
        if (fs::exists(path)) {
            continue;
        }
        std::vector<char> out = bytes;
        const auto [at, size] = packets[static_cast<std::size_t>(i) % packets.size()];
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
        const auto put32 = [&out](std::size_t where, std::uint64_t value) {
            for (int b = 0; b < 4; ++b) {
                out[where + std::size_t(b)] = char((value >> (8 * b)) & 0xFF);
            }
        };
        put32(4, out.size() - 8);
        put32(layout.dataOffset - 4, out.size() - layout.dataOffset);
        std::ofstream file(path, std::ios::binary);
        file.write(out.data(), std::streamsize(out.size()));
    }
    return paths;
}

// Pulls what it can every millisecond and notes when the first frames came.
class PullingOutput final : public AudioOutput {
public:
    explicit PullingOutput(std::function<void()> firstFrames) : firstFrames_(std::move(firstFrames)) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Pull(); });
    }
    bool Start(QIODevice& source, int, int, QString&) override {
        source_ = &source;
        heard_ = false;
        timer_.start();
        Pull();
        return true;
    }
    void Stop() override {
        timer_.stop();
        source_ = nullptr;
    }

private:
    void Pull() {
        if (source_ && source_->read(buffer_.data(), qint64(buffer_.size())) > 0 && !heard_) {
            heard_ = true;
            firstFrames_();
        }
    }
    std::function<void()> firstFrames_;
    QIODevice* source_ = nullptr;
    QTimer timer_;
    std::vector<char> buffer_ = std::vector<char>(44100 / 100 * 8); // 10 ms of stereo floats
    bool heard_ = false;
};

// How long this thread has waited for a processor while it could run, in ms.
double RunQueueMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    stat >> running >> waiting;
    return double(waiting) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 900;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 240;
    const fs::path folder = argc > 3 ? fs::path(argv[3]) : fs::path("loudness-bench");

    std::printf("writing %d tracks of %d s into %s ...\n", count, seconds, folder.c_str());
    const std::vector<std::string> paths = MakeTracks(folder, count, seconds);
    if (paths.empty()) {
        std::fprintf(stderr, "cannot write the tracks\n");
        return 1;
    }
    std::vector<ListEntry> tracks;
    for (const std::string& path : paths) {
        tracks.push_back(testsupport::CheckedTrackOf(testsupport::PickedFile(path)));
    }

    QTemporaryDir home;
    MainWindow window(home.path());
    window.Show();
    window.buttonSelGame_Click(QStringLiteral("0"));
    QElapsedTimer playing;
    std::vector<double> starts;
    std::vector<double> switches;
    bool switched = false;
    window.playback()->SetOutputFactory([&] {
        return std::make_unique<PullingOutput>(
            [&] { (switched ? switches : starts).push_back(double(playing.nsecsElapsed()) / 1e6); });
    });

    // Ticks of the window's thread.
    QElapsedTimer wall;
    // A gap is the window's own work, or the thread waiting for a processor that other
    // programs hold (a busy machine); the kernel counts the second (schedstat), so the gap
    // without it shows what the window itself did.
    QElapsedTimer sinceTick;
    double longestGap = 0;
    double longestOwnGap = 0;
    double longestOwnGapAt = 0; // s since the rows were added
    double longestLaterGap = 0; // from 1 s after the rows were added on: while measuring
    double waitedBefore = RunQueueMs();
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        const double waited = RunQueueMs();
        longestGap = std::max(longestGap, gap);
        if (double(wall.nsecsElapsed()) / 1e9 > 1.0) {
            longestLaterGap = std::max(longestLaterGap, gap);
        }
        if (gap - (waited - waitedBefore) > longestOwnGap) {
            longestOwnGap = gap - (waited - waitedBefore);
            longestOwnGapAt = double(wall.nsecsElapsed()) / 1e9;
        }
        waitedBefore = waited;
        sinceTick.start();
    });

    const double cpuBefore = ProcessorSeconds();
    wall.start();
    for (const ListEntry& track : tracks) {
        window.StationList().Append(track);
    }
    const double addMs = double(wall.nsecsElapsed()) / 1e6;
    sinceTick.start();
    ticker.start();
    int threadsWhilePlaying = 0;
    // Every 2 s while measuring: play a track, and 1 s later switch to another.
    QTimer player;
    player.setInterval(1000);
    int step = 0;
    QObject::connect(&player, &QTimer::timeout, [&] {
        const int row = (step * 37) % count;
        switched = step % 2 == 1;
        if (!switched) {
            window.playback()->Stop();
        }
        playing.start();
        window.playback()->Play(row);
        threadsWhilePlaying = std::max(threadsWhilePlaying, window.loudness()->Threads());
        ++step;
    });
    // LOUDNESS_BENCH_PLAY=0: nothing is played, the window is idle while it measures.
    if (qEnvironmentVariable("LOUDNESS_BENCH_PLAY") != QLatin1String("0")) {
        player.start();
    }
    // LOUDNESS_BENCH_SHOT=file.png: a picture of the window while a track plays.
    if (const QString shot = qEnvironmentVariable("LOUDNESS_BENCH_SHOT"); !shot.isEmpty()) {
        QTimer::singleShot(1500, [&window, shot] { window.Window()->grabWindow().save(shot); });
    }
    QEventLoop waiting;
    QObject::connect(window.loudness(), &LoudnessController::measured, &waiting, [&] {
        if (!window.loudness()->Measuring()) {
            waiting.quit();
        }
    });
    if (window.loudness()->Measuring()) {
        waiting.exec();
    }
    const double seconds_ = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = ProcessorSeconds() - cpuBefore;
    player.stop();
    ticker.stop();
    window.playback()->Stop();

    int measured = 0;
    for (int row = 0; row < window.StationList().count(); ++row) {
        measured += window.StationList().at(row).Loudness ? 1 : 0;
    }
    std::printf("%d tracks of %d s (%d measured) on %d cores (%d measuring while idle, %d while "
                "playing)\n",
                count, seconds, measured, QThread::idealThreadCount(), BackgroundJobs::DefaultThreads(),
                threadsWhilePlaying);
    std::printf("wall %.1f s (adding the rows %.0f ms), processor %.1f s, %.2f cores, %.0f x real time\n",
                seconds_, addMs, cpu, cpu / seconds_, double(count) * seconds / seconds_);
    std::printf("longest gap between 10 ms ticks of the window's thread: %.1f ms (%.1f ms without "
                "waiting for a processor, %.1f s after the rows were added)\n",
                longestGap, longestOwnGap, longestOwnGapAt);
    std::printf("longest gap from 1 s after the rows were added on (while measuring): %.1f ms\n",
                longestLaterGap);
    std::printf("play to first frames: median %.1f ms, worst %.1f ms (%zu plays)\n", Median(starts),
                starts.empty() ? 0.0 : *std::max_element(starts.begin(), starts.end()), starts.size());
    std::printf("switch to first frames: median %.1f ms, worst %.1f ms (%zu switches)\n", Median(switches),
                switches.empty() ? 0.0 : *std::max_element(switches.begin(), switches.end()),
                switches.size());
    double loadAverage[3] = {};
    if (::getloadavg(loadAverage, 3) > 0) {
        std::printf("load average at the end: %.2f\n", loadAverage[0]);
    }
    return measured == count ? 0 : 1;
}
