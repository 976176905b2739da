// How long 900 tracks keep the window busy: adding them (picker, drop), loading the
// list file at game selection, and saving it at closing; and the window's longest pause
// while it loads a list of 300.
//
//   cmake --build build --target stationlist_bench && build/bench/stationlist_bench
//
// The "InView" cases bind the list to a bare Qt Quick ListView; the "InWindow" cases use
// the real window, so its track list, tooltips and the information overlay (one warning
// per stereo file) are counted too.

#include "app/conversion/ConversionController.h"
#include "app/shell/MainWindow.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/qt/StationListModel.h"
#include "stationlist/qt/TrackAdding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

constexpr int kTracks = 900;

const QString kCorpus = QStringLiteral(WAVELORE_WEM_CORPUS);

// A mix of mono and stereo files of the corpus, as a user's folder might hold.
QStringList Picked() {
    const QStringList names = {"test.wem",      "large.wem",
                               "small.wem",     "game_start_9EDFC787.wem",
                               "489291774.wem", "nw_loop_1_78160227.wem"};
    QStringList paths;
    for (int n = 0; n < kTracks; ++n) {
        paths.append(kCorpus + QLatin1Char('/') + names[n % names.size()]);
    }
    return paths;
}

const InfoDialog kIgnore = [](const QString&, const QString&) {};

// A list view with the window's four columns, bound to `model`.
struct ListInView {
    explicit ListInView(StationListModel& model) {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(R"(
            import QtQuick
            Window {
                width: 570; height: 750; visible: true
                property alias model: view.model
                ListView {
                    id: view
                    anchors.fill: parent
                    delegate: Row {
                        required property string name
                        required property string volume
                        required property int duration
                        required property string conditionR
                        Text { width: 300; text: name }
                        Text { width: 160; text: volume }
                        Text { width: 170; text: duration }
                        Text { width: 130; text: conditionR }
                    }
                }
            })",
                           QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component->create()));
        window->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&model)));
        QCoreApplication::processEvents();
    }
    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QQuickWindow> window;
};

// The window's way in, as the picker and the list file take it; returns once the batch is in.
void AddThroughWindow(StationListModel& model, const QStringList& paths) {
    ConversionController adding(model, kIgnore);
    // WEM files are checked without the progress overlay: the batch's end tells.
    bool finished = false;
    QObject::connect(&adding, &ConversionController::finished, [&finished] { finished = true; });
    adding.AddFiles(paths);
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
void LoadThroughWindow(StationListModel& model, const std::filesystem::path& path) {
    ConversionController adding(model, kIgnore);
    adding.LoadStationList(path, NumberSymbols{});
    while (adding.busy() || adding.loading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void AddPicked(benchmark::State& state, bool inView) {
    const QStringList paths = Picked();
    for (auto _ : state) {
        state.PauseTiming();
        StationListModel model;
        std::unique_ptr<ListInView> view = inView ? std::make_unique<ListInView>(model) : nullptr;
        state.ResumeTiming();

        AddThroughWindow(model, paths);
        QCoreApplication::processEvents();

        state.PauseTiming();
        const bool complete = model.count() == kTracks;
        view.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("not every track was added (is the WEM reader in?)");
            break;
        }
    }
}
void BM_Add900Picked(benchmark::State& state) {
    AddPicked(state, false);
}
void BM_Add900PickedInView(benchmark::State& state) {
    AddPicked(state, true);
}

std::vector<ListEntry> Tracks() {
    StationListModel model;
    AddThroughWindow(model, Picked());
    return model.entries();
}

void BM_Save900(benchmark::State& state) {
    const std::vector<ListEntry> tracks = Tracks();
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QStringLiteral("Wavelore.xml")).toStdString();
    for (auto _ : state) {
        if (!WriteStationList(path, tracks, NumberSymbols{}).saved) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void BM_Read900(benchmark::State& state) {
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QStringLiteral("Wavelore.xml")).toStdString();
    WriteStationList(path, Tracks(), NumberSymbols{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadStationList(path, NumberSymbols{}));
    }
}

// The whole load at game selection: read the file, check every track's WEM header
// again, append to the list shown in the view.
void BM_Load900InView(benchmark::State& state) {
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath(QStringLiteral("Wavelore.xml")).toStdString();
    WriteStationList(path, Tracks(), NumberSymbols{});
    for (auto _ : state) {
        state.PauseTiming();
        StationListModel model;
        auto view = std::make_unique<ListInView>(model);
        state.ResumeTiming();

        LoadThroughWindow(model, path);
        QCoreApplication::processEvents();

        state.PauseTiming();
        const bool complete = model.count() == kTracks;
        view.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("not every track was loaded (is the WEM reader in?)");
            break;
        }
    }
}

// 900 files dropped on the real window's track list.
void BM_Drop900InWindow(benchmark::State& state) {
    QList<QUrl> urls;
    for (const QString& path : Picked()) {
        urls.append(QUrl::fromLocalFile(path));
    }
    QTemporaryDir base;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(base.path());
        window->Show();
        window->buttonSelGame_Click(QStringLiteral("0"));
        QCoreApplication::processEvents();
        state.ResumeTiming();

        window->listView1_DragDrop(true, urls);
        QCoreApplication::processEvents();

        state.PauseTiming();
        const bool complete = window->StationList().count() == kTracks;
        window.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("not every track was added");
            break;
        }
    }
}

// Choosing a game with a 900-track list file beside the executable.
void BM_Load900InWindow(benchmark::State& state) {
    QTemporaryDir base;
    WriteStationList(base.filePath(QStringLiteral("Wavelore.xml")).toStdString(), Tracks(),
                     SystemNumberSymbols());
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(base.path());
        window->Show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        window->buttonSelGame_Click(QStringLiteral("0"));
        while (window->conversion()->loading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }

        state.PauseTiming();
        const bool complete = window->StationList().count() == kTracks;
        window.reset(); // the closing writes the list back, untimed
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("not every track was loaded");
            break;
        }
    }
}

// The longest the window's thread does not answer: the largest gap between the ticks of a
// 10 ms timer while the window loads a list (the rest of a gap is work the thread did).
class PauseMeter {
public:
    PauseMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        clock_.start();
        timer_.start();
    }
    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    double LongestMs() {
        Tick();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Choosing a game with a 300-track list file: how long until the rows show, until every
// track is checked, and the window's longest pause meanwhile. `slowDrive`: every track's
// check first waits 20 ms, as on a drive that has to spin up or a network share.
void LoadPause(benchmark::State& state, bool slowDrive) {
    constexpr int kListed = 300;
    QTemporaryDir base;
    std::vector<ListEntry> tracks = Tracks();
    tracks.resize(kListed);
    WriteStationList(base.filePath(QStringLiteral("Wavelore.xml")).toStdString(), tracks,
                     SystemNumberSymbols());
    std::vector<double> pauses;
    std::vector<double> shown;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(base.path());
        window->Show();
        if (slowDrive) {
            window->conversion()->SetCheckHook(
                [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        PauseMeter meter;
        window->buttonSelGame_Click(QStringLiteral("0"));
        while (window->StationList().count() < kListed) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        shown.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        while (window->conversion()->loading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        pauses.push_back(meter.LongestMs());

        state.PauseTiming();
        const bool complete = window->StationList().CheckingCount() == 0;
        window.reset(); // the closing writes the list back, untimed
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("not every track was checked");
            break;
        }
    }
    // Medians: a machine busy with other work stretches single pauses now and then.
    state.counters["longest_pause_ms"] = Median(pauses);
    state.counters["worst_pause_ms"] = pauses.empty() ? 0 : *std::max_element(pauses.begin(), pauses.end());
    state.counters["rows_shown_ms"] = Median(shown);
}
void BM_Load300Pause(benchmark::State& state) {
    LoadPause(state, false);
}
void BM_Load300PauseSlowDrive(benchmark::State& state) {
    LoadPause(state, true);
}

BENCHMARK(BM_Add900Picked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add900PickedInView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load900InView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drop900InWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load900InWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load300Pause)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Load300PauseSlowDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
