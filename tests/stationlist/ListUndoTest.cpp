// Taking back changes to the station list: removals, moves and changed settings, in
// any mix, bring back exactly the list that was there.
#include "stationlist/qt/ListUndo.h"

#include "stationlist/qt/StationListModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

void Fill(StationListModel& list, int count) {
    for (int i = 0; i < count; ++i) {
        ListEntry entry;
        entry.Name = std::string(1, char('a' + i));
        entry.FileName = "/m/" + entry.Name + ".wem";
        entry.Volume = -float(i);
        entry.Condition = "0-23";
        list.Append(entry);
    }
}

QString Names(const StationListModel& list) {
    QString names;
    for (const ListEntry& entry : list.entries()) {
        names += QString::fromStdString(entry.Name);
    }
    return names;
}

// Names with volumes and conditions: what a step may change.
QStringList Records(const StationListModel& list) {
    QStringList records;
    for (const ListEntry& entry : list.entries()) {
        records << QStringLiteral("%1 %2 %3")
                       .arg(QString::fromStdString(entry.Name))
                       .arg(double(entry.Volume))
                       .arg(QString::fromStdString(entry.Condition));
    }
    return records;
}

// Each kind of step on a list "abcdef"; returns the positions the window selects after it.
enum class StepKind { Remove, RemoveAll, Move, Shift, Change, ChangeAll, Add };

QList<int> Make(StepKind kind, StationListModel& list, ListUndo& undo) {
    switch (kind) {
    case StepKind::Remove: {
        undo.Remove({1, 4});
        return {1}; // the track that took the first removed one's place
    }
    case StepKind::RemoveAll:
        undo.Remove({0, 1, 2, 3, 4, 5});
        return {};
    case StepKind::Move:
        return undo.Move({0, 3}, 6);
    case StepKind::Shift:
        return undo.Shift({2, 3}, -1);
    case StepKind::Change: {
        ListEntry night = list.at(2);
        night.Condition = "night";
        night.Volume = -6.5f;
        undo.Change({{2, night}});
        return {2};
    }
    case StepKind::ChangeAll: { // one volume for every track
        std::vector<std::pair<int, ListEntry>> records;
        for (int i = 0; i < list.count(); ++i) {
            ListEntry entry = list.at(i);
            entry.Volume = -2.5f;
            records.emplace_back(i, entry);
        }
        undo.Change(records);
        return {0, 1, 2, 3, 4, 5};
    }
    case StepKind::Add:
        Fill(list, 2);
        undo.Added(6, 2);
        return {6, 7};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(StepKind)

class ListUndoTest : public QObject {
    Q_OBJECT
private slots:
    void moves_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("before"); // -10: Shift up, 10: Shift down
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("placed");
        QTest::newRow("one row down by drag") << QList<int>{0} << 3 << "bcadef" << QList<int>{2};
        QTest::newRow("two rows to the top") << QList<int>{2, 4} << 0 << "ceabdf" << QList<int>{0, 1};
        QTest::newRow("to the end") << QList<int>{1} << 6 << "acdefb" << QList<int>{5};
        QTest::newRow("onto itself") << QList<int>{2} << 3 << "abcdef" << QList<int>{};
        QTest::newRow("shift down keeps gaps") << QList<int>{1, 3} << 10 << "acbedf" << QList<int>{2, 4};
        QTest::newRow("shift up at the top stays")
            << QList<int>{0, 1, 4} << -10 << "abcedf" << QList<int>{0, 1, 3};
        QTest::newRow("shift down at the end") << QList<int>{5} << 10 << "abcdef" << QList<int>{};
    }
    void moves() {
        QFETCH(QList<int>, rows);
        QFETCH(int, before);
        QFETCH(QString, order);
        QFETCH(QList<int>, placed);
        StationListModel list;
        Fill(list, 6);
        ListUndo undo(list);
        const QList<int> got = before == -10  ? undo.Shift(rows, -1)
                               : before == 10 ? undo.Shift(rows, 1)
                                              : undo.Move(rows, before);
        QCOMPARE(Names(list), order);
        QCOMPARE(got, placed);
        QCOMPARE(undo.canUndo(), !placed.isEmpty());
        undo.Undo();
        QCOMPARE(Names(list), QStringLiteral("abcdef"));
    }

    // Every kind of step, made, taken back and made again, leaves the list and the positions
    // to select as the step left them the first time.
    void redoMakesTheStepAgain_data() {
        QTest::addColumn<StepKind>("kind");
        QTest::addColumn<bool>("settingsOnly");
        QTest::newRow("removal") << StepKind::Remove << false;
        QTest::newRow("removal of every track") << StepKind::RemoveAll << false;
        QTest::newRow("move by drag") << StepKind::Move << false;
        QTest::newRow("move by Alt+Up") << StepKind::Shift << false;
        QTest::newRow("properties of one track") << StepKind::Change << true;
        QTest::newRow("one volume for all") << StepKind::ChangeAll << true;
        QTest::newRow("adding") << StepKind::Add << false;
    }
    void redoMakesTheStepAgain() {
        QFETCH(StepKind, kind);
        QFETCH(bool, settingsOnly);
        StationListModel list;
        Fill(list, 6);
        ListUndo undo(list);
        QSignalSpy canRedo(&undo, &ListUndo::canRedoChanged);
        const QStringList before = Records(list);
        const QList<int> selected = Make(kind, list, undo);
        const QStringList after = Records(list);
        QVERIFY(after != before);
        QVERIFY(!undo.canRedo());
        QVERIFY(undo.Redo().isEmpty());

        undo.Undo();
        QCOMPARE(Records(list), before);
        QVERIFY(undo.canRedo());
        QVERIFY(!undo.canUndo());
        QCOMPARE(undo.NextRedoChangesSettings(), settingsOnly);
        QCOMPARE(undo.Redo(), selected);
        QCOMPARE(Records(list), after);
        QVERIFY(!undo.canRedo());
        QCOMPARE(canRedo.count(), 2);
        // Taken back and made again as often as the user likes.
        undo.Undo();
        QCOMPARE(Records(list), before);
        undo.Redo();
        QCOMPARE(Records(list), after);
        undo.Undo();
        QCOMPARE(Records(list), before);
    }

    // A new change after Ctrl+Z drops the steps taken back; steps made again keep their order.
    void newChangeDropsRedo() {
        StationListModel list;
        Fill(list, 6);
        ListUndo undo(list);
        QVERIFY(undo.Remove({0}));
        undo.Move({0}, 5);
        QCOMPARE(Names(list), QStringLiteral("cdefb"));
        undo.Undo();
        undo.Undo();
        QCOMPARE(Names(list), QStringLiteral("abcdef"));
        QCOMPARE(undo.Redo(), QList<int>{0});
        QCOMPARE(Names(list), QStringLiteral("bcdef"));
        QVERIFY(undo.canRedo());
        QSignalSpy canRedo(&undo, &ListUndo::canRedoChanged);
        QVERIFY(undo.Remove({4}));
        QVERIFY(!undo.canRedo());
        QCOMPARE(canRedo.count(), 1);
        QVERIFY(undo.Redo().isEmpty());
        QCOMPARE(Names(list), QStringLiteral("bcde"));
        undo.Undo();
        undo.Undo();
        QCOMPARE(Names(list), QStringLiteral("abcdef"));
        undo.Redo();
        undo.Redo();
        QCOMPARE(Names(list), QStringLiteral("bcde"));
    }

    void stepsComeBackNewestFirst() {
        StationListModel list;
        Fill(list, 5);
        ListUndo undo(list);
        QSignalSpy canUndo(&undo, &ListUndo::canUndoChanged);
        QVERIFY(undo.Remove({3, 1, 1, 9}));
        QCOMPARE(Names(list), QStringLiteral("ace"));
        undo.Move({2}, 0);
        QCOMPARE(Names(list), QStringLiteral("eac"));
        // A batch of settings, such as one volume for every track.
        std::vector<std::pair<int, ListEntry>> louder;
        for (int i = 0; i < list.count(); ++i) {
            ListEntry entry = list.at(i);
            entry.Volume = 3.0f;
            louder.emplace_back(i, entry);
        }
        QVERIFY(undo.Change(louder));
        list.Append(list.at(0)); // appended later: stays at the end

        QCOMPARE(undo.Undo(), (QList<int>{0, 1, 2}));
        QCOMPARE(list.at(0).Volume, -4.0f);
        QCOMPARE(list.at(3).Volume, 3.0f);
        undo.Undo();
        QCOMPARE(Names(list), QStringLiteral("acee"));
        QCOMPARE(undo.Undo(), (QList<int>{1, 3}));
        QCOMPARE(Names(list), QStringLiteral("abcdee"));
        QCOMPARE(list.at(3).Volume, -3.0f);
        QVERIFY(!undo.canUndo());
        QCOMPARE(canUndo.count(), 2);
        QVERIFY(undo.Undo().isEmpty());
        QVERIFY(!undo.Remove({7}));
    }
    // Added tracks go again, after every later step is taken back; a settings change is
    // told apart from the steps that move tracks.
    void addingIsTakenBack() {
        StationListModel list;
        Fill(list, 2);
        ListUndo undo(list);
        Fill(list, 3); // three more, as a batch of added files
        QCOMPARE(Names(list), QStringLiteral("ababc"));
        const QString afterAdding = Names(list);
        undo.Added(2, 3);
        QVERIFY(undo.canUndo());
        QVERIFY(!undo.NewestChangesSettings());
        QVERIFY(undo.Remove({3}));
        ListEntry quiet = list.at(0);
        quiet.Volume = -19.0f;
        QVERIFY(undo.Change({{0, quiet}}));
        QVERIFY(undo.NewestChangesSettings());
        undo.Undo();
        undo.Undo();
        QCOMPARE(Names(list), afterAdding);
        undo.Undo();
        QCOMPARE(list.count(), 2);
        QVERIFY(!undo.canUndo());
        undo.Added(1, 5); // past the end: nothing to record
        QVERIFY(!undo.canUndo());
    }
};

QTEST_GUILESS_MAIN(ListUndoTest)
#include "ListUndoTest.moc"
