// The order of closing and what a question in the middle of it holds back.
#include "app/shell/ClosingSequence.h"

#include <QStringList>
#include <QTest>

namespace {

using Next = ClosingSequence::Next;
using Step = ClosingSequence::Step;

// A window's closing as a log: a build that is asked about, a list that may fail to save.
struct FakeWindow {
    // Each step's callback is told whether it may ask the user and returns Go to move on or Hold
    // to wait for an answer.
    ClosingSequence closing;
    QStringList log;
    // When true, the Build step asks (or stops the build when it may not ask).
    bool building = false;
    bool saveFails = false;
    // Whether Quit re-enters the sequence the way the window's close event does.
    bool quitClosesAgain = true;

    FakeWindow() {
        // With asking allowed, a running build only logs the question and holds; a quiet run stops
        // it and goes on, so a quiet run never holds here.
        closing.Set(Step::Build, [this](bool ask) {
            if (!building) {
                return Next::Go;
            }
            if (ask) {
                log << "ask about build";
                return Next::Hold;
            }
            building = false;
            log << "stop build";
            return Next::Go;
        });
        closing.Set(Step::Playback, [this](bool) {
            log << "stop playback";
            return Next::Go;
        });
        closing.Set(Step::Work, [this](bool) {
            log << "stop work";
            return Next::Go;
        });
        // Save holds only when it fails and may ask; a quiet run logs the failure and goes on, so
        // the lock is still released.
        closing.Set(Step::Save, [this](bool ask) {
            if (saveFails && ask) {
                log << "ask about save";
                return Next::Hold;
            }
            log << (saveFails ? "save failed" : "save");
            return Next::Go;
        });
        closing.Set(Step::Lock, [this](bool) {
            log << "release lock";
            return Next::Go;
        });
        closing.Set(Step::Quit, [this](bool) {
            log << "quit";
            // The window's close event comes back into the sequence.
            if (quitClosesAgain && closing.Run(true)) {
                log << "window goes";
            }
            return Next::Go;
        });
    }

    // "run", "run quietly", "resume", "continue", "abandon"; returns whether closing ended.
    bool Do(const QString& call) {
        if (call == QLatin1String("run")) {
            return closing.Run(true);
        }
        if (call == QLatin1String("run quietly")) {
            return closing.Run(false);
        }
        if (call == QLatin1String("resume")) {
            return closing.Resume();
        }
        if (call == QLatin1String("continue")) {
            return closing.Continue();
        }
        // Any other word, "abandon" in the tables, drops the held question; the answer is whether
        // closing has ended.
        closing.Abandon();
        return closing.Ended();
    }
};

// The log of every step after Build when nothing holds, ending with the window going.
const QStringList kAfterBuild{"stop playback", "stop work", "save", "release lock", "quit", "window goes"};

} // namespace

class ClosingSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrder_data();
    void stepsRunInOrder();
};

void ClosingSequenceTest::stepsRunInOrder_data() {
    QTest::addColumn<bool>("building");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("ended");

    // Columns: whether a build runs, whether saving fails, the calls made in order, the log
    // expected, and whether closing ended after the last call.
    QTest::newRow("nothing to ask") << false << false << QStringList{"run"} << kAfterBuild << true;
    // Nothing is stopped, saved or released while the build's question is up.
    QTest::newRow("build asked about")
        << true << false << QStringList{"run"} << QStringList{"ask about build"} << false;
    QTest::newRow("build: yes") << true << false << QStringList{"run", "resume"}
                                << QStringList{"ask about build", "stop build"} + kAfterBuild << true;
    // After "abandon" a new run starts again at Build and asks again.
    QTest::newRow("build: no, then closed again")
        << true << false << QStringList{"run", "abandon", "run"}
        << QStringList{"ask about build", "ask about build"} << false;
    // Escape answers nothing: closing again asks again.
    QTest::newRow("build: unanswered, closed again")
        << true << false << QStringList{"run", "run"} << QStringList{"ask about build", "ask about build"}
        << false;
    QTest::newRow("build, nobody to ask")
        << true << false << QStringList{"run quietly"} << QStringList{"stop build"} + kAfterBuild << true;
    // The lock is never released before the list is settled.
    QTest::newRow("save fails") << false << true << QStringList{"run"}
                                << QStringList{"stop playback", "stop work", "ask about save"} << false;
    // "continue" passes over the failed save, so closing goes on from the lock.
    QTest::newRow("save fails: close without saving")
        << false << true << QStringList{"run", "continue"}
        << QStringList{"stop playback", "stop work", "ask about save", "release lock", "quit", "window goes"}
        << true;
    QTest::newRow("save fails: stay, then closed again")
        << false << true << QStringList{"run", "abandon", "run"}
        << QStringList{"stop playback", "stop work", "ask about save",
                       "stop playback", "stop work", "ask about save"}
        << false;
    QTest::newRow("save fails, nobody to ask")
        << false << true << QStringList{"run quietly"}
        << QStringList{"stop playback", "stop work", "save failed", "release lock", "quit", "window goes"}
        << true;
    // The list is written once, however often the window is told to close.
    QTest::newRow("ended, closed again")
        << false << false << QStringList{"run", "run", "run quietly"} << kAfterBuild << true;
    // An answer that comes after closing ended changes nothing.
    QTest::newRow("late answers") << false << false << QStringList{"run", "resume", "continue", "abandon"}
                                  << kAfterBuild << true;
}

void ClosingSequenceTest::stepsRunInOrder() {
    QFETCH(bool, building);
    QFETCH(bool, saveFails);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, log);
    QFETCH(bool, ended);
    FakeWindow window;
    window.building = building;
    window.saveFails = saveFails;
    // Only the answer of the last call is compared.
    bool last = false;
    for (const QString& call : calls) {
        last = window.Do(call);
    }
    QCOMPARE(window.log, log);
    QCOMPARE(last, ended);
    QCOMPARE(window.closing.Ended(), ended);
    // In every table row closing either has ended or waits on a held step, never both and never
    // neither.
    QCOMPARE(window.closing.Held().has_value(), !ended);
}

QTEST_GUILESS_MAIN(ClosingSequenceTest)
#include "ClosingSequenceTest.moc"
