#include "app/packaging/PackageController.h"
#include "app/shell/App.h"
#include "app/shell/MainWindow.h"
#include "audio/Loudness.h"
#include "stationlist/core/StationListFile.h"
#include "tests/app/QuickItems.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

namespace {

const QString kCorpus = QStringLiteral(WAVELORE_WEM_CORPUS);

QString Corpus(const char* name) {
    return kCorpus + QLatin1Char('/') + QLatin1String(name);
}

QList<QUrl> Urls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

// Dropped files are checked on workers; they are in the list once the batch has ended.
void Drop(MainWindow& window, const QList<QUrl>& urls) {
    QSignalSpy finished(window.conversion(), &ConversionController::finished);
    window.listView1_DragDrop(true, urls);
    QTRY_COMPARE(finished.count(), 1);
}

// The five values the list file keeps of a track.
QStringList Stored(const StationListModel& list) {
    QStringList tracks;
    for (const ListEntry& track : list.entries()) {
        tracks.append(QString::fromStdString(track.FileName + "|" + track.Name + "|" +
                                             std::to_string(track.Volume) + "|" +
                                             std::to_string(track.Duration) + "|" + track.Condition));
    }
    return tracks;
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteAll(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

} // namespace

class StationListWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> base_;
    QString ListPath() const { return base_->filePath(QStringLiteral("Wavelore.xml")); }

    std::unique_ptr<MainWindow> OpenWindow(const QString& gameTag) {
        auto window = std::make_unique<MainWindow>(base_->path());
        window->Show();
        window->buttonSelGame_Click(gameTag);
        // Every track of the list file is in.
        if (!QTest::qWaitFor([&window] { return !window->conversion()->loading(); }, 5000)) {
            qWarning("the list file's tracks were not all checked within 5 s");
        }
        return window;
    }

private slots:
    void init() { base_ = std::make_unique<QTemporaryDir>(); }

    // Tracks added and edited in one run come back in the next, whichever game is chosen.
    void listFileSurvivesTheRun() {
        QStringList stored;
        {
            auto window = OpenWindow(QStringLiteral("0"));
            Drop(*window, Urls({Corpus("test.wem"), Corpus("large.wem"), Corpus("small.wem")}));
            window->SelectTrack(1, Qt::NoModifier);
            window->listView1_MouseDoubleClick(2, Qt::LeftButton);
            window->properties()->setName(QStringLiteral("renamed & <quoted>"));
            window->properties()->setVolume(-3);
            window->properties()->setOnlyNight(true);
            window->ButtonDialogProps_Click(QStringLiteral("0"));
            window->SelectTrack(0, Qt::NoModifier);
            window->button2_Click();
            stored = Stored(window->StationList());
            QCOMPARE(stored.size(), 2);
            window->Window()->close();
        }
        auto again = OpenWindow(QStringLiteral("2"));
        QCOMPARE(Stored(again->StationList()), stored);
        QCOMPARE(again->StationList().at(0).Name, "renamed & <quoted>");
        QCOMPARE(again->StationList().at(0).Condition, "night");
    }

    // What goes wrong while loading shows in the information overlay; a track whose file
    // vanished stays listed and in the file after closing.
    void loadProblemsAreShown_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("heading");
        // %1: the copy that vanished, %2: the list file, %3: any byte offset
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("loaded");

        QTest::newRow("vanished track")
            << QStringLiteral(R"(<Files><Music FileName="%1" Volume="-8" Duration="0"/>)"
                              R"(<Music FileName=")") +
                   Corpus("test.wem") + QStringLiteral(R"(" Volume="-8" Duration="0"/></Files>)")
            << QStringLiteral("Add music")
            << QStringLiteral(
                   "File %1 doesn't exist. The track stays in the list, dimmed, until its file can be "
                   "used again.")
            << 2;
        QTest::newRow("unreadable list file")
            << QStringLiteral("<Files><Music FileName=\"%1\"") << QStringLiteral("Station list")
            << QStringLiteral(
                   "The station list %2 could not be read: it is not well-formed XML (Error parsing "
                   "start element tag at byte %3). It was kept as %2.bak and the list starts empty.")
            << 0;
    }
    void loadProblemsAreShown() {
        QFETCH(QString, list);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        QFETCH(int, loaded);
        const QString vanished = base_->filePath(QStringLiteral("deleted.wem"));
        QVERIFY(QFile::copy(Corpus("test.wem"), vanished));
        QVERIFY(QFile::remove(vanished));
        list.replace(QStringLiteral("%1"), vanished);
        WriteAll(ListPath(), list);
        message.replace(QStringLiteral("%1"), vanished).replace(QStringLiteral("%2"), ListPath());
        const QRegularExpression pattern(
            QStringLiteral("\\A") +
            QRegularExpression::escape(message).replace(QStringLiteral("\\%3"), QStringLiteral("\\d+")) +
            QStringLiteral("\\z"));

        auto window = OpenWindow(QStringLiteral("1"));
        QCOMPARE(window->StationList().count(), loaded);
        QVERIFY(window->GridDialogInfo().visible());
        QCOMPARE(window->overlays()->infoHeading(), heading);
        QVERIFY2(pattern.match(window->overlays()->infoText()).hasMatch(),
                 qPrintable(window->overlays()->infoText()));

        window->Window()->close();
        const StationListContents saved = ReadStationList(QFile::encodeName(ListPath()).toStdString(), {});
        QCOMPARE(int(saved.tracks.size()), loaded);
        QCOMPARE(ReadAll(ListPath()).contains(QFile::encodeName(vanished)), loaded == 2);
    }

    // A list file holding what this version does not use (a newer version's attributes and
    // elements) and a track whose volume does not parse: that track stays, dimmed, with the
    // reason in its tooltip, and the save after an edit elsewhere changes nothing else in
    // the file. A file in another form than this version writes is copied aside first.
    void listFileContentSurvivesTheAutosave() {
        const QByteArray original =
            QByteArrayLiteral("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                              "<Files Format=\"7\">\n"
                              "  <Music FileName=\"%1\" Name=\"first\" Volume=\"-8\" Duration=\"5\" "
                              "Condition=\"0-23\" Loudness=\"-14.3\" LoudnessOf=\"%3\" Colour=\"red\" />\n"
                              "  <Music FileName=\"%2\" Name=\"second\" Volume=\"-1.000,5\" Duration=\"5\" "
                              "Condition=\"7-12\" Loudness=\"-14.3\" LoudnessOf=\"%4\" />\n"
                              "  <Playlist Name=\"later\" />\n"
                              "</Files>\n")
                .replace("%1", QFile::encodeName(Corpus("test.wem")))
                .replace("%2", QFile::encodeName(Corpus("small.wem")))
                .replace("%3", QByteArray::fromStdString(LoudnessStamp(Corpus("test.wem").toStdString())))
                .replace("%4", QByteArray::fromStdString(LoudnessStamp(Corpus("small.wem").toStdString())));
        for (const bool ownForm : {true, false}) {
            init();
            const QByteArray written = ownForm ? original : original.mid(3); // without the byte-order mark
            {
                QFile file(ListPath());
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(written);
            }
            auto window = OpenWindow(QStringLiteral("0"));
            QTRY_COMPARE(window->StationList().count(), 2);
            const QModelIndex second = window->StationList().index(1);
            QVERIFY(second.data(StationListModel::UnavailableRole).toBool());
            QCOMPARE(second.data(StationListModel::VolumeRole).toString(), QStringLiteral("-1.000,5"));
            QVERIFY2(second.data(Qt::ToolTipRole)
                         .toString()
                         .contains(QStringLiteral("\"-1.000,5\", is not a number")),
                     qPrintable(second.data(Qt::ToolTipRole).toString()));
            QCOMPARE(QFile::exists(ListPath() + QStringLiteral(".bak")), !ownForm);

            window->SelectTrack(0, Qt::NoModifier);
            window->EditCurrentTrack();
            window->properties()->setName(QStringLiteral("renamed"));
            window->ButtonDialogProps_Click(QStringLiteral("0"));
            QByteArray expected = original;
            expected.replace("Name=\"first\"", "Name=\"renamed\"");
            const auto saved = [this] {
                QFile file(ListPath());
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            QTRY_COMPARE_WITH_TIMEOUT(saved(), expected, 5000);
            if (!ownForm) {
                QFile backup(ListPath() + QStringLiteral(".bak"));
                QVERIFY(backup.open(QIODevice::ReadOnly));
                QCOMPARE(backup.readAll(), written);
            }
            window->Window()->close();
        }
    }

    // Every change reaches the file shortly after, without closing: a killed or logged-out
    // window loses at most the last moment.
    void changesAreSavedWhileTheWindowRuns() {
        auto window = OpenWindow(QStringLiteral("0"));
        Drop(*window, Urls({Corpus("test.wem"), Corpus("small.wem")}));
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(ListPath()).contains(QFile::encodeName(Corpus("small.wem"))), 5000);
        window->StationList().RemoveAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(!ReadAll(ListPath()).contains(QFile::encodeName(Corpus("test.wem"))), 5000);
        window->Window()->close();
    }

    // Saving as the user goes is a worker's: a drive that takes its time to write holds
    // neither the window nor the newest list. Closing waits for that write and then writes
    // the list as it is, so an older list never lands last.
    void savingAsTheUserGoesDoesNotHoldTheWindow() {
        auto window = OpenWindow(QStringLiteral("0"));
        struct Drive {
            std::mutex mutex;
            std::condition_variable opened;
            bool open = false;
            std::atomic_int writes{0};
        };
        auto drive = std::make_shared<Drive>();
        window->SetListWriteHook([drive] {
            ++drive->writes;
            std::unique_lock lock(drive->mutex);
            drive->opened.wait(lock, [&drive] { return drive->open; });
        });
        const auto openDrive = [drive](bool open) {
            std::lock_guard lock(drive->mutex);
            drive->open = open;
            drive->opened.notify_all();
        };
        const QString before = ReadAll(ListPath());

        Drop(*window, Urls({Corpus("test.wem")}));
        QTRY_COMPARE_WITH_TIMEOUT(drive->writes.load(), 1, 5000); // held on its way to the drive
        // Meanwhile the window goes on: the list changes again, and so would be saved again.
        Drop(*window, Urls({Corpus("small.wem")}));
        QTRY_COMPARE(window->StationList().count(), 2);
        QTest::qWait(ListAutosave::kDelayMs + 200);
        QCOMPARE(ReadAll(ListPath()), before);
        openDrive(true);
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(ListPath()).contains(QFile::encodeName(Corpus("small.wem"))), 5000);
        QCOMPARE(drive->writes.load(), 2); // the newest list, not every one on the way
        QVERIFY(ReadAll(ListPath()).contains(QFile::encodeName(Corpus("test.wem"))));

        // Closing while a save is held: it waits for it, then writes the list as it is.
        openDrive(false);
        window->StationList().RemoveAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(drive->writes.load(), 3, 5000);
        window->StationList().RemoveAt(0);
        std::thread later([&openDrive] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            openDrive(true);
        });
        window->CloseWithoutAsking();
        later.join();
        const QString saved = ReadAll(ListPath());
        QVERIFY(!saved.contains(QFile::encodeName(Corpus("test.wem"))));
        QVERIFY2(!saved.contains(QFile::encodeName(Corpus("small.wem"))), qPrintable(saved));
    }

    // A list that cannot be saved at closing is asked about: "Close without saving" lets
    // the window go, Escape keeps it open, "Save elsewhere…" writes the list to the picked
    // file and closes (a cancelled picker keeps the window open).
    void saveFailureAtClosingAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close without saving") << QStringLiteral("0") << false << true;
        QTest::newRow("cancel") << QString() << false << false;
        QTest::newRow("save elsewhere") << QStringLiteral("1") << true << true;
        QTest::newRow("picker cancelled") << QStringLiteral("1") << false << false;
    }
    void saveFailureAtClosingAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, pick);
        QFETCH(bool, closes);
        const QString missing = base_->filePath(QStringLiteral("no such folder"));
        const QString elsewhere = base_->filePath(QStringLiteral("elsewhere.xml"));
        MainWindow window(missing);
        int picked = 0;
        window.SetListSavePicker([&](const SavePickerRequest& request) {
            ++picked;
            return request.filter.contains(QStringLiteral("*.xml")) && pick ? elsewhere : QString();
        });
        window.Show();
        window.buttonSelGame_Click(QStringLiteral("0"));
        Drop(window, Urls({Corpus("test.wem")}));
        const QStringList listed = Stored(window.StationList());

        window.Window()->close();
        QVERIFY(window.Window()->isVisible());
        QVERIFY(window.GridDialogAsk().visible());
        QCOMPARE(window.overlays()->askHeading(), QStringLiteral("Station list"));
        QVERIFY2(window.overlays()->askQuestion().startsWith(
                     QStringLiteral("The station list could not be saved to ") + missing),
                 qPrintable(window.overlays()->askQuestion()));
        QVERIFY(
            window.overlays()->askQuestion().endsWith(QStringLiteral(" Save it elsewhere before closing?")));
        QCOMPARE(window.overlays()->yesCaption(), QStringLiteral("Save elsewhere\u2026"));
        QCOMPARE(window.overlays()->noCaption(), QStringLiteral("Close without saving"));

        if (answer.isEmpty()) {
            QQuickWindow* view = window.Window();
            QVERIFY(QTest::qWaitForWindowExposed(view));
            QTRY_VERIFY(window.GridDialogAsk().controlsEnabled());
            QTest::keyClick(view, Qt::Key_Escape);
        } else {
            window.ButtonDialogAskClose_Click(answer);
        }
        if (answer == QLatin1String("1")) {
            QTRY_COMPARE(picked, 1);
        }
        QTRY_COMPARE(window.Window()->isVisible(), !closes);
        QTest::qWait(50);
        QCOMPARE(window.Window()->isVisible(), !closes);
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(QFile::exists(elsewhere), pick);
        if (pick) {
            const StationListContents saved = ReadStationList(QFile::encodeName(elsewhere).toStdString(), {});
            QCOMPARE(int(saved.tracks.size()), listed.size());
        }
        if (!closes) {
            // Asked again on the next try, and the window still goes when the user lets the list go.
            window.Window()->close();
            QTRY_VERIFY(window.GridDialogAsk().visible());
            window.ButtonDialogAskClose_Click(QStringLiteral("0"));
            QTRY_VERIFY(!window.Window()->isVisible());
        }
    }

    // The row's own pointer handling reaches the handler: a double click on the second
    // row opens the overlay with that track in the boxes. Keys no longer reach the button
    // that had the focus beneath: Space must not remove a track while one is being edited.
    void doubleClickOnARowOpensProperties() {
        auto window = OpenWindow(QStringLiteral("0"));
        Drop(*window, Urls({Corpus("test.wem"), Corpus("small.wem"), Corpus("test.wem")}));
        QVERIFY(!window->GridDialogInfo().visible());
        QQuickWindow* view = window->Window();
        QVERIFY(QTest::qWaitForWindowExposed(view));

        QQuickItem* remove = FindItem(view->contentItem(), QStringLiteral("button2"));
        QVERIFY(remove);
        remove->forceActiveFocus();
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = FindItem(view->contentItem(), QStringLiteral("mainListRow1"))) != nullptr);
        const QPoint centre = row->mapToScene(QPointF(row->width() / 4, row->height() / 2)).toPoint();
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, centre);

        QTRY_VERIFY(window->GridDialogProps().visible());
        QCOMPARE(window->SelectedIndex(), 1);
        QQuickItem* name = FindItem(view->contentItem(), QStringLiteral("propName"));
        QQuickItem* maxHour = FindItem(view->contentItem(), QStringLiteral("propMaxHour"));
        QVERIFY(name && maxHour);
        QCOMPARE(name->property("text").toString(), QStringLiteral("small"));
        QCOMPARE(maxHour->property("value").toInt(), 23);
        QVERIFY(maxHour->isEnabled());

        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(window->StationList().count(), 3);
        QVERIFY(window->GridDialogProps().visible());
    }
};

int main(int argc, char** argv) {
    App app(argv[0]); // the application the window runs in, with its control style
    StationListWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StationListWindowTest.moc"
