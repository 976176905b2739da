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

} // namespace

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
