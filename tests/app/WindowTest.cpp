// The window on Qt's offscreen platform: start-up, game selection, overlays, the fade,
// the title bar, the help link and the style rules a user can see.
#include "app/App.h"
#include "app/Fade.h"
#include "app/Fonts.h"
#include "app/MainWindow.h"
#include "tests/app/QuickItems.h"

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
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

ListEntry Track(const std::string& name, float volume = -8.0f) {
    ListEntry entry;
    entry.FileName = "/music/" + name + ".wem";
    entry.Name = name;
    entry.Volume = volume;
    entry.Duration = 180;
    entry.Condition = "0-23";
    entry.ConditionR = "From 0h to 23h";
    entry.Tooltip = name + "\nChannels: 1";
    return entry;
}

// A shown window whose base folder is a fresh temporary folder.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;

    Fixture() {
        window = std::make_unique<MainWindow>(dir.path());
        window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }
    QQuickWindow* Window() const { return window->Window(); }

    // Searches the visual tree, which also holds the list's rows and header.
    QQuickItem* Find(const char* name) const {
        return FindItem(Window()->contentItem(), QLatin1String(name));
    }
    QPoint Center(const char* name) const {
        QQuickItem* item = Find(name);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
    void Click(const char* name, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::mouseClick(Window(), Qt::LeftButton, modifiers, Center(name));
    }
    void ChooseGame(const QString& tag) const {
        window->buttonSelGame_Click(tag);
        QTRY_VERIFY(!window->SelGameGrid().visible());
    }
    // Waits until the fade of an item's opacity has ended.
    void SettleOpacity(const char* name, qreal target) const {
        QQuickItem* item = Find(name);
        QTRY_COMPARE(item->opacity(), target);
    }
};

void Type(QWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) {
        QTest::keyClick(window, *c);
    }
}

// Overlays shown as their openers show them, over a main screen with three tracks.
enum class Shown { Properties, Info, Question, Progress };

void ShowOverlay(MainWindow& window, Shown which) {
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

const char* OverlayName(Shown which) {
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

bool Inside(QQuickItem* item, QQuickItem* ancestor) {
    for (; item; item = item->parentItem()) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

QStringList ListFileNames(const QString& listFile) {
    QStringList names;
    const QString text = [&] {
        QFile file(listFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    static const QRegularExpression name(QStringLiteral(" Name=\"([^\"]*)\""));
    for (auto match = name.globalMatch(text); match.hasNext();) {
        names << match.next().captured(1);
    }
    return names;
}

QString PropertyText(QQuickItem* item, const char* property = "text") {
    return item ? item->property(property).toString() : QString();
}

} // namespace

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

    void fadeTiming();
    void fadeReshownWithinHideDelayStaysVisible();
    void fadeDisablesControlsOfHiddenPanel();

    void closingOnFirstScreenLeavesListFile();
    void titleBarMovesWindow();
    void titleBarDoubleClickNeitherMovesNorMaximises();
    void titleBarMinimises();
    void helpLinkOpensAddress();
    void helpLinkWithoutOpenerSaysSo();

    void trackListSelection_data();
    void trackListSelection();
    void trackListHeaderScrollsWithRows();
    void trackListContextMenu();
    void trackListSelectionFollowsRemovedRows();
    void trackListTakesOnlyFileDrops();
    void trackRowTooltipAndSelectedLook();
    void buttonFillFollowsPointer();
    void chromeGlyphTurnsOrangeOnHover_data();
    void chromeGlyphTurnsOrangeOnHover();
    void propertyBoxesKeepRangesAndWholeNumbers();
    void propertyNameBoxReturnSavesOneLine();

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
};

void WindowTest::startUp() {
    Fixture f;
    QCOMPARE(f.Window()->title(), QStringLiteral("Wavelore v4.01"));
    QCOMPARE(PropertyText(f.Find("wndTitle")), QStringLiteral("Wavelore v4.01"));
    QCOMPARE(PropertyText(f.Find("verLabel")), QStringLiteral("v4.01"));
    QCOMPARE(f.window->gameCode(), -1);
    QCOMPARE(f.window->BaseDirectory(), f.dir.path());

    QCOMPARE(f.Window()->size(), QSize(570, 750));
    QCOMPARE(f.Window()->minimumSize(), f.Window()->maximumSize());
    QVERIFY(f.Window()->flags() & Qt::FramelessWindowHint);

    QVERIFY(f.Find("selGameGrid")->isVisible());
    for (const char* hidden : {"mainGrid", "gridDialogProps", "gridDialogInfo", "gridDialogAsk"}) {
        QVERIFY2(!f.Find(hidden)->isVisible(), hidden);
        QCOMPARE(f.Find(hidden)->opacity(), 0.0);
    }
    // Every weight registered: bold texts must not fall back to the regular face.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Nunito")));
    QVERIFY(QFontDatabase::styles(QStringLiteral("Nunito")).size() >= 8);
}

void WindowTest::gameSelection_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("gameCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    QTest::newRow("Far Cry 5") << QByteArray("buttonFC5") << 6 << "FC5 Wavelore v4.01"
                               << "image://resources/hdr.jpg";
    QTest::newRow("Far Cry New Dawn") << QByteArray("buttonFCND") << 7 << "FCND Wavelore v4.01"
                                      << "image://resources/hdr_nd.jpg";
    QTest::newRow("Far Cry 6") << QByteArray("buttonFC6") << 8 << "FC6 Wavelore v4.01"
                               << "image://resources/hdr_6.jpg";
}

void WindowTest::gameSelection() {
    QFETCH(QByteArray, button);
    QFETCH(int, gameCode);
    QFETCH(QString, title);
    QFETCH(QString, picture);
    Fixture f;
    f.Click(button.constData());

    QCOMPARE(f.window->gameCode(), gameCode);
    QCOMPARE(f.Window()->title(), title);
    QCOMPARE(PropertyText(f.Find("wndTitle")), title);
    QQuickItem* header = f.Find("headerPic");
    QCOMPARE(header->property("source").toUrl(), QUrl(picture));
    QCOMPARE(header->property("status").toInt(), 1); // Image.Ready: the picture is built in
    QCOMPARE(header->property("sourceSize").toSize(), QSize(1920, 734));

    QVERIFY(f.Find("mainGrid")->isVisible());
    QVERIFY(f.Find("button3")->isEnabled());
    QTRY_VERIFY(!f.Find("selGameGrid")->isVisible());
    // There is no way back: the first screen's buttons stay dead.
    QVERIFY(!f.Find("buttonFC6")->isEnabled());
    f.window->buttonSelGame_Click(QStringLiteral("2"));
    QCOMPARE(f.window->gameCode(), gameCode);
    QCOMPARE(f.Window()->title(), title);
}

void WindowTest::infoOverlayLastMessageWins() {
    Fixture f;
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("File /a.wem doesn't exist."));
    f.window->OpenInfoDialog(QStringLiteral("Create package"), QStringLiteral("Second message"));
    QVERIFY(f.Find("gridDialogInfo")->isVisible());
    QCOMPARE(PropertyText(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(PropertyText(f.Find("dialogInfoLabel")), QStringLiteral("Second message"));

    // A long message wraps inside the 500 wide box, which grows and stays centred.
    QQuickItem* box = f.Find("dialogInfoBox");
    const qreal shortHeight = box->height();
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QString(40, u'x').append(u' ').repeated(12));
    QCOMPARE(box->width(), 500.0);
    QVERIFY(box->height() > shortHeight + 30);
    QVERIFY(qAbs(box->y() + box->height() / 2 - f.Window()->height() / 2.0) <= 1.0);
    QQuickItem* close = f.Find("dialogInfoClose");
    QCOMPARE(close->mapToItem(box, QPointF(close->width(), close->height())),
             QPointF(490, box->height() - 10));

    f.SettleOpacity("gridDialogInfo", 1.0);
    f.Click("dialogInfoClose");
    QVERIFY(!close->isEnabled());
    QTRY_VERIFY(!f.Find("gridDialogInfo")->isVisible());
}

void WindowTest::askOverlayRunsOnlyTheChosenAction_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("yesRuns");
    QTest::addColumn<int>("noRuns");
    QTest::newRow("yes button") << QByteArray("dialogAskBtnYes") << 1 << 0;
    QTest::newRow("no button") << QByteArray("dialogAskBtnNo") << 0 << 1;
}

void WindowTest::askOverlayRunsOnlyTheChosenAction() {
    QFETCH(QByteArray, button);
    QFETCH(int, yesRuns);
    QFETCH(int, noRuns);
    Fixture f;
    int yes = 0;
    int no = 0;
    f.window->OpenAskDialog(
        QStringLiteral("Package type"), QStringLiteral("Which type?"), QStringLiteral("New"),
        QStringLiteral("Legacy"), [&] { ++yes; }, [&] { ++no; });
    QCOMPARE(PropertyText(f.Find("dialogAskName")), QStringLiteral("Package type"));
    QCOMPARE(PropertyText(f.Find("dialogAskDesc")), QStringLiteral("Which type?"));
    QCOMPARE(PropertyText(f.Find("dialogAskBtnYes")), QStringLiteral("New"));
    QCOMPARE(PropertyText(f.Find("dialogAskBtnNo")), QStringLiteral("Legacy"));
    f.SettleOpacity("gridDialogAsk", 1.0);

    f.Click(button.constData());
    QCOMPARE(yes, yesRuns);
    QCOMPARE(no, noRuns);
    // A second click during the fade-out finds the buttons disabled and the actions gone.
    f.Click(button.constData());
    f.window->ButtonDialogAskClose_Click(QStringLiteral("1"));
    f.window->ButtonDialogAskClose_Click(QStringLiteral("0"));
    QCOMPARE(yes, yesRuns);
    QCOMPARE(no, noRuns);
    QTRY_VERIFY(!f.Find("gridDialogAsk")->isVisible());
}

void WindowTest::askOverlayNewQuestionReplacesPending() {
    Fixture f;
    QStringList ran;
    f.window->OpenAskDialog(
        "First", "1?", "Yes", "No", [&] { ran << "yes 1"; }, [&] { ran << "no 1"; });
    f.window->OpenAskDialog(
        "Second", "2?", "Ja", "Nein", [&] { ran << "yes 2"; }, [&] { ran << "no 2"; });
    QCOMPARE(PropertyText(f.Find("dialogAskName")), QStringLiteral("Second"));
    QCOMPARE(PropertyText(f.Find("dialogAskBtnNo")), QStringLiteral("Nein"));
    f.Click("dialogAskBtnNo");
    QCOMPARE(ran, QStringList{"no 2"});
}

void WindowTest::askOverlayActionMayAskAgain() {
    Fixture f;
    QStringList ran;
    f.window->OpenAskDialog(
        "First", "1?", "Yes", "No",
        [&] {
            ran << "yes 1";
            f.window->OpenAskDialog(
                "Second", "2?", "Yes", "No", [&] { ran << "yes 2"; }, [&] { ran << "no 2"; });
        },
        [&] { ran << "no 1"; });
    f.Click("dialogAskBtnYes");
    // The follow-up question stays on screen and can be answered.
    QTest::qWait(Fade::kHideDelayMs + 50);
    QVERIFY(f.Find("gridDialogAsk")->isVisible());
    QCOMPARE(PropertyText(f.Find("dialogAskName")), QStringLiteral("Second"));
    f.Click("dialogAskBtnYes");
    QCOMPARE(ran, (QStringList{"yes 1", "yes 2"}));
}

void WindowTest::overlayBlocksEverythingBeneathButTheTitleBar() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 40; ++i) {
        f.window->StationList().Append(Track("track " + std::to_string(i)));
    }
    QQuickItem* list = f.Find("mainList");
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    f.window->OpenInfoDialog("Info", "Over the list");
    f.SettleOpacity("gridDialogInfo", 1.0);

    // A row lies under the backdrop, left of the dialog box.
    QQuickItem* row = f.Find("mainListRow8");
    QVERIFY(row);
    const QPoint onRow = row->mapToScene(QPointF(8, row->height() / 2)).toPoint();
    QVERIFY(!f.Find("dialogInfoBox")->contains(f.Find("dialogInfoBox")->mapFromScene(onRow)));
    QTest::mouseMove(f.Window(), onRow);
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, onRow);
    QTest::qWait(150);
    QVERIFY(!FindItem(row, QLatin1String("rowMouse"))->property("containsMouse").toBool());
    QCOMPARE(f.window->SelectedIndex(), -1);

    QWheelEvent wheel(onRow, f.Window()->mapToGlobal(onRow), QPoint(), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(f.Window(), &wheel);
    QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    f.Click("button3"); // beneath the backdrop; nothing to see, but it must not crash or react

    // The title bar stays above the overlay.
    f.Click("closeButton");
    QVERIFY(!f.Window()->isVisible());
}

void WindowTest::overlayFadingOutStillBlocksBeneath() {
    Fixture f;
    f.window->OpenInfoDialog("Info", "Closing now");
    f.SettleOpacity("gridDialogInfo", 1.0);
    f.Click("dialogInfoClose");
    QVERIFY(f.Find("gridDialogInfo")->isVisible());
    f.Click("buttonFC5");
    f.Click("buttonFC6");
    QCOMPARE(f.window->gameCode(), -1);
    QTRY_VERIFY(!f.Find("gridDialogInfo")->isVisible());
    f.Click("buttonFC6");
    QCOMPARE(f.window->gameCode(), 8);
}

void WindowTest::fadeTiming() {
    Fade fade(true);
    QSignalSpy hidden(&fade, &Fade::visibleChanged);
    QElapsedTimer clock;
    clock.start();
    fade.Hide();
    QVERIFY(!fade.controlsEnabled());
    QCOMPARE(fade.opacity(), 0.0);
    QVERIFY(fade.visible());
    QVERIFY(hidden.wait(2000));
    QVERIFY(!fade.visible());
    QVERIFY2(clock.elapsed() >= Fade::kHideDelayMs - 5, qPrintable(QString::number(clock.elapsed())));

    fade.Show();
    QVERIFY(fade.controlsEnabled());
    QVERIFY(fade.visible());
    QCOMPARE(fade.opacity(), 1.0);
}

void WindowTest::fadeReshownWithinHideDelayStaysVisible() {
    Fixture f;
    f.window->OpenInfoDialog("Info", "one");
    f.SettleOpacity("gridDialogInfo", 1.0);
    f.window->ButtonDialogInfoClose_Click();
    QTest::qWait(Fade::kHideDelayMs / 2);
    f.window->OpenInfoDialog("Info", "two");
    QTest::qWait(Fade::kHideDelayMs + 100);
    QVERIFY(f.Find("gridDialogInfo")->isVisible());
    QVERIFY(f.Find("dialogInfoClose")->isEnabled());
    QCOMPARE(f.Find("gridDialogInfo")->opacity(), 1.0);
}

void WindowTest::fadeDisablesControlsOfHiddenPanel() {
    Fixture f;
    // The opacity runs through the 0.2 s transition instead of jumping.
    f.window->buttonSelGame_Click(QStringLiteral("1"));
    QVERIFY(!f.Find("buttonFC5")->isEnabled());
    QTest::qWait(Fade::kFadeMs / 2);
    const qreal midway = f.Find("mainGrid")->opacity();
    QVERIFY2(midway > 0.0 && midway < 1.0, qPrintable(QString::number(midway)));
    f.SettleOpacity("mainGrid", 1.0);

    // The properties overlay's hour boxes follow the panel like every other control.
    f.window->Animation(true, f.window->GridDialogProps());
    QVERIFY(f.Find("propMinHour")->isEnabled());
    QVERIFY(f.window->properties()->hoursEnabled());
    f.window->Animation(false, f.window->GridDialogProps());
    QVERIFY(!f.Find("propName")->isEnabled());
    QVERIFY(!f.Find("propMaxHour")->isEnabled());
}

void WindowTest::closingOnFirstScreenLeavesListFile() {
    Fixture f;
    const QByteArray content = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<odd>hand edited</odd>\n";
    const QString listFile = QDir(f.dir.path()).filePath(QStringLiteral("Wavelore.xml"));
    {
        QFile file(listFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    f.Click("closeButton");
    QVERIFY(!f.Window()->isVisible());
    QFile file(listFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"Wavelore.xml"});
}

void WindowTest::titleBarMovesWindow() {
    Fixture f;
    const QPoint start = f.Window()->position();
    const QPoint press = f.Center("wndTitle");
    // The pointer moves on the screen; its place in the window follows the window.
    const QPoint target = f.Window()->mapToGlobal(press) + QPoint(30, 20);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, press);
    QTest::mouseMove(f.Window(), f.Window()->mapFromGlobal(target));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, f.Window()->mapFromGlobal(target));
    QTRY_COMPARE(f.Window()->position(), start + QPoint(30, 20));
    QCOMPARE(f.Window()->cursor().shape(), Qt::ArrowCursor);
}

void WindowTest::titleBarDoubleClickNeitherMovesNorMaximises() {
    Fixture f;
    const QPoint start = f.Window()->position();
    const QPoint press = f.Center("titleBarDrag") + QPoint(-60, 0);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, press);
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, press);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, press, 20);
    QTest::mouseMove(f.Window(), press + QPoint(40, 40));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, press + QPoint(40, 40));
    QTest::qWait(50);
    QCOMPARE(f.Window()->position(), start);
    QCOMPARE(f.Window()->windowStates(), Qt::WindowNoState);
    QCOMPARE(f.Window()->size(), QSize(570, 750));
}

void WindowTest::titleBarMinimises() {
    Fixture f;
    f.Click("minimizeButton");
    QTRY_VERIFY(f.Window()->windowStates() & Qt::WindowMinimized);
    QVERIFY(f.Window()->isVisible());
}

void WindowTest::helpLinkOpensAddress() {
    QTemporaryDir bin;
    const QString record = QDir(bin.path()).filePath("opened.txt");
    const QString opener = QDir(bin.path()).filePath("xdg-open");
    {
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(record).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.Click("helpLink");
    qputenv("PATH", oldPath);
    QTRY_COMPARE(ReadFile(record), QStringLiteral("1|") + QStringLiteral(WAVELORE_HELP_URL));
    QVERIFY(!f.window->GridDialogInfo().visible());
}

void WindowTest::helpLinkWithoutOpenerSaysSo() {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.Click("helpLink");
    qputenv("PATH", oldPath);
    QVERIFY(f.window->GridDialogInfo().visible());
    QVERIFY(PropertyText(f.Find("dialogInfoLabel")).contains(QStringLiteral(WAVELORE_HELP_URL)));
}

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

void WindowTest::buttonFillFollowsPointer() {
    Fixture f;
    QQuickItem* button = f.Find("buttonFC5");
    QQuickItem* fill = FindItem(button, QLatin1String("outerRectangle"));
    QCOMPARE(fill->property("color").value<QColor>(), QColor(0x1B, 0x1B, 0x1B));
    QTest::mouseMove(f.Window(), f.Center("buttonFC5"));
    // The fill fades rather than jumps.
    QTest::qWait(40);
    const QColor midway = fill->property("color").value<QColor>();
    QVERIFY2(midway != QColor(0x1B, 0x1B, 0x1B) && midway != QColor(0x33, 0x33, 0x33),
             qPrintable(midway.name()));
    QTRY_COMPARE(fill->property("color").value<QColor>(), QColor(0x33, 0x33, 0x33));
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, f.Center("buttonFC5"));
    QTRY_COMPARE(fill->property("color").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
    QCOMPARE(FindItem(button, QLatin1String("btntext"))->property("color").value<QColor>(),
             QColor(Qt::white));
    QTest::mouseMove(f.Window(), QPoint(5, 300));
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, QPoint(5, 300));
    QCOMPARE(f.window->gameCode(), -1);
}

void WindowTest::chromeGlyphTurnsOrangeOnHover_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("minimise") << QByteArray("minimizeButton") << "Minimize";
    QTest::newRow("close") << QByteArray("closeButton") << "Close";
}

void WindowTest::chromeGlyphTurnsOrangeOnHover() {
    QFETCH(QByteArray, button);
    QFETCH(QString, tooltip);
    Fixture f;
    QQuickItem* item = f.Find(button.constData());
    QCOMPARE(item->size(), QSizeF(35, 35));
    QCOMPARE(item->property("tip").toString(), tooltip);
    QCOMPARE(item->property("glyphColor").value<QColor>(), QColor(0xCC, 0xCC, 0xCC));
    QTest::mouseMove(f.Window(), f.Center(button.constData()));
    QTRY_COMPARE(item->property("glyphColor").value<QColor>(), QColor(0xF2, 0x8C, 0x28));
}

void WindowTest::propertyBoxesKeepRangesAndWholeNumbers() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->Animation(true, f.window->GridDialogProps());
    struct Case {
        const char* box;
        void (TrackPropertiesEditor::*set)(int);
        int given;
        int shown;
    };
    TrackPropertiesEditor& properties = *f.window->properties();
    auto setVolume = [](TrackPropertiesEditor& editor, double v) { editor.setVolume(v); };
    setVolume(properties, -35.0);
    QCOMPARE(f.window->properties()->volume(), -20.0);
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), QStringLiteral("-20"));
    setVolume(properties, -7.6);
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), QStringLiteral("-8"));
    const Case cases[] = {
        {"propLength", &TrackPropertiesEditor::setLength, 1500, 1500},
        {"propLength", &TrackPropertiesEditor::setLength, 20000, 10000},
        {"propLength", &TrackPropertiesEditor::setLength, 0, 1},
        {"propMinHour", &TrackPropertiesEditor::setMinHour, 30, 23},
        {"propMaxHour", &TrackPropertiesEditor::setMaxHour, -1, 0},
    };
    for (const Case& c : cases) {
        (properties.*c.set)(c.given);
        QCOMPARE(PropertyText(f.Find(c.box), "displayText"), QString::number(c.shown));
    }
    // Typing into a box reaches the window's value.
    QQuickItem* length = f.Find("propLength");
    length->forceActiveFocus();
    QTest::keyClick(f.Window(), Qt::Key_A, Qt::ControlModifier);
    Type(f.Window(), "42");
    QTest::keyClick(f.Window(), Qt::Key_Tab); // leaving the box takes the typed number
    QCOMPARE(f.window->properties()->length(), 42);
    // The up button steps by one.
    QQuickItem* up =
        qvariant_cast<QQuickItem*>(qvariant_cast<QObject*>(length->property("up"))->property("indicator"));
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, up->mapToScene(QPointF(15, 15)).toPoint());
    QCOMPARE(f.window->properties()->length(), 43);
}

void WindowTest::propertyNameBoxReturnSavesOneLine() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("night"));
    f.window->StationList().Append(Track("other"));
    f.window->SelectTrack(0, Qt::NoModifier);
    f.window->EditCurrentTrack();
    f.SettleOpacity("gridDialogProps", 1.0);
    // The name box has the focus when the overlay opens.
    QTRY_VERIFY(f.Window()->activeFocusItem() && f.Window()->activeFocusItem()->inherits("QQuickTextArea"));
    QQuickItem* area = f.Window()->activeFocusItem();
    area->setProperty("cursorPosition", 5);
    Type(f.Window(), " drive");
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QCOMPARE(f.window->StationList().at(0).Name, std::string("night drive"));
    QVERIFY(!f.window->GridDialogProps().controlsEnabled());
    // A pasted line break becomes a blank: a track name is one line.
    f.window->EditCurrentTrack();
    QTRY_VERIFY(f.window->GridDialogProps().controlsEnabled());
    QTRY_VERIFY(area->hasActiveFocus());
    area->setProperty("text", QStringLiteral("two\nlines"));
    QTest::keyClick(f.Window(), Qt::Key_Enter);
    QCOMPARE(f.window->StationList().at(0).Name, std::string("two lines"));
    QCOMPARE(f.window->StationList().at(1).Name, std::string("other"));
}

void WindowTest::focusStaysInsideOverlay_data() {
    QTest::addColumn<Shown>("which");
    QTest::addColumn<int>("controls");
    QTest::newRow("properties") << Shown::Properties
                                << 8; // name, volume, length, night, 2 hours, Save, Cancel
    QTest::newRow("information") << Shown::Info << 1;
    QTest::newRow("question") << Shown::Question << 2;
    QTest::newRow("progress") << Shown::Progress << 1;
}

void WindowTest::focusStaysInsideOverlay() {
    QFETCH(Shown, which);
    QFETCH(int, controls);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    f.Find("button2")->forceActiveFocus(Qt::TabFocusReason);
    ShowOverlay(*f.window, which);
    QQuickItem* overlay = f.Find(OverlayName(which));
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), overlay));

    QSet<QQuickItem*> visited;
    for (int i = 0; i < 40; ++i) {
        const bool back = i >= 20; // 20 times Tab, then 20 times Shift+Tab
        QTest::keyClick(f.Window(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QQuickItem* focus = f.Window()->activeFocusItem();
        QVERIFY2(Inside(focus, overlay), qPrintable(QStringLiteral("key %1 left the overlay").arg(i)));
        visited << focus;
    }
    QCOMPARE(visited.size(), controls);
    // Space presses what has the focus inside, never "Remove selected" beneath.
    if (which != Shown::Progress && which != Shown::Question) {
        QTest::keyClick(f.Window(), Qt::Key_Space);
    }
    QCOMPARE(f.window->StationList().count(), 3);
    QVERIFY(!f.window->Undo().canUndo());
}

void WindowTest::escapeAndReturnPerOverlay_data() {
    QTest::addColumn<Shown>("which");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name"); // of the edited track afterwards
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("no");
    const int esc = Qt::Key_Escape;
    const int ret = Qt::Key_Return;
    QTest::newRow("properties, Escape cancels") << Shown::Properties << esc << "t1" << 0 << 0;
    QTest::newRow("properties, Return saves") << Shown::Properties << ret << "t1 edited" << 0 << 0;
    QTest::newRow("information, Escape closes") << Shown::Info << esc << "t1" << 0 << 0;
    QTest::newRow("information, Return closes") << Shown::Info << ret << "t1" << 0 << 0;
    QTest::newRow("question, Escape answers neither") << Shown::Question << esc << "t1" << 0 << 0;
    QTest::newRow("question, Return presses yes") << Shown::Question << ret << "t1" << 1 << 0;
}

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
    if (which == Shown::Question) {
        f.window->OpenAskDialog(
            "Package type", "Which?", "New", "Legacy", [&] { ++yesRuns; }, [&] { ++noRuns; });
    } else {
        ShowOverlay(*f.window, which);
    }
    QQuickItem* overlay = f.Find(OverlayName(which));
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), overlay));
    if (which == Shown::Properties) {
        f.window->properties()->setName(QStringLiteral("t1 edited"));
    }
    QTest::keyClick(f.Window(), Qt::Key(key));
    QTRY_VERIFY(!overlay->isVisible());
    QCOMPARE(QString::fromStdString(f.window->StationList().at(1).Name), name);
    QCOMPARE(yesRuns, yes);
    QCOMPARE(noRuns, no);
    // The keyboard is back on the main screen.
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), f.Find("mainGrid")));
}

void WindowTest::deleteRemovesSelectedAndUndoRestoresInPlace() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 6; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i), -1.0f - float(i)));
    }
    ListEntry edited = f.window->StationList().at(3);
    edited.Condition = "night";
    f.window->StationList().StoreAt(3, edited);
    QTRY_VERIFY(f.Find("mainListRow5"));
    // Three rows by the pointer (one with Control, a range with Shift), Delete by key.
    f.Click("mainListRow1");
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    f.Click("mainListRow3", Qt::ControlModifier);
    f.Click("mainListRow4", Qt::ControlModifier);
    QCOMPARE(f.window->trackSelection()->rows(), (QList<int>{1, 3, 4}));
    QVERIFY(f.Find("mainList")->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_Delete);
    auto names = [&] {
        QStringList list;
        for (const ListEntry& entry : f.window->StationList().entries()) {
            list << QString::fromStdString(entry.Name);
        }
        return list;
    };
    QCOMPARE(names(), (QStringList{"t0", "t2", "t5"}));
    QCOMPARE(f.window->trackSelection()->rows(), QList<int>{1}); // the next track, for another Delete

    QTest::keyClick(f.Window(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(), (QStringList{"t0", "t1", "t2", "t3", "t4", "t5"}));
    QCOMPARE(f.window->StationList().at(3).Condition, std::string("night"));
    QCOMPARE(f.window->StationList().at(4).Volume, -5.0f);
    QCOMPARE(f.window->trackSelection()->rows(), (QList<int>{1, 3, 4}));
    QVERIFY(!f.window->Undo().canUndo());
    // "Remove selected" removes them all as well.
    f.Click("button2");
    QCOMPARE(names(), (QStringList{"t0", "t2", "t5"}));
}

void WindowTest::reorderingReachesTheListFile_data() {
    QTest::addColumn<bool>("drag");
    QTest::newRow("Alt+Down") << false;
    QTest::newRow("drag") << true;
}

void WindowTest::reorderingReachesTheListFile() {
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
        const QPoint start = from->mapToScene(QPointF(60, from->height() / 2)).toPoint();
        const QPoint end = to->mapToScene(QPointF(60, to->height() * 0.75)).toPoint();
        QTest::mousePress(f.Window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(f.Window(), start + (end - start) * step / 8);
        }
        QVERIFY(f.Find("mainListDropLine")->isVisible());
        QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, end);
        QVERIFY(!f.Find("mainListDropLine")->isVisible());
    } else {
        f.Click("mainListRow0");
        QTest::keyClick(f.Window(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(f.Window(), Qt::Key_Down, Qt::AltModifier);
    }
    QCOMPARE(f.window->SelectedIndex(), 2);
    f.Click("closeButton");
    QCOMPARE(ListFileNames(QDir(f.dir.path()).filePath(QStringLiteral("Wavelore.xml"))),
             (QStringList{"t1", "t2", "t0", "t3"}));
}

void WindowTest::statusText_data() {
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("orange");
    QTest::newRow("empty") << 0 << QStringLiteral("0 tracks \u00B7 0:00") << false;
    QTest::newRow("one") << 1 << QStringLiteral("1 track \u00B7 3:00") << false;
    QTest::newRow("90, the Legacy limit") << 90 << QStringLiteral("90 tracks \u00B7 4:30:00") << false;
    QTest::newRow("91") << 91 << QStringLiteral("91 tracks \u00B7 4:33:00") << true;
}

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
    QVERIFY(qAbs(status->mapToScene(QPointF(0, status->height() / 2)).y() -
                 link->mapToScene(QPointF(0, link->height() / 2)).y()) <= 3);
    QCOMPARE(status->mapToScene(QPointF(status->width(), 0)).x(), 560.0);
}

void WindowTest::listKeysAndShortcuts() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    for (int i = 0; i < 5; ++i) {
        f.window->StationList().Append(Track("t" + std::to_string(i)));
    }
    f.Find("mainList")->forceActiveFocus(Qt::TabFocusReason);
    auto rows = [&] { return f.window->trackSelection()->rows(); };
    QTest::keyClick(f.Window(), Qt::Key_Down);
    QCOMPARE(rows(), QList<int>{0});
    QTest::keyClick(f.Window(), Qt::Key_Down);
    QTest::keyClick(f.Window(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(rows(), (QList<int>{1, 2}));
    QTest::keyClick(f.Window(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(rows(), (QList<int>{1, 2, 4}));
    QTest::keyClick(f.Window(), Qt::Key_Up);
    QCOMPARE(rows(), QList<int>{3});
    // Space plays the selected track and leaves the selection alone; this one's file is
    // missing, which a message says, and Escape closes it.
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(rows(), QList<int>{3});
    QVERIFY(!f.window->GridDialogProps().visible());
    QVERIFY(f.window->GridDialogInfo().visible());
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogInfo().visible());
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    // F2 edits the current track; Escape closes.
    QTest::keyClick(f.Window(), Qt::Key_F2);
    QVERIFY(f.window->GridDialogProps().visible());
    QCOMPARE(f.window->properties()->name(), QStringLiteral("t3"));
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogProps().visible());
    // Ctrl+Shift+S and Ctrl+E ask the package type; not while an overlay is shown.
    QTRY_VERIFY(f.Find("mainList")->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(f.window->GridDialogAsk().visible());
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogAsk().visible());
    QTest::keyClick(f.Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.window->GridDialogAsk().visible());
    f.window->OpenInfoDialog("Info", "over the question");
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
    QVERIFY(hint->isVisible());
    QCOMPARE(PropertyText(hint), QStringLiteral("Drop music files here, or use Add music"));
    QQuickItem* frame = f.Find("mainListFrame");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.wem"))});
    QDragEnterEvent enter(f.Center("mainList"), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(f.Window(), &enter);
    QCOMPARE(frame->property("border").value<QObject*>()->property("color").value<QColor>(),
             QColor(0xF2, 0x8C, 0x28));
    QDragLeaveEvent leave;
    QGuiApplication::sendEvent(f.Window(), &leave);
    QVERIFY(frame->property("border").value<QObject*>()->property("color").value<QColor>() !=
            QColor(0xF2, 0x8C, 0x28));
    f.window->StationList().Append(Track("t0"));
    QTRY_VERIFY(!hint->isVisible());
}

void WindowTest::disabledHourBoxesLookDisabled() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->Animation(true, f.window->GridDialogProps());
    QQuickItem* frame = FindItem(f.Find("propMinHour"), QLatin1String("outerRectangle"));
    QCOMPARE(frame->opacity(), 1.0);
    f.window->properties()->setOnlyNight(true);
    QVERIFY(!f.Find("propMinHour")->isEnabled());
    QCOMPARE(frame->opacity(), 0.5);
    QCOMPARE(FindItem(f.Find("propVolume"), QLatin1String("outerRectangle"))->opacity(), 1.0);
}

int main(int argc, char** argv) {
    App app(argv[0]);
    if (!RegisterFonts()) {
        qWarning("The Nunito font files did not load");
        return 1;
    }
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
