/*
 * Drives the program's only window: the constructor loads the QML layout into its own engine and
 * records itself on that engine, so the layout's MainWindow singleton resolves to this object.
 * Show centres the window, and its first call runs Window_Loaded, which settles the base directory
 * and publishes the titles and the track list model. Picking a game sets the game code, titles and
 * header picture, starts loading the station list and fades to the main grid. The other slots hand
 * user actions to the selection, properties editor, overlays, conversion and package controllers;
 * closing stops background work before saving the list.
 */
#include "app/MainWindow.h"

#include "app/HeaderPictures.h"
#include "package/Games.h"
#include "stationlist/core/StationListFile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>
#include <stdexcept>
#include <utility>

// Static members in one file are initialised in the order they are defined, so kProductTitle and
// kCredit can build on the ones above them.
const QString MainWindow::kVersion = QStringLiteral(WAVELORE_VERSION);
const QString MainWindow::kProductTitle = QStringLiteral("Wavelore ") + MainWindow::kVersion;
const QString MainWindow::kCredit = QStringLiteral("Package created using ") + MainWindow::kProductTitle;

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

// Each window has its own engine; the engine tells the layout's singleton which window it is.
constexpr const char* kEngineProperty = "waveloreMainWindow";

} // namespace

// Returns null when the engine was not made by a MainWindow. C++ ownership keeps the QML engine
// from deleting the window it hands out.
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
    // Set before load(), because loading Main.qml can already resolve the singleton through
    // create(), which reads this property.
    engine_->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
    engine_->addImageProvider(QLatin1String(HeaderPictures::kProviderId), new HeaderPictures);
    engine_->load(QUrl(QStringLiteral("qrc:/Wavelore/Main.qml")));
    const QList<QObject*> roots = engine_->rootObjects();
    // Only a layout whose first root object is a QQuickWindow counts as loaded; anything else
    // throws, so the rest of the class can rely on window_.
    window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window_) {
        throw std::runtime_error("The window layout could not be loaded (qrc:/Wavelore/Main.qml).");
    }
    window_->setIcon(QIcon(QStringLiteral(":/Assets/wvl.ico")));
    mover_.SetWindow(window_);
    // QQuickCloseEvent is not public API, so the signal is connected by its signature.
    connect(window_, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Window_Closing()));
}

MainWindow::~MainWindow() = default;

void MainWindow::Show() {
    if (QScreen* screen = window_->screen()) {
        const QRect area = screen->availableGeometry();
        // For an available area at (0,0) of 1920x1040, whose centre is (959,519), an 800x600
        // window is placed at (559,219).
        window_->setPosition(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    window_->show();
    // Later calls only show the window again; the start-up work runs once.
    if (!loaded_) {
        loaded_ = true;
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
    // Trailing slashes are trimmed so StationListPath can add exactly one; "/data//" becomes
    // "/data", while a lone "/" stays.
    while (baseDirectory_.size() > 1 && baseDirectory_.endsWith(u'/')) {
        baseDirectory_.chop(1);
    }
    SetWindowTitle(kProductTitle);
    SetWndTitleText(kProductTitle);
    verLabelText_ = kVersion;
    emit verLabelTextChanged();
    // From now on boundStationList returns the model rather than nullptr.
    listBound_ = true;
    emit stationListChanged();
}

void MainWindow::buttonSelGame_Click(const QString& tag) {
    // The first screen cannot come back, so the game is chosen once.
    if (gameCode_ != -1) {
        return;
    }
    const Game* chosen = nullptr;
    // The loop does not stop at a match, so if several games share a tag the last one is chosen.
    for (const Game& game : Games()) {
        if (tag == Latin1(game.selectionTag)) {
            chosen = &game;
        }
    }
    if (!chosen) {
        return;
    }
    gameCode_ = chosen->code;
    emit gameCodeChanged();
    // The title becomes the game's short name, a space and the product title. It must be set
    // before SetWndTitleText below, which copies it.
    SetWindowTitle(Latin1(chosen->shortName) + QLatin1Char(' ') + kProductTitle);
    headerPicture_ = QUrl(QStringLiteral("image://%1/%2")
                              .arg(QLatin1String(HeaderPictures::kProviderId), Latin1(chosen->picture)));
    emit headerPictureChanged();
    SetWndTitleText(windowTitle_);
    // Loading needs a chosen game: the list is read only from this point, and Window_Closing saves
    // it only when a game was chosen.
    LoadStationList();
    Animation(false, selGameGrid_);
    Animation(true, mainGrid_);
}

void MainWindow::Window_Closing() {
    // A build still running stops without leaving a file; the list is saved meanwhile.
    packageController_.Shutdown();
    conversion_.Shutdown();
    if (gameCode_ != -1) {
        SaveStationList();
    }
    packageController_.WaitAndFinish();
}

std::filesystem::path MainWindow::StationListPath() const {
    // encodeName gives the path in the local file system's 8-bit encoding.
    return QFile::encodeName(baseDirectory_ + QLatin1Char('/') + QLatin1String(kStationListFileName.data()))
        .toStdString();
}

void MainWindow::LoadStationList() {
    conversion_.LoadStationList(StationListPath(), SystemNumberSymbols());
}

void MainWindow::SaveStationList() {
    // Closing goes on whatever happens: the file keeps the previous list, and the reason
    // goes to the terminal.
    const SaveOutcome outcome =
        WriteStationList(StationListPath(), stationList_.entries(), SystemNumberSymbols());
    // A failed save does not stop the window from closing.
    if (!outcome.saved) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
    }
}

void MainWindow::SetWindowTitle(const QString& title) {
    // Signals only on a real change, so QML bindings are not re-evaluated for the same text.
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

void MainWindow::OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                               const QString& noCaption, std::function<void()> yes,
                               std::function<void()> no) {
    overlays_.OpenAskDialog(heading, question, yesCaption, noCaption, std::move(yes), std::move(no));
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
        // Whenever the properties overlay is shown or hidden, the hour boxes are switched on or
        // off with it.
        propsEditor_.setHoursEnabled(show);
    }
}

void MainWindow::MoveWnd(int button, QPointF globalPos) {
    mover_.Press(button, globalPos);
}

void MainWindow::DragWnd(QPointF globalPos) {
    mover_.Drag(globalPos);
}

void MainWindow::EndMoveWnd() {
    mover_.Release();
}

void MainWindow::ButtonChrome_Click(const QString& tag) {
    // Tag "0" closes, which emits closing and so runs Window_Closing; "2" minimises; any other tag
    // is ignored.
    if (tag == QLatin1String("0")) {
        window_->close();
    } else if (tag == QLatin1String("2")) {
        window_->showMinimized();
    }
}

void MainWindow::link_PointerReleased() {
    const QUrl url(helpUrl());
    if (QDesktopServices::openUrl(url)) {
        return;
    }
    // The platform may have no URL service of its own; the desktop's opener may still work.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()})) {
        return;
    }
    OpenInfoDialog(QStringLiteral("Help"),
                   QStringLiteral("No program to open web links was found. Please open this address in "
                                  "your web browser:\n") +
                       url.toString());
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
    // The returned function captures this, so it must not be called after the window is gone.
    return [this](const QString& heading, const QString& text) { OpenInfoDialog(heading, text); };
}

void MainWindow::button3_Click() {
    // The picker runs its own event loop, so the window keeps drawing meanwhile.
    conversion_.AddFiles(PickMusicFiles(nullptr));
}

void MainWindow::button2_Click() {
    stationList_.RemoveAt(SelectedIndex());
}

bool MainWindow::listView1_DragEnter(bool hasFiles) {
    // Accepts the drag only when it carries files.
    return hasFiles;
}

void MainWindow::listView1_DragDrop(bool hasFiles, const QList<QUrl>& urls) {
    if (hasFiles) {
        conversion_.AddFiles(DroppedFiles(urls));
    }
}

void MainWindow::listView1_MouseDoubleClick(int clickCount, int button) {
    // Only a left double click opens the overlay, and only when the editor agrees to open the
    // selected track.
    if (clickCount == 2 && button == Qt::LeftButton && propsEditor_.Open(SelectedIndex())) {
        Animation(true, gridDialogProps_);
    }
}

void MainWindow::ButtonDialogProps_Click(const QString& tag) {
    // The overlay is hidden whatever the tag; the editor decides what the tag means.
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
    // The "New" answer builds with a limit of 900 tracks, the "Legacy" answer with 90.
    OpenAskDialog(
        QStringLiteral("Package type"),
        QStringLiteral("Use new or legacy package type?\n"
                       "\n"
                       "New\n"
                       "Allows up to 900 music files and 30 stations\n"
                       "DOES NOT WORK IN COOP\n"
                       "\n"
                       "Legacy\n"
                       "Allows up to 90 music files and 10 stations\n"
                       "WORKS IN COOP (but both players must have selected same station number for "
                       "the package)"),
        QStringLiteral("New"), QStringLiteral("Legacy"), [this] { MakePackage(false, 900); },
        [this] { MakePackage(true, 90); });
}

void MainWindow::MakePackage(bool legacy, int trackLimit) {
    const PackageType type = legacy ? PackageType::Legacy : PackageType::New;
    // The check runs only in debug builds; otherwise trackLimit is ignored and the type alone is
    // passed on.
    Q_ASSERT(trackLimit == TrackLimit(type)); // the type alone decides the limit
    (void)trackLimit;
    // The current window title, such as the game's short name plus the product title, is handed to
    // the builder.
    packageController_.MakePackage(gameCode_, type, windowTitle_);
}
