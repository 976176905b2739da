// Loading the list file at game selection: the rows show at once while their files are
// checked on workers, and nothing of the list is lost or changed by the wait.

#include "app/packaging/PackageController.h"
#include "app/shell/MainWindow.h"
#include "audio/Loudness.h"
#include "stationlist/core/StationListFile.h"
#include "tests/app/QuickItems.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

const QString kCorpus = QStringLiteral(WAVELORE_WEM_CORPUS);

QString Corpus(const char* name) {
    return kCorpus + QLatin1Char('/') + QLatin1String(name);
}

// A drive that does not answer: the checks of the files it holds wait until it is opened.
class Gate {
public:
    // Files whose check waits; none named: every one.
    explicit Gate(std::set<std::string> held = {}) : held_(std::move(held)) {}
    void Wait(const std::string& path) {
        std::unique_lock lock(mutex_);
        if (held_.empty() || held_.count(path) != 0) {
            ++waiting_;
            opened_.wait(lock, [this] { return open_; });
            --waiting_;
        }
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    int Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::set<std::string> held_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int waiting_ = 0;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The track's WEM header was read (the tooltip tells what it found).
bool ReadFromFile(const ListEntry& track) {
    return track.Tooltip.find("RIFF WAVE") != std::string::npos;
}

bool Checking(const MainWindow& window, int row) {
    return const_cast<MainWindow&>(window)
        .StationList()
        .index(row)
        .data(StationListModel::CheckingRole)
        .toBool();
}

} // namespace

class ListLoadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> base_;
    std::shared_ptr<Gate> gate_;
    std::unique_ptr<MainWindow> window_;

    QString ListPath() const { return base_->filePath(QStringLiteral("Wavelore.xml")); }

    // A list file in the form this version writes, with what it keeps without using it: an
    // attribute and an element of a newer version. Track 1's file is gone; the others'
    // loudness is known, so that no measuring changes them.
    void WriteList() {
        const QByteArray list =
            QByteArrayLiteral("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                              "<Files>\n"
                              "  <Music FileName=\"%1\" Name=\"first\" Volume=\"-8\" Duration=\"0\" "
                              "Condition=\"0-23\" Loudness=\"-14.3\" LoudnessOf=\"%4\" Colour=\"red\" />\n"
                              "  <Music FileName=\"%2\" Name=\"gone\" Volume=\"-3\" Duration=\"7\" "
                              "Condition=\"night\" />\n"
                              "  <Music FileName=\"%3\" Name=\"third\" Volume=\"2.5\" Duration=\"0\" "
                              "Condition=\"7-12\" Loudness=\"-20\" LoudnessOf=\"%5\">\n"
                              "    <Fade Seconds=\"2\" />\n"
                              "  </Music>\n"
                              "  <Playlist Name=\"later\" />\n"
                              "</Files>\n")
                .replace("%1", QFile::encodeName(Corpus("test.wem")))
                .replace("%2", QFile::encodeName(base_->filePath(QStringLiteral("gone.wem"))))
                .replace("%3", QFile::encodeName(Corpus("small.wem")))
                .replace("%4", QByteArray::fromStdString(LoudnessStamp(Corpus("test.wem").toStdString())))
                .replace("%5", QByteArray::fromStdString(LoudnessStamp(Corpus("small.wem").toStdString())));
        QFile file(ListPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
    }

    // The window with the game chosen while the gate holds the checks; the rows are there.
    void OpenHeld(std::set<std::string> held = {}) {
        gate_ = std::make_shared<Gate>(std::move(held));
        window_ = std::make_unique<MainWindow>(base_->path());
        window_->conversion()->SetCheckHook([gate = gate_](const std::string& path) { gate->Wait(path); });
        window_->Show();
        window_->buttonSelGame_Click(QStringLiteral("0"));
        QTRY_COMPARE(window_->StationList().count(), 3);
        QVERIFY(window_->conversion()->loading());
    }
    void OpenGate() {
        if (gate_) {
            gate_->Open();
        }
    }

private slots:
    void init() {
        base_ = std::make_unique<QTemporaryDir>();
        WriteList();
    }
    void cleanup() {
        OpenGate(); // a failed check leaves no worker waiting for the window's end
        window_.reset();
        gate_.reset();
    }

    // The rows show in their order as "checking…" while a check is stuck, the window keeps
    // answering, and each row fills in when its check is done.
    void rowsShowWhileAFileDoesNotAnswer() {
        OpenHeld({Corpus("small.wem").toStdString()});
        const StationListModel& list = window_->StationList();
        QCOMPARE(list.at(0).Name, "first");
        QCOMPARE(list.at(1).Name, "gone");
        QCOMPARE(list.at(2).Name, "third");
        // The other two are checked while the third waits.
        QTRY_VERIFY(!Checking(*window_, 0) && !Checking(*window_, 1));
        QTRY_COMPARE(gate_->Waiting(), 1);
        QVERIFY(Checking(*window_, 2));
        QCOMPARE(list.index(2).data(Qt::ToolTipRole).toString(), QStringLiteral("Checking\u2026"));
        QCOMPARE(list.at(0).Duration, 2); // from the file (1.006 s, rounded up), as the list said 0
        QVERIFY(list.index(1).data(StationListModel::UnavailableRole).toBool());
        // The row says so in the window, in place of its other cells.
        QQuickItem* row = FindItem(window_->Window()->contentItem(), QStringLiteral("mainListRow2"));
        QVERIFY(row);
        QQuickItem* checking = FindItem(row, QStringLiteral("checkingText"));
        QVERIFY(checking);
        QTRY_VERIFY(checking->isVisible());
        QCOMPARE(checking->property("text").toString(), QStringLiteral("checking\u2026"));
        // The problems of the checks are told once, when all are in.
        QVERIFY(!window_->GridDialogInfo().visible());

        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        QVERIFY(!Checking(*window_, 2));
        QTRY_VERIFY(!checking->isVisible());
        QCOMPARE(list.at(2).Name, "third");
        QCOMPARE(list.at(2).Volume, 2.5f);
        QCOMPARE(list.at(2).Condition, "7-12");
        QVERIFY(ReadFromFile(list.at(2)));
        QVERIFY(window_->GridDialogInfo().visible());
        QVERIFY2(window_->overlays()->infoText().contains(QStringLiteral("gone.wem doesn't exist.")),
                 qPrintable(window_->overlays()->infoText()));
        // Filling in is no change of the user's: nothing to take back.
        QVERIFY(!window_->undo()->canUndo());
    }

    // Closing while tracks are still checked writes the list back exactly as it was read,
    // every entry in its order with what this version does not use.
    void closingWhileCheckingKeepsTheFile_data() {
        QTest::addColumn<bool>("oneDone"); // the first track's check is in before closing
        QTest::newRow("none checked") << false;
        QTest::newRow("one checked") << true;
    }
    void closingWhileCheckingKeepsTheFile() {
        QFETCH(bool, oneDone);
        // The list as this version writes it when nothing changes.
        {
            MainWindow first(base_->path());
            first.Show();
            first.buttonSelGame_Click(QStringLiteral("0"));
            QTRY_VERIFY(!first.conversion()->loading());
            first.CloseWithoutAsking();
        }
        const QByteArray read = ReadAll(ListPath());
        QVERIFY(read.contains("Colour=\"red\""));
        QVERIFY(read.contains("<Fade Seconds=\"2\""));

        std::set<std::string> held{Corpus("small.wem").toStdString()};
        if (!oneDone) {
            held.insert(Corpus("test.wem").toStdString());
            held.insert(QFile::encodeName(base_->filePath(QStringLiteral("gone.wem"))).toStdString());
        }
        OpenHeld(held);
        if (oneDone) {
            QTRY_VERIFY(!Checking(*window_, 0));
        }
        QTRY_COMPARE(gate_->Waiting(), oneDone ? 1 : 3);
        window_->Window()->close();
        QVERIFY(window_->Closing().Ended());
        QCOMPARE(ReadAll(ListPath()), read);
    }

    // Closing right after the game is chosen, before the window has taken in the list file
    // it read meanwhile: the list still goes back into the file (here rewritten in this
    // version's form, the original kept aside).
    void closingRightAfterChoosingKeepsTheList() {
        const QByteArray read = ReadAll(ListPath()).mid(3); // without the byte-order mark
        {
            QFile file(ListPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(read);
        }
        window_ = std::make_unique<MainWindow>(base_->path());
        window_->Show();
        window_->buttonSelGame_Click(QStringLiteral("0"));
        QTest::qSleep(200); // the worker reads the file; the window has not looked yet
        QCOMPARE(window_->StationList().count(), 0);
        window_->Window()->close();
        QVERIFY(window_->Closing().Ended());
        QCOMPARE(ReadAll(ListPath() + QStringLiteral(".bak")), read);
        const QByteArray saved = ReadAll(ListPath());
        QVERIFY(saved.startsWith("\xEF\xBB\xBF"));
        QVERIFY(saved.contains("Name=\"gone\""));
        QVERIFY(saved.contains("<Fade Seconds=\"2\""));
    }

    // A row removed while it is checked stays removed when its check comes in, and its
    // problem is not told; taking the removal back brings it in, checked.
    void resultForARemovedRowIsDropped() {
        OpenHeld();
        QTRY_COMPARE(gate_->Waiting(), 3);
        window_->SelectTrack(1, Qt::NoModifier);
        window_->button2_Click();
        QCOMPARE(window_->StationList().count(), 2);
        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        const StationListModel& list = window_->StationList();
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.at(0).Name, "first");
        QCOMPARE(list.at(1).Name, "third");
        QVERIFY(!Checking(*window_, 0) && !Checking(*window_, 1));
        QVERIFY(!window_->GridDialogInfo().visible()); // the gone file was the removed row's

        window_->UndoListChange();
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.at(1).Name, "gone");
        QTRY_VERIFY(!Checking(*window_, 1));
        QVERIFY(list.index(1).data(StationListModel::UnavailableRole).toBool());
    }

    // Rows moved while they are checked are filled in where they are now.
    void resultFindsAMovedRow() {
        OpenHeld();
        QTRY_COMPARE(gate_->Waiting(), 3);
        window_->SelectTrack(2, Qt::NoModifier);
        window_->MoveSelectedTracksTo(0);
        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        const StationListModel& list = window_->StationList();
        QCOMPARE(list.at(0).Name, "third");
        QCOMPARE(list.at(0).FileName, Corpus("small.wem").toStdString());
        QVERIFY(ReadFromFile(list.at(0)));
        QCOMPARE(list.at(1).Name, "first");
        QCOMPARE(list.at(2).Name, "gone");
    }

    // An edit of a row still being checked is kept when the check fills it in; taking the
    // edit back gives the checked track without it.
    void editWhileCheckingIsKept() {
        OpenHeld();
        QTRY_COMPARE(gate_->Waiting(), 3);
        window_->SelectTrack(2, Qt::NoModifier);
        window_->EditCurrentTrack();
        window_->properties()->setName(QStringLiteral("renamed"));
        window_->properties()->setVolume(-4);
        window_->ButtonDialogProps_Click(QStringLiteral("0"));
        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        const StationListModel& list = window_->StationList();
        QCOMPARE(list.at(2).Name, "renamed");
        QCOMPARE(list.at(2).Volume, -4.0f);
        QVERIFY(ReadFromFile(list.at(2)));
        QVERIFY(!Checking(*window_, 2));

        window_->UndoListChange();
        QTRY_VERIFY(!Checking(*window_, 2));
        QCOMPARE(list.at(2).Name, "third");
        QCOMPARE(list.at(2).Volume, 2.5f);
        QVERIFY(ReadFromFile(list.at(2)));
    }

    // A build asked for while tracks are checked says so and starts nothing; once they are
    // in, the same request builds.
    void buildWhileCheckingSaysSo() {
        OpenHeld();
        QTRY_COMPARE(gate_->Waiting(), 3);
        int picked = 0;
        const QString target = base_->filePath(QStringLiteral("station.qpk"));
        window_->packageController()->SetSavePicker([&](const SavePickerRequest&) {
            ++picked;
            return target;
        });
        window_->MakePackage(false, 900);
        QVERIFY(window_->GridDialogInfo().visible());
        QCOMPARE(window_->overlays()->infoText(),
                 QStringLiteral("3 tracks of the station list are still being checked. Create the package "
                                "once they show their lengths."));
        QTest::qWait(50);
        QCOMPARE(picked, 0);
        QVERIFY(!window_->packageController()->busy());

        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        window_->ButtonDialogInfoClose_Click();
        window_->SelectTrack(1, Qt::NoModifier);
        window_->button2_Click(); // the track whose file is gone
        QSignalSpy finished(window_->packageController(), &PackageController::finished);
        window_->MakePackage(false, 900);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(picked, 1);
        QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
        QVERIFY(QFile::exists(target));
    }

    // A build first looks again at the tracks whose file could not be used, on a worker:
    // the window goes on while the drive answers, and the track is in the package.
    void buildLooksAgainAtUnavailableTracksOnAWorker() {
        OpenHeld();
        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        QVERIFY(!window_->StationList().at(1).Unavailable.empty()); // "gone"
        ListEntry converted = window_->StationList().at(1);         // as if converted from music elsewhere
        converted.Source = "/media/usb/gone.flac";
        window_->StationList().StoreAt(1, converted);
        const QString gone = base_->filePath(QStringLiteral("gone.wem"));
        QVERIFY(QFile::copy(Corpus("small.wem"), gone)); // the drive is back
        auto slow = std::make_shared<Gate>(std::set<std::string>{QFile::encodeName(gone).toStdString()});
        window_->conversion()->SetCheckHook([slow](const std::string& path) { slow->Wait(path); });
        int picked = 0;
        const QString target = base_->filePath(QStringLiteral("station.qpk"));
        window_->packageController()->SetSavePicker([&](const SavePickerRequest&) {
            ++picked;
            return target;
        });
        QSignalSpy finished(window_->packageController(), &PackageController::finished);
        window_->MakePackage(false, 900);
        QTRY_COMPARE(slow->Waiting(), 1); // on a worker, while this thread goes on
        QCOMPARE(picked, 0);
        slow->Open();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(picked, 1);
        QCOMPARE(finished[0][0].value<BuildOutcome>(), BuildOutcome::Saved);
        QVERIFY(window_->StationList().at(1).Unavailable.empty());
        QCOMPARE(window_->StationList().at(1).Name, std::string("gone"));
        QCOMPARE(window_->StationList().at(1).Duration, 7); // what the list said
        QCOMPARE(window_->StationList().at(1).Source, std::string("/media/usb/gone.flac"));
    }

    // Filling in the rows is no edit: the list file is not saved for it (here the save
    // would write the lengths the files gave in place of the list's 0).
    void fillingInSavesNothing() {
        const QByteArray read = ReadAll(ListPath());
        OpenHeld({Corpus("small.wem").toStdString()});
        QTRY_VERIFY(!Checking(*window_, 0));
        OpenGate();
        QTRY_VERIFY(!window_->conversion()->loading());
        QTest::qWait(ListAutosave::kDelayMs + 500);
        QCOMPARE(ReadAll(ListPath()), read);
    }
};

QTEST_MAIN(ListLoadingTest)
#include "ListLoadingTest.moc"
