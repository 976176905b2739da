#include "app/shell/MainWindow.h"

#include "app/shell/HeaderPictures.h"
#include "app/shell/WindowPlacement.h"
#include "package/Games.h"
#include "stationlist/core/ConvertedFolder.h"
#include "stationlist/core/StationListFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

const QString MainWindow::kVersion = QStringLiteral(WAVELORE_VERSION);
const QString MainWindow::kProductTitle = QStringLiteral("Wavelore ") + MainWindow::kVersion;
const QString MainWindow::kCredit = QStringLiteral("Package created using ") + MainWindow::kProductTitle;
const QString MainWindow::kStopAndCloseQuestion =
    QStringLiteral("A package is being created. Stop and close?");
const QString MainWindow::kSaveElsewhereCaption = QStringLiteral("Save elsewhere\u2026");
const QString MainWindow::kCloseWithoutSavingCaption = QStringLiteral("Close without saving");

namespace {

const QString kPackageTypeQuestion =
    QStringLiteral("Use new or legacy package type?\n"
                   "\n"
                   "New\n"
                   "Allows up to 900 music files and 30 stations\n"
                   "DOES NOT WORK IN COOP\n"
                   "\n"
                   "Legacy\n"
                   "Allows up to 90 music files and 10 stations\n"
                   "WORKS IN COOP (but both players must have selected same station number for "
                   "the package)");

QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

// Each window has its own engine; the engine tells the layout's singleton which window it is.
constexpr const char* kEngineProperty = "waveloreMainWindow";

// The task bar, the window switcher and the title bars of desktops pick the size they need.
QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/Assets/icons/wvl-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace

MainWindow* MainWindow::create(QQmlEngine* qmlEngine, QJSEngine* /*jsEngine*/) {
    auto* window = qobject_cast<MainWindow*>(qmlEngine->property(kEngineProperty).value<QObject*>());
    if (window) {
        QJSEngine::setObjectOwnership(window, QJSEngine::CppOwnership);
    }
    return window;
}

MainWindow::MainWindow(QString baseDirectory, QObject* parent)
    : QObject(parent), baseDirectoryOverride_(std::move(baseDirectory)),
      engine_(std::make_unique<QQmlApplicationEngine>()) {
    engine_->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
    engine_->addImageProvider(QLatin1String(HeaderPictures::kProviderId), new HeaderPictures);
    engine_->load(QUrl(QStringLiteral("qrc:/Wavelore/Main.qml")));
    const QList<QObject*> roots = engine_->rootObjects();
    window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window_) {
        throw std::runtime_error("The window layout could not be loaded (qrc:/Wavelore/Main.qml).");
    }
    QGuiApplication::setWindowIcon(ApplicationIcon());
    window_->setIcon(QGuiApplication::windowIcon());
    mover_.SetWindow(window_);
    settingsFile_ = WindowPlacement::DefaultSettingsFile();
    for (auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
        connect(window_, signal, this, &MainWindow::NoteNormalGeometry);
    }
    inputMode_.Watch(window_);
    window_->installEventFilter(this);
    propsEditor_.SetUndo(&undo_);
    loudness_.SetStore(
        [this](const std::vector<std::pair<int, ListEntry>>& records) { undo_.Change(records); });
    // Measuring makes room for what the user is doing.
    const auto shareCores = [this] {
        loudness_.SetForegroundWork(playback_.playingRow() >= 0,
                                    packageController_.busy() || conversion_.busy());
    };
    connect(&playback_, &PlaybackController::playingRowChanged, this, shareCores);
    connect(&packageController_, &LongTask::busyChanged, this, shareCores);
    connect(&conversion_, &LongTask::busyChanged, this, shareCores);
    connect(&conversion_, &ConversionController::finished, this, &MainWindow::UserFilesAdded);
    // The list is saved as the user goes once its file's tracks are in.
    connect(&conversion_, &ConversionController::listArrived, this, [this] {
        autosave_.Start();
        if (!conversion_.shutDown()) {
            AddUserFiles(std::exchange(filesAfterList_, {}));
        }
    });
    packageController_.SetSavedNotice(
        [this](const QString& message, const QString& path) { ShowSaved(message, path); });
    SetUpClosing();
    // QQuickCloseEvent is not public API, so the signal is connected by its signature.
    connect(window_, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Window_Closing()));
}

MainWindow::~MainWindow() {
    if (window_) {
        window_->removeEventFilter(this);
        window_->disconnect(this);
    }
    // The members go one by one after this, and some say goodbye with a signal (playback
    // stops, a task is no longer busy): nothing of this object may answer them then.
    for (QObject* member : std::initializer_list<QObject*>{&playback_, &packageController_, &conversion_}) {
        member->disconnect(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Every close of the window goes through the closing sequence; a step that asks keeps
    // the window, and the answer that lets it go closes it again.
    // The type comes first: a window being destroyed still sends events, and is no
    // QQuickWindow any more by then.
    if (event->type() == QEvent::Close && watched == window_ && !closing_.Ended()) {
        inCloseEvent_ = true;
        const bool ended = closing_.Run(true);
        inCloseEvent_ = false;
        if (!ended) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainWindow::SetUpClosing() {
    using Step = ClosingSequence::Step;
    using Next = ClosingSequence::Next;
    closing_.Set(Step::Build, [this](bool ask) { return StopBuildForClosing(ask); });
    closing_.Set(Step::Playback, [this](bool) {
        playback_.Stop();
        playback_.Shutdown();
        return Next::Go;
    });
    closing_.Set(Step::Work, [this](bool) {
        // Tracks still being converted again at start-up join the list before it is written.
        conversion_.Shutdown();
        loudness_.Shutdown();
        return Next::Go;
    });
    closing_.Set(Step::Save, [this](bool ask) { return SaveListForClosing(ask); });
    closing_.Set(Step::Clean, [this](bool) {
        // Once the list is written: converted copies of removed tracks that nothing names go.
        std::vector<std::string> inList;
        inList.reserve(static_cast<std::size_t>(stationList_.count()));
        for (int row = 0; row < stationList_.count(); ++row) {
            inList.push_back(stationList_.at(row).FileName);
        }
        RemoveCopiesOfRemovedTracks(ConversionController::ConvertedFolder(), undo_.RemovedFiles(), inList);
        return Next::Go;
    });
    closing_.Set(Step::Lock, [this](bool) {
        // Nothing writes the list once another start may take it.
        autosave_.Stop();
        listWriter_.Wait();
        if (releaseListLock_) {
            std::exchange(releaseListLock_, nullptr)();
        }
        return Next::Go;
    });
    closing_.Set(Step::Quit, [this](bool) {
        packageController_.Shutdown(); // no picker opens over a window that is gone
        if (!inCloseEvent_) {
            window_->close();
        }
        return Next::Go;
    });
    connect(&packageController_, &PackageController::finished, this,
            [this](BuildOutcome outcome) { BuildEndedWhileClosing(outcome); });
}

ClosingSequence::Next MainWindow::StopBuildForClosing(bool ask) {
    if (!packageController_.busy()) {
        return ClosingSequence::Next::Go;
    }
    if (ask) {
        OpenAskDialog(
            QString::fromUtf8(kCreatePackageTitle), kStopAndCloseQuestion, QStringLiteral("Yes"),
            QStringLiteral("No"), [this] { closing_.Resume(); }, [this] { closing_.Abandon(); });
        return ClosingSequence::Next::Hold;
    }
    // A build still running stops without leaving a file.
    packageController_.Shutdown();
    packageController_.WaitAndFinish();
    return ClosingSequence::Next::Go;
}

void MainWindow::BuildEndedWhileClosing(BuildOutcome outcome) {
    if (closing_.Held() != ClosingSequence::Step::Build) {
        return;
    }
    overlays_.Withdraw();
    if (outcome == BuildOutcome::Saved || outcome == BuildOutcome::Cancelled) {
        // The package is complete (or there is none): closing goes on as asked.
        closing_.Resume();
    } else {
        // The build failed: its message stays up, and the window with it.
        closing_.Abandon();
    }
}

ClosingSequence::Next MainWindow::SaveListForClosing(bool ask) {
    if (gameCode_ == -1 || !conversion_.listRead()) {
        // No list was loaded (or its file never answered), so none is written.
        return ClosingSequence::Next::Go;
    }
    listWriter_.Wait(); // a list saved as the user went must not land after this one
    const QString error = WriteStationListTo(StationListPath());
    if (error.isEmpty()) {
        return ClosingSequence::Next::Go;
    }
    if (!ask) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return ClosingSequence::Next::Go;
    }
    AskSaveListElsewhere(error);
    return ClosingSequence::Next::Hold;
}

void MainWindow::CloseWithoutAsking() {
    closing_.Run(false);
}

void MainWindow::SetListSavePicker(PackageController::SavePicker picker) {
    listSavePicker_ = std::move(picker);
}

// Escape (or any tag but the two answers) keeps the window open.
void MainWindow::AskSaveListElsewhere(const QString& error) {
    OpenAskDialog(
        QStringLiteral("Station list"), error + QStringLiteral(" Save it elsewhere before closing?"),
        kSaveElsewhereCaption, kCloseWithoutSavingCaption,
        [this] {
            // The question fades out before the picker opens over the window.
            QTimer::singleShot(0, this, [this] { SaveListElsewhere(); });
        },
        [this] { closing_.Continue(); });
}

void MainWindow::SaveListElsewhere() {
    const SavePickerRequest request{
        QStringLiteral("Save station list"),
        QDir(QDir::homePath()).filePath(QLatin1String(kStationListFileName.data())),
        QStringLiteral("Station list (*.xml)"), QStringLiteral("xml")};
    const QString path = listSavePicker_ ? listSavePicker_(request) : DesktopSavePicker(request);
    if (path.isEmpty()) {
        closing_.Abandon(); // cancelled: the window stays open
        return;
    }
    const QString error = WriteStationListTo(QFile::encodeName(path).toStdString());
    if (!error.isEmpty()) {
        AskSaveListElsewhere(error);
        return;
    }
    closing_.Continue();
}

void MainWindow::ShowSaved(const QString& message, const QString& packagePath) {
    const QString folder = QFileInfo(packagePath).absolutePath();
    overlays_.OpenInfoDialog(
        QString::fromUtf8(kCreatePackageTitle), message, QStringLiteral("Show in folder"), [this, folder] {
            OpenOnDesktop(QUrl::fromLocalFile(folder), QStringLiteral("Show in folder"),
                          QStringLiteral("No file manager could open the folder. Its path:"),
                          QDir::toNativeSeparators(folder));
        });
}

void MainWindow::ButtonDialogInfoAction_Click() {
    overlays_.RunInfoAction();
}

void MainWindow::Show() {
    const WindowPlacement::Saved saved = WindowPlacement::Load(settingsFile_);
    // The screen the window was on last time, if it is still there.
    QScreen* screen = saved.geometry.isValid() ? QGuiApplication::screenAt(saved.geometry.center()) : nullptr;
    if (!screen) {
        screen = window_->screen();
    }
    if (screen) {
        const QRect available = screen->availableGeometry();
        const QSize minimum = WindowPlacement::MinimumOn(available);
        window_->setMinimumSize(minimum);
        window_->setGeometry(saved.geometry.isValid()
                                 ? WindowPlacement::Fit(saved.geometry, available, minimum)
                                 : WindowPlacement::Centred(available, minimum));
    }
    normalGeometry_ = window_->geometry();
    packageController_.SetSettingsFile(settingsFile_);
    if (saved.maximized) {
        window_->showMaximized();
    } else {
        window_->show();
    }
    if (!loaded_) {
        loaded_ = true;
        // The sound output gets ready once the window is drawn, before any key is pressed.
        connect(window_, &QQuickWindow::frameSwapped, &playback_, &PlaybackController::PrepareOutput,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        Window_Loaded();
    }
}

QString MainWindow::helpUrl() const {
    return QStringLiteral(WAVELORE_HELP_URL);
}

// --- Start-up, game selection, closing ---

void MainWindow::Window_Loaded() {
    baseDirectory_ =
        baseDirectoryOverride_.isEmpty() ? QCoreApplication::applicationDirPath() : baseDirectoryOverride_;
    while (baseDirectory_.size() > 1 && baseDirectory_.endsWith(u'/')) {
        baseDirectory_.chop(1);
    }
    SetWindowTitle(kProductTitle);
    SetWndTitleText(kProductTitle);
    verLabelText_ = kVersion;
    emit verLabelTextChanged();
    listBound_ = true;
    emit stationListChanged();
}

void MainWindow::buttonSelGame_Click(const QString& tag) {
    ChooseGame(FindGameBySelectionTag(tag.toStdString()));
}

void MainWindow::ChooseGame(const Game* chosen) {
    // The first screen cannot come back, so the game is chosen once.
    if (gameCode_ != -1 || chosen == nullptr) {
        return;
    }
    gameCode_ = chosen->code;
    emit gameCodeChanged();
    SetWindowTitle(Latin1(chosen->shortName) + QLatin1Char(' ') + kProductTitle);
    headerPicture_ = QUrl(QStringLiteral("image://%1/%2")
                              .arg(QLatin1String(HeaderPictures::kProviderId), Latin1(chosen->picture)));
    emit headerPictureChanged();
    SetWndTitleText(windowTitle_);
    LoadStationList();
    Animation(false, selGameGrid_);
    Animation(true, mainGrid_);
}

void MainWindow::NoteNormalGeometry() {
    constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (window_ && window_->isVisible() && !(window_->windowStates() & kNotNormal)) {
        normalGeometry_ = window_->geometry();
    }
}

void MainWindow::SaveWindowPlacement() {
    if (!window_ || !loaded_) {
        return;
    }
    NoteNormalGeometry();
    WindowPlacement::Save(settingsFile_, {normalGeometry_, window_->visibility() == QWindow::Maximized});
}

void MainWindow::Window_Closing() {
    SaveWindowPlacement();
    // The window goes: whatever closing has not done yet runs now, asking nothing.
    inCloseEvent_ = true;
    closing_.Run(false);
    inCloseEvent_ = false;
}

std::filesystem::path MainWindow::StationListPath() const {
    return QFile::encodeName(baseDirectory_ + QLatin1Char('/') + QLatin1String(kStationListFileName.data()))
        .toStdString();
}

void MainWindow::LoadStationList() {
    conversion_.LoadStationList(StationListPath(), SystemNumberSymbols());
}

void MainWindow::SaveStationList() {
    // Saving as the user goes shows nothing when it fails: a message then would replace the
    // one the change itself brought (a batch's problems), and closing asks anyway. The file
    // keeps the previous list, and the reason goes to the terminal. The writing is a
    // worker's: the window does not wait for the drive.
    listWriter_.Write(
        {StationListPath(), stationList_.entries(), SystemNumberSymbols(), stationList_.kept()});
}

QString MainWindow::WriteStationListTo(const std::filesystem::path& path) {
    const SaveOutcome outcome =
        WriteStationList(path, stationList_.entries(), SystemNumberSymbols(), stationList_.kept());
    return outcome.saved ? QString() : QString::fromStdString(outcome.error);
}

void MainWindow::SetWindowTitle(const QString& title) {
    if (windowTitle_ != title) {
        windowTitle_ = title;
        emit windowTitleChanged();
    }
}

void MainWindow::SetWndTitleText(const QString& text) {
    if (wndTitleText_ != text) {
        wndTitleText_ = text;
        emit wndTitleTextChanged();
    }
}

// --- Overlays ---

void MainWindow::OpenInfoDialog(const QString& heading, const QString& text) {
    overlays_.OpenInfoDialog(heading, text);
}

void MainWindow::ButtonDialogInfoClose_Click() {
    overlays_.CloseInfo();
}

void MainWindow::ButtonDialogInfoCopy_Click() {
    overlays_.CopyInfoText();
}

void MainWindow::OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                               const QString& noCaption, std::function<void()> yes, std::function<void()> no,
                               bool cancellable) {
    overlays_.OpenAskDialog(heading, question, yesCaption, noCaption, std::move(yes), std::move(no),
                            cancellable);
}

void MainWindow::ButtonDialogAskClose_Click(const QString& tag) {
    overlays_.Answer(tag);
}

// --- Chrome, fade, help link ---

void MainWindow::Animation(bool show, Fade& element) {
    if (show) {
        element.Show();
    } else {
        element.Hide();
    }
    // The hour boxes are controls of the properties overlay like all others; only the
    // check box's handlers set them apart while the overlay is shown.
    if (&element == &gridDialogProps_) {
        propsEditor_.setHoursEnabled(show);
    }
}

void MainWindow::MoveWnd(int button, QPointF globalPos) {
    // Counted here, not by the layout: the window manager takes the first press's release
    // when it moves the window, so the layout sees no double click.
    if (mover_.Press(button, globalPos)) {
        ToggleMaximizeWnd();
    }
}

void MainWindow::DragWnd(QPointF globalPos) {
    mover_.Drag(globalPos);
}

void MainWindow::EndMoveWnd() {
    mover_.Release();
}

void MainWindow::ResizeWnd(int button, int edges, QPointF globalPos) {
    mover_.PressEdge(button, edges, globalPos);
}

void MainWindow::ToggleMaximizeWnd() {
    NoteNormalGeometry();
    mover_.ToggleMaximized(normalGeometry_);
}

void MainWindow::ButtonChrome_Click(const QString& tag) {
    if (tag == QLatin1String("0")) {
        window_->close();
    } else if (tag == QLatin1String("2")) {
        window_->showMinimized();
    }
}

void MainWindow::link_PointerReleased() {
    const QUrl url(helpUrl());
    OpenOnDesktop(url, QStringLiteral("Help"),
                  QStringLiteral("No browser could open the help page. Its address:"), url.toString());
}

void MainWindow::OpenOnDesktop(const QUrl& url, const QString& heading, const QString& failure,
                               const QString& shown) {
    const auto desktop = [](const QUrl& address) {
        // The desktop's own opener: the address never passes through a shell. The platform
        // may have no URL service of its own; the desktop's opener may still work.
        return QDesktopServices::openUrl(address) ||
               QProcess::startDetached(QStringLiteral("xdg-open"), {address.toString()});
    };
    if (urlOpener_ ? urlOpener_(url) : desktop(url)) {
        return;
    }
    overlays_.OpenCopyableInfo(heading, failure, shown);
}

// --- Track list selection ---

void MainWindow::SelectTrack(int row, int modifiers) {
    selection_.Select(row, modifiers);
}

void MainWindow::SelectTrackForMenu(int row) {
    selection_.SelectForMenu(row);
}

// --- Tracks and their properties ---

InfoDialog MainWindow::Inform() {
    return [this](const QString& heading, const QString& text) { OpenInfoDialog(heading, text); };
}

void MainWindow::button3_Click() {
    // The picker runs its own event loop, so the window keeps drawing meanwhile.
    // The folder music came from last time; the user's Music folder the first time.
    QString folder = WindowPlacement::LastFolder(settingsFile_, QStringLiteral("music"));
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QStringList picked = PickMusicFiles(nullptr, folder);
    if (!picked.isEmpty()) {
        WindowPlacement::SetLastFolder(settingsFile_, QStringLiteral("music"),
                                       QFileInfo(picked.first()).absolutePath());
    }
    AddUserFiles(picked);
}

void MainWindow::AddUserFiles(const QStringList& paths) {
    if (paths.isEmpty() || conversion_.busy()) {
        return;
    }
    if (gameCode_ != -1 && !conversion_.listRead()) {
        // The list file is still being read: its tracks come first, these right after.
        filesAfterList_ += paths;
        return;
    }
    countBeforeAdding_ = stationList_.count();
    conversion_.AddFiles(paths);
}

// The batch is in the list: Ctrl+Z takes it out again, and it is selected and in view.
void MainWindow::UserFilesAdded() {
    const int first = std::exchange(countBeforeAdding_, -1);
    if (first < 0 || stationList_.count() <= first) {
        return;
    }
    undo_.Added(first, stationList_.count() - first);
    QList<int> rows;
    for (int row = first; row < stationList_.count(); ++row) {
        rows << row;
    }
    selection_.SelectRows(rows);
}

void MainWindow::button2_Click() {
    const QList<int> rows = selection_.rows();
    if (rows.isEmpty() || !undo_.Remove(rows)) {
        return;
    }
    // The track that took the first removed one's place is next, so Delete can go on.
    const int next = std::min(rows.first(), stationList_.count() - 1);
    selection_.SelectRows(next >= 0 ? QList<int>{next} : QList<int>{});
}

void MainWindow::UndoListChange() {
    // Settings taken back leave the selection as the user has it (not every row that
    // "Copy volume to all" touched).
    const bool settingsOnly = undo_.NewestChangesSettings();
    QList<int> rows = undo_.Undo();
    if (settingsOnly) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    if (!rows.isEmpty()) {
        selection_.SelectRows(rows);
    }
}

// The selection is the one the change left the first time; settings leave it as it is.
void MainWindow::RedoListChange() {
    const bool settingsOnly = undo_.NextRedoChangesSettings();
    const QList<int> rows = undo_.Redo();
    if (!settingsOnly && !rows.isEmpty()) {
        selection_.SelectRows(rows);
    }
}

void MainWindow::NavigateTrack(int row, int modifiers) {
    selection_.Navigate(row, modifiers);
}

void MainWindow::SelectAllTracks() {
    selection_.SelectAll();
}

void MainWindow::EditCurrentTrack() {
    int row = selection_.current();
    if (row < 0 || row >= stationList_.count()) {
        row = SelectedIndex();
    }
    if (row < 0) {
        return;
    }
    // The overlay edits the selected track, as after a double click on the row.
    selection_.Select(row, Qt::NoModifier);
    listView1_MouseDoubleClick(2, Qt::LeftButton);
}

void MainWindow::MoveSelectedTracks(int delta) {
    const QList<int> placed = undo_.Shift(selection_.rows(), delta);
    if (!placed.isEmpty()) {
        selection_.SelectRows(placed);
    }
}

void MainWindow::MoveSelectedTracksTo(int before) {
    const QList<int> placed = undo_.Move(selection_.rows(), before);
    if (!placed.isEmpty()) {
        selection_.SelectRows(placed);
    }
}

bool MainWindow::listView1_DragEnter(bool hasFiles) {
    return hasFiles;
}

void MainWindow::listView1_DragDrop(bool hasFiles, const QList<QUrl>& urls) {
    if (hasFiles) {
        AddUserFiles(DroppedFiles(urls));
    }
}

void MainWindow::listView1_MouseDoubleClick(int clickCount, int button) {
    if (clickCount == 2 && button == Qt::LeftButton && propsEditor_.Open(SelectedIndex())) {
        Animation(true, gridDialogProps_);
    }
}

void MainWindow::ButtonDialogProps_Click(const QString& tag) {
    propsEditor_.Close(tag, SelectedIndex());
    Animation(false, gridDialogProps_);
}

void MainWindow::checkBox1_Checked() {
    propsEditor_.NightChecked();
}

void MainWindow::checkBox1_Unchecked() {
    propsEditor_.NightUnchecked();
}

void MainWindow::copyVolumeToAllMusicFilesToolStripMenuItem_Click() {
    propsEditor_.CopyVolumeToAll(SelectedIndex());
}

void MainWindow::button1_Click() {
    OpenAskDialog(
        QStringLiteral("Package type"), kPackageTypeQuestion, QStringLiteral("New"), QStringLiteral("Legacy"),
        [this] { MakePackage(false, 900); }, [this] { MakePackage(true, 90); }, true);
}

void MainWindow::MakePackage(bool legacy, int trackLimit) {
    const PackageType type = legacy ? PackageType::Legacy : PackageType::New;
    Q_ASSERT(trackLimit == TrackLimit(type)); // the type alone decides the limit
    (void)trackLimit;
    if (packageController_.busy()) {
        return; // one build at a time
    }
    // A drive connected since the list was loaded brings its tracks back: they are looked
    // at again on a worker first.
    conversion_.RecheckUnavailable(
        [this, type] { packageController_.MakePackage(gameCode_, type, windowTitle_); });
}

// --- Playing ---

void MainWindow::PlayTrack(int row) {
    playback_.Toggle(row);
}

void MainWindow::PlaySelected() {
    playback_.Toggle(SelectedIndex());
}

bool MainWindow::StopPlaying() {
    const bool playing = playback_.playingRow() >= 0;
    playback_.Stop();
    return playing;
}

void MainWindow::evenOutLoudnessMenuItem_Click() {
    OpenInfoDialog(QStringLiteral("Even out loudness"), LoudnessController::Describe(loudness_.EvenOut()));
}
