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
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QCOMPARE(f.window->properties()->length(), 42);
    // The up button steps by one.
    QQuickItem* up =
        qvariant_cast<QQuickItem*>(qvariant_cast<QObject*>(length->property("up"))->property("indicator"));
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, up->mapToScene(QPointF(15, 15)).toPoint());
    QCOMPARE(f.window->properties()->length(), 43);
}

void WindowTest::propertyNameBoxTakesLineBreaks() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->properties()->setName(QStringLiteral("night"));
    f.window->Animation(true, f.window->GridDialogProps());
    f.SettleOpacity("gridDialogProps", 1.0);
    QQuickItem* area = f.Find("propName")->findChild<QQuickItem*>();
    for (QQuickItem* child : f.Find("propName")->findChildren<QQuickItem*>()) {
        if (child->inherits("QQuickTextArea")) {
            area = child;
        }
    }
    area->forceActiveFocus();
    // The box draws its own cursor while it has the focus.
    QTRY_VERIFY(std::any_of(area->childItems().cbegin(), area->childItems().cend(),
                            [](QQuickItem* child) { return child->width() == 1 && child->isVisible(); }));
    area->setProperty("cursorPosition", 5);
    QTest::keyClick(f.Window(), Qt::Key_Return);
    Type(f.Window(), "drive");
    QCOMPARE(f.window->properties()->name(), QStringLiteral("night\ndrive"));
}
