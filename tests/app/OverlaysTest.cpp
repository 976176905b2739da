// The information and question overlays' state, without a window or its layout.
#include "app/shell/Overlays.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

class OverlaysTest : public QObject {
    Q_OBJECT
private slots:
    void infoReplacesTextAndShows();
    void answerRunsOnlyTheChosenActionOnce_data();
    void answerRunsOnlyTheChosenActionOnce();
    void actionThatAsksAgainKeepsTheOverlay();
};

// Each OpenInfoDialog emits infoChanged once and replaces heading and text, so after two calls
// only the second pair is shown. CloseInfo turns the controls off at once, while visibility goes
// false only later, hence QTRY_VERIFY for it rather than QVERIFY.
void OverlaysTest::infoReplacesTextAndShows() {
    Overlays overlays;
    QSignalSpy changed(&overlays, &Overlays::infoChanged);
    overlays.OpenInfoDialog(QStringLiteral("Add music"), QStringLiteral("first"));
    overlays.OpenInfoDialog(QStringLiteral("Create package"), QStringLiteral("second"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(overlays.infoHeading(), QStringLiteral("Create package"));
    QCOMPARE(overlays.infoText(), QStringLiteral("second"));
    QVERIFY(overlays.Info().visible());
    QVERIFY(overlays.Info().controlsEnabled());
    overlays.CloseInfo();
    QVERIFY(!overlays.Info().controlsEnabled());
    QTRY_VERIFY(!overlays.Info().visible());
}

// Tag "1" picks the yes action and "0" the no action of the pending question; any other tag, here
// "-", runs neither. Each row lists what the actions record after all three answers.
void OverlaysTest::answerRunsOnlyTheChosenActionOnce_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("yes") << QStringLiteral("1") << QStringList{"yes 2"};
    QTest::newRow("no") << QStringLiteral("0") << QStringList{"no 2"};
    QTest::newRow("other tag") << QStringLiteral("-") << QStringList{};
}

void OverlaysTest::answerRunsOnlyTheChosenActionOnce() {
    QFETCH(QString, tag);
    QFETCH(QStringList, ran);
    Overlays overlays;
    QStringList actions;
    overlays.OpenAskDialog(
        "First", "1?", "Yes", "No", [&] { actions << "yes 1"; }, [&] { actions << "no 1"; });
    // A new question replaces the pending one, actions included.
    overlays.OpenAskDialog(
        "Second", "2?", "Ja", "Nein", [&] { actions << "yes 2"; }, [&] { actions << "no 2"; });
    QCOMPARE(overlays.askHeading(), QStringLiteral("Second"));
    QCOMPARE(overlays.askQuestion(), QStringLiteral("2?"));
    QCOMPARE(overlays.yesCaption(), QStringLiteral("Ja"));
    QCOMPARE(overlays.noCaption(), QStringLiteral("Nein"));
    QVERIFY(overlays.Ask().visible());

    // Only the first answer counts, whatever its tag: for row "yes", "1" records "yes 2" and the
    // later "1" and "0" add nothing; for row "-", nothing runs at all, so even an unknown tag uses
    // up the question and turns its controls off.
    overlays.Answer(tag);
    overlays.Answer(QStringLiteral("1"));
    overlays.Answer(QStringLiteral("0"));
    QCOMPARE(actions, ran);
    QVERIFY(!overlays.Ask().controlsEnabled());
}

void OverlaysTest::actionThatAsksAgainKeepsTheOverlay() {
    Overlays overlays;
    QStringList actions;
    overlays.OpenAskDialog(
        "First", "1?", "Yes", "No",
        [&] {
            actions << "yes 1";
            // Opening a question from inside an action makes the new one pending, so the overlay
            // stays enabled after the first answer and the next answer goes to the second
            // question's actions, not the first's.
            overlays.OpenAskDialog(
                "Second", "2?", "Yes", "No", [&] { actions << "yes 2"; }, [&] { actions << "no 2"; });
        },
        [&] { actions << "no 1"; });
    overlays.Answer(QStringLiteral("1"));
    QVERIFY(overlays.Ask().controlsEnabled());
    QCOMPARE(overlays.askHeading(), QStringLiteral("Second"));
    overlays.Answer(QStringLiteral("0"));
    QCOMPARE(actions, (QStringList{"yes 1", "no 2"}));
    QVERIFY(!overlays.Ask().controlsEnabled());
}

QTEST_GUILESS_MAIN(OverlaysTest)
#include "OverlaysTest.moc"
