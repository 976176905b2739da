// The properties overlay's boxes in the window.
#include "tests/app/WindowTest.h"

using namespace window_test;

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
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), QStringLiteral("-20.0"));
    setVolume(properties, -7.6);
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), QStringLiteral("-7.6"));
    setVolume(properties, -7.64);
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), QStringLiteral("-7.6"));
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
