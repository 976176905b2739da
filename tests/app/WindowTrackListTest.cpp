// The track list: selection, scrolling, context menu, drops, tooltips.
#include "tests/app/WindowTest.h"

using namespace window_test;

void WindowTest::trackListSelection_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("selectedIndex");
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
    for (int i = 0; i < 5; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray row = "mainListRow" + QByteArray::number(rows[i]);
        QTRY_VERIFY(f.Find(row.constData()));
        // A press beside the texts still reaches the row.
        QQuickItem* item = f.Find(row.constData());
        const QPoint beside = item->mapToScene(QPointF(200, item->height() / 2)).toPoint();
        QTest::mouseClick(f.Window(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers[i]), beside);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
    QList<int> got;
    for (const QModelIndex& index : f.window->selection()->selectedRows()) {
        got << index.row();
    }
    std::sort(got.begin(), got.end());
    QCOMPARE(got, selected);
    QCOMPARE(f.window->SelectedIndex(), selectedIndex);
}

void WindowTest::trackListHeaderScrollsWithRows() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("first"));
    QQuickItem* list = f.Find("mainList");
    QQuickItem* header = f.Find("mainListHeader");
    QTRY_VERIFY(f.Find("rowCells"));
    QQuickItem* cells = f.Find("rowCells");
    QVERIFY(list->property("contentWidth").toReal() > list->width());
    QVERIFY(f.Find("mainListHBar")->isVisible());
    for (qreal x : {0.0, 120.0}) {
        list->setProperty("contentX", x);
        QCOMPARE(header->mapToScene(QPointF(0, 0)).x() + 2, cells->mapToScene(QPointF(0, 0)).x());
        QCOMPARE(cells->mapToScene(QPointF(0, 0)).x(), list->mapToScene(QPointF(2 - x, 0)).x());
    }
    const QList<QQuickItem*> columns = header->childItems();
    QList<qreal> widths;
    for (QQuickItem* column : columns) {
        if (column->inherits("QQuickText")) {
            widths << column->width();
        }
    }
    QCOMPARE(widths, (QList<qreal>{300, 160, 170, 130}));
}

void WindowTest::trackListContextMenu() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    QTRY_VERIFY(f.Find("mainListRow2"));
    QObject* menu = f.Window()->findChild<QObject*>(QStringLiteral("mainListMenu"));
    QVERIFY(menu);
    QObject* entry =
        f.Window()->findChild<QObject*>(QStringLiteral("copyVolumeToAllMusicFilesToolStripMenuItem"));
    QCOMPARE(entry->property("text").toString(), QStringLiteral("Copy volume to all music files"));

    // A right press on a row selects it for the menu; on a selected row it keeps the selection.
    f.window->SelectTrack(0, Qt::NoModifier);
    f.window->SelectTrack(2, Qt::ControlModifier);
    QTest::mouseClick(f.Window(), Qt::RightButton, {}, f.Center("mainListRow1"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(f.window->SelectedIndex(), 1);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("opened").toBool());
    f.window->SelectTrack(2, Qt::ControlModifier);
    QTest::mouseClick(f.Window(), Qt::RightButton, {}, f.Center("mainListRow2"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(f.window->selection()->selectedRows().size(), 2);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("opened").toBool());

    // Below the rows the menu is the list's own.
    QQuickItem* list = f.Find("mainList");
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
    f.window->SelectTrack(3, Qt::NoModifier);
    f.window->StationList().RemoveAt(1);
    QCOMPARE(f.window->SelectedIndex(), 2);
    const QColor orange(0xF2, 0x8C, 0x28);
    QTRY_COMPARE(f.Find("mainListRow2")->property("color").value<QColor>(), orange);
    QVERIFY(f.Find("mainListRow1")->property("color").value<QColor>() != orange);
    f.window->StationList().RemoveAt(2);
    QCOMPARE(f.window->SelectedIndex(), -1);
}

void WindowTest::trackListTakesOnlyFileDrops() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    const QPoint onList = f.Center("mainList");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.wem"))});
    QDragEnterEvent withFiles(onList, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &withFiles);
    QVERIFY(withFiles.isAccepted());
    QCOMPARE(withFiles.dropAction(), Qt::CopyAction);
    QDragLeaveEvent leave;
    QGuiApplication::sendEvent(f.Window(), &leave);

    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent withText(onList, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &withText);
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
    // The tooltip appears 100 ms after the pointer arrives.
    QObject* tip = nullptr;
    for (QObject* child : row->findChildren<QObject*>()) {
        if (child->inherits("QQuickToolTip")) {
            tip = child;
        }
    }
    QVERIFY(tip);
    QCOMPARE(tip->property("delay").toInt(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 2000);
    QCOMPARE(tip->property("text").toString(), QStringLiteral("night drive\nChannels: 1"));

    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, onRow);
    QCOMPARE(row->property("color").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
    for (QQuickItem* text : FindItem(row, QLatin1String("rowCells"))->childItems().first()->childItems()) {
        if (text->inherits("QQuickText")) {
            QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::white));
        }
    }
}
