// "Create package" from the station list alone: no window, the messages into a list.
#include "app/packaging/PackageController.h"

#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"
#include "tests/support/Tracks.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// As adding makes the track when its file passes the check; listed as it is otherwise.
ListEntry Track(const QString& path) {
    return testsupport::CheckedOrListed(
        testsupport::ListedFile(QFile::encodeName(path).toStdString(), "track"));
}

// Records what the controller reports: its message callback appends to messages, and the replaced
// save picker stores each request and answers pickerAnswer. controller is declared after list and
// messages, so it is built after them and destroyed before them while its callback still points
// into them.
struct Fixture {
    StationListModel list;
    QList<QPair<QString, QString>> messages;
    std::vector<SavePickerRequest> pickerCalls;
    QString pickerAnswer;
    PackageController controller{list, [this](const QString& heading, const QString& text) {
                                     messages.append({heading, text});
                                 }};
    Fixture() {
        controller.SetSavePicker([this](const SavePickerRequest& request) {
            pickerCalls.push_back(request);
            return pickerAnswer;
        });
    }
};

} // namespace

class PackageControllerTest : public QObject {
    Q_OBJECT
private slots:
    void refusedListGoesToTheMessagesWithoutPicker();
    void buildsTheGivenGameAndTypeAndTellsTheOutcome();
    void noPickerAfterShutdown();
};

// With an empty list, MakePackage refuses: exactly one message under the heading "Create package"
// and no picker. The short wait lets anything queued run, so a late picker call would still be
// seen.
void PackageControllerTest::refusedListGoesToTheMessagesWithoutPicker() {
    Fixture f;
    f.controller.MakePackage(6, PackageType::Legacy, QStringLiteral("caption"));
    QTest::qWait(20);
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].first, QStringLiteral("Create package"));
    QCOMPARE(f.messages[0].second, QStringLiteral("There are no music files, can't create package!"));
    QVERIFY(f.pickerCalls.empty());
}

void PackageControllerTest::buildsTheGivenGameAndTypeAndTellsTheOutcome() {
    Fixture f;
    QTemporaryDir folder;
    const QString music = folder.filePath(QStringLiteral("track.wem"));
    QFile file(music);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A WEM header the build checks again, and no audio.
    const std::vector<std::uint8_t> bytes = testsupport::WemHeader(testsupport::kWemHeaderSize);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    f.list.Append(Track(music));
    // The picker answer is the save path, inside the temporary folder so the package is removed
    // along with it.
    f.pickerAnswer = folder.filePath(QStringLiteral("out.qpk"));

    QSignalSpy finished(&f.controller, &PackageController::finished);
    f.controller.MakePackage(8, PackageType::New, QStringLiteral("FC6 Wavelore"));
    // The build finishes asynchronously; finished carries the outcome as its first argument, and
    // the caption given to MakePackage reaches the picker request unchanged.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
    QCOMPARE(f.pickerCalls.size(), std::size_t(1));
    QCOMPARE(f.pickerCalls[0].caption, QStringLiteral("FC6 Wavelore"));
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].second, QStringLiteral("Successfuly saved!\n") + f.pickerAnswer);
    QVERIFY(QFile::exists(f.pickerAnswer));
}

// The list holds one entry, so the empty-list refusal does not apply; Shutdown right after
// MakePackage must keep the queued picker step from running, and a later MakePackage must neither
// open the picker nor send a message.
void PackageControllerTest::noPickerAfterShutdown() {
    Fixture f;
    f.list.Append(Track(QStringLiteral("/nowhere/a.wem")));
    f.controller.MakePackage(6, PackageType::New, QString()); // the picker would come one event later
    f.controller.Shutdown();
    QTest::qWait(20);
    QVERIFY(f.pickerCalls.empty());
    f.controller.MakePackage(6, PackageType::New, QString());
    QTest::qWait(20);
    QVERIFY(f.pickerCalls.empty());
    QVERIFY(f.messages.isEmpty());
}

QTEST_GUILESS_MAIN(PackageControllerTest)
#include "PackageControllerTest.moc"
