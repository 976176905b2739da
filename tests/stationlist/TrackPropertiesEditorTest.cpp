/*
 * Drives TrackPropertiesEditor over a StationListModel built from made-up tracks, checking what
 * Open puts in the editor's boxes, what Close writes back into the list and what CopyVolumeToAll
 * spreads. Each test appends tracks, builds the editor over the list, opens a row, changes boxes
 * through the setters and ends with Close, given a button tag and a row. The test then compares
 * the list entry field by field. Data-driven tests supply rows through QTest columns, fetched with
 * QFETCH or compared by column name with QTEST.
 */
#include "stationlist/qt/TrackPropertiesEditor.h"

#include "stationlist/qt/StationListModel.h"
#include "tests/support/Tracks.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Every test track gets a tooltip made of its name and a line that looks like a file's format
// info, so a test can check that editing leaves the tooltip alone; the file name is left to
// MadeUpTrack's /music/<name>.wem.
ListEntry Track(const std::string& name, float volume, std::int32_t duration, const std::string& condition) {
    return testsupport::MadeUpTrack(name, volume, duration, condition,
                                    name + "\nRIFF WAVE 1 channel 48000 Hz\n");
}

// Close takes the pressed button's tag as a string; these are the two tags the tests pass, and
// only kSave with a row inside the list writes anything back.
const QString kSave = QStringLiteral("0");
const QString kCancel = QStringLiteral("1");

} // namespace

class TrackPropertiesEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Opening shows the track in the boxes (clamped, whole hours); Save without a change
    // stores what the boxes then hold.
    void openAndSaveUnchanged_data() {
        // The first three columns make the track, the next five are what the editor shows after
        // Open, and the last four are what the list holds after Save; QTEST looks the expected
        // columns up by name.
        QTest::addColumn<float>("volume");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<double>("shownVolume");
        QTest::addColumn<int>("shownLength");
        QTest::addColumn<int>("minHour");
        QTest::addColumn<int>("maxHour");
        QTest::addColumn<float>("savedVolume");
        QTest::addColumn<int>("savedDuration");
        QTest::addColumn<QString>("savedCondition");
        QTest::addColumn<QString>("savedConditionR");

        QTest::newRow("range 7-12") << -8.0f << 184 << "7-12" << -8.0 << 184 << 7 << 12 << -8.0f << 184
                                    << "7-12"
                                    << "From 7h to 12h";
        QTest::newRow("tenth shown as it is")
            << -4.3f << 30 << "0-23" << -4.3 << 30 << 0 << 23 << -4.3f << 30 << "0-23"
            << "From 0h to 23h";
        // The box rounds -6.27 to one decimal for display, yet saving without touching it keeps
        // -6.27 in the list, so an unchanged volume is not replaced by its rounded form.
        QTest::newRow("finer than a tenth kept, shown rounded")
            << -6.27f << 30 << "0-23" << -6.3 << 30 << 0 << 23 << -6.27f << 30 << "0-23"
            << "From 0h to 23h";
        // Blanks around the hours and a plus sign are still read as numbers, and the stored
        // condition is written back tidy as 7-12.
        QTest::newRow("blanks and signs in hours")
            << 0.0f << 30 << " +7 - 12 " << 0.0 << 30 << 7 << 12 << 0.0f << 30 << "7-12"
            << "From 7h to 12h";
        // Out-of-range values are clamped on opening: volume to -20, length to 10000 and both
        // hours to 23, and the save then stores the clamped values, not the originals.
        QTest::newRow("too quiet, too long, late hours")
            << -30.0f << 20000 << "25-30" << -20.0 << 10000 << 23 << 23 << -20.0f << 10000 << "23-23"
            << "From 23h to 23h";
        // A length of 0 is raised to the lowest box value, 1, and a volume of +25 is cut to 20.
        QTest::newRow("too loud, no length")
            << 25.0f << 0 << "3-4" << 20.0 << 1 << 3 << 4 << 20.0f << 1 << "3-4"
            << "From 3h to 4h";
        // Only the lowercase word night marks a night track (see nightTrackKeepsTheEarlierHours);
        // Night with a capital is read as an hour range without a dash and falls back to the whole
        // day, 0-23.
        QTest::newRow("no dash") << -8.0f << 60 << "Night" << -8.0 << 60 << 0 << 23 << -8.0f << 60 << "0-23"
                                 << "From 0h to 23h";
        // A single hour becomes the start, and the missing end defaults to 23, as it does for an
        // empty piece after the dash.
        QTest::newRow("one hour only") << -8.0f << 60 << "7" << -8.0 << 60 << 7 << 23 << -8.0f << 60 << "7-23"
                                       << "From 7h to 23h";
        QTest::newRow("empty last piece")
            << -8.0f << 60 << "5-" << -8.0 << 60 << 5 << 23 << -8.0f << 60 << "5-23"
            << "From 5h to 23h";
        // Pieces that are not numbers fall back to 0 and 23.
        QTest::newRow("words") << -8.0f << 60 << "dawn-dusk" << -8.0 << 60 << 0 << 23 << -8.0f << 60 << "0-23"
                               << "From 0h to 23h";
    }
    void openAndSaveUnchanged() {
        QFETCH(float, volume);
        QFETCH(int, duration);
        QFETCH(QString, condition);
        StationListModel list;
        list.Append(Track("first", -8.0f, 10, "0-23"));
        list.Append(Track("edited", volume, duration, condition.toStdString()));
        TrackPropertiesEditor editor(list);

        // Row 1 is opened so the test also proves the editor reads and writes the row it is given;
        // the last check shows row 0 left as it was.
        QVERIFY(editor.Open(1));
        QCOMPARE(editor.name(), QStringLiteral("edited"));
        QTEST(editor.volumeShown(), "shownVolume");
        QTEST(editor.length(), "shownLength");
        QCOMPARE(editor.onlyNight(), false);
        QTEST(editor.minHour(), "minHour");
        QTEST(editor.maxHour(), "maxHour");
        QVERIFY(editor.hoursEnabled());

        // Nothing was set between Open and Close, so what lands in the list comes only from Open's
        // reading of the track.
        editor.Close(kSave, 1);
        const ListEntry& saved = list.at(1);
        QTEST(saved.Volume, "savedVolume");
        QTEST(saved.Duration, "savedDuration");
        QTEST(QString::fromStdString(saved.Condition), "savedCondition");
        QTEST(QString::fromStdString(saved.ConditionR), "savedConditionR");
        QCOMPARE(saved.Name, "edited");
        QCOMPARE(list.at(0), Track("first", -8.0f, 10, "0-23"));
    }

    // Opening a night track does not touch the hour boxes, so they keep whatever the track opened
    // before put there; on a fresh editor that is 0 and 0, not the 0-23 a range track would get.
    void nightTrackKeepsTheEarlierHours() {
        StationListModel list;
        list.Append(Track("range", -8.0f, 60, "7-12"));
        list.Append(Track("night", -8.0f, 60, "night"));
        TrackPropertiesEditor editor(list);

        QVERIFY(editor.Open(1)); // nothing opened before: the boxes' own 0 and 0
        QVERIFY(editor.onlyNight());
        QCOMPARE(qMakePair(editor.minHour(), editor.maxHour()), qMakePair(0, 0));

        // Opening the 7-12 track first fills the hour boxes, and the night track then leaves them
        // as they are.
        QVERIFY(editor.Open(0));
        QVERIFY(editor.Open(1));
        QVERIFY(editor.onlyNight());
        QCOMPARE(qMakePair(editor.minHour(), editor.maxHour()), qMakePair(7, 12));
        QVERIFY(editor.hoursEnabled()); // the overlay has just enabled all its controls

        // Unticking and ticking the night box again is what disables the hour boxes; opening a
        // night track by itself leaves them enabled.
        editor.setOnlyNight(false);
        QVERIFY(editor.hoursEnabled());
        editor.setOnlyNight(true);
        QVERIFY(!editor.hoursEnabled());
        editor.Close(kSave, 1);
        // Saving with the box ticked stores the word night, not the hours shown in the boxes.
        QCOMPARE(list.at(1).Condition, "night");
    }

    void tickingNightStoresNight() {
        StationListModel list;
        list.Append(Track("a", -8.0f, 60, "7-12"));
        TrackPropertiesEditor editor(list);
        QVERIFY(editor.Open(0));
        // The spy is attached after Open, so it counts only the change made by ticking the night
        // box: exactly one signal.
        QSignalSpy enabled(&editor, &TrackPropertiesEditor::hoursEnabledChanged);
        editor.setOnlyNight(true);
        QVERIFY(!editor.hoursEnabled());
        QCOMPARE(enabled.count(), 1);
        editor.setMinHour(3); // ignored while the night box is ticked
        editor.Close(kSave, 0);
        QCOMPARE(list.at(0).Condition, "night");
        // ConditionR is the readable form the list shows, made from the stored condition.
        QCOMPARE(list.at(0).ConditionR, "Only during night time");
    }

    void reversedRangeIsStoredAsGiven() {
        StationListModel list;
        list.Append(Track("a", -8.0f, 60, "0-23"));
        TrackPropertiesEditor editor(list);
        QVERIFY(editor.Open(0));
        // 20 then 5 gives a start later than the end; the editor neither swaps nor rejects them,
        // and the text form reads From 20h to 5h.
        editor.setMinHour(20);
        editor.setMaxHour(5);
        editor.Close(kSave, 0);
        QCOMPARE(list.at(0).Condition, "20-5");
        QCOMPARE(list.at(0).ConditionR, "From 20h to 5h");
    }

    void renameKeepsFileAndTooltip() {
        StationListModel list;
        list.Append(Track("old name", -8.0f, 60, "0-23"));
        TrackPropertiesEditor editor(list);
        QVERIFY(editor.Open(0));
        // A non-ASCII name checks that the QString set here becomes the matching UTF-8 bytes in
        // the std::string the entry holds.
        editor.setName(QStringLiteral("Neuer Name \u266B"));
        editor.setVolume(-3.0);
        editor.setLength(200);
        editor.Close(kSave, 0);
        const ListEntry& saved = list.at(0);
        QCOMPARE(saved.Name, "Neuer Name \xE2\x99\xAB");
        QCOMPARE(saved.Volume, -3.0f);
        QCOMPARE(saved.Duration, 200);
        // File name and tooltip are not editable: they must stay what MadeUpTrack and Track gave
        // the entry, even when the name changes.
        QCOMPARE(saved.FileName, "/music/old name.wem");
        QCOMPARE(saved.Tooltip, "old name\nRIFF WAVE 1 channel 48000 Hz\n");
    }

    // Three ways Close must leave the list alone: the cancel tag on a valid row, and the save tag
    // with no row (-1) or with a row past the single entry.
    void cancelOrNoSelectionChangesNothing_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("selectedAtClose");
        QTest::newRow("cancel") << kCancel << 0;
        QTest::newRow("save, nothing selected") << kSave << -1;
        QTest::newRow("save, past the end") << kSave << 1;
    }
    void cancelOrNoSelectionChangesNothing() {
        QFETCH(QString, tag);
        QFETCH(int, selectedAtClose);
        StationListModel list;
        const ListEntry original = Track("a", -8.0f, 60, "7-12");
        list.Append(original);
        TrackPropertiesEditor editor(list);
        QVERIFY(editor.Open(0));
        // Every box is changed, so any write made by Close would show in the comparison below.
        editor.setName(QStringLiteral("b"));
        editor.setVolume(5);
        editor.setLength(9);
        editor.setMinHour(1);
        editor.setMaxHour(2);
        editor.setOnlyNight(true);

        // No dataChanged may be emitted either, so views are never told of a change that did not
        // happen.
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        editor.Close(tag, selectedAtClose);
        QCOMPARE(list.at(0), original);
        QCOMPARE(changed.count(), 0);
    }

    void openWithoutSelectionDoesNothing() {
        StationListModel list;
        list.Append(Track("a", -8.0f, 60, "7-12"));
        TrackPropertiesEditor editor(list);
        // Open refuses -1 and any row past the end, returning false and leaving every box at its
        // default: an empty name and hours 0 and 0.
        QVERIFY(!editor.Open(-1));
        QVERIFY(!editor.Open(1));
        QCOMPARE(editor.name(), QString());
        QCOMPARE(qMakePair(editor.minHour(), editor.maxHour()), qMakePair(0, 0));
    }

    void copyVolumeToAll_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<float>>("volumes");
        // With row 1 selected, its -3 volume is copied to all three tracks; a missing or
        // out-of-range row leaves each volume as it was.
        QTest::newRow("second track selected") << 1 << QList<float>{-3.0f, -3.0f, -3.0f};
        QTest::newRow("no selection") << -1 << QList<float>{-8.0f, -3.0f, 4.5f};
        QTest::newRow("past the end") << 3 << QList<float>{-8.0f, -3.0f, 4.5f};
    }
    void copyVolumeToAll() {
        QFETCH(int, selected);
        StationListModel list;
        list.Append(Track("a", -8.0f, 60, "0-23"));
        list.Append(Track("b", -3.0f, 60, "night"));
        list.Append(Track("c", 4.5f, 60, "1-2"));
        TrackPropertiesEditor editor(list);
        editor.CopyVolumeToAll(selected);
        QList<float> volumes;
        for (const ListEntry& track : list.entries()) {
            volumes.append(track.Volume);
        }
        QTEST(volumes, "volumes");
        // Copying a volume touches nothing else, here the night condition of the second track.
        QCOMPARE(list.at(1).Condition, "night");
    }

    // A track whose numbers the list file holds as unreadable text keeps that text until the
    // user sets a number: Save sets both, copying a volume sets the volume; an unreadable
    // volume is nothing to copy.
    void numbersTheListFileHeldAsTextAreReplacedWhenSet() {
        StationListModel list;
        ListEntry unreadable = Track("a", -8.0f, 60, "0-23");
        // Kept holds the list file's text for a field it could not read as a number; the track is
        // appended twice so that row 1 can show what copying does to such text.
        unreadable.Kept.volume = "loud";
        unreadable.Kept.duration = "long";
        list.Append(unreadable);
        list.Append(unreadable);
        list.Append(Track("c", 4.5f, 60, "1-2"));
        TrackPropertiesEditor editor(list);

        // Row 0's volume is unreadable text, so there is nothing to copy and row 1 keeps its text.
        editor.CopyVolumeToAll(0);
        QCOMPARE(list.at(1).Kept.volume, std::optional<std::string>("loud"));
        // Copying row 2's 4.5 replaces row 1's kept volume text, but its kept duration, which
        // copying does not set, survives.
        editor.CopyVolumeToAll(2);
        QCOMPARE(list.at(1).Kept.volume, std::nullopt);
        QCOMPARE(list.at(1).Volume, 4.5f);
        QCOMPARE(list.at(1).Kept.duration, std::optional<std::string>("long"));

        unreadable.Kept.volume = "loud";
        // Row 0 is replaced with the track that holds both kept texts, so the save below starts
        // from an unreadable volume and duration.
        list.StoreAt(0, unreadable);
        QVERIFY(editor.Open(0));
        editor.setVolume(-3.0);
        // Save writes both volume and length from the boxes, so both kept texts go, though only
        // the volume was changed.
        editor.Close(kSave, 0);
        QCOMPARE(list.at(0).Volume, -3.0f);
        QCOMPARE(list.at(0).Kept.volume, std::nullopt);
        QCOMPARE(list.at(0).Kept.duration, std::nullopt);
    }
};

// Runs the tests without a GUI application; the .moc include below builds the Q_OBJECT class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TrackPropertiesEditorTest)
#include "TrackPropertiesEditorTest.moc"
