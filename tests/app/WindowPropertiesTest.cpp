// The properties overlay's boxes in the window.
#include "tests/app/WindowTest.h"

#include <QClipboard>
#include <QGuiApplication>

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

// "Details" holds the technical facts of the track, closed until asked for: Tab reaches
// its header, Return or Space opens and closes it, and the text can be selected and copied.
void WindowTest::propertyDetailsOpenFromTheKeyboard() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("other"));
    ListEntry entry = Track("night drive");
    entry.FileName = "/home/player/music/night drive.wem";
    entry.Tooltip = "night drive\nRIFF WAVE 1 channel 48000 Hz 128000 bps\n8000 samples\n";
    entry.Loudness = -14.26;
    f.window->StationList().Append(entry);
    f.window->SelectTrack(1, Qt::NoModifier);
    f.window->EditCurrentTrack();
    f.SettleOpacity("gridDialogProps", 1.0);
    QQuickItem* header = f.Find("propDetailsHeader");
    QQuickItem* frame = f.Find("propDetailsFrame");
    QQuickItem* text = f.Find("propDetailsText");
    QVERIFY(header && frame && text);
    QVERIFY(!frame->isVisible());
    QCOMPARE(PropertyText(text), QStringLiteral("File: /home/player/music/night drive.wem\n"
                                                "RIFF WAVE 1 channel 48000 Hz 128000 bps\n"
                                                "8000 samples\n"
                                                "Loudness: -14.3 LUFS"));
    QVERIFY(text->property("readOnly").toBool());

    for (int i = 0; i < 10 && !header->hasActiveFocus(); ++i) {
        QTest::keyClick(f.Window(), Qt::Key_Tab);
    }
    QVERIFY(header->hasActiveFocus());
    QVERIFY(FindItem(header, QLatin1String("focusOutline"))->isVisible());
    // Return opens it, and saves nothing: the overlay stays.
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QTRY_VERIFY(frame->isVisible());
    QVERIFY(f.window->GridDialogProps().controlsEnabled());
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTRY_VERIFY(!frame->isVisible());
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTRY_VERIFY(frame->isVisible());
    // The text comes next, then Save.
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QVERIFY(text->hasActiveFocus());
    QTest::keyClick(f.Window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.Window(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(
        QGuiApplication::clipboard()->text().contains(QStringLiteral("/home/player/music/night drive.wem")));
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QVERIFY(f.Find("propSave")->hasActiveFocus());
    // Escape still cancels, and the other track's Details are its own.
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QTRY_VERIFY(!f.window->GridDialogProps().visible());
    f.window->SelectTrack(0, Qt::NoModifier);
    f.window->EditCurrentTrack();
    QTRY_VERIFY(f.window->GridDialogProps().controlsEnabled());
    QVERIFY(PropertyText(text).startsWith(QStringLiteral("File: /music/other.wem\n")));
}

namespace {

enum class SaveKey { Return, KeypadEnter, SaveButton };

// Selects all of the focused box's text and types over it.
void TypeOver(QWindow* window, const char* text) {
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    Type(window, text);
}

} // namespace

void WindowTest::propertyTypedNumbersAreSaved_data() {
    QTest::addColumn<int>("saveKey");
    QTest::newRow("Return") << int(SaveKey::Return);
    QTest::newRow("keypad Enter") << int(SaveKey::KeypadEnter);
    QTest::newRow("Save button") << int(SaveKey::SaveButton);
}

// A number typed into a box and saved at once, without leaving the box first, is what the
// track gets: the volume box as the last one typed into, then the hour boxes.
void WindowTest::propertyTypedNumbersAreSaved() {
    QFETCH(int, saveKey);
    const auto save = static_cast<SaveKey>(saveKey);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("dawn", -8.0f));
    f.window->SelectTrack(0, Qt::NoModifier);
    const auto saveNow = [&] {
        switch (save) {
        case SaveKey::Return:
            QTest::keyClick(f.Window(), Qt::Key_Return);
            break;
        case SaveKey::KeypadEnter:
            QTest::keyClick(f.Window(), Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case SaveKey::SaveButton:
            f.Click("propSave");
            break;
        }
        QTRY_VERIFY(!f.window->GridDialogProps().controlsEnabled());
    };
    const auto open = [&] {
        f.window->EditCurrentTrack();
        QTRY_VERIFY(f.window->GridDialogProps().controlsEnabled());
        QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propName")));
    };

    open();
    QTest::keyClick(f.Window(), Qt::Key_Tab); // from the name box to the volume box
    QVERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propVolume")));
    TypeOver(f.Window(), "-3");
    saveNow();
    QCOMPARE(f.window->StationList().at(0).Volume, -3.0f);

    open();
    for (int i = 0; i < 4; ++i) { // volume, length, night box, then the first hour box
        QTest::keyClick(f.Window(), Qt::Key_Tab);
    }
    QVERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propMinHour")));
    TypeOver(f.Window(), "7");
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    QVERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propMaxHour")));
    TypeOver(f.Window(), "12");
    saveNow();
    QCOMPARE(f.window->StationList().at(0).Condition, std::string("7-12"));
    QCOMPARE(f.window->StationList().at(0).Volume, -3.0f);

    // Text that is not yet a number leaves the box's value as it was.
    open();
    QTest::keyClick(f.Window(), Qt::Key_Tab);
    TypeOver(f.Window(), "-");
    saveNow();
    QCOMPARE(f.window->StationList().at(0).Volume, -3.0f);
}

// The volume box shows and takes tenths of a dB: a value it was given comes back exactly
// when the box is left alone, and what is typed, with either decimal mark or the
// typographic minus, is stored as typed.
void WindowTest::propertyVolumeBoxKeepsTenths_data() {
    QTest::addColumn<float>("stored");
    QTest::addColumn<QString>("typed"); // nothing: the box is not touched
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("saved");
    QTest::newRow("-4.3 untouched") << -4.3f << QString() << QStringLiteral("-4.3") << -4.3f;
    QTest::newRow("-6.5 typed") << -8.0f << QStringLiteral("-6.5") << QStringLiteral("-8.0") << -6.5f;
    QTest::newRow("decimal comma") << -8.0f << QStringLiteral("-6,5") << QStringLiteral("-8.0") << -6.5f;
    QTest::newRow("typographic minus")
        << -8.0f << QStringLiteral("\u22122.5") << QStringLiteral("-8.0") << -2.5f;
    QTest::newRow("whole number") << -8.0f << QStringLiteral("-3") << QStringLiteral("-8.0") << -3.0f;
}

void WindowTest::propertyVolumeBoxKeepsTenths() {
    QFETCH(float, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(float, saved);
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    f.window->StationList().Append(Track("dusk", stored));
    f.window->SelectTrack(0, Qt::NoModifier);
    f.window->EditCurrentTrack();
    QTRY_VERIFY(f.window->GridDialogProps().controlsEnabled());
    QTRY_VERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propName")));
    QTest::keyClick(f.Window(), Qt::Key_Tab); // to the volume box, as a user does
    QVERIFY(Inside(f.Window()->activeFocusItem(), f.Find("propVolume")));
    QCOMPARE(PropertyText(f.Find("propVolume"), "displayText"), shown);
    if (!typed.isEmpty()) {
        QTest::keyClick(f.Window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed) { // as keys: the typographic minus has no key of its own
            QTest::sendKeyEvent(QTest::KeyAction::Click, f.Window(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QTRY_VERIFY(!f.window->GridDialogProps().controlsEnabled());
    const float volume = f.window->StationList().at(0).Volume;
    QVERIFY2(volume == saved, qPrintable(QString::number(volume, 'g', 9))); // exactly, not nearly
}
