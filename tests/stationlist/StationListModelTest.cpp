/*
 * Tests StationListModel. Each test fills a model first and only then attaches a ModelWatch, so
 * the spies record just the change under test. Names reads the rows back for comparison. Append,
 * RemoveAt and StoreAt are checked for announcing exactly the affected row, and for ignoring
 * out-of-range positions without any announcement. rolesShowTheRecord switches the default locale,
 * so init and cleanup save and restore it around every test.
 */
#include "stationlist/qt/StationListModel.h"

#include "tests/support/Tracks.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Tests pass only the name they check; the volume defaults to -8.
ListEntry Track(const std::string& name, float volume = -8.0f) {
    return testsupport::MadeUpTrack(name, volume);
}

// Watches a model: Qt's tester checks every change for consistency, the spies record
// which changes were announced.
struct ModelWatch {
    explicit ModelWatch(StationListModel& model)
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          counted(&model, &StationListModel::countChanged) {}

    // Rows of the single announcement of `spy`, or (-1, -1) if there was none or more.
    static QPair<int, int> OnlyRange(const QSignalSpy& spy) {
        // Zero announcements and repeated ones both give (-1, -1), so comparing with a real range
        // fails in either case.
        if (spy.count() != 1) {
            return {-1, -1};
        }
        const QList<QVariant>& arguments = spy.first();
        // rowsInserted and rowsRemoved carry (parent, first, last), and a list's parent index is
        // invalid, so those fall through to arguments 1 and 2. dataChanged carries two valid
        // indexes, whose rows are read here.
        if (arguments.at(0).canConvert<QModelIndex>() && arguments.at(1).canConvert<QModelIndex>() &&
            arguments.at(0).value<QModelIndex>().isValid()) {
            return {arguments.at(0).value<QModelIndex>().row(), arguments.at(1).value<QModelIndex>().row()};
        }
        return {arguments.at(1).toInt(), arguments.at(2).toInt()};
    }
    int Announcements() const {
        // One successful removal counts 2 here: rowsRemoved plus countChanged.
        return inserted.count() + removed.count() + changed.count() + counted.count();
    }

    QAbstractItemModelTester tester;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy counted;
};

QStringList Names(const StationListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names.append(model.data(model.index(row), StationListModel::NameRole).toString());
    }
    return names;
}

} // namespace

class StationListModelTest : public QObject {
    Q_OBJECT
private slots:
    void appendGoesToTheEnd() {
        StationListModel model;
        model.Append(Track("a"));
        // Watching starts after "a", so the insertion recorded is row 1 of a model that had one
        // row.
        ModelWatch watch(model);
        model.Append(Track("b"));
        QCOMPARE(Names(model), (QStringList{"a", "b"}));
        QCOMPARE(ModelWatch::OnlyRange(watch.inserted), qMakePair(1, 1));
        QCOMPARE(watch.counted.count(), 1);
        QCOMPARE(model.count(), 2);
    }

    void removeAtMovesTheRowsBelowUp() {
        StationListModel model;
        for (const char* name : {"a", "b", "c", "d"}) {
            model.Append(Track(name));
        }
        ModelWatch watch(model);
        model.RemoveAt(2);
        QCOMPARE(Names(model), (QStringList{"a", "b", "d"}));
        QCOMPARE(ModelWatch::OnlyRange(watch.removed), qMakePair(2, 2));
        QCOMPARE(watch.counted.count(), 1);

        // With three rows left, the valid rows are 0 to 2; both calls must leave the rows as they
        // are and add no announcement.
        model.RemoveAt(-1);
        model.RemoveAt(3);
        QCOMPARE(Names(model), (QStringList{"a", "b", "d"}));
        // Still the 2 announcements from RemoveAt(2), so the ignored calls announced nothing.
        QCOMPARE(watch.Announcements(), 2);
    }

    void storeAtRedrawsOneRow() {
        StationListModel model;
        for (const char* name : {"a", "b", "c"}) {
            model.Append(Track(name));
        }
        ModelWatch watch(model);
        model.StoreAt(1, Track("renamed", -3.0f));
        QCOMPARE(Names(model), (QStringList{"a", "renamed", "c"}));
        QCOMPARE(model.data(model.index(1), StationListModel::VolumeRole).toString(), QStringLiteral("-3"));
        QCOMPARE(ModelWatch::OnlyRange(watch.changed), qMakePair(1, 1));
        // StoreAt replaces the record in place: no rows come or go, and the count is not
        // announced.
        QCOMPARE(watch.inserted.count() + watch.removed.count() + watch.counted.count(), 0);

        model.StoreAt(-1, Track("x"));
        model.StoreAt(3, Track("x"));
        QCOMPARE(Names(model), (QStringList{"a", "renamed", "c"}));
        // The 1 is row 1's dataChanged; the out-of-range stores added nothing.
        QCOMPARE(watch.Announcements(), 1);
    }

    // A test that changes the default locale gets it back here, even when it failed midway.
    void init() { startLocale_ = QLocale(); }
    // cleanup runs after every test, including one that failed partway.
    void cleanup() { QLocale::setDefault(startLocale_); }

    void rolesShowTheRecord() {
        // German formatting makes -6.5 read "-6,5" and 44.1 kHz read "44,1 kHz".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        StationListModel model;
        ListEntry entry = Track("a", -6.5f);
        entry.Condition = "night";
        entry.ConditionR = TextCond(entry.Condition);
        model.Append(entry);
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, StationListModel::VolumeRole).toString(), QStringLiteral("-6,5"));
        QCOMPARE(model.data(row, StationListModel::DurationRole).toInt(), 60);
        QCOMPARE(model.data(row, StationListModel::ConditionRRole).toString(),
                 QStringLiteral("Only during night time"));
        QCOMPARE(model.data(row, StationListModel::TooltipRole).toString(), QStringLiteral("a\ninfo\n"));
        // The plain tooltip shows the 60-second duration as minutes:seconds, "1:00".
        QCOMPARE(model.data(row, Qt::ToolTipRole).toString(), QStringLiteral("1:00"));
        // The tooltip for people, with the locale's decimal comma.
        entry.Channels = 2;
        entry.SampleRate = 44100;
        // 44100 * 61 samples at 44100 Hz is 61 seconds, shown as 1:01.
        entry.Samples = 44100 * 61;
        model.StoreAt(0, entry);
        QCOMPARE(model.data(row, StationListModel::SummaryRole).toString(),
                 QStringLiteral("Stereo \u00B7 44,1 kHz \u00B7 1:01"));
        QCOMPARE(model.data(row, StationListModel::MeasuringSummaryRole).toString(),
                 QStringLiteral("Stereo \u00B7 44,1 kHz \u00B7 1:01 \u00B7 measuring loudness\u2026"));
        // -14.26 is shown rounded to one decimal, "14,3", after the minus sign U+2212 rather than
        // a hyphen.
        entry.Loudness = -14.26;
        model.StoreAt(0, entry);
        QCOMPARE(model.data(row, StationListModel::MeasuringSummaryRole).toString(),
                 QStringLiteral("Stereo \u00B7 44,1 kHz \u00B7 1:01 \u00B7 \u221214,3 LUFS"));
        QCOMPARE(model.roleNames().value(StationListModel::SummaryRole), QByteArray("summary"));
        QCOMPARE(model.data(row, StationListModel::FileNameRole).toString(), QStringLiteral("/music/a.wem"));
        QCOMPARE(model.data(row, StationListModel::ConditionRole).toString(), QStringLiteral("night"));
        QCOMPARE(model.roleNames().value(StationListModel::ConditionRRole), QByteArray("conditionR"));
    }

private:
    // Default locale as init found it, put back by cleanup.
    QLocale startLocale_;
};

// Runs the tests without a GUI application, which the model does not need.
QTEST_GUILESS_MAIN(StationListModelTest)
#include "StationListModelTest.moc"
