// The window on Qt's offscreen platform: start-up, game selection, the fade and closing.
// The other areas have their own files (WindowOverlaysTest.cpp, WindowChromeTest.cpp,
// WindowTrackListTest.cpp, WindowPropertiesTest.cpp).
#include "tests/app/WindowTest.h"

#include "app/shell/WindowPlacement.h"

#include <QScreen>

using namespace window_test;

#include <QtQml/qqmlextensionplugin.h>

// This brings the statically linked QML plugin into the test binary so that the window's QML types
// can be found.
Q_IMPORT_QML_PLUGIN(WavelorePlugin)

void WindowTest::startUp() {
    Fixture f;
    QCOMPARE(f.Window()->title(), QStringLiteral("Wavelore v4.01"));
    QCOMPARE(PropertyText(f.Find("wndTitle")), QStringLiteral("Wavelore v4.01"));
    QCOMPARE(PropertyText(f.Find("verLabel")), QStringLiteral("v4.01"));
    QCOMPARE(f.window->gameCode(), -1);
    QCOMPARE(f.window->BaseDirectory(), f.dir.path());

    // The first size, as much of it as the screen has room for, in the middle of the screen.
    const QRect screen = f.Window()->screen()->availableGeometry();
    // Both checks must hold at once: the window is centred in the available area, and its size is
    // the default size cut down to fit that area.
    QCOMPARE(f.Window()->geometry(), WindowPlacement::Centred(screen, WindowPlacement::MinimumOn(screen)));
    QCOMPARE(f.Window()->size(), WindowPlacement::kDefaultSize.boundedTo(screen.size()));
    QVERIFY(f.Window()->flags() & Qt::FramelessWindowHint);

    QVERIFY(f.Find("selGameGrid")->isVisible());
    // The main grid and all three overlays start both hidden and fully transparent, so their fades
    // begin from zero.
    for (const char* hidden : {"mainGrid", "gridDialogProps", "gridDialogInfo", "gridDialogAsk"}) {
        QVERIFY2(!f.Find(hidden)->isVisible(), hidden);
        QCOMPARE(f.Find(hidden)->opacity(), 0.0);
    }
    // Every weight registered: bold texts must not fall back to the regular face.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Nunito")));
    // Eight or more Nunito styles must be registered, so each weight has its own face.
    QVERIFY(QFontDatabase::styles(QStringLiteral("Nunito")).size() >= 8);
}

// Each row gives the button to click, the game code it must set, the window title, and the header
// picture's URL.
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
    // The header reports the picture's full pixel size, 1920 by 734, which shows the image was
    // loaded from the resource provider and not scaled down.
    QCOMPARE(header->property("sourceSize").toSize(), QSize(1920, 734));

    QVERIFY(f.Find("mainGrid")->isVisible());
    QVERIFY(f.Find("button3")->isEnabled());
    QTRY_VERIFY(!f.Find("selGameGrid")->isVisible());
    // There is no way back: the first screen's buttons stay dead.
    QVERIFY(!f.Find("buttonFC6")->isEnabled());
    // Calling the selection handler directly after a game is chosen changes neither the game code
    // nor the title.
    f.window->buttonSelGame_Click(QStringLiteral("2"));
    QCOMPARE(f.window->gameCode(), gameCode);
    QCOMPARE(f.Window()->title(), title);
}

void WindowTest::fadeTiming() {
    // Hide disables the controls and drops the opacity at once, but the fade stays visible until
    // visibleChanged fires about kHideDelayMs later. The check allows 5 ms of timer slack.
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

    // Show restores visibility, enabled controls and full opacity at once, without waiting.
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
    // Reopening halfway through the hide delay must cancel the pending hide. Waiting a further
    // delay plus 100 ms proves the overlay stays visible, enabled and opaque.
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
    // Halfway through kFadeMs the main grid's opacity must lie strictly between 0 and 1.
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
    // The content starts with a UTF-8 byte order mark and holds an unusual root element. Leaving
    // from the first screen must keep the file byte for byte and create no other file beside it.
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

int main(int argc, char** argv) {
    App app(argv[0]);
    // If the fonts fail to load, the process exits with 1 before any test runs, since startUp
    // checks the registered Nunito styles.
    if (!RegisterFonts()) {
        qWarning("The Nunito font files did not load");
        return 1;
    }
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
