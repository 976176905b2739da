// Music that is not WEM, added to the window: converted on worker threads behind the
// progress overlay into the data folder, and made again at start-up when its copy is gone.
#include "app/shell/App.h"
#include "app/shell/Fonts.h"
#include "app/shell/MainWindow.h"
#include "stationlist/core/StationListFile.h"
#include "tests/app/QuickItems.h"
#include "tests/audio/AudioTestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <map>
#include <memory>

// Brings in the QML plugin's types so the window's QML loads in this test program.
Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace fs = std::filesystem;

namespace {

// Turns a Qt path into the file system's own encoding for std::filesystem.
fs::path Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Seconds of a sine at `dbfs` as a 16-bit WAV.
void WriteWav(const QString& path, double dbfs, double seconds = 2.0, const std::string& title = {},
              const std::string& artist = {}) {
    // Stereo 16-bit samples at 44100 per second: 2 seconds gives 88200 frames. Title and artist go
    // into the file's tags.
    const int rate = 44100;
    QVERIFY(audiotest::WriteAudio(Local(path), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate,
                                  static_cast<std::int64_t>(seconds * rate), audiotest::Sine(dbfs, 440, rate),
                                  title, artist));
}

std::vector<std::string> FolderFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes a missing folder an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A window whose list folder and data folder are temporary ones.
struct Fixture {
    QTemporaryDir base;
    std::unique_ptr<MainWindow> window;
    QStringList messages;

    Fixture() {
        // The window's list folder is the fixture's temporary one.
        window = std::make_unique<MainWindow>(base.path());
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window->Window()));
        // Every info overlay text is recorded, so a test can count how many messages one batch
        // produced.
        QObject::connect(window->overlays(), &Overlays::infoChanged, window.get(),
                         [this] { messages.append(window->overlays()->infoText()); });
    }
    void ChooseGame() {
        window->buttonSelGame_Click(QStringLiteral("0"));
        QTRY_VERIFY(!window->SelGameGrid().visible());
        // Tag "0" picks the first game; the test starts only once the list file's tracks are
        // loaded.
        QTRY_VERIFY(!window->conversion()->loading()); // every track of the list file is in
    }
    void Drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        window->listView1_DragDrop(true, urls);
    }
    // Conversions run on worker threads, hence the long timeout.
    void WaitForConversions() { QTRY_VERIFY_WITH_TIMEOUT(!window->conversion()->busy(), 60000); }
};

} // namespace

class ConversionTest : public QObject {
    Q_OBJECT
    QTemporaryDir data_;
    QTemporaryDir music_;
    fs::path converted_;

private slots:
    void initTestCase() {
        // The data folder (converted music) and home are the test's own.
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        qputenv("HOME", data_.path().toUtf8());
        converted_ = Local(data_.path()) / "Wavelore" / "converted";
        QCOMPARE(ConversionController::ConvertedFolder(), converted_);
    }
    void cleanup() {
        // Empties the converted folder between test functions; the error_code form ignores a
        // folder that was never made.
        std::error_code error;
        fs::remove_all(converted_, error);
    }

    void droppedMusicIsConvertedAndABadFileReportedOnce() {
        const QString loud = music_.filePath(QStringLiteral("loud.wav"));
        // The upper-case extension must be accepted as well.
        const QString quiet = music_.filePath(QStringLiteral("quiet.WAV"));
        const QString bad = music_.filePath(QStringLiteral("notes.mp3"));
        WriteWav(loud, -6.0, 2.0, "Song", "Band");
        WriteWav(quiet, -20.0, 3.0);
        QFile text(bad);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not music at all\n");
        text.close();

        Fixture f;
        f.ChooseGame();
        QSignalSpy busy(f.window->conversion(), &ConversionController::busyChanged);
        f.Drop({loud, bad, quiet});
        // Still busy right after the drop, so the drop returns before any conversion ends.
        QVERIFY(f.window->conversion()->busy()); // the window goes on while the files convert
        QCOMPARE(f.window->conversion()->heading(), QStringLiteral("Converting music"));
        QTRY_VERIFY(f.window->conversion()->ProgressFade().visible());
        f.WaitForConversions();

        StationListModel& list = f.window->StationList();
        QVERIFY2(list.count() == 2, qPrintable(f.window->overlays()->infoText()));
        const ListEntry& first = list.at(0);
        const ListEntry& second = list.at(1);
        // The tagged file is named from its artist and title; the untagged one below takes its
        // file name without the extension.
        QCOMPARE(first.Name, "Band \xE2\x80\x93 Song");
        QCOMPARE(second.Name, "quiet");
        QCOMPARE(first.Source, Local(loud).string());
        QCOMPARE(second.Source, Local(quiet).string());
        QCOMPARE(first.Duration, 2);
        QCOMPARE(second.Duration, 3);
        QVERIFY(first.Loudness && second.Loudness);
        // 14 dB apart at the source, so 14 dB apart in the game.
        QVERIFY2(std::abs((second.Volume - first.Volume) - 14.0f) < 0.5f,
                 qPrintable(QStringLiteral("%1 %2").arg(first.Volume).arg(second.Volume)));
        for (const ListEntry* track : {&first, &second}) {
            QCOMPARE(fs::path(track->FileName).parent_path(), converted_);
            QVERIFY(fs::is_regular_file(track->FileName));
            QVERIFY(QString::fromStdString(
                        list.data(list.index(track == &first ? 0 : 1), StationListModel::TooltipRole)
                            .toString()
                            .toStdString())
                        .contains(QStringLiteral("\nLoudness: -")));
        }
        // The whole drop reports once, naming only the file that failed.
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(bad), qPrintable(f.messages[0]));
        QVERIFY(!f.messages[0].contains(loud));

        // The list file keeps where each track came from.
        f.window->Window_Closing();
        // Closing writes the list file, which is read back here with default number symbols.
        const StationListContents saved = ReadStationList(f.window->StationListPath(), NumberSymbols{});
        QCOMPARE(saved.tracks.size(), std::size_t(2));
        QCOMPARE(saved.tracks[0].Source, std::optional(Local(loud).string()));
        QCOMPARE(saved.tracks[0].FileName, first.FileName);
        QVERIFY(saved.tracks[1].Loudness.has_value());
    }

    void wemAndUnusableFilesKeepTheirMessages() {
        Fixture f;
        f.ChooseGame();
        const QString text = music_.filePath(QStringLiteral("readme.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        const QString missing = music_.filePath(QStringLiteral("gone.wem"));
        // A text file and a missing WEM give one combined message that names each file with its
        // own reason.
        f.Drop({text, missing});
        f.WaitForConversions();
        QCOMPARE(f.window->StationList().count(), 0);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("2 files need your attention")),
                 qPrintable(f.messages[0]));
        QVERIFY(f.messages[0].contains(QStringLiteral("File ") + text +
                                       QStringLiteral(" is neither a WEM file")));
        QVERIFY(
            f.messages[0].contains(QStringLiteral("File ") + missing + QStringLiteral(" doesn't exist.")));
    }

    void audioWithSomethingWrongSaysWhat() {
        const QString empty = music_.filePath(QStringLiteral("empty.wav"));
        // A WAV with zero frames, and below a FLAC file cut down to 30 bytes.
        QVERIFY(audiotest::WriteAudio(Local(empty), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0,
                                      audiotest::Sine(-6, 440, 44100)));
        const QString cut = music_.filePath(QStringLiteral("cut.flac"));
        QVERIFY(audiotest::WriteAudio(Local(cut), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 44100,
                                      audiotest::Sine(-6, 440, 44100)));
        fs::resize_file(Local(cut), 30);
        Fixture f;
        f.ChooseGame();
        f.Drop({empty, cut});
        f.WaitForConversions();
        QCOMPARE(f.window->StationList().count(), 0);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("File ") + empty + QStringLiteral(" holds no audio.")),
                 qPrintable(f.messages[0]));
        QVERIFY2(
            f.messages[0].contains(QStringLiteral("File ") + cut +
                                   QStringLiteral(" is a FLAC file Wavelore can't read: it may be damaged")),
            qPrintable(f.messages[0]));
        // Each file gets its specific reason, not the generic "neither" text.
        QVERIFY(!f.messages[0].contains(QStringLiteral("neither")));
    }

    void closingStopsReadingALargeSourceAtOnce() {
        // A WAV header for 4 GiB of silence, the rest a sparse file: reading all of it to
        // name the converted copy takes seconds.
        const QString big = music_.filePath(QStringLiteral("big.wav"));
        {
            // Just under 4 GiB, so both 36 plus this value and the 44-byte header plus it still
            // fit the 32-bit size fields.
            const std::uint32_t dataBytes = 0xFFFFFF00U;
            std::string header = "RIFF";
            // Appends a 32-bit value lowest byte first.
            const auto u32 = [&header](std::uint32_t v) {
                for (int k = 0; k < 4; ++k) {
                    header.push_back(static_cast<char>(v >> (8 * k)));
                }
            };
            // The RIFF size counts everything after its own eight bytes: the 36 further header
            // bytes plus the data.
            u32(36 + dataBytes);
            header += "WAVEfmt ";
            u32(16);
            header += std::string("\x01\x00\x02\x00", 4);
            u32(44100);
            // The byte rate is the sample rate times the 4 bytes of each frame.
            u32(44100 * 4);
            header += std::string("\x04\x00\x10\x00", 4);
            header += "data";
            u32(dataBytes);
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(header.data(), static_cast<qint64>(header.size()));
            // Growing the file after the header fills the rest with zero bytes.
            QVERIFY(file.resize(44 + qint64{dataBytes}));
        }
        Fixture f;
        f.ChooseGame();
        f.window->conversion()->AddFiles({big});
        QTRY_VERIFY(f.window->conversion()->progress() > 0.0);
        // Progress has started but is below 5%, so closing comes while the source is still being
        // read.
        QVERIFY(f.window->conversion()->progress() < 0.05); // still reading the source
        QElapsedTimer closing;
        closing.start();
        f.window->Window_Closing();
        // A generous bound: reading the whole source would take many seconds.
        QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
        // Closing during the read leaves no copy behind, not even part of one.
        QVERIFY(FolderFiles(converted_).empty());
    }

    void deletedConvertedFileIsMadeAgainAtStartUp() {
        const QString song = music_.filePath(QStringLiteral("again.wav"));
        WriteWav(song, -12.0);
        fs::path wem;
        QTemporaryDir base;
        {
            // The first window converts the song, edits the track and saves on closing; then its
            // converted copy is deleted before a second window opens the same list folder.
            auto window = std::make_unique<MainWindow>(base.path());
            window->Show();
            window->buttonSelGame_Click(QStringLiteral("0"));
            window->conversion()->AddFiles({song});
            QTRY_VERIFY_WITH_TIMEOUT(!window->conversion()->busy(), 60000);
            QCOMPARE(window->StationList().count(), 1);
            ListEntry edited = window->StationList().at(0);
            edited.Name = "kept name";
            edited.Volume = 3.0f;
            window->StationList().StoreAt(0, edited);
            wem = edited.FileName;
            window->Window_Closing();
        }
        fs::remove_all(converted_);

        auto window = std::make_unique<MainWindow>(base.path());
        window->Show();
        // busyChanged belongs to LongTask, the type this spy takes; a signal here shows the copy
        // was made again behind the progress overlay.
        QSignalSpy busy(window->conversion(), &LongTask::busyChanged);
        window->buttonSelGame_Click(QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->conversion()->loading(), 60000);
        // With the progress overlay, not a missing-file message.
        QVERIFY(!busy.isEmpty());
        QCOMPARE(window->StationList().count(), 1);
        const ListEntry& track = window->StationList().at(0);
        QCOMPARE(track.FileName, wem.string()); // the same hash names the same file again
        QVERIFY(fs::is_regular_file(wem));
        // The user's name and volume survive the copy being made again.
        QCOMPARE(track.Name, "kept name");
        QCOMPARE(track.Volume, 3.0f);
        QCOMPARE(track.Source, Local(song).string());
        QVERIFY2(!window->overlays()->Info().visible(), qPrintable(window->overlays()->infoText()));
    }

    // Once the window closes no undo can bring a removed track back: its converted copy goes,
    // while the copies of the tracks in the list stay, even one whose removal was undone.
    void closingRemovesTheCopiesOfRemovedTracks() {
        const QStringList songs{music_.filePath(QStringLiteral("kept.wav")),
                                music_.filePath(QStringLiteral("gone.wav")),
                                music_.filePath(QStringLiteral("back.wav"))};
        WriteWav(songs[0], -10.0);
        WriteWav(songs[1], -14.0);
        WriteWav(songs[2], -18.0);
        QTemporaryDir base;
        auto window = std::make_unique<MainWindow>(base.path());
        window->Show();
        window->buttonSelGame_Click(QStringLiteral("0"));
        window->conversion()->AddFiles(songs);
        QTRY_VERIFY_WITH_TIMEOUT(!window->conversion()->busy(), 60000);
        QCOMPARE(window->StationList().count(), 3);
        std::map<std::string, fs::path> copies;
        for (int row = 0; row < 3; ++row) {
            const ListEntry& track = window->StationList().at(row);
            copies[fs::path(track.Source).stem().string()] = track.FileName;
        }
        QVERIFY(window->undo()->Remove({1, 2}));
        // Undoing the removal of rows 1 and 2 brings both tracks back.
        QCOMPARE(window->undo()->Undo().size(), 2);
        int gone = -1;
        // The restored tracks' rows are not assumed; the removed one is found by its converted
        // file.
        for (int row = 0; row < 3; ++row) {
            if (window->StationList().at(row).FileName == copies["gone"].string()) {
                gone = row;
            }
        }
        QVERIFY(window->undo()->Remove({gone}));
        window->Window_Closing();
        QVERIFY(fs::exists(copies["kept"]));
        QVERIFY(fs::exists(copies["back"]));
        QVERIFY(!fs::exists(copies["gone"]));
        // The loudness companion of the removed copy goes with it.
        QVERIFY(!fs::exists(fs::path(copies["gone"]).replace_extension(".loudness")));
        QVERIFY(fs::exists(Local(songs[1]))); // the user's own file is never touched
    }

    void cancelAddsNothingAndLeavesNoPartFile() {
        // Long enough that Cancel comes in the middle.
        QStringList songs;
        for (int i = 0; i < 3; ++i) {
            // Each song is a minute long, so Cancel comes while they still convert.
            songs.append(music_.filePath(QStringLiteral("long%1.wav").arg(i)));
            WriteWav(songs.back(), -10.0 - i, 60.0);
        }
        Fixture f;
        f.ChooseGame();
        f.window->conversion()->AddFiles(songs);
        QTRY_VERIFY(f.window->conversion()->progress() > 0.0);
        // On a fast machine every conversion may end first; the test is skipped instead of
        // failing.
        if (!f.window->conversion()->busy()) {
            QSKIP("the conversions ended before Cancel could be pressed");
        }
        f.window->conversion()->cancel();
        // Cancelling is reported at once, before the workers have stopped.
        QVERIFY(f.window->conversion()->cancelling());
        f.WaitForConversions();
        QCOMPARE(f.window->StationList().count(), 0);
        QVERIFY(f.messages.isEmpty());
        // Only whole files with their companions, never a part of one.
        for (const std::string& name : FolderFiles(converted_)) {
            // More than four characters rules out a bare extension; each file left is a whole WEM
            // or its loudness companion.
            QVERIFY2(name.size() > 4 && (name.ends_with(".wem") || name.ends_with(".loudness")),
                     name.c_str());
        }
    }
};

int main(int argc, char** argv) {
    // The program's own main makes the App and registers the fonts before any window, which the
    // test macros' main would not do; the test fails to start when the fonts don't load.
    App app(argv[0]);
    if (!RegisterFonts()) {
        qWarning("The Nunito font files did not load");
        return 1;
    }
    ConversionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ConversionTest.moc"
