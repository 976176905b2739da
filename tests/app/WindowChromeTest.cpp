// The title bar, the help link and the hover look of buttons and chrome glyphs.
#include "tests/app/WindowTest.h"

using namespace window_test;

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
