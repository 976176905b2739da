/*
 * Tests how picked, dropped and list-file tracks reach the station list through
 * ConversionController, and which messages the information overlay shows on the way. Adding builds
 * a StationListModel, an Overlay and a controller wired to both, then waits on the event loop
 * because files are checked on workers and only the batch's end fills the list. Each test starts
 * from a fresh Adding, so no list or overlay state carries over between tests. List files are
 * written to temporary folders and read back through the same controller, and rechecks are awaited
 * before the list is inspected again.
 */
#include "stationlist/qt/TrackAdding.h"

#include "app/conversion/ConversionController.h"
#include "audio/Loudness.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/qt/StationListModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The corpus folder's path comes from the WAVELORE_WEM_CORPUS macro, which must expand to a string
// literal for QStringLiteral to accept it.
const QString kCorpus = QStringLiteral(WAVELORE_WEM_CORPUS);

QString Corpus(const char* name) {
    return kCorpus + QLatin1Char('/') + QLatin1String(name);
}

// Records what the information overlay was asked to show, in order.
struct Overlay {
    // The lambda keeps this Overlay's address, so it must outlive whatever holds the callback; in
    // Adding the overlay member is declared before the controller, so it is built first and
    // destroyed last.
    InfoDialog Callback() {
        return [this](const QString& heading, const QString& text) { shown.append({heading, text}); };
    }
    QList<QPair<QString, QString>> shown;
};

// What the window adds through: the picker, a drop and the list file go the same way.
struct Adding {
    StationListModel list;
    Overlay overlay;
    // Declared after list and overlay on purpose: members are built in declaration order, so the
    // controller gets a model and a callback that already exist.
    ConversionController controller{list, overlay.Callback()};

    // Files are checked on workers: the batch's end brings them in.
    void Files(const QStringList& paths) {
        // The spy is attached before AddFiles so a batch that finishes quickly is still counted.
        QSignalSpy finished(&controller, &ConversionController::finished);
        controller.AddFiles(paths);
        // QTRY_COMPARE keeps processing events until the count matches or its timeout fails the
        // test, which lets the workers' results arrive.
        QTRY_COMPARE(finished.count(), 1);
    }
    void ListFile(const std::filesystem::path& path) {
        controller.LoadStationList(path, NumberSymbols{});
        // Loading also ends on the event loop, so the wait polls loading() rather than checking it
        // once.
        QTRY_VERIFY(!controller.loading());
    }
    // As a build does first: the unavailable tracks are looked at again on a worker.
    void Recheck() {
        bool done = false;
        controller.RecheckUnavailable([&done] { done = true; });
        // The completion callback only sets the flag; QTRY_VERIFY spins the event loop until it
        // has run.
        QTRY_VERIFY(done);
    }
};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

class TrackAddingTest : public QObject {
    Q_OBJECT
private slots:
    // Fails the whole run at once, printing the corpus path, when the corpus is absent, instead of
    // failing every row for the same reason.
    void initTestCase() { QVERIFY2(QFile::exists(Corpus("test.wem")), qPrintable(kCorpus)); }

    void messages_data() {
        QTest::addColumn<QString>("path");
        // Each expected message is escaped text, so only an explicit ".*" appended in a row acts
        // as a wildcard.
        QTest::addColumn<QString>("message"); // the one message, as a pattern; empty: none
        QTest::addColumn<bool>("added");

        const QString missing = QDir::tempPath() + QStringLiteral("/no such file.wem");
        QTest::newRow("missing file")
            << missing << QRegularExpression::escape("File " + missing + " doesn't exist.") << false;
        // Neither WEM nor audio to convert.
        QTest::newRow("not a WEM file")
            << Corpus("README.md")
            << QRegularExpression::escape("File " + Corpus("README.md") +
                                          " is neither a WEM file nor music Wavelore can convert (WAV, AIFF, "
                                          "FLAC, MP3, Ogg Vorbis or Opus).")
            << false;
        // The ".*" after the escaped text lets this row match whatever advice follows the loading
        // error.
        QTest::newRow("refused WEM") << Corpus("919474616.wem")
                                     << QRegularExpression::escape("Error occurred during loading WEM file:" +
                                                                   Corpus("919474616.wem") +
                                                                   "\nRIFF truncated\n\n") +
                                            ".*"
                                     << false;
        // A warning does not refuse the file: the row expects both the message and one added
        // track.
        QTest::newRow("stereo: warned and added")
            << Corpus("large.wem")
            << QRegularExpression::escape(
                   "Selected WEM " + Corpus("large.wem") +
                   " contains more than 1 channel. Recommended is to use single channel "
                   "audio for better 3D sound.")
            << true;
        QTest::newRow("mono: added quietly") << Corpus("test.wem") << QString() << true;
    }
    void messages() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(bool, added);
        Adding adding;
        adding.Files({path});
        const StationListModel& list = adding.list;
        const Overlay& overlay = adding.overlay;

        // A refused file leaves the list empty; any added file gives exactly one track.
        QCOMPARE(list.count(), added ? 1 : 0);
        if (message.isEmpty()) {
            QVERIFY(overlay.shown.isEmpty());
            return;
        }
        QCOMPARE(overlay.shown.size(), 1);
        QCOMPARE(overlay.shown[0].first, QStringLiteral("Add music"));
        // The pattern is anchored with \A and \z so the whole text must match, and
        // DotMatchesEverything lets a trailing ".*" run across the message's newlines.
        QVERIFY2(
            QRegularExpression("\\A(?:" + message + ")\\z", QRegularExpression::DotMatchesEverythingOption)
                .match(overlay.shown[0].second)
                .hasMatch(),
            qPrintable(overlay.shown[0].second));
    }

    // Picked and dropped files are looked at on workers, never on the window's thread: adding
    // returns before any of them is read, and the batch's end brings them in, in their order.
    void addingReturnsBeforeAnyFileIsRead() {
        Adding adding;
        QSignalSpy finished(&adding.controller, &ConversionController::finished);
        adding.controller.AddFiles({Corpus("small.wem"), Corpus("README.md"), Corpus("test.wem")});
        // Checked straight after AddFiles returns: the list and overlay are still empty, which
        // shows no file was read on this thread.
        QCOMPARE(adding.list.count(), 0);
        QVERIFY(adding.overlay.shown.isEmpty());
        QTRY_COMPARE(finished.count(), 1);
        // README.md is refused, so two of the three files arrive, still in the order given, with
        // one message for the refusal.
        QCOMPARE(adding.list.count(), 2);
        QCOMPARE(adding.list.at(0).Name, "small");
        QCOMPARE(adding.list.at(1).Name, "test");
        QCOMPARE(adding.overlay.shown.size(), 1);
    }

    void pickedFileGetsTheDefaults() {
        Adding adding;
        // test.wem is given twice to show duplicates are kept as separate tracks.
        adding.Files({Corpus("test.wem"), Corpus("small.wem"), Corpus("test.wem")});
        const StationListModel& list = adding.list;
        QCOMPARE(list.count(), 3);
        const ListEntry& track = list.at(0);
        QCOMPARE(Text(track.FileName), Corpus("test.wem"));
        QCOMPARE(track.Name, "test");
        // A picked file gets volume -8, the 0-23 condition and a duration taken from the audio.
        QCOMPARE(track.Volume, -8.0f);
        QCOMPARE(track.Duration, 2); // 1.006 s, rounded up
        QCOMPARE(track.Condition, "0-23");
        QCOMPARE(track.ConditionR, "From 0h to 23h");
        // rfind with position 0 only finds a match at the start, so this is a starts-with test on
        // the tooltip.
        QVERIFY2(track.Tooltip.rfind("test\nRIFF WAVE 1 channel 48000 Hz", 0) == 0, track.Tooltip.c_str());
        QCOMPARE(list.at(1).Duration, 1); // shorter than a second: one, as the game needs
        QCOMPARE(list.at(2), list.at(0)); // the same file twice: two tracks
    }

    // Tracks from the list file keep what the file says; what it leaves out is filled in
    // as for a picked file.
    void listFileTrackKeepsItsValues() {
        QTemporaryDir folder;
        const QString listPath = folder.filePath(QStringLiteral("Wavelore.xml"));
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString missing = folder.filePath(QStringLiteral("deleted.wem"));
        // %1 is large.wem, %2 a path that never existed and %3 the loudness stamp of large.wem, so
        // the first row's stored loudness matches the file and is kept; Duration="0" in later rows
        // must be replaced by the real length.
        file.write(QStringLiteral(R"(<Files>
  <Music FileName="%1" Name="" Volume="-3.5" Duration="200" Condition="night" Source="/music/a.flac" Loudness="-11.04" LoudnessOf="%3"/>
  <Music FileName="%1" Volume="2" Duration="0"/>
  <Music FileName="%2" Volume="2" Duration="0"/>
  <Music FileName="%1" Volume="loud" Duration="0"/>
</Files>)")
                       .arg(Corpus("large.wem"), missing,
                            QString::fromStdString(LoudnessStamp(Corpus("large.wem").toStdString())))
                       .toUtf8());
        file.close();

        Adding adding;
        adding.ListFile(listPath.toStdString());
        StationListModel& list = adding.list;
        const Overlay& overlay = adding.overlay;
        QCOMPARE(list.count(), 4);
        // Name="" given explicitly stays empty; only a missing attribute is filled from the file
        // name.
        QCOMPARE(list.at(0).Name, "");
        QCOMPARE(list.at(0).Volume, -3.5f);
        QCOMPARE(list.at(0).Duration, 200);
        QCOMPARE(list.at(0).ConditionR, "Only during night time");
        QCOMPARE(list.at(0).Source, "/music/a.flac");
        QCOMPARE(list.at(0).Loudness, std::optional(-11.04));
        // The stored -11.04 is shown to one decimal in the detailed tooltip.
        QVERIFY(QStringView(list.data(list.index(0), StationListModel::TooltipRole).toString())
                    .endsWith(QStringLiteral("\n- standard Vorbis packets\nLoudness: -11.0 LUFS")));
        // The row's tooltip gives the header's facts and the loudness in a line.
        QVERIFY(list.at(0).Channels > 0 && list.at(0).SampleRate > 0 && list.at(0).Samples > 0);
        // The seconds are Samples divided by SampleRate, rounded up by adding SampleRate-1 first:
        // 100 samples at 48 Hz gives (100+47)/48 = 3; the "0:0" prefix expects a track under ten
        // seconds, and the minus sign is U+2212.
        QVERIFY(list.data(list.index(0), Qt::ToolTipRole)
                    .toString()
                    .endsWith(
                        QStringLiteral(" kHz \u00B7 0:0%1 \u00B7 \u221211.0 LUFS")
                            .arg((list.at(0).Samples + list.at(0).SampleRate - 1) / list.at(0).SampleRate)));
        // Row two names no Name, Source or Loudness, so the name comes from the file name and the
        // others stay empty.
        QCOMPARE(list.at(1).Name, "large");
        QCOMPARE(list.at(1).Source, "");
        QCOMPARE(list.at(1).Loudness, std::nullopt);
        // 6.06 s rounds up to 7, replacing the 0 written in the list.
        QCOMPARE(list.at(1).Duration, 7); // 6.06 s
        QCOMPARE(list.at(1).Condition, "0-23");

        // The vanished file stays, dimmed, with what the list said.
        QCOMPARE(QString::fromStdString(list.at(2).Unavailable), "File " + missing + " doesn't exist.");
        QCOMPARE(list.at(2).Name, "deleted");
        // The missing file's row keeps the list's duration of 0, since there is no audio to
        // measure.
        QCOMPARE(list.at(2).Duration, 0);
        QCOMPARE(list.index(2).data(StationListModel::UnavailableRole).toBool(), true);
        QCOMPARE(list.index(2).data(Qt::ToolTipRole).toString(), "File " + missing + " doesn't exist.");
        // So does the track whose volume does not read, its file present or not.
        QCOMPARE(list.index(3).data(StationListModel::UnavailableRole).toBool(), true);
        // VolumeRole gives back the raw text from the list, so the user sees what to correct.
        QCOMPARE(list.index(3).data(StationListModel::VolumeRole).toString(), QStringLiteral("loud"));
        QCOMPARE(list.index(3).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Its volume in the station list, \"loud\", is not a number: set it in the "
                                "track's properties."));
        // Rechecking finds large.wem present, yet row four stays unavailable because its volume
        // still does not read.
        adding.Recheck();
        QCOMPARE(list.index(3).data(StationListModel::UnavailableRole).toBool(), true);
        // value_or gives an empty string when nothing is refused, which would fail the endsWith
        // check below.
        const QString refusal = UnavailableTracksRefusal(list).value_or(QString());
        QVERIFY2(refusal.endsWith(
                     QStringLiteral("is not a number:\n\nlarge (") + Corpus("large.wem") +
                     QStringLiteral(")\n\nSet it in each track's properties, or remove these tracks.")),
                 qPrintable(refusal));
        // The refusal names the missing file's track as well, in a separate group ahead of the
        // volume problem.
        QVERIFY(refusal.contains(QStringLiteral("deleted (") + missing + QStringLiteral(")\n\nMake")));

        // One message for the whole load: no stereo warning (it was given when the track was
        // added), the vanished file, then the file's own problem last.
        QCOMPARE(overlay.shown.size(), 1);
        // Parts of the message are separated by blank lines: a count line, then one paragraph per
        // problem track.
        const QStringList parts = overlay.shown[0].second.split(QStringLiteral("\n\n"));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("2 files need your attention:"));
        QCOMPARE(parts[1],
                 "File " + missing +
                     " doesn't exist. The track stays in the list, dimmed, until its file can be used "
                     "again.");
        // Rows are counted from 1 in the message, so the fourth row, index 3, is Track 4.
        QCOMPARE(parts[2], "Track 4 (" + Corpus("large.wem") +
                               ") of the station list can't be used: its Volume \"loud\" is not a number. It "
                               "stays in the list, dimmed, and in the file as it is.");
    }

    // A track whose file is gone at start-up goes back into the file unchanged, and
    // loads as usual once its file is back.
    void missingTrackRoundTripsByteForByte() {
        QTemporaryDir folder;
        // encodeName gives the path in the local 8-bit file name encoding used by the std::string
        // interfaces.
        const std::string listPath =
            QFile::encodeName(folder.filePath(QStringLiteral("Wavelore.xml"))).toStdString();
        const std::string away = QFile::encodeName(folder.filePath(QStringLiteral("away.wem"))).toStdString();
        ListEntry kept;
        kept.FileName = away;
        // The ampersand makes the name need escaping in the written list, so the byte comparison
        // also covers escaping.
        kept.Name = "Kept & named";
        kept.Volume = -6.5f;
        kept.Duration = 184;
        kept.Condition = "7-12";
        ListEntry present = kept;
        present.FileName = Corpus("small.wem").toStdString();
        present.Name = "present";
        // Writing the list through WriteStationList gives the exact bytes a save produces, for
        // comparison after the round trip.
        QVERIFY(WriteStationList(listPath, {present, kept, present}, NumberSymbols{}).saved);
        QFile file(QString::fromStdString(listPath));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        Adding adding;
        adding.ListFile(listPath);
        StationListModel& list = adding.list;
        QCOMPARE(list.count(), 3);
        // Only the middle track's file is absent; the two rows for small.wem load normally.
        QVERIFY(!list.at(1).Unavailable.empty());
        // Saving the loaded entries must give back exactly the original bytes, so the absent track
        // loses none of its values.
        QVERIFY(WriteStationList(listPath, list.entries(), NumberSymbols{}).saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();

        // The file is back: the next check takes the track as an ordinary one.
        QVERIFY(QFile::copy(Corpus("small.wem"), QString::fromStdString(away)));
        // Copying the file in changes nothing by itself: the track stays refused until a recheck
        // runs.
        QVERIFY(UnavailableTracksRefusal(list).has_value());
        adding.Recheck();
        QVERIFY(list.at(1).Unavailable.empty());
        QCOMPARE(list.at(1).Name, "Kept & named");
        QCOMPARE(list.at(1).Volume, -6.5f);
        // After the recheck the list's own duration, 184, is kept rather than measured from the
        // file.
        QCOMPARE(list.at(1).Duration, 184);
        QCOMPARE(list.at(1).Condition, "7-12");
        QVERIFY(!UnavailableTracksRefusal(list).has_value());
    }

    void droppedFilesInOrderWithoutFolders() {
        QTemporaryDir folder;
        // The folder's name ends in .wem so it cannot be filtered out by its extension alone.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("a folder.wem")));
        const QList<QUrl> dropped = {
            QUrl::fromLocalFile(Corpus("test.wem")),
            QUrl::fromLocalFile(folder.filePath(QStringLiteral("a folder.wem"))),
            QUrl(QStringLiteral("https://example.org/remote.wem")),
            QUrl::fromLocalFile(Corpus("README.md")),
            QUrl::fromLocalFile(Corpus("small.wem")),
        };
        const QStringList files = DroppedFiles(dropped);
        // Only local regular files survive, in drop order: the folder and the remote URL are
        // dropped, while README.md passes and is refused later by the content check.
        QCOMPARE(files, (QStringList{Corpus("test.wem"), Corpus("README.md"), Corpus("small.wem")}));

        Adding adding;
        adding.Files(files);
        const StationListModel& list = adding.list;
        const Overlay& overlay = adding.overlay;
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.at(0).Name, "test");
        QCOMPARE(list.at(1).Name, "small");
        // Of the three files only README.md is refused, giving a single message.
        QCOMPARE(overlay.shown.size(), 1);
        QVERIFY2(overlay.shown[0].second.contains(QStringLiteral(" is neither a WEM file")),
                 qPrintable(overlay.shown[0].second));
    }
};

// A QCoreApplication is enough: the controller and model are used with no widgets.
QTEST_GUILESS_MAIN(TrackAddingTest)
#include "TrackAddingTest.moc"
