// Keyboard use, focus inside the overlays, several tracks at once and their order.
#include "tests/app/WindowTest.h"

using namespace window_test;

void WindowTest::focusStaysInsideOverlay_data() {
    // Each row names an overlay and how many distinct controls Tab and Shift+Tab may reach inside
    // it.
    QTest::addColumn<Shown>("which");
    QTest::addColumn<int>("controls");
    QTest::newRow("properties") << Shown::Properties
                                << 9; // name, volume, length, night, 2 hours, Details, Save, Cancel
    // The information overlay has one control to take the keyboard.
    QTest::newRow("information") << Shown::Info << 1;
    QTest::newRow("question") << Shown::Question << 3; // New, Legacy, Cancel
    // The progress overlay also has a single control.
    QTest::newRow("progress") << Shown::Progress << 1;
}

// Once an overlay is shown, Tab and Shift+Tab cycle only through its own controls, whatever had
// the keyboard before.
void WindowTest::focusStaysInsideOverlay() {
    QFETCH(Shown, which);
    QFETCH(int, controls);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    // Three tracks give "Remove selected" something to remove if a key slipped through to it.
    for (int i = 0; i < 3; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    // The focus starts on "Remove selected", so a key that leaked out of the overlay would act on
    // it.
    f.Find("button2")->forceActiveFocus(Qt::TabFocusReason);
    ShowOverlay(*f.window, which);
    QQuickItem* overlay = f.Find(OverlayName(which));
    // Showing the overlay moves the keyboard into it; polled since the focus may move a little
    // later.
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), overlay));

    QSet<QQuickItem*> visited;
    // Twenty presses each way go round even the nine controls of the properties box more than
    // twice, so wrapping at both ends is exercised.
    for (int i = 0; i < 40; ++i) {
        const bool back = i >= 20; // 20 times Tab, then 20 times Shift+Tab
        // Qt reports Shift+Tab as Backtab with Shift held, so both are sent together.
        QTest::keyClick(f.Window(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QQuickItem* focus = f.Window()->activeFocusItem();
        // The failure message says which press took the focus out.
        QVERIFY2(Inside(focus, overlay), qPrintable(QStringLiteral("key %1 left the overlay").arg(i)));
        visited << focus;
    }
    // The set counts each control once; matching the expected number means every control was
    // reached and nothing else.
    QCOMPARE(visited.size(), controls);
    // Space presses what has the focus inside, never "Remove selected" beneath.
    if (which != Shown::Progress && which != Shown::Question) {
        // Only the properties and information overlays get this press.
        QTest::keyClick(f.Window(), Qt::Key_Space);
    }
    // Three tracks and an empty undo history show that nothing beneath the overlay acted.
    QCOMPARE(f.window->StationList().count(), 3);
    QVERIFY(!f.window->undo()->canUndo());
}

void WindowTest::escapeAndReturnPerOverlay_data() {
    QTest::addColumn<Shown>("which");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name"); // of the edited track afterwards
    // How many times the yes and no callbacks of the question must have run.
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("no");
    // Keys are stored as ints and turned back into Qt::Key when pressed.
    const int esc = Qt::Key_Escape;
    const int ret = Qt::Key_Return;
    QTest::newRow("properties, Escape cancels") << Shown::Properties << esc << "t1" << 0 << 0;
    // Return keeps the edited name; Escape in the row above throws it away.
    QTest::newRow("properties, Return saves") << Shown::Properties << ret << "t1 edited" << 0 << 0;
    QTest::newRow("information, Escape closes") << Shown::Info << esc << "t1" << 0 << 0;
    QTest::newRow("information, Return closes") << Shown::Info << ret << "t1" << 0 << 0;
    QTest::newRow("question, Escape answers neither") << Shown::Question << esc << "t1" << 0 << 0;
    // Return answers yes, running its callback once; no row ever expects the no callback to run.
    QTest::newRow("question, Return presses yes") << Shown::Question << ret << "t1" << 1 << 0;
}

// Escape and Return close each overlay, saving or answering only where the row says so.
void WindowTest::escapeAndReturnPerOverlay() {
    QFETCH(Shown, which);
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(int, yes);
    QFETCH(int, no);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    int yesRuns = 0;
    int noRuns = 0;
    // The question is opened through OpenAskDialog with counting callbacks, so the test sees which
    // answer ran.
    if (which == Shown::Question) {
        f.window->OpenAskDialog(
            "Package type", "Which?", "New", "Legacy", [&] { ++yesRuns; }, [&] { ++noRuns; });
    } else {
        ShowOverlay(*f.window, which);
    }
    QQuickItem* overlay = f.Find(OverlayName(which));
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), overlay));
    if (which == Shown::Properties) {
        // The name is changed in the properties model after the overlay has the keyboard, so the
        // key alone decides whether it is kept.
        f.window->properties()->setName(QStringLiteral("t1 edited"));
    }
    // The stored int is cast back to the key it was made from.
    QTest::keyClick(f.Window(), Qt::Key(key));
    QTRY_VERIFY(!overlay->isVisible());
    // The name is checked on the track at index 1: the saving row expects "t1 edited", all others
    // "t1".
    QCOMPARE(QString::fromStdString(f.window->StationList().at(1).Name), name);
    QCOMPARE(yesRuns, yes);
    QCOMPARE(noRuns, no);
    // The keyboard is back on the main screen.
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), f.Find("mainGrid")));
}

// Deleting three scattered rows and taking it back puts each track in its old place with all its
// fields and the same selection.
void WindowTest::deleteRemovesSelectedAndUndoRestoresInPlace() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 6; ++i) {
        // The volumes run from -1 down to -6, so t4's -5 can show that undo restores more than
        // names.
        f.window->StationList().Append(Track("t" + std::to_string(i), -1.0f - float(i)));
    }
    ListEntry edited = f.window->StationList().at(3);
    // A condition on t3 that undo must bring back along with the track.
    edited.Condition = "night";
    f.window->StationList().StoreAt(3, edited);
    QTRY_VERIFY(f.Find("mainListRow5"));
    // Three rows by the pointer (one with Control, a range with Shift), Delete by key.
    f.Click("mainListRow1");
    // Waiting past the double-click interval keeps the next click from being read as the second
    // half of a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    f.Click("mainListRow3", Qt::ControlModifier);
    f.Click("mainListRow4", Qt::ControlModifier);
    // Row 1 from the plain click, rows 3 and 4 added by Control.
    QCOMPARE(f.window->trackSelection()->rows(), (QList<int>{1, 3, 4}));
    QVERIFY(f.Find("mainList")->hasActiveFocus());
    // Delete acts because the list has the keyboard, as checked just above.
    QTest::keyClick(f.Window(), Qt::Key_Delete);
    auto names = [&] { return TrackNames(*f.window); };
    // With rows 1, 3 and 4 gone, t0, t2 and t5 remain.
    QCOMPARE(names(), (QStringList{"t0", "t2", "t5"}));
    QCOMPARE(f.window->trackSelection()->rows(), QList<int>{1}); // the next track, for another Delete

    // One Ctrl+Z puts all three back at their old indexes, not at the end.
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(), (QStringList{"t0", "t1", "t2", "t3", "t4", "t5"}));
    QCOMPARE(f.window->StationList().at(3).Condition, std::string("night"));
    QCOMPARE(f.window->StationList().at(4).Volume, -5.0f);
    // The selection returns to the deleted rows.
    QCOMPARE(f.window->trackSelection()->rows(), (QList<int>{1, 3, 4}));
    // The delete was the only recorded step, so after taking it back nothing is left to undo.
    QVERIFY(!f.window->undo()->canUndo());
    // "Remove selected" removes them all as well.
    f.Click("button2");
    // The button removes the restored selection of rows 1, 3 and 4 just as Delete did.
    QCOMPARE(names(), (QStringList{"t0", "t2", "t5"}));
}

void WindowTest::reorderingReachesTheListFile_data() {
    QTest::addColumn<bool>("drag");
    QTest::newRow("Alt+Down") << false;
    QTest::newRow("drag") << true;
}

void WindowTest::reorderingReachesTheListFile() {
    // The same move is made either by the keyboard or by the pointer.
    QFETCH(bool, drag);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 4; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow3"));
    if (drag) {
        // t0 goes below t2: pressed on its row, dragged to the lower half of t2's.
        QQuickItem* from = f.Find("mainListRow0");
        QQuickItem* to = f.Find("mainListRow2");
        // Sixty pixels in and halfway down the first row, well inside it.
        const QPoint start = from->mapToScene(QPointF(60, from->height() / 2)).toPoint();
        // Three quarters down the third row lies in its lower half, which drops the track below
        // t2.
        const QPoint end = to->mapToScene(QPointF(60, to->height() * 0.75)).toPoint();
        QTest::mousePress(f.Window(), Qt::LeftButton, {}, start);
        // Eight steps rather than one jump, so the drag starts and the drop line can follow the
        // pointer.
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(f.Window(), start + (end - start) * step / 8);
        }
        // The drop line shows while dragging and hides after the release.
        QVERIFY(f.Find("mainListDropLine")->isVisible());
        QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, end);
        QVERIFY(!f.Find("mainListDropLine")->isVisible());
    } else {
        f.Click("mainListRow0");
        // Each Alt+Down moves the selected track down one place: t0 goes from index 0 to 1, then
        // to 2.
        QTest::keyClick(f.Window(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(f.Window(), Qt::Key_Down, Qt::AltModifier);
    }
    // The selection follows the moved track to index 2.
    QCOMPARE(f.window->SelectedIndex(), 2);
    // The list file is read only after the window is closed.
    f.Click("closeButton");
    // t0 now sits after t1 and t2, and t3 stays at the end.
    QCOMPARE(ListFileNames(QDir(f.dir.path()).filePath(QStringLiteral("Wavelore.xml"))),
             (QStringList{"t1", "t2", "t0", "t3"}));
}

void WindowTest::statusText_data() {
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("orange");
    // Each added track counts as three minutes: none gives 0:00, one gives 3:00.
    QTest::newRow("empty") << 0 << QStringLiteral("0 tracks \u00B7 0:00") << false;
    QTest::newRow("one") << 1 << QStringLiteral("1 track \u00B7 3:00") << false;
    // 90 × 3 = 270 minutes, shown as 4:30:00; at this count the text is still white.
    QTest::newRow("90, the Legacy limit") << 90 << QStringLiteral("90 tracks \u00B7 4:30:00") << false;
    // 91 × 3 = 273 minutes, shown as 4:33:00; one past 90 turns the text orange.
    QTest::newRow("91") << 91 << QStringLiteral("91 tracks \u00B7 4:33:00") << true;
}

// The status line counts the tracks and their total time, and its colour marks a count past 90.
void WindowTest::statusText() {
    QFETCH(int, tracks);
    QFETCH(QString, text);
    QFETCH(bool, orange);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < tracks; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QQuickItem* status = f.Find("listStatus");
    QCOMPARE(PropertyText(status), text);
    QCOMPARE(status->property("color").value<QColor>(),
             orange ? QColor(0xF2, 0x8C, 0x28) : QColor(Qt::white));
    // Right-aligned on the help link's line.
    QQuickItem* link = f.Find("helpLink");
    // The vertical centres of the status and the help link may differ by at most 3 pixels.
    QVERIFY(qAbs(status->mapToScene(QPointF(0, status->height() / 2)).y() -
                 link->mapToScene(QPointF(0, link->height() / 2)).y()) <= 3);
    // The status text ends at exactly x 560 in window coordinates.
    QCOMPARE(status->mapToScene(QPointF(status->width(), 0)).x(), 560.0);
}

void WindowTest::listKeysAndShortcuts() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 5; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    // The list has the keyboard from here on, with nothing selected yet.
    f.Find("mainList")->forceActiveFocus(Qt::TabFocusReason);
    auto rows = [&] { return f.window->trackSelection()->rows(); };
    // With nothing selected, the first Down selects row 0.
    QTest::keyClick(f.Window(), Qt::Key_Down);
    QCOMPARE(rows(), QList<int>{0});
    QTest::keyClick(f.Window(), Qt::Key_Down);
    // Down moves to row 1, and Shift+Down extends to row 2, giving rows 1 and 2.
    QTest::keyClick(f.Window(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(rows(), (QList<int>{1, 2}));
    // Ctrl+End moves to the last row and adds it without dropping the two already selected.
    QTest::keyClick(f.Window(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(rows(), (QList<int>{1, 2, 4}));
    // A plain Up from row 4 moves to row 3 and leaves it alone selected.
    QTest::keyClick(f.Window(), Qt::Key_Up);
    QCOMPARE(rows(), QList<int>{3});
    // Space plays the selected track and leaves the selection alone; this one's file is
    // missing, which a message says, and Escape closes it.
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(rows(), QList<int>{3});
    // Space plays rather than edits, so the properties box stays closed.
    QVERIFY(!f.window->GridDialogProps().visible());
    QTRY_VERIFY(f.window->GridDialogInfo().visible()); // once the file was tried, off the window's thread
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogInfo().visible());
    // Closing the message gives the keyboard back to the list.
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    // F2 edits the current track; Escape closes.
    QTest::keyClick(f.Window(), Qt::Key_F2);
    // F2 opens the properties box on the current track, t3.
    QVERIFY(f.window->GridDialogProps().visible());
    QCOMPARE(f.window->properties()->name(), QStringLiteral("t3"));
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogProps().visible());
    // Ctrl+Shift+S and Ctrl+E ask the package type; not while an overlay is shown.
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    // Ctrl+E opens the package question.
    QTest::keyClick(f.Window(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(f.window->GridDialogAsk().visible());
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible());
    // Ctrl+Shift+S opens the same question.
    QTest::keyClick(f.Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.window->GridDialogAsk().visible());
    // An information message is put over the question.
    f.window->OpenInfoDialog("Info", "over the question");
    // Ctrl+Z with the overlays up leaves all five tracks in place.
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.window->StationList().count(), 5);
    // The buttons tell their keys.
    QCOMPARE(f.Find("button3")->property("tip").toString(), QStringLiteral("Add music files (Ctrl+O)"));
    QVERIFY(f.Find("button2")->property("tip").toString().contains(QStringLiteral("Delete")));
    QVERIFY(f.Find("button1")->property("tip").toString().contains(QStringLiteral("Ctrl+Shift+S")));
}

void WindowTest::emptyHintAndFileDragHighlight() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    QQuickItem* hint = f.Find("mainListEmptyHint");
    // With no tracks the hint is shown.
    QVERIFY(hint->isVisible());
    QCOMPARE(PropertyText(hint), QStringLiteral("Drop music files here, or use Add music"));
    QQuickItem* frame = f.Find("mainListFrame");
    QMimeData files;
    // The file need not exist; the drag carries only its URL.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.wem"))});
    // A drag entering over the list, sent straight to the window.
    QDragEnterEvent enter(f.Center("mainList"), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &enter);
    // The frame's border turns orange while files hover over it.
    QCOMPARE(frame->property("border").value<QObject*>()->property("color").value<QColor>(),
             QColor(0xF2, 0x8C, 0x28));
    QDragLeaveEvent leave;
    QGuiApplication::sendEvent(f.Window(), &leave);
    // Leaving takes the orange away.
    QVERIFY(frame->property("border").value<QObject*>()->property("color").value<QColor>() !=
            QColor(0xF2, 0x8C, 0x28));
    f.window->StationList().Append(Track("t0"));
    // One track is enough to hide the hint.
    QTRY_VERIFY(!hint->isVisible());
}

// Disabling the hour boxes by night only shows as a half-faded frame.
void WindowTest::disabledHourBoxesLookDisabled() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->Animation(true, f.window->GridDialogProps());
    QQuickItem* frame = FindItem(f.Find("propMinHour"), QLatin1String("outerRectangle"));
    // Enabled, the hour box's frame is fully opaque.
    QCOMPARE(frame->opacity(), 1.0);
    // Night only disables the hour boxes.
    f.window->properties()->setOnlyNight(true);
    QVERIFY(!f.Find("propMinHour")->isEnabled());
    // A disabled hour box shows its frame at half opacity, while the volume box stays at full.
    QCOMPARE(frame->opacity(), 0.5);
    QCOMPARE(FindItem(f.Find("propVolume"), QLatin1String("outerRectangle"))->opacity(), 1.0);
}

// Added files come in selected and in view, one Ctrl+Z takes the whole batch out again, and
// taking back "Copy volume to all" leaves the selection as it was.
void WindowTest::addingIsSelectedAndUndoable() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    // Thirty tracks at -5 push the added files below the first screenful, so scrolling them into
    // view is tested.
    for (int i = 0; i < 30; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i), -5.0f));
    }
    QList<QUrl> files;
    for (const char* name : {"new one.wem", "new two.wem"}) {
        const QString path = f.dir.filePath(QLatin1String(name));
        // A WEM header sized for the whole file, then padded with 'x' to that length so header and
        // file size agree.
        const std::vector<std::uint8_t> header = testsupport::WemHeader(testsupport::kWemHeaderSize + 24000);
        QByteArray bytes(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
        bytes.resize(qsizetype(testsupport::kWemHeaderSize + 24000), 'x');
        QVERIFY(testsupport::WriteFile(path, bytes));
        files << QUrl::fromLocalFile(path);
    }
    // Both files are handed over at once, so they form one batch for the undo below.
    f.window->listView1_DragDrop(true, files);
    // Polled, since the tracks need not be in the list when the call returns.
    QTRY_COMPARE(f.window->StationList().count(), 32);
    QCOMPARE(f.window->selection()->selectedRows().size(), 2);
    // Both added tracks are selected and the current one is the first, at index 30.
    QCOMPARE(f.window->SelectedIndex(), 30);
    QTRY_VERIFY(f.Find("mainListRow31") && f.Find("mainListRow31")->isVisible());
    QQuickItem* list = f.Find("mainList");
    QQuickItem* added = f.Find("mainListRow30");
    // The first added row lies at or below the top of the visible content, so the view has
    // scrolled to it.
    QVERIFY(added->y() >= list->property("contentY").toReal());

    // One undo takes out the whole batch of two.
    f.window->UndoListChange();
    QCOMPARE(f.window->StationList().count(), 30);

    f.window->SelectTrack(3, Qt::NoModifier);
    // Track 3 gets a volume of -2 that the copy spreads to the rest.
    f.window->StationList().StoreAt(3, Track("t3", -2.0f));
    f.window->copyVolumeToAllMusicFilesToolStripMenuItem_Click();
    QCOMPARE(f.window->StationList().at(10).Volume, -2.0f);
    f.window->UndoListChange();
    // Undo brings back -5 on the other tracks.
    QCOMPARE(f.window->StationList().at(10).Volume, -5.0f);
    QCOMPARE(f.window->selection()->selectedRows().size(), 1);
    // The selection is still track 3 alone, as before the copy.
    QCOMPARE(f.window->SelectedIndex(), 3);
}

// Ctrl+Shift+Z and Ctrl+Y make a taken-back change again, with the selection it left; not
// while an overlay's text box has the keyboard, and not after a new change.
void WindowTest::redoKeysMakeTheChangeAgain() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 5; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow4"));
    auto names = [&] { return TrackNames(*f.window).join(QLatin1Char(' ')); };
    auto rows = [&] { return f.window->trackSelection()->rows(); };
    // Ctrl+Shift+Z, the first of the two redo keys.
    const auto redo = Qt::ControlModifier | Qt::ShiftModifier;
    f.Click("mainListRow1");
    // Deleting t1 leaves t0 t2 t3 t4 with row 1, now t2, selected.
    QTest::keyClick(f.Window(), Qt::Key_Delete);
    // Alt+Down moves t2 below t3, and the selection follows to row 2.
    QTest::keyClick(f.Window(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 t4"));
    QCOMPARE(rows(), QList<int>{2});
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    // Two undos take back the move and then the delete, reselecting the restored t1.
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(), QStringLiteral("t0 t1 t2 t3 t4"));
    QCOMPARE(rows(), QList<int>{1});

    // Ctrl+Shift+Z redoes the delete, with row 1 selected as that step left it.
    QTest::keyClick(f.Window(), Qt::Key_Z, redo);
    QCOMPARE(names(), QStringLiteral("t0 t2 t3 t4"));
    QCOMPARE(rows(), QList<int>{1});
    // Ctrl+Y redoes the move, with the selection on row 2 as that step left it.
    QTest::keyClick(f.Window(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 t4"));
    QCOMPARE(rows(), QList<int>{2});
    QTest::keyClick(f.Window(), Qt::Key_Y, Qt::ControlModifier); // nothing left to redo
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 t4"));

    // A renamed track: the redo keys belong to the name box while the overlay is open; on
    // the list they bring the new name back and leave the selection alone.
    QTest::keyClick(f.Window(), Qt::Key_F2);
    QVERIFY(f.window->GridDialogProps().visible());
    // The box opened on the current track, t2 at index 2; End moves to the end of its name.
    QTest::keyClick(f.Window(), Qt::Key_End);
    // Typed after the name, so that track becomes "t2 live".
    Type(f.Window(), " live");
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QTRY_VERIFY(!f.window->GridDialogProps().visible());
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 live t4"));
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    // Ctrl+Z on the list takes back the rename.
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 t4"));
    QTest::keyClick(f.Window(), Qt::Key_F2);
    QVERIFY(f.window->GridDialogProps().visible());
    // In the open box both redo keys go to the name box, so the list keeps the old name.
    QTest::keyClick(f.Window(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(f.Window(), Qt::Key_Z, redo);
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 t4"));
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogProps().visible());
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    // Another row is selected so the redo can be seen to leave it alone.
    f.window->SelectTrack(0, Qt::NoModifier);
    QTest::keyClick(f.Window(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(names(), QStringLiteral("t0 t3 t2 live t4"));
    QCOMPARE(rows(), QList<int>{0});

    // A new change after Ctrl+Z: nothing to make again.
    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z took the rename back; Delete then removes row 0, t0, and this new change empties the
    // redo history.
    QTest::keyClick(f.Window(), Qt::Key_Delete);
    QCOMPARE(names(), QStringLiteral("t3 t2 t4"));
    QVERIFY(!f.window->undo()->canRedo());
    QTest::keyClick(f.Window(), Qt::Key_Y, Qt::ControlModifier);
    // Neither redo key brings anything back.
    QTest::keyClick(f.Window(), Qt::Key_Z, redo);
    QCOMPARE(names(), QStringLiteral("t3 t2 t4"));
    // The "Remove selected" tip tells of Ctrl+Shift+Z.
    QVERIFY(f.Find("button2")->property("tip").toString().contains(QStringLiteral("redo with Ctrl+Shift+Z")));
}

// The game buttons have the keyboard from the start; the arrows move between them, and Ctrl+Q
// closes the window as its close button does.
void WindowTest::gameButtonsTakeTheKeyboardAndCtrlQQuits() {
    Fixture f;
    // The first game button holds the keyboard when the window opens.
    QTRY_VERIFY(f.Find("buttonFC5")->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_Down);
    QVERIFY(f.Find("buttonFCND")->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_Down);
    // Down from the third button wraps to the first.
    QTest::keyClick(f.Window(), Qt::Key_Down);
    QVERIFY(f.Find("buttonFC5")->hasActiveFocus());
    // Up from the first wraps to the third.
    QTest::keyClick(f.Window(), Qt::Key_Up);
    QVERIFY(f.Find("buttonFC6")->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_Return);
    // Return chooses the focused game, whose code is 8.
    QTRY_COMPARE(f.window->gameCode(), 8);
    QTest::keyClick(f.Window(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q hides the window just as the close button does.
    QTRY_VERIFY(!f.Window()->isVisible());
}
