// The track list: selection, scrolling, context menu, drops, tooltips.
#include "tests/app/WindowTest.h"

#include <QElapsedTimer>

using namespace window_test;

// Each row gives the rows clicked in order, the modifier for each click, the rows selected
// afterwards in ascending order and the expected current index. In every row here that index is
// the lowest selected row: "range from last click" clicks row 1, then Shift+row 3, and expects {1,
// 2, 3} with index 1.
void WindowTest::trackListSelection_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("selectedIndex");
    // Modifiers are kept as int so they fit a QList<int> column; the test turns each back into
    // Qt::KeyboardModifiers.
    const int plain = Qt::NoModifier;
    const int toggle = Qt::ControlModifier;
    const int range = Qt::ShiftModifier;
    QTest::newRow("plain click selects one")
        << QList<int>{1, 3} << QList<int>{plain, plain} << QList<int>{3} << 3;
    QTest::newRow("toggle adds") << QList<int>{3, 1} << QList<int>{plain, toggle} << QList<int>{1, 3} << 1;
    QTest::newRow("toggle removes") << QList<int>{1, 3, 1} << QList<int>{plain, toggle, toggle}
                                    << QList<int>{3} << 3;
    QTest::newRow("range from last click")
        << QList<int>{1, 3} << QList<int>{plain, range} << QList<int>{1, 2, 3} << 1;
    QTest::newRow("range upwards") << QList<int>{3, 0} << QList<int>{plain, range} << QList<int>{0, 1, 2, 3}
                                   << 0;
}

void WindowTest::trackListSelection() {
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, modifiers);
    QFETCH(QList<int>, selected);
    QFETCH(int, selectedIndex);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    // Five tracks give rows 0 to 4, enough for every row the table clicks.
    for (int i = 0; i < 5; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray row = "mainListRow" + QByteArray::number(rows[i]);
        // Rows are delegates the view creates after the model changes, so the lookup waits for
        // them.
        QTRY_VERIFY(f.Find(row.constData()));
        // A press beside the texts still reaches the row.
        QQuickItem* item = f.Find(row.constData());
        // Two hundred pixels into the row, at half its height, away from the start of the texts.
        const QPoint beside = item->mapToScene(QPointF(200, item->height() / 2)).toPoint();
        QTest::mouseClick(f.Window(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers[i]), beside);
        // Waiting past the double-click interval keeps two successive clicks from being read as
        // one double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
    QList<int> got;
    for (const QModelIndex& index : f.window->selection()->selectedRows()) {
        got << index.row();
    }
    // selectedRows gives no fixed order, so the rows are sorted to match the ascending
    // expectation.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, selected);
    QCOMPARE(f.window->SelectedIndex(), selectedIndex);
}

// The four columns fit the list's width (no sideways scrolling), the play condition's
// column holds its longest text, and the header stays at the top while the rows scroll.
void WindowTest::trackListHeaderStaysAndColumnsFit() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    // Forty long names overflow every name cell and give enough rows to scroll; with the night
    // track added, the last row is 40.
    for (int i = 0; i < 40; ++i) {
        f.window->StationList().Append(
            Track("A track with a name far too long for its column " + std::to_string(i)));
    }
    ListEntry night = Track("night");
    night.Condition = "night";
    // ConditionR is derived from the same text through TextCond, so the two fields agree.
    night.ConditionR = TextCond(night.Condition);
    f.window->StationList().Append(night);
    QQuickItem* list = f.Find("mainList");
    QQuickItem* header = f.Find("mainListHeader");
    QTRY_VERIFY(f.Find("rowCells"));
    // A negative contentWidth is accepted, as well as one no wider than the list.
    QCOMPARE(list->property("contentWidth").toReal() <= list->width() ||
                 list->property("contentWidth").toReal() < 0,
             true);
    QVERIFY(!f.Find("mainListHBar"));
    QList<qreal> widths;
    // The header's first child holds the column items; only text items count, and there must be
    // exactly four.
    for (QQuickItem* column : header->childItems().first()->childItems()) {
        if (column->inherits("QQuickText")) {
            widths << column->width();
        }
    }
    QCOMPARE(widths.size(), 4);
    QVERIFY(widths[0] + widths[1] + widths[2] + widths[3] <= list->width());
    // The first column keeps at least 60 pixels even though the names are far longer.
    QVERIFY(widths[0] >= 60);

    const qreal headerTop = header->mapToScene(QPointF(0, 0)).y();
    // Scrolling 300 pixels down must leave the header's scene position unchanged; QTRY gives the
    // view time to settle.
    list->setProperty("contentY", 300.0);
    QTRY_COMPARE(header->mapToScene(QPointF(0, 0)).y(), headerTop);
    // The night track's condition shows whole.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QQuickItem* last = nullptr;
    // positionViewAtEnd makes the view create row 40, far outside the first screen; the assignment
    // inside QTRY keeps that row for the checks below.
    QTRY_VERIFY((last = f.Find("mainListRow40")));
    QQuickItem* row = FindItem(last, QStringLiteral("rowCells"));
    QList<QQuickItem*> cells = row->childItems().first()->childItems();
    // cells[3] is the condition column; the text for "night" must fit without truncation.
    QCOMPARE(PropertyText(cells[3]), QStringLiteral("Only during night time"));
    QVERIFY(!cells[3]->property("truncated").toBool());
    // The name "night" is short, so its cell may or may not be truncated.
    QVERIFY(cells[0]->property("truncated").toBool() || PropertyText(cells[0]) == QStringLiteral("night"));
    QQuickItem* first = nullptr;
    // Scrolling back to originY brings row 0 in again, and its long name must show truncated.
    list->setProperty("contentY", list->property("originY"));
    QTRY_VERIFY((first = f.Find("mainListRow0")));
    QVERIFY(FindItem(first, QStringLiteral("rowCells"))
                ->childItems()
                .first()
                ->childItems()[0]
                ->property("truncated")
                .toBool());
}

void WindowTest::trackListContextMenu() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow2"));
    // The menu is found among the window's QObject children, because Fixture::Find searches only
    // visual items.
    QObject* menu = f.Window()->findChild<QObject*>(QStringLiteral("mainListMenu"));
    QVERIFY(menu);
    QObject* entry =
        f.Window()->findChild<QObject*>(QStringLiteral("copyVolumeToAllMusicFilesToolStripMenuItem"));
    QCOMPARE(entry->property("text").toString(), QStringLiteral("Copy volume to all music files"));

    // A right press on a row selects it for the menu; on a selected row it keeps the selection.
    f.window->SelectTrack(0, Qt::NoModifier);
    // With rows 0 and 2 selected, a right press on the unselected row 1 replaces the selection
    // with row 1 alone.
    f.window->SelectTrack(2, Qt::ControlModifier);
    QTest::mouseClick(f.Window(), Qt::RightButton, {}, f.Center("mainListRow1"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(f.window->SelectedIndex(), 1);
    // The menu is closed, and the test waits for that, so the next opening is a fresh one.
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("opened").toBool());
    // Ctrl adds row 2 to row 1, so the right press on row 2 must keep both rows selected.
    f.window->SelectTrack(2, Qt::ControlModifier);
    QTest::mouseClick(f.Window(), Qt::RightButton, {}, f.Center("mainListRow2"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(f.window->selection()->selectedRows().size(), 2);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("opened").toBool());

    // Below the rows the menu is the list's own.
    QQuickItem* list = f.Find("mainList");
    // Twenty pixels above the list's bottom lies below the three rows, so the press falls on the
    // list itself.
    QTest::mouseClick(f.Window(), Qt::RightButton, {},
                      list->mapToScene(QPointF(100, list->height() - 20)).toPoint());
    QTRY_VERIFY(menu->property("opened").toBool());
}

void WindowTest::trackListSelectionFollowsRemovedRows() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 4; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow3"));
    // Track t3 is selected at row 3; removing row 1 moves it to row 2, and both the index and the
    // orange fill must follow it.
    f.window->SelectTrack(3, Qt::NoModifier);
    f.window->StationList().RemoveAt(1);
    QCOMPARE(f.window->SelectedIndex(), 2);
    const QColor orange(0xF2, 0x8C, 0x28);
    QTRY_COMPARE(f.Find("mainListRow2")->property("color").value<QColor>(), orange);
    // Row 1 now holds t2, which was never selected.
    QVERIFY(f.Find("mainListRow1")->property("color").value<QColor>() != orange);
    // Row 2 is now the selected track itself, so removing it leaves no current track, -1.
    f.window->StationList().RemoveAt(2);
    QCOMPARE(f.window->SelectedIndex(), -1);
}

void WindowTest::trackListTakesOnlyFileDrops() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    const QPoint onList = f.Center("mainList");
    QMimeData files;
    // The file need not exist; the drag enter is judged on carrying local file URLs.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.wem"))});
    QDragEnterEvent withFiles(onList, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &withFiles);
    QVERIFY(withFiles.isAccepted());
    // Although copy and move are both offered, the list chooses copy.
    QCOMPARE(withFiles.dropAction(), Qt::CopyAction);
    // The leave ends the first drag, so the second enter starts with no drag in progress.
    QDragLeaveEvent leave;
    QGuiApplication::sendEvent(f.Window(), &leave);

    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent withText(onList, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &withText);
    // Plain text without URLs is refused.
    QVERIFY(!withText.isAccepted());
}

void WindowTest::trackRowTooltipAndSelectedLook() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("night drive"));
    QTRY_VERIFY(f.Find("mainListRow0"));
    QQuickItem* row = f.Find("mainListRow0");
    const QPoint onRow = row->mapToScene(QPointF(40, row->height() / 2)).toPoint();
    QTest::mouseMove(f.Window(), onRow);
    // The tooltip appears after the desktop's usual pause, not at every move over the rows.
    QObject* tip = nullptr;
    // The tooltip is a popup rather than a visual item, so it is found by class among all QObject
    // children; the last match wins.
    for (QObject* child : row->findChildren<QObject*>()) {
        if (child->inherits("QQuickToolTip")) {
            tip = child;
        }
    }
    QVERIFY(tip);
    QCOMPARE(tip->property("delay").toInt(), 700);
    // The delay is checked exactly, while opening is waited for up to 2 s, well past the 700 ms.
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 2000);

    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, onRow);
    // The click selects the row: its fill turns orange and every text cell in it turns white.
    QCOMPARE(row->property("color").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
    for (QQuickItem* text : FindItem(row, QLatin1String("rowCells"))->childItems().first()->childItems()) {
        if (text->inherits("QQuickText")) {
            QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::white));
        }
    }
}

namespace {

// The tooltip of a row, once the pointer rests on the row at `x` (null if none).
QObject* HoverRowTip(const Fixture& f, const char* rowName, qreal x) {
    // A missing row, or a row without a tooltip, gives null before any pointer move.
    QQuickItem* row = f.Find(rowName);
    QObject* tip = row ? row->findChild<QObject*>(QStringLiteral("rowToolTip")) : nullptr;
    if (!tip) {
        return nullptr;
    }
    // From elsewhere, so that the window sees the pointer arrive even when an earlier test
    // left it at the same place.
    QTest::mouseMove(f.Window(), QPoint(1, 1));
    QTest::mouseMove(f.Window(), row->mapToScene(QPointF(x, row->height() / 2)).toPoint());
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for up to 3 s; a tooltip that hasn't opened by then gives null, so the
    // caller's QVERIFY fails instead of waiting longer.
    while (!tip->property("opened").toBool() && waited.elapsed() < 3000) {
        QTest::qWait(20);
    }
    return tip->property("opened").toBool() ? tip : nullptr;
}

// Where an item or a popup lies in the window.
QRectF SceneRect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
// A tooltip is a popup, not an item, so its place comes from its background item, or from its
// content item when it has no background.
QRectF TipRect(QObject* tip) {
    auto* background = tip->property("background").value<QQuickItem*>();
    return SceneRect(background ? background : tip->property("contentItem").value<QQuickItem*>());
}

} // namespace

// The row's tooltip says what a person wants to know of the track, in a line.
void WindowTest::trackRowTooltipText_data() {
    // Channels, rate and seconds fill the entry; a non-empty unavailable reason replaces the whole
    // text.
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("loudness"); // 0: not measured
    QTest::addColumn<QString>("unavailable");
    QTest::addColumn<QString>("shown");
    // 184 s reads 3:04, 48000 Hz reads 48 kHz, and the loudness shows one decimal after a true
    // minus sign.
    QTest::newRow("mono 48 kHz measured")
        << 1 << 48000 << 184 << -14.2 << QString()
        << QStringLiteral("Mono \u00B7 48 kHz \u00B7 3:04 \u00B7 \u221214.2 LUFS");
    // 44100 Hz reads 44.1 kHz; a loudness of 0 stays unset, so the LUFS part is left out.
    QTest::newRow("stereo 44.1 kHz not measured")
        << 2 << 44100 << 75 << 0.0 << QString() << QStringLiteral("Stereo \u00B7 44.1 kHz \u00B7 1:15");
    // 3723 s is 1 h 2 min 3 s, so it reads 1:02:03; -20.04 rounds to -20.0; more than two channels
    // read as a count.
    QTest::newRow("six channels past an hour")
        << 6 << 48000 << 3723 << -20.04 << QString()
        << QStringLiteral("6 channels \u00B7 48 kHz \u00B7 1:02:03 \u00B7 \u221220.0 LUFS");
    // With a reason given only that reason shows, even though a loudness is set.
    QTest::newRow("unavailable") << 1 << 48000 << 184 << -14.2 << QStringLiteral("no such file")
                                 << QStringLiteral("no such file");
}

void WindowTest::trackRowTooltipText() {
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, seconds);
    QFETCH(double, loudness);
    QFETCH(QString, unavailable);
    QFETCH(QString, shown);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    ListEntry entry = Track("night drive");
    entry.Channels = channels;
    entry.SampleRate = static_cast<std::uint32_t>(rate);
    // Samples is the frame count, rate × seconds: 48000 × 3723 = 178,704,000, still within int
    // before the cast.
    entry.Samples = static_cast<std::uint32_t>(rate * seconds);
    // 0.0 means not measured, so Loudness keeps its unset default.
    if (loudness != 0.0) {
        entry.Loudness = loudness;
    }
    entry.Unavailable = unavailable.toStdString();
    f.window->StationList().Append(entry);
    QTRY_VERIFY(f.Find("mainListRow0"));
    QObject* tip = HoverRowTip(f, "mainListRow0", 40);
    QVERIFY(tip);
    QCOMPARE(tip->property("text").toString(), shown);
}

// The tooltip stands beside the pointer on the row's own line, so that it hides no other row;
// where the window has no room on the right, it goes above the row, never over it.
void WindowTest::trackRowTooltipBesideTheRow() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    // Six tracks with identical details give tooltips of the same size, and row 2 has a neighbour
    // on each side.
    for (int i = 0; i < 6; ++i) {
        ListEntry entry = Track("track " + std::to_string(i));
        entry.Channels = 2;
        entry.SampleRate = 44100;
        entry.Samples = 44100 * 184;
        entry.Loudness = -14.2;
        f.window->StationList().Append(entry);
    }
    QTRY_VERIFY(f.Find("mainListRow5"));
    const QRectF window(0, 0, f.Window()->width(), f.Window()->height());
    const QRectF row = SceneRect(f.Find("mainListRow2"));
    const QRectF below = SceneRect(f.Find("mainListRow3"));
    const QRectF above = SceneRect(f.Find("mainListRow1"));

    QObject* tip = HoverRowTip(f, "mainListRow2", 40);
    QVERIFY(tip);
    QRectF at = TipRect(tip);
    const QString where = QStringLiteral("tip %1,%2 %3x%4, row %5..%6")
                              .arg(at.x())
                              .arg(at.y())
                              .arg(at.width())
                              .arg(at.height())
                              .arg(row.top())
                              .arg(row.bottom());
    // The tip must start right of the pointer at x = 40, stay within the row's top and bottom,
    // cover neither neighbour and fit inside the window.
    QVERIFY2(at.left() > row.left() + 40, qPrintable(where));
    QVERIFY2(at.top() >= row.top() && at.bottom() <= row.bottom(), qPrintable(where));
    QVERIFY2(!at.intersects(below) && !at.intersects(above), qPrintable(where));
    QVERIFY2(window.contains(at), qPrintable(where));

    // Near the right edge: above the row, inside the window.
    QTest::mouseMove(f.Window(), QPoint(5, int(window.bottom()) - 5));
    // Moving the pointer to the bottom-left corner must close the first tooltip, so that the hover
    // below opens it anew.
    QTRY_VERIFY(!tip->property("visible").toBool());
    // Thirty pixels from the row's right end leaves no room for the tip beside the pointer.
    tip = HoverRowTip(f, "mainListRow2", row.width() - 30);
    QVERIFY(tip);
    at = TipRect(tip);
    QVERIFY2(at.bottom() <= row.top() && !at.intersects(below),
             qPrintable(QStringLiteral("%1 %2").arg(at.bottom()).arg(row.top())));
    QVERIFY2(window.contains(at),
             qPrintable(QStringLiteral("%1 %2 %3").arg(at.left()).arg(at.right()).arg(window.right())));
}

// The Menu key and Shift+F10 open the context menu beside the current row, and the menu's
// two commands have shortcuts the menu shows.
void WindowTest::trackListContextMenuFromKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void WindowTest::trackListContextMenuFromKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        // Volumes of -3, -4 and -5 give each row its own value, so each copy can be traced.
        f.window->StationList().Append(Track("t" + std::to_string(i), -3.0f - float(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow2"));
    QObject* menu = f.Window()->findChild<QObject*>(QStringLiteral("mainListMenu"));
    // The list takes focus so the keys reach it; NavigateTrack makes row 1, at -4, the current
    // row.
    f.Find("mainList")->forceActiveFocus();
    f.window->NavigateTrack(1, Qt::NoModifier);
    QTest::keyClick(f.Window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(menu->property("opened").toBool());
    // Beside the current row: the menu's top is at the row's bottom.
    QQuickItem* row = f.Find("mainListRow1");
    QQuickItem* list = f.Find("mainList");
    // The menu is parented to the list, so its y is in list coordinates and is compared, within 4
    // pixels, with the row's bottom mapped into the list.
    QCOMPARE(menu->property("parent").value<QQuickItem*>(), list);
    const qreal rowBottom = row->mapToItem(list, QPointF(0, row->height())).y();
    QVERIFY2(qAbs(menu->property("y").toReal() - rowBottom) < 4,
             qPrintable(QStringLiteral("%1 %2").arg(menu->property("y").toReal()).arg(rowBottom)));
    // The keyboard goes on inside the menu: Return runs the first entry on the selected row.
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QTRY_VERIFY(!menu->property("opened").toBool());
    // The first entry copied row 1's -4 to every track.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.window->StationList().at(i).Volume, -4.0f);
    }

    QObject* copy =
        f.Window()->findChild<QObject*>(QStringLiteral("copyVolumeToAllMusicFilesToolStripMenuItem"));
    QCOMPARE(copy->property("shortcutText").toString(), QStringLiteral("Ctrl+Shift+V"));
    QObject* evenOut = f.Window()->findChild<QObject*>(QStringLiteral("evenOutLoudnessMenuItem"));
    QCOMPARE(evenOut->property("shortcutText").toString(), QStringLiteral("Ctrl+L"));
    // Undo restores row 2's own -5.
    f.window->UndoListChange();
    QCOMPARE(f.window->StationList().at(2).Volume, -5.0f);
    // With row 0 current, the shortcut copies its -3 to every track, which is checked on row 2.
    f.window->NavigateTrack(0, Qt::NoModifier);
    QTest::keyClick(f.Window(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(f.window->StationList().at(2).Volume, -3.0f);
}
