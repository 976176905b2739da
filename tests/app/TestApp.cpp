// A stand-in for the wavelore executable that tests drive from outside: it runs the
// real entry point with a base folder of the test's choosing and one scripted step.
//
//   wavelore_test_app crash <base dir> <message> [args...]  throws from a slot once shown
//   wavelore_test_app crash-qml <base dir> <message>         throws from C++ called by the layout's script
//   wavelore_test_app segv <base dir>                        dies of a bad memory access in a slot
//   wavelore_test_app close <base dir> [args...]            prints the title, closes the window
//   wavelore_test_app installed-close <base dir> [args...]  the same as the installed program
//   wavelore_test_app pick-and-close <base dir>              picks Far Cry 5, prints the listed
//                                                            track names, closes the window
//   wavelore_test_app pick-and-tell <base dir>               picks Far Cry 5, prints the message
//                                                            shown, closes without asking
//   wavelore_test_app track-and-close <base dir> <file>      picks Far Cry 5, lists <file> as it is
//                                                            now (a file that turned into a FIFO,
//                                                            say), prints "closing" a moment
//                                                            later and closes the window
//   wavelore_test_app screenshots <out dir> <game tag>       saves a PNG of every screen
//   wavelore_test_app fit <base dir>                         picks Far Cry 5, prints where the window
//                                                            and its controls lie, "fits" when all
//                                                            are inside the screen's usable area,
//                                                            and closes the window
#include "app/playback/AudioOutput.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Overlays.h"
#include "app/shell/Program.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/app/QuickItems.h"
#include "tests/audio/AudioTestFiles.h"
#include "tests/support/Tracks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

// A C++ object whose method fails when script calls it, as a handler called by the layout would.
class Thrower : public QObject {
    Q_OBJECT
public:
    explicit Thrower(std::string message, QObject* parent) : QObject(parent), message_(std::move(message)) {}
    Q_INVOKABLE void boom() { throw std::logic_error(message_); }

private:
    std::string message_;
};

// Takes nothing from the track it is given.
class SilentOutput final : public AudioOutput {
public:
    bool Start(QIODevice& /*source*/, int /*channels*/, int /*rate*/, QString& /*error*/) override {
        return true;
    }
    void Stop() override {}
};

// Chooses the first game and runs `then` once every track of the list file is in.
void ChooseGameThen(MainWindow& window, const std::function<void()>& then) {
    window.buttonSelGame_Click(QStringLiteral("0"));
    ConversionController* conversion = window.conversion();
    if (!conversion->loading()) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(conversion, &ConversionController::loadingChanged, &window,
                                   [conversion, connection, then] {
                                       if (!conversion->loading()) {
                                           QObject::disconnect(*connection);
                                           then();
                                       }
                                   });
}

// Steps through the screens, each after the previous fade has ended.
void TakeScreenshots(MainWindow& window, const QString& outDir, const QString& game) {
    static const char* const names[] = {"fc5", "fcnd", "fc6"};
    const QString gameName = QLatin1String(names[qBound(0, game.toInt(), 2)]);
    struct Step {
        QString file;
        std::function<void()> before;
    };
    std::vector<Step> list{
        {QStringLiteral("game-selection.png"), [] {}},
        {QStringLiteral("main-%1.png").arg(gameName), [&window, game] { window.buttonSelGame_Click(game); }},
        // The empty list's hint, and the keyboard's focus on a button (as after Tab).
        {QStringLiteral("focused-button.png"),
         [&window] {
             auto* button = FindItem(window.Window()->contentItem(), QStringLiteral("button1"));
             if (button) {
                 button->forceActiveFocus(Qt::TabFocusReason);
             }
         }},
        {QStringLiteral("main-%1-tracks.png").arg(gameName),
         [&window] {
             const char* const tracks[][2] = {{"night drive", "0-23"},
                                              {"dusk over the valley", "night"},
                                              {"county fair", "7-12"},
                                              {"long road home", "18-23"},
                                              {"rain on the porch", "0-5"}};
             int i = 0;
             for (const auto& track : tracks) {
                 ListEntry entry;
                 entry.FileName = std::string("/home/player/music/") + track[0] + ".wem";
                 entry.Name = track[0];
                 entry.Volume = -8.0f + static_cast<float>(i) * 1.5f;
                 entry.Duration = 150 + 37 * i++;
                 entry.Condition = track[1];
                 entry.ConditionR = TextCond(track[1]);
                 entry.Tooltip = entry.Name;
                 window.StationList().Append(entry);
             }
             // A track whose drive is not mounted: dimmed, its tooltip says why.
             window.StationList().Append(
                 UnavailableTrack({"/media/usb/radio/campfire.wem", "campfire", "night", 201, -6.5f},
                                  "File /media/usb/radio/campfire.wem doesn't exist."));
             window.SelectTrack(2, Qt::NoModifier);
         }},
        {QStringLiteral("rows-selected.png"),
         [&window] {
             window.SelectTrack(0, Qt::NoModifier);
             window.SelectTrack(2, Qt::ControlModifier);
             window.SelectTrack(3, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {QStringLiteral("main-%1-playing.png").arg(gameName),
         [&window] {
             // Real tracks, heard by no one: the shot needs the row and its line, not a sound card.
             window.playback()->SetOutputFactory([] { return std::make_unique<SilentOutput>(); });
             for (const char* file : {"/large.wem", "/test.wem"}) {
                 CheckedTrack track =
                     CheckTrack(testsupport::PickedFile(std::string(WAVELORE_WEM_CORPUS_DIR) + file));
                 if (track.entry) {
                     window.StationList().Append(*track.entry);
                 }
             }
             window.PlayTrack(window.StationList().count() - 2);
             window.playback()->SeekTo(0.4);
         }},
        {QStringLiteral("saved-message.png"),
         [&window] {
             window.overlays()->OpenInfoDialog(
                 QStringLiteral("Create package"),
                 QStringLiteral("Successfuly saved!\n/home/player/Desktop/Wavelore.qpk"),
                 QStringLiteral("Show in folder"), [] {});
         }},
        {QStringLiteral("info-overlay.png"),
         [&window] {
             window.ButtonDialogInfoClose_Click();
             window.OpenInfoDialog(
                 QStringLiteral("Add music"),
                 QStringLiteral("Selected WEM /home/player/music/night drive.wem contains more "
                                "than 1 channel. Recommended is to use single channel audio "
                                "for better 3D sound."));
         }},
        {QStringLiteral("batch-message.png"),
         [&window] {
             // One drop, three problems, one message.
             static QTemporaryDir music;
             const QString text = music.filePath(QStringLiteral("notes.wem"));
             QFile file(text);
             if (file.open(QIODevice::WriteOnly)) {
                 file.write("just some notes\n");
             }
             file.close();
             window.listView1_DragDrop(
                 true, {QUrl::fromLocalFile(QStringLiteral("/home/player/music/moved away.wem")),
                        QUrl::fromLocalFile(text),
                        QUrl::fromLocalFile(music.filePath(QString::fromUtf8("tab\there.wem")))});
         }},
        {QStringLiteral("question-overlay.png"),
         [&window] {
             window.ButtonDialogInfoClose_Click();
             window.button1_Click(); // the real question, as "Create package" asks it
         }},
        {QStringLiteral("properties-overlay.png"),
         [&window] {
             // A tag that is neither answer closes the question without building anything.
             window.ButtonDialogAskClose_Click(QStringLiteral("-"));
             window.properties()->setName(QStringLiteral("county fair"));
             window.properties()->setVolume(-5);
             window.properties()->setLength(224);
             window.properties()->setMinHour(7);
             window.properties()->setMaxHour(12);
             window.Animation(true, window.GridDialogProps());
         }},
        {QStringLiteral("progress-overlay.png"),
         [&window] {
             window.Animation(false, window.GridDialogProps());
             // A real build, slow enough on any machine to be caught midway: 120 MB of random
             // bytes under 40 names (links cost no disk). Closing the window afterwards cancels it.
             static QTemporaryDir music;
             while (window.StationList().count() > 0) {
                 window.StationList().RemoveAt(0);
             }
             const QString first = music.filePath(QStringLiteral("night drive.wem"));
             QFile file(first);
             if (file.open(QIODevice::WriteOnly)) {
                 // A header the build checks again, then random audio.
                 const std::uint64_t size = 120u * (1u << 20) + testsupport::kWemHeaderSize;
                 const std::vector<std::uint8_t> header =
                     testsupport::WemHeader(size, static_cast<std::uint32_t>(size / 240)); // four minutes
                 file.write(reinterpret_cast<const char*>(header.data()), qint64(header.size()));
                 std::mt19937_64 random(1);
                 std::vector<quint64> block(1 << 17);
                 for (int mb = 0; mb < 120; ++mb) {
                     for (quint64& word : block) {
                         word = random();
                     }
                     file.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 8));
                 }
                 file.close();
             }
             for (const char* song : {"night drive", "dusk over the valley", "county fair", "long road home",
                                      "rain on the porch"}) {
                 for (const char* take : {"", " (demo)", " (live)", " (acoustic)", " (radio edit)",
                                          " (instrumental)", " (remix)", " (extended)"}) {
                     const QString name = QLatin1String(song) + QLatin1String(take);
                     const QString path = music.filePath(name + QStringLiteral(".wem"));
                     if (path != first) {
                         // A copy that can't be linked is refused by the check below.
                         [[maybe_unused]] const int linked = ::link(QFile::encodeName(first).constData(),
                                                                    QFile::encodeName(path).constData());
                     }
                     CheckedTrack checked = CheckTrack({QFile::encodeName(path).toStdString(),
                                                        name.toStdString(), std::nullopt, -1, -8.0f});
                     if (checked.entry) {
                         window.StationList().Append(*checked.entry);
                     }
                 }
             }
             window.packageController()->SetSavePicker(
                 [](const SavePickerRequest&) { return music.filePath(QStringLiteral("Wavelore.qpk")); });
             window.MakePackage(false, 900);
         }},
        {QStringLiteral("conversion-overlay.png"),
         [&window] {
             window.packageController()->cancel();
             // A build that ended before it could be stopped tells so now rather than through
             // the event loop, so that its message is closed here and not shown over the shot.
             window.packageController()->WaitAndFinish();
             window.ButtonDialogInfoClose_Click();
             // Three minutes of music in three files, converted for real into the data folder.
             static QTemporaryDir music;
             QStringList songs;
             for (const char* name : {"Harvest Moon.wav", "Gravel Road.flac", "Porch Light.wav"}) {
                 songs.append(music.filePath(QLatin1String(name)));
                 const int rate = 44100;
                 audiotest::WriteAudio(QFile::encodeName(songs.back()).toStdString(),
                                       songs.back().endsWith(QLatin1String(".flac"))
                                           ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                           : SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                       2, rate, 60 * rate, audiotest::SweepAndNoise(rate, 60 * rate));
             }
             // Once the message has faded.
             QTimer::singleShot(300, &window, [&window, songs] { window.conversion()->AddFiles(songs); });
         }},
    };
    auto steps = std::make_shared<std::vector<Step>>(std::move(list));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [&window, outDir, steps, next](std::size_t i) {
        if (i == steps->size()) {
            window.CloseWithoutAsking(); // the build of the last shot stops
            return;
        }
        (*steps)[i].before();
        QTimer::singleShot(600, &window, [&window, outDir, steps, next, i] {
            const QString file = QDir(outDir).filePath((*steps)[i].file);
            if (!window.Window()->grabWindow().save(file)) {
                std::fprintf(stderr, "could not save %s\n", qPrintable(file));
            }
            (*next)(i + 1);
        });
    };
    (*next)(0);
}

// Prints the screen's usable area, the window's frame and minimum size in logical pixels and
// where each named control lies; false when any of them is out of the user's reach.
bool ReportFit(MainWindow& window, std::initializer_list<const char*> names) {
    QQuickWindow* quick = window.Window();
    const QRect screen = quick->screen()->availableGeometry();
    const QRect frame = quick->geometry();
    std::printf("screen %d,%d %dx%d at %.2f\n", screen.x(), screen.y(), screen.width(), screen.height(),
                quick->devicePixelRatio());
    std::printf("window %d,%d %dx%d minimum %dx%d\n", frame.x(), frame.y(), frame.width(), frame.height(),
                quick->minimumWidth(), quick->minimumHeight());
    bool fits = screen.contains(frame) && quick->minimumWidth() <= screen.width() &&
                quick->minimumHeight() <= screen.height();
    const QRectF inside(QPointF(0, 0), QSizeF(frame.size()));
    for (const char* name : names) {
        QQuickItem* item = FindItem(quick->contentItem(), QString::fromLatin1(name));
        if (!item || !item->isVisible()) {
            std::printf("%s missing\n", name);
            fits = false;
            continue;
        }
        const QRectF box = item->mapRectToScene(item->boundingRect());
        const bool in = inside.contains(box) && box.width() > 0 && box.height() > 0;
        std::printf("%s %.0f,%.0f %.0fx%.0f%s\n", name, box.x(), box.y(), box.width(), box.height(),
                    in ? "" : " outside");
        fits = fits && in;
    }
    return fits;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s crash|close|screenshots <dir> ...\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    Program::Options options;
    options.baseDirectory = QString::fromLocal8Bit(argv[2]);
    options.alreadyRunning = [](const QString& message) {
        std::printf("%s\n", message.toUtf8().constData());
        std::fflush(stdout);
    };
    options.noDataFolder = options.alreadyRunning;
    int rest = 3;
    if (mode == "crash") {
        const std::string message = argc > 3 ? argv[3] : "test failure";
        rest = 4;
        options.afterShow = [message](MainWindow& window) {
            QTimer::singleShot(0, &window, [message] { throw std::runtime_error(message); });
        };
    } else if (mode == "crash-qml") {
        const std::string message = argc > 3 ? argv[3] : "test failure";
        rest = 4;
        options.afterShow = [message](MainWindow& window) {
            auto* thrower = new Thrower(message, &window);
            window.Engine().rootContext()->setContextProperty(QStringLiteral("thrower"), thrower);
            QTimer::singleShot(0, &window, [&window] {
                QQmlExpression call(window.Engine().rootContext(), nullptr, QStringLiteral("thrower.boom()"));
                call.evaluate();
            });
        };
    } else if (mode == "segv") {
        options.afterShow = [](MainWindow& window) {
            QTimer::singleShot(0, &window, [] { std::raise(SIGSEGV); });
        };
    } else if (mode == "close" || mode == "installed-close") {
        if (mode == "installed-close") {
            options.layout = UserFiles::Layout::Installed;
        }
        options.afterShow = [](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window] {
                std::printf("%s\n", window.windowTitle().toUtf8().constData());
                std::fflush(stdout);
                window.Window()->close();
            });
        };
    } else if (mode == "edit") {
        // A game chosen and a track listed; then it waits for a signal or a close.
        options.afterShow = [](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window] {
                ChooseGameThen(window, [&window] {
                    ListEntry entry;
                    entry.FileName = "/music/edited.wem";
                    entry.Name = "edited";
                    entry.Condition = "0-23";
                    entry.ConditionR = TextCond(entry.Condition);
                    window.StationList().Append(entry);
                    std::printf("ready\n");
                    std::fflush(stdout);
                });
            });
        };
    } else if (mode == "track-and-close") {
        const std::string file = argc > 3 ? argv[3] : "";
        rest = 4;
        options.afterShow = [file](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window, file] {
                ChooseGameThen(window, [&window, file] {
                    ListEntry entry;
                    entry.FileName = file;
                    entry.Name = "turned";
                    entry.Condition = "0-23";
                    entry.ConditionR = TextCond(entry.Condition);
                    window.StationList().Append(entry);
                    // Long enough for the track's background work to be under way.
                    QTimer::singleShot(300, &window, [&window] {
                        std::printf("closing\n");
                        std::fflush(stdout);
                        window.Window()->close();
                    });
                });
            });
        };
    } else if (mode == "pick-and-close") {
        options.afterShow = [](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window] {
                ChooseGameThen(window, [&window] {
                    for (const ListEntry& entry : window.StationList().entries()) {
                        std::printf("%s\n", entry.Name.c_str());
                    }
                    std::fflush(stdout);
                    window.Window()->close();
                });
            });
        };
    } else if (mode == "pick-and-tell") {
        // What loading the list had to say; the list may be one that cannot be saved, so
        // closing asks nothing.
        options.afterShow = [](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window] {
                ChooseGameThen(window, [&window] {
                    if (window.GridDialogInfo().visible()) {
                        std::printf("%s\n", window.overlays()->infoText().toUtf8().constData());
                    }
                    std::fflush(stdout);
                    window.CloseWithoutAsking();
                });
            });
        };
    } else if (mode == "fit") {
        // Run with the screen and scale factor of the case (the offscreen platform's screen
        // configuration, QT_SCALE_FACTOR): those are read only when the application starts.
        options.afterShow = [](MainWindow& window) {
            // Each screen is measured once its layout has settled.
            QTimer::singleShot(300, &window, [&window] {
                const bool choosing = ReportFit(window, {"titleBar", "minimizeButton", "closeButton",
                                                         "buttonFC5", "buttonFCND", "buttonFC6"});
                window.buttonSelGame_Click(QStringLiteral("0"));
                QTimer::singleShot(300, &window, [&window, choosing] {
                    const bool main = ReportFit(window, {"titleBar", "closeButton", "button1", "button2",
                                                         "button3", "mainListFrame", "helpLink"});
                    std::printf("%s\n", choosing && main ? "fits" : "does not fit");
                    std::fflush(stdout);
                    window.Window()->close();
                });
            });
        };
    } else if (mode == "screenshots") {
        const QString game = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("0");
        rest = 4;
        options.afterShow = [outDir = options.baseDirectory, game](MainWindow& window) {
            TakeScreenshots(window, outDir, game);
        };
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    // What follows the helper's own arguments reaches the program as its command line.
    std::vector<char*> programArgs{argv[0]};
    for (int i = rest; i < argc; ++i) {
        programArgs.push_back(argv[i]);
    }
    programArgs.push_back(nullptr);
    return Program::Main(static_cast<int>(programArgs.size()) - 1, programArgs.data(), options);
}

#include "TestApp.moc"
