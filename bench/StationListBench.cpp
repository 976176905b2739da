// How long 900 tracks keep the window busy: adding them (picker, drop), loading the
// list file at game selection, and saving it at closing.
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
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <memory>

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
    adding.AddFiles(paths);
    while (adding.busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
void LoadThroughWindow(StationListModel& model, const std::filesystem::path& path) {
    ConversionController adding(model, kIgnore);
    adding.LoadStationList(path, NumberSymbols{});
    while (adding.busy()) {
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
        QCoreApplication::processEvents();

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

BENCHMARK(BM_Add900Picked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add900PickedInView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load900InView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drop900InWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load900InWindow)->Unit(benchmark::kMillisecond);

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
