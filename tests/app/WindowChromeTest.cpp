// The title bar, the help link and the hover look of buttons and chrome glyphs.
#include "app/shell/WindowPlacement.h"
#include "tests/app/WindowTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

using namespace window_test;

// Dragging the title by 30 to the right and 20 down moves the window by exactly that offset, and
// the pointer is the plain arrow again once the button is up.
void WindowTest::titleBarMovesWindow() {
    Fixture f;
    const QPoint start = f.Window()->position();
    const QPoint press = f.Center("wndTitle");
    // The pointer moves on the screen; its place in the window follows the window.
    const QPoint target = f.Window()->mapToGlobal(press) + QPoint(30, 20);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, press);
    QTest::mouseMove(f.Window(), f.Window()->mapFromGlobal(target));
    // The screen point is mapped into the window afresh rather than reused, because by the release
    // the window may already stand elsewhere and the same screen point then lies at another place
    // inside it.
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, f.Window()->mapFromGlobal(target));
    // QTRY_COMPARE polls until its timeout, since the new position need not be reported at once.
    QTRY_COMPARE(f.Window()->position(), start + QPoint(30, 20));
    QCOMPARE(f.Window()->cursor().shape(), Qt::ArrowCursor);
}

// A double click on the drag area fills the screen's available geometry, which leaves out what
// panels reserve, and a second double click brings back the exact geometry recorded before.
void WindowTest::titleBarDoubleClickMaximisesAndRestores() {
    Fixture f;
    // Kept to prove that restoring returns to the same place and size, not merely to some windowed
    // state.
    const QRect start = f.Window()->geometry();
    const QPoint press = f.Center("titleBarDrag") + QPoint(-60, 0);
    QTest::mouseDClick(f.Window(), Qt::LeftButton, {}, press);
    QTRY_COMPARE(f.Window()->visibility(), QWindow::Maximized);
    QTRY_COMPARE(f.Window()->geometry(), f.Window()->screen()->availableGeometry());
    // The second press of the double click moved nothing, and a second double click restores.
    QTest::mouseDClick(f.Window(), Qt::LeftButton, {}, f.Center("titleBarDrag") + QPoint(-60, 0));
    QTRY_COMPARE(f.Window()->visibility(), QWindow::Windowed);
    QTRY_COMPARE(f.Window()->geometry(), start);
}

// Where the window opens for a wanted place on a screen: wholly on it, never above its top
// or past its bottom, at least the minimum size unless the screen is smaller.
void WindowTest::windowPlacement_data() {
    // Each row gives the wanted rectangle, the screen's available rectangle, and the rectangle Fit
    // must return with the minimum that MinimumOn derives from that screen.
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    const QRect laptop(0, 0, 1280, 720);     // 1920×1080 at 150 %
    const QRect deck(0, 0, 1280, 764);       // 1280×800 less the desktop's panel
    const QRect doubled(0, 0, 800, 500);     // 1600×1000 at 200 %
    const QRect second(1280, 0, 1920, 1040); // a second screen to the right
    // Wholly inside a 1920×1040 screen and above the minimum, so Fit returns it untouched.
    QTest::newRow("fits as it is") << QRect(100, 50, 570, 750) << QRect(0, 0, 1920, 1040)
                                   << QRect(100, 50, 570, 750);
    // The top at -16 moves down to 0, and the height of 750 is cut to the screen's 720; x and
    // width stay as asked.
    QTest::newRow("720p: above the top, taller than the screen")
        << QRect(355, -16, 570, 750) << laptop << QRect(355, 0, 570, 720);
    // The bottom would be 40 + 750 = 790, past 764, so the window moves up to 764 - 750 = 14 and
    // keeps its full height.
    QTest::newRow("Steam Deck: past the bottom")
        << QRect(355, 40, 570, 750) << deck << QRect(355, 14, 570, 750);
    // The screen is only 500 high, so the height falls to 500 even below the minimum, and the top
    // at -125 becomes 0; the width of 570 fits in 800 and stays.
    QTest::newRow("200 %: smaller than the minimum")
        << QRect(115, -125, 570, 750) << doubled << QRect(115, 0, 570, 500);
    // The right edge would be 1000 + 570 = 1570, past 1280, so x becomes 1280 - 570 = 710.
    QTest::newRow("past the right edge") << QRect(1000, 100, 570, 600) << laptop << QRect(710, 100, 570, 600);
    // A negative x is moved to the screen's left edge at 0.
    QTest::newRow("left of the screen") << QRect(-400, 100, 570, 600) << laptop << QRect(0, 100, 570, 600);
    // A 100×100 request grows to the 480×560 that MinimumOn gives for this 1280×720 screen,
    // keeping its corner at 10,10.
    QTest::newRow("below the minimum") << QRect(10, 10, 100, 100) << laptop << QRect(10, 10, 480, 560);
    // This screen starts at x 1280; the bottom 200 + 900 = 1100 passes 1040, so y becomes 140,
    // while x 1500 + 800 stays inside the 1280 to 3200 span.
    QTest::newRow("on a second screen") << QRect(1500, 200, 800, 900) << second << QRect(1500, 140, 800, 900);
}

void WindowTest::windowPlacement() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    // The minimum passed to Fit comes from the same available rectangle, so shrinking and growing
    // rows follow one rule.
    QCOMPARE(WindowPlacement::Fit(wanted, available, WindowPlacement::MinimumOn(available)), placed);
}

// The window itself: whatever the settings say, it opens wholly on the screen.
void WindowTest::windowOpensWhollyOnScreen_data() {
    QTest::addColumn<QString>("geometry"); // as the settings file holds it; empty: none saved
    QTest::newRow("first run") << QString();
    // Each row is a geometry in the form QSettings writes for a QRect, placed where no screen can
    // hold it whole.
    QTest::newRow("above the top") << QStringLiteral("@Rect(100 -300 570 750)");
    QTest::newRow("past the bottom right") << QStringLiteral("@Rect(5000 4000 570 750)");
    QTest::newRow("larger than the screen") << QStringLiteral("@Rect(0 0 9000 9000)");
    QTest::newRow("tiny") << QStringLiteral("@Rect(10 10 20 20)");
    // Not a rectangle at all, so the window must still open wholly on the screen.
    QTest::newRow("damaged") << QStringLiteral("@Rect(x)");
}

void WindowTest::windowOpensWhollyOnScreen() {
    QFETCH(QString, geometry);
    // The fixture hands the path of its settings file to this callback; an empty row writes
    // nothing, so no settings file is made, as on a first run.
    Fixture f([&geometry](const QString& settings) {
        if (!geometry.isEmpty()) {
            QDir().mkpath(QFileInfo(settings).absolutePath());
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The value is quoted so the @Rect form survives the ini format, under the window
            // group's geometry key.
            file.write("[window]\ngeometry=\"" + geometry.toUtf8() + "\"\n");
        }
    });
    const QRect screen = f.Window()->screen()->availableGeometry();
    const QRect window = f.Window()->geometry();
    // On failure the message prints the window's rectangle, which the bare check would not show.
    QVERIFY2(screen.contains(window), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                     .arg(window.x())
                                                     .arg(window.y())
                                                     .arg(window.width())
                                                     .arg(window.height())));
    // The minimum set on the window is the one derived from the screen it opened on, so a small
    // screen gets a smaller minimum.
    QCOMPARE(f.Window()->minimumSize(), WindowPlacement::MinimumOn(screen));
    QVERIFY(window.width() >= f.Window()->minimumWidth());
    QVERIFY(window.height() >= f.Window()->minimumHeight());
    // (1 << 24) - 1 is the largest size QWindow allows by default, so this checks that no upper
    // limit was set.
    QCOMPARE(f.Window()->maximumSize(), QSize((1 << 24) - 1, (1 << 24) - 1));
}

void WindowTest::windowRemembersSizeAndPlace() {
    // The temporary directory outlives each fixture, carrying the saved settings from one window
    // to the next.
    QTemporaryDir settingsDir;
    const QString settings = settingsDir.filePath(QStringLiteral("Settings.ini"));
    // Given to the later fixtures, this copies the saved settings into the path each new fixture
    // names for its settings file.
    const auto useSettings = [&settings](const QString& file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::copy(settings, file);
    };
    QRect left;
    {
        Fixture f;
        f.Window()->setGeometry(20, 10, 500, 570);
        QTRY_COMPARE(f.Window()->geometry(), QRect(20, 10, 500, 570));
        // Closed before the settings file is copied, so the copy holds what the window saved.
        f.Window()->close();
        QVERIFY(QFile::copy(f.window->SettingsFile(), settings));
        left = QRect(20, 10, 500, 570);
    }
    // Not in the list file.
    {
        Fixture f(useSettings);
        QCOMPARE(f.Window()->geometry(), left);
        QCOMPARE(f.Window()->visibility(), QWindow::Windowed);
        // Maximised now, so the next window must come back maximised yet still know the 500×570
        // windowed rectangle.
        f.window->ToggleMaximizeWnd();
        QTRY_COMPARE(f.Window()->visibility(), QWindow::Maximized);
        f.Window()->close();
        // QFile::copy does not overwrite an existing file, so the older copy is removed first.
        QFile::remove(settings);
        QVERIFY(QFile::copy(f.window->SettingsFile(), settings));
        // The track list file must not carry the window's width of 500.
        QVERIFY(!ReadFile(f.dir.filePath(QStringLiteral("Wavelore.xml"))).contains(QStringLiteral("500")));
    }
    // Maximised again, and restoring gives back the size it had before.
    Fixture f(useSettings);
    // The window opens maximised from the second save, and the toggle returns it to the windowed
    // rectangle of the first.
    QTRY_COMPARE(f.Window()->visibility(), QWindow::Maximized);
    f.window->ToggleMaximizeWnd();
    QTRY_COMPARE(f.Window()->geometry(), left);
}

// At every size from the smallest up, the three buttons, the list and the title bar's
// buttons lie inside the window, and the list's four columns fit its width.
void WindowTest::windowLayoutFitsEverySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << WindowPlacement::kMinimumSize;
    QTest::newRow("first size") << WindowPlacement::kDefaultSize;
    QTest::newRow("short and wide") << QSize(800, 560);
    QTest::newRow("800×500 at 200 %") << QSize(800, 500);
    QTest::newRow("640×360") << QSize(640, 360);
}

void WindowTest::windowLayoutFitsEverySize() {
    QFETCH(QSize, size);
    Fixture f;
    // boundedTo takes the smaller value in each direction, so a row below the minimum lowers only
    // that direction and the resize is not clamped back up.
    f.Window()->setMinimumSize(size.boundedTo(WindowPlacement::kMinimumSize));
    f.Window()->resize(size);
    QTRY_COMPARE(f.Window()->size(), size);
    // The content item matching the window means the layout has taken the new size before anything
    // is measured.
    QTRY_COMPARE(f.Window()->contentItem()->size(), QSizeF(size));
    const QRectF window(QPointF(0, 0), QSizeF(size));
    // Maps each named item's box into window coordinates and fails if it sticks out or has
    // collapsed to no width.
    const auto inside = [&f, &window](const char* name) {
        QQuickItem* item = f.Find(name);
        QVERIFY2(item, name);
        const QRectF box = item->mapRectToScene(item->boundingRect());
        QVERIFY2(window.contains(box) && item->width() > 0, qPrintable(QStringLiteral("%1 at %2,%3 %4×%5")
                                                                           .arg(QLatin1String(name))
                                                                           .arg(box.x())
                                                                           .arg(box.y())
                                                                           .arg(box.width())
                                                                           .arg(box.height())));
    };
    // Before a game is chosen, the three game buttons and the two title bar buttons are what is
    // shown.
    for (const char* name : {"buttonFC5", "buttonFCND", "buttonFC6", "closeButton", "minimizeButton"}) {
        inside(name);
    }
    for (const char* name :
         {"A very long name of a track that cannot fit in any column", "second", "third"}) {
        // A name far longer than any column, so a list that widened to its text would show here.
        f.window->StationList().Append(Track(name));
    }
    // Choosing game 0 switches to the list screen, whose buttons, frame, help link and status are
    // checked next.
    f.ChooseGame(QStringLiteral("0"));
    for (const char* name : {"button1", "button2", "button3", "mainListFrame", "helpLink", "listStatus"}) {
        inside(name);
    }
    // No sideways scrolling: the row is as wide as the list, its last column ends inside.
    QQuickItem* list = f.Find("mainList");
    // The first row's delegate exists only once the view has laid it out.
    QTRY_VERIFY(f.Find("mainListRow0"));
    QQuickItem* row = f.Find("mainListRow0");
    QVERIFY(row->width() <= list->width());
    // A negative contentWidth also passes; only a positive one wider than the list fails.
    QCOMPARE(list->property("contentWidth").toReal() <= list->width() ||
                 list->property("contentWidth").toReal() < 0,
             true);
    // The overlays' boxes shrink to fit.
    ShowOverlay(*f.window, Shown::Properties);
    // Waits for the fade to end, so the box is measured at its final place.
    f.SettleOpacity("gridDialogProps", 1.0);
    inside("propSave");
    // With its Details open the box scrolls rather than growing out of the window: the
    // buttons stay in view, and the Details come into view when the keyboard gets there.
    f.Find("propDetailsHeader")->setProperty("open", true);
    QTRY_VERIFY(f.Find("propDetailsFrame")->isVisible());
    inside("propSave");
    inside("propCancel");
    QQuickItem* details = f.Find("propDetailsText");
    // Focus by Tab is what the scroll area is expected to follow, bringing the Details into view.
    details->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* scroll = f.Find("propsScroll");
    // The visible part of the scroll area in window coordinates; the Details' top-left corner must
    // fall inside it.
    const QRectF view = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
    QTRY_VERIFY(view.contains(details->mapToScene(QPointF(0, 0))));
    // Closed again so the properties box is left as it was found.
    f.Find("propDetailsHeader")->setProperty("open", false);
}

// The window's edges resize it, and the minimum width holds against an overlong drag.
void WindowTest::windowEdgesResize() {
    Fixture f;
    // A known start, so the expected rectangles below follow by arithmetic.
    f.Window()->setGeometry(100, 50, 570, 560);
    QTRY_COMPARE(f.Window()->geometry(), QRect(100, 50, 570, 560));
    // Without a window manager the window follows the pointer itself.
    const QPoint edge = f.Center("resizeRight");
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(f.Window(), edge + QPoint(40, 0));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    // The right edge moved 40, so the width is 570 + 40 = 610 and the left side stays at 100.
    QTRY_COMPARE(f.Window()->geometry(), QRect(100, 50, 610, 560));
    // The minimum holds when the left edge is dragged far right.
    const QPoint left = f.Center("resizeLeft");
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, left);
    QTest::mouseMove(f.Window(), left + QPoint(400, 0));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, left + QPoint(400, 0));
    // Dragging 400 right would leave 610 - 400 = 210, below the 480 minimum, so the width stops at
    // 480 and the right edge stays at 100 + 610 = 710, giving x = 710 - 480 = 230.
    QTRY_COMPARE(f.Window()->geometry(), QRect(100 + 610 - 480, 50, 480, 560));
}

void WindowTest::titleBarMinimises() {
    Fixture f;
    f.Click("minimizeButton");
    // windowStates is a set of flags, so the minimised flag is tested on its own.
    QTRY_VERIFY(f.Window()->windowStates() & Qt::WindowMinimized);
    // A minimised window still counts as visible, so minimising must not hide it.
    QVERIFY(f.Window()->isVisible());
}

// A stub xdg-open placed first on PATH records how the help link calls it.
void WindowTest::helpLinkOpensAddress() {
    QTemporaryDir bin;
    // The stub writes here what it was called with, since no browser is started.
    const QString record = QDir(bin.path()).filePath("opened.txt");
    const QString opener = QDir(bin.path()).filePath("xdg-open");
    {
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes the number of its arguments and the first of them, joined by a bar,
        // into the record file.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(record).toUtf8());
        // Made executable so the search along PATH can run it.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The stub's directory comes first, so it is found before any real xdg-open.
    qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.Click("helpLink");
    // Put back right after the click, so later tests search the usual PATH.
    qputenv("PATH", oldPath);
    // Exactly one argument, the help address; polled because the script runs as its own process.
    QTRY_COMPARE(ReadFile(record), QStringLiteral("1|") + QStringLiteral(WAVELORE_HELP_URL));
    // A successful open shows no message.
    QVERIFY(!f.window->GridDialogInfo().visible());
}

// With no opener to run, the help link shows its address in a message instead.
void WindowTest::helpLinkWithoutOpenerSaysSo() {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // Only an empty directory is searched, so no opener can be found.
    qputenv("PATH", empty.path().toLocal8Bit());
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.Click("helpLink");
    qputenv("PATH", oldPath);
    QVERIFY(f.window->GridDialogInfo().visible());
    QCOMPARE(PropertyText(f.Find("dialogInfoName")), QStringLiteral("Help"));
    QCOMPARE(PropertyText(f.Find("dialogInfoLabel")),
             QStringLiteral("No browser could open the help page. Its address:"));
    // The address as text to select, and a button that copies it.
    QQuickItem* address = f.Find("dialogInfoCopyable");
    QVERIFY(address && address->isVisible());
    QCOMPARE(PropertyText(address), QStringLiteral(WAVELORE_HELP_URL));
    QVERIFY(address->property("readOnly").toBool());
    // The dialog's controls are waited for before the keyboard is used on it.
    QTRY_VERIFY(f.window->GridDialogInfo().controlsEnabled());
    // Tab reaches the text, which is then selected whole; Ctrl+C copies it.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QTRY_VERIFY(address->hasActiveFocus());
    // Focus by Tab selects the whole address, so Ctrl+C needs no selecting first.
    QCOMPARE(PropertyText(address, "selectedText"), QStringLiteral(WAVELORE_HELP_URL));
    QTest::keyClick(f.Window(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(WAVELORE_HELP_URL));
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied beforehand, so the copy button cannot pass on the earlier Ctrl+C.
    f.Click("dialogInfoCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(WAVELORE_HELP_URL));
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogInfo().visible());
    // The next message has no address.
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("x"));
    // The copy row belongs to the help message and hides for any other.
    QVERIFY(!f.Find("dialogInfoCopyRow")->isVisible());
}

// The button's fill fades to a hover grey, turns orange while pressed, and a release off the
// button chooses nothing.
void WindowTest::buttonFillFollowsPointer() {
    Fixture f;
    QQuickItem* button = f.Find("buttonFC5");
    QQuickItem* fill = FindItem(button, QLatin1String("outerRectangle"));
    // The resting fill before the pointer arrives.
    QCOMPARE(fill->property("color").value<QColor>(), QColor(0x1B, 0x1B, 0x1B));
    QTest::mouseMove(f.Window(), f.Center("buttonFC5"));
    // The fill fades rather than jumps.
    QTest::qWait(40);
    const QColor midway = fill->property("color").value<QColor>();
    // Neither the resting nor the hover colour proves a fade in progress; the failure message
    // names the colour seen.
    QVERIFY2(midway != QColor(0x1B, 0x1B, 0x1B) && midway != QColor(0x33, 0x33, 0x33),
             qPrintable(midway.name()));
    QTRY_COMPARE(fill->property("color").value<QColor>(), QColor(0x33, 0x33, 0x33));
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, f.Center("buttonFC5"));
    // Held down, the fill turns orange and the label white.
    QTRY_COMPARE(fill->property("color").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
    QCOMPARE(FindItem(button, QLatin1String("btntext"))->property("color").value<QColor>(),
             QColor(Qt::white));
    // Releasing away from the button makes no click, so no game is chosen and the code stays -1.
    QTest::mouseMove(f.Window(), QPoint(5, 300));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, QPoint(5, 300));
    QCOMPARE(f.window->gameCode(), -1);
}

void WindowTest::chromeGlyphTurnsOrangeOnHover_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("tooltip");
    // Each row names a title bar button and the tooltip it must carry.
    QTest::newRow("minimise") << QByteArray("minimizeButton") << "Minimize";
    QTest::newRow("close") << QByteArray("closeButton") << "Close";
}

void WindowTest::chromeGlyphTurnsOrangeOnHover() {
    QFETCH(QByteArray, button);
    QFETCH(QString, tooltip);
    Fixture f;
    QQuickItem* item = f.Find(button.constData());
    // Both title bar buttons have a fixed 35×35 box.
    QCOMPARE(item->size(), QSizeF(35, 35));
    QCOMPARE(item->property("tip").toString(), tooltip);
    QCOMPARE(item->property("glyphColor").value<QColor>(), QColor(0xCC, 0xCC, 0xCC));
    QTest::mouseMove(f.Window(), f.Center(button.constData()));
    // The glyph changes from its grey to orange while the pointer is over it, hence the polling.
    QTRY_COMPARE(item->property("glyphColor").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
}
