// The information and question overlays in the window, and what they block beneath.
#include "tests/app/WindowTest.h"

using namespace window_test;

// A second info message replaces the first one's title and text outright rather than waiting
// behind it, so only the latest message is shown.
void WindowTest::infoOverlayLastMessageWins() {
    Fixture f;
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("File /a.wem doesn't exist."));
    f.window->OpenInfoDialog(QStringLiteral("Create package"), QStringLiteral("Second message"));
    QVERIFY(f.Find("gridDialogInfo")->isVisible());
    QCOMPARE(PropertyText(f.Find("dialogInfoName")), QStringLiteral("Create package"));
    QCOMPARE(PropertyText(f.Find("dialogInfoLabel")), QStringLiteral("Second message"));

    // A long message wraps inside the 500 wide box, which grows and stays centred.
    QQuickItem* box = f.Find("dialogInfoBox");
    // This height, taken with the short message, is the baseline that shows the box grew once the
    // long text wraps.
    const qreal shortHeight = box->height();
    // Each word is 40 x characters followed by a space, and the pair is repeated 12 times for 492
    // characters, which cannot fit on one line of a 500 wide box and so has to wrap.
    f.window->OpenInfoDialog(QStringLiteral("Add music"), QString(40, u'x').append(u' ').repeated(12));
    QCOMPARE(box->width(), 500.0);
    QVERIFY(box->height() > shortHeight + 30);
    // The box's vertical centre must be within one pixel of the window's centre, so the extra
    // height is split above and below the box.
    QVERIFY(qAbs(box->y() + box->height() / 2 - f.Window()->height() / 2.0) <= 1.0);
    QQuickItem* close = f.Find("dialogInfoClose");
    // The close button's bottom-right corner, mapped into the box's coordinates, lies 10 in from
    // the box's right edge (500 - 10 = 490) and 10 up from its grown bottom edge.
    QCOMPARE(close->mapToItem(box, QPointF(close->width(), close->height())),
             QPointF(490, box->height() - 10));

    // Waiting for full opacity first means the click lands on an enabled button. After the click
    // the button is disabled at once, but the overlay stays visible until the fade-out ends, hence
    // the QTRY.
    f.SettleOpacity("gridDialogInfo", 1.0);
    f.Click("dialogInfoClose");
    QVERIFY(!close->isEnabled());
    QTRY_VERIFY(!f.Find("gridDialogInfo")->isVisible());
}

// Each row names the button to click and how many times the yes and no actions must have run
// afterwards: exactly one of them, once.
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
    // A single click runs only the chosen action, and it runs it once.
    QCOMPARE(yes, yesRuns);
    QCOMPARE(no, noRuns);
    // A second click during the fade-out finds the buttons disabled and the actions gone.
    f.Click(button.constData());
    // Calling the close handler directly with both arguments gets past the disabled buttons. The
    // unchanged counts then show that the stored actions were dropped, not merely that the buttons
    // were greyed out.
    f.window->ButtonDialogAskClose_Click(QStringLiteral("1"));
    f.window->ButtonDialogAskClose_Click(QStringLiteral("0"));
    QCOMPARE(yes, yesRuns);
    QCOMPARE(no, noRuns);
    QTRY_VERIFY(!f.Find("gridDialogAsk")->isVisible());
}

// Opening a question while another is pending replaces its texts and its actions. Answering no
// runs only the second question's action, and neither action of the first question ever runs.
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

// The yes action opens a new question from inside itself. Closing the first question must not then
// hide the new question or throw away its actions.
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
    // Forty rows make the list's content taller than its view, so a wheel step could really scroll
    // it. QTRY waits for the list to be laid out.
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    f.window->OpenInfoDialog("Info", "Over the list");
    f.SettleOpacity("gridDialogInfo", 1.0);

    // A row lies under the backdrop, left of the dialog box.
    QQuickItem* row = f.Find("mainListRow8");
    QVERIFY(row);
    // The point is 8 in from the row's left edge at its vertical middle. The next check proves it
    // lies outside the dialog box, so it is on the backdrop.
    const QPoint onRow = row->mapToScene(QPointF(8, row->height() / 2)).toPoint();
    QVERIFY(!f.Find("dialogInfoBox")->contains(f.Find("dialogInfoBox")->mapFromScene(onRow)));
    QTest::mouseMove(f.Window(), onRow);
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, onRow);
    // After a hover and a click on the backdrop, the row must neither show hover nor become
    // selected. The index stays at -1.
    QTest::qWait(150);
    QVERIFY(!FindItem(row, QLatin1String("rowMouse"))->property("containsMouse").toBool());
    QCOMPARE(f.window->SelectedIndex(), -1);

    // A vertical delta of -360 would scroll the list down. The list's contentY staying at originY
    // shows the wheel never reached it.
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
    // The close click starts the fade-out, yet the overlay stays visible. Clicks on the game
    // buttons beneath it during that time must not choose a game, so the code stays -1 until the
    // overlay is gone and a click works again.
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

// "Package type" has a Cancel button, and a click beside its box cancels as Escape does;
// a yes/no question has neither.
void WindowTest::packageTypeQuestionCancels() {
    Fixture f;
    f.ChooseGame(QStringLiteral("0"));
    QQuickItem* cancel = f.Find("dialogAskBtnCancel");
    // This runs twice: first cancelling with the Cancel button, then with a click 20 in from the
    // window's bottom-left corner, which is outside the box. Both close the question without
    // leaving the package controller busy.
    for (bool byBackdrop : {false, true}) {
        f.window->button1_Click();
        f.SettleOpacity("gridDialogAsk", 1.0);
        QVERIFY(cancel->isVisible());
        if (byBackdrop) {
            QTest::mouseClick(f.Window(), Qt::LeftButton, {}, QPoint(20, f.Window()->height() - 20));
        } else {
            f.Click("dialogAskBtnCancel");
        }
        QTRY_VERIFY(!f.window->GridDialogAsk().visible());
        QVERIFY(!f.window->packageController()->busy());
    }
    // A plain yes/no question has no Cancel button, and a click on the same backdrop spot neither
    // closes it nor runs either action.
    bool answered = false;
    f.window->OpenAskDialog(
        QStringLiteral("Q"), QStringLiteral("Sure?"), QStringLiteral("Yes"), QStringLiteral("No"),
        [&answered] { answered = true; }, [&answered] { answered = true; });
    f.SettleOpacity("gridDialogAsk", 1.0);
    QVERIFY(!cancel->isVisible());
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, QPoint(20, f.Window()->height() - 20));
    QTest::qWait(50);
    QVERIFY(f.window->GridDialogAsk().visible());
    QVERIFY(!answered);
}
