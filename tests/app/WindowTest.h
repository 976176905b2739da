/*
 * Sets up the Qt Quick window tests. Fixture builds a MainWindow rooted in a temporary folder and
 * points its settings at a file there. It then lets the caller prepare that file, shows the window
 * and waits until the window is exposed. Its helpers look items up by object name in the visual
 * tree and drive them with synthetic mouse events, while ChooseGame waits until the game grid
 * hides and loading has stopped. ShowOverlay and OverlayName pair each Shown value with the call
 * that opens that overlay and the object name of its item, so data-driven cases can open one and
 * then find it.
 */
#pragma once

// What the window tests share: the shown window in a fresh folder, small helpers and the
// test class, whose cases live in one file per area of the window.
#include "app/shell/App.h"
#include "app/shell/Fade.h"
#include "app/shell/Fonts.h"
#include "app/shell/MainWindow.h"
#include "tests/app/QuickItems.h"
#include "tests/support/QtFiles.h"
#include "tests/support/Tracks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace window_test {

using testsupport::ReadFile;

// Only the name and volume vary between tracks; the volume defaults to -8, and the info text is
// the name followed by a "Channels: 1" line whatever channel count a test sets later.
inline ListEntry Track(const std::string& name, float volume = -8.0f) {
    return testsupport::MadeUpTrack(name, volume, 180, "0-23", name + "\nChannels: 1");
}

// A shown window whose base folder is a fresh temporary folder, with a settings file of its
// own in a folder there (`prepare` may write it before the window opens).
struct Fixture {
    // Declared before window, and members are destroyed in reverse order, so the window goes first
    // and the temporary folder, with the settings file in it, is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    // The settings path is set before prepare runs, so prepare receives the path inside the
    // temporary folder; Show comes last, so the window starts from whatever prepare wrote.
    explicit Fixture(const std::function<void(const QString& settingsFile)>& prepare = {}) {
        window = std::make_unique<MainWindow>(dir.path());
        window->SetSettingsFile(dir.filePath(QStringLiteral("settings/Settings.ini")));
        if (prepare) {
            prepare(window->SettingsFile());
        }
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }
    QQuickWindow* Window() const { return window->Window(); }

    // Searches the visual tree, which also holds the list's rows and header.
    QQuickItem* Find(const char* name) const {
        // Lookup is by objectName; a missing item yields null, which Center turns into an empty
        // point.
        return FindItem(Window()->contentItem(), QLatin1String(name));
    }
    QPoint Center(const char* name) const {
        QQuickItem* item = Find(name);
        // Maps the item's own midpoint to scene coordinates, which QTest mouse events on the
        // window expect: a 100x40 item at scene (10, 50) gives (60, 70).
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
    void Click(const char* name, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::mouseClick(Window(), Qt::LeftButton, modifiers, Center(name));
    }
    void ChooseGame(const QString& tag) const {
        // Calls the handler a game button's click reaches, then waits until the grid is gone and
        // loading has stopped, so later steps see the finished list.
        window->buttonSelGame_Click(tag);
        QTRY_VERIFY(!window->SelGameGrid().visible());
        QTRY_VERIFY(!window->conversion()->loading()); // every track of the list file is in
    }
    // Waits until the fade of an item's opacity has ended.
    void SettleOpacity(const char* name, qreal target) const {
        QQuickItem* item = Find(name);
        // QTRY_COMPARE polls until the opacity equals target or its timeout passes, so a fade that
        // never ends fails the test.
        QTRY_COMPARE(item->opacity(), target);
    }
};

// Sends one key click per character, in order, to whichever item has focus in the window.
inline void Type(QWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) {
        QTest::keyClick(window, *c);
    }
}

// Overlays shown as their openers show them, over a main screen with three tracks.
enum class Shown { Properties, Info, Question, Progress };

// Properties edits the track at row 1, so the caller must already have added at least two tracks;
// Progress shows only the fade and starts no build.
inline void ShowOverlay(MainWindow& window, Shown which) {
    switch (which) {
    case Shown::Properties:
        window.SelectTrack(1, Qt::NoModifier);
        window.EditCurrentTrack();
        break;
    case Shown::Info:
        window.OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("A message"));
        break;
    case Shown::Question:
        window.button1_Click();
        break;
    case Shown::Progress:
        // The overlay alone, as a build shows it.
        window.packageController()->ProgressFade().Show();
        break;
    }
}

// These are the object names of each overlay's item, for use with Fixture::Find; the empty string
// after the switch is reached only for a value outside the four enumerators.
inline const char* OverlayName(Shown which) {
    switch (which) {
    case Shown::Properties:
        return "gridDialogProps";
    case Shown::Info:
        return "gridDialogInfo";
    case Shown::Question:
        return "gridDialogAsk";
    case Shown::Progress:
        return "gridDialogProgress";
    }
    return "";
}

// Walks up the parentItem links, so an item counts as inside itself; a null item gives false.
inline bool Inside(QQuickItem* item, QQuickItem* ancestor) {
    for (; item; item = item->parentItem()) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

inline QStringList ListFileNames(const QString& listFile) {
    QStringList names;
    const QString text = ReadFile(listFile);
    // The leading space makes only attributes named exactly Name match, not for example FileName;
    // for ` Name="a" X Name="b"` the result is {"a", "b"}, in file order.
    static const QRegularExpression name(QStringLiteral(" Name=\"([^\"]*)\""));
    for (auto match = name.globalMatch(text); match.hasNext();) {
        names << match.next().captured(1);
    }
    return names;
}

// The names of the window's tracks, in their order.
inline QStringList TrackNames(MainWindow& window) {
    QStringList names;
    // Reads the model directly, so the order is the list's own and not limited to the rows the
    // view has created.
    for (const ListEntry& entry : window.StationList().entries()) {
        names << QString::fromStdString(entry.Name);
    }
    return names;
}

// A null item yields an empty string, so a comparison fails instead of dereferencing null.
inline QString PropertyText(QQuickItem* item, const char* property = "text") {
    return item ? item->property(property).toString() : QString();
}

} // namespace window_test

// QtTest runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void gameSelection_data();
    void gameSelection();

    void infoOverlayLastMessageWins();
    void askOverlayRunsOnlyTheChosenAction_data();
    void askOverlayRunsOnlyTheChosenAction();
    void askOverlayNewQuestionReplacesPending();
    void askOverlayActionMayAskAgain();
    void overlayBlocksEverythingBeneathButTheTitleBar();
    void overlayFadingOutStillBlocksBeneath();
    void packageTypeQuestionCancels();

    void fadeTiming();
    void fadeReshownWithinHideDelayStaysVisible();
    void fadeDisablesControlsOfHiddenPanel();

    void closingOnFirstScreenLeavesListFile();
    void titleBarMovesWindow();
    void titleBarDoubleClickMaximisesAndRestores();
    void windowPlacement_data();
    void windowPlacement();
    void windowOpensWhollyOnScreen_data();
    void windowOpensWhollyOnScreen();
    void windowRemembersSizeAndPlace();
    void windowLayoutFitsEverySize_data();
    void windowLayoutFitsEverySize();
    void windowEdgesResize();
    void titleBarMinimises();
    void helpLinkOpensAddress();
    void helpLinkWithoutOpenerSaysSo();

    void trackListSelection_data();
    void trackListSelection();
    void trackListHeaderStaysAndColumnsFit();
    void trackListContextMenu();
    void trackListContextMenuFromKeyboard_data();
    void trackListContextMenuFromKeyboard();
    void trackListSelectionFollowsRemovedRows();
    void trackListTakesOnlyFileDrops();
    void trackRowTooltipAndSelectedLook();
    void trackRowTooltipText_data();
    void trackRowTooltipText();
    void trackRowTooltipBesideTheRow();
    void buttonFillFollowsPointer();
    void chromeGlyphTurnsOrangeOnHover_data();
    void chromeGlyphTurnsOrangeOnHover();
    void propertyBoxesKeepRangesAndWholeNumbers();
    void propertyNameBoxReturnSavesOneLine();
    void propertyDetailsOpenFromTheKeyboard();
    void propertyTypedNumbersAreSaved_data();
    void propertyTypedNumbersAreSaved();
    void propertyVolumeBoxKeepsTenths_data();
    void propertyVolumeBoxKeepsTenths();

    void focusStaysInsideOverlay_data();
    void focusStaysInsideOverlay();
    void escapeAndReturnPerOverlay_data();
    void escapeAndReturnPerOverlay();
    void deleteRemovesSelectedAndUndoRestoresInPlace();
    void reorderingReachesTheListFile_data();
    void reorderingReachesTheListFile();
    void statusText_data();
    void statusText();
    void listKeysAndShortcuts();
    void emptyHintAndFileDragHighlight();
    void disabledHourBoxesLookDisabled();
    void addingIsSelectedAndUndoable();
    void redoKeysMakeTheChangeAgain();
    void gameButtonsTakeTheKeyboardAndCtrlQQuits();
};
