#include "app/MainWindow.h"

#include "app/HeaderPictures.h"
#include "package/Games.h"
#include "stationlist/core/StationListFile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

const QString MainWindow::kVersion = QStringLiteral(WAVELORE_VERSION);
const QString MainWindow::kProductTitle = QStringLiteral("Wavelore ") + MainWindow::kVersion;
const QString MainWindow::kCredit = QStringLiteral("Package created using ") + MainWindow::kProductTitle;
const QString MainWindow::kDefaultPackageFileName = QStringLiteral("Wavelore.qpk");

namespace {

QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

// Each window has its own engine; the engine tells the layout's singleton which window it is.
constexpr const char* kEngineProperty = "waveloreMainWindow";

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
    using Editor = TrackPropertiesEditor;
    connect(&propsEditor_, &Editor::nameChanged, this, &MainWindow::propNameTextChanged);
    connect(&propsEditor_, &Editor::volumeChanged, this, &MainWindow::propVolumeValueChanged);
    connect(&propsEditor_, &Editor::lengthChanged, this, &MainWindow::propLengthValueChanged);
    connect(&propsEditor_, &Editor::onlyNightChanged, this, &MainWindow::propOnlyNightCheckedChanged);
    connect(&propsEditor_, &Editor::minHourChanged, this, &MainWindow::propMinHourValueChanged);
    connect(&propsEditor_, &Editor::maxHourChanged, this, &MainWindow::propMaxHourValueChanged);
    connect(&propsEditor_, &Editor::hoursEnabledChanged, this, &MainWindow::propHoursEnabledChanged);
    engine_->load(QUrl(QStringLiteral("qrc:/Wavelore/Main.qml")));
    const QList<QObject*> roots = engine_->rootObjects();
    window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window_) {
        throw std::runtime_error("The window layout could not be loaded (qrc:/Wavelore/Main.qml).");
    }
    window_->setIcon(QIcon(QStringLiteral(":/Assets/wvl.ico")));
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &MainWindow::selectedRowsChanged);
    // Removing rows shifts the selection without a selectionChanged signal.
    connect(&stationList_, &QAbstractItemModel::rowsRemoved, this, &MainWindow::selectedRowsChanged);
    // QQuickCloseEvent is not public API, so the signal is connected by its signature.
    connect(window_, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Window_Closing()));
}

MainWindow::~MainWindow() = default;

void MainWindow::Show() {
    if (QScreen* screen = window_->screen()) {
        const QRect area = screen->availableGeometry();
        window_->setPosition(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    window_->show();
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
    // The first screen cannot come back, so the game is chosen once.
    if (gameCode_ != -1) {
        return;
    }
    const Game* chosen = nullptr;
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
    SetWindowTitle(Latin1(chosen->shortName) + QLatin1Char(' ') + kProductTitle);
    headerPicture_ = QUrl(QStringLiteral("image://%1/%2")
                              .arg(QLatin1String(HeaderPictures::kProviderId), Latin1(chosen->picture)));
    emit headerPictureChanged();
    SetWndTitleText(windowTitle_);
    LoadStationList();
    Animation(false, selGameGrid_);
    Animation(true, mainGrid_);
}

void MainWindow::Window_Closing() {
    // A build still running stops without leaving a file; the list is saved meanwhile.
    packageBuild_.Cancel();
    if (gameCode_ != -1) {
        SaveStationList();
    }
    packageBuild_.Wait();
}

std::filesystem::path MainWindow::StationListPath() const {
    return QFile::encodeName(baseDirectory_ + QLatin1Char('/') + QLatin1String(kStationListFileName.data()))
        .toStdString();
}

void MainWindow::LoadStationList() {
    LoadStationListInto(stationList_, Inform(), StationListPath(), SystemNumberSymbols());
}

void MainWindow::SaveStationList() {
    // Closing goes on whatever happens: the file keeps the previous list, and the reason
    // goes to the terminal.
    const SaveOutcome outcome =
        WriteStationList(StationListPath(), stationList_.entries(), SystemNumberSymbols());
    if (!outcome.saved) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
    }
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
    dialogInfoName_ = heading;
    dialogInfoLabel_ = text;
    emit infoDialogChanged();
    Animation(true, gridDialogInfo_);
}

void MainWindow::ButtonDialogInfoClose_Click() {
    Animation(false, gridDialogInfo_);
}

void MainWindow::OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                               const QString& noCaption, std::function<void()> yes,
                               std::function<void()> no) {
    dialogAskName_ = heading;
    dialogAskDesc_ = question;
    dialogAskYes_ = yesCaption;
    dialogAskNo_ = noCaption;
    emit askDialogChanged();
    yesAction_ = std::move(yes);
    noAction_ = std::move(no);
    ++questionSerial_;
    Animation(true, gridDialogAsk_);
}

void MainWindow::ButtonDialogAskClose_Click(const QString& tag) {
    // The slots are emptied before the action runs: an action may ask a new question,
    // and that question's actions must survive this answer.
    std::function<void()> yes = std::exchange(yesAction_, nullptr);
    std::function<void()> no = std::exchange(noAction_, nullptr);
    const quint64 serial = questionSerial_;
    if (tag == QLatin1String("0") && no) {
        no();
    }
    if (tag == QLatin1String("1") && yes) {
        yes();
    }
    if (serial == questionSerial_) {
        Animation(false, gridDialogAsk_);
    }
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
        setPropHoursEnabled(show);
    }
}

void MainWindow::MoveWnd(int button, QPointF globalPos) {
    if (button != Qt::LeftButton) {
        return;
    }
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool secondClick =
        lastPress_.isValid() && lastPress_.elapsed() < hints->mouseDoubleClickInterval() &&
        (globalPos - lastPressPos_).manhattanLength() <= hints->mouseDoubleClickDistance();
    lastPressPos_ = globalPos;
    if (secondClick) {
        lastPress_.invalidate(); // a third press starts a new count
        return;
    }
    lastPress_.start();
    window_->setCursor(Qt::SizeAllCursor);
    if (window_->startSystemMove()) {
        window_->setCursor(Qt::ArrowCursor);
        return;
    }
    // No window manager took the move (bare X servers do not): follow the pointer here.
    manualMove_ = true;
    moveOffset_ = globalPos - QPointF(window_->position());
}

void MainWindow::DragWnd(QPointF globalPos) {
    if (manualMove_) {
        window_->setPosition((globalPos - moveOffset_).toPoint());
    }
}

void MainWindow::EndMoveWnd() {
    if (manualMove_) {
        manualMove_ = false;
        window_->setCursor(Qt::ArrowCursor);
    }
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

QList<int> MainWindow::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) {
        rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int MainWindow::SelectedIndex() const {
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void MainWindow::SelectTrack(int row, int modifiers) {
    if (row < 0 || row >= stationList_.rowCount()) {
        return;
    }
    const QModelIndex index = stationList_.index(row);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (mods & Qt::ShiftModifier) {
        const int anchor =
            selectionAnchor_ >= 0 && selectionAnchor_ < stationList_.rowCount() ? selectionAnchor_ : row;
        const QItemSelection range(stationList_.index(std::min(anchor, row)),
                                   stationList_.index(std::max(anchor, row)));
        selection_.select(range, (mods & Qt::ControlModifier) ? QItemSelectionModel::Select
                                                              : QItemSelectionModel::ClearAndSelect);
    } else if (mods & Qt::ControlModifier) {
        selection_.select(index, QItemSelectionModel::Toggle);
        selectionAnchor_ = row;
    } else {
        selection_.select(index, QItemSelectionModel::ClearAndSelect);
        selectionAnchor_ = row;
    }
    selection_.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void MainWindow::SelectTrackForMenu(int row) {
    if (row >= 0 && row < stationList_.rowCount() && !selection_.isRowSelected(row)) {
        SelectTrack(row, Qt::NoModifier);
    }
}

// --- Properties overlay values ---

void MainWindow::setPropNameText(const QString& value) {
    propsEditor_.setName(value);
}

void MainWindow::setPropVolumeValue(double value) {
    propsEditor_.setVolume(value);
}

void MainWindow::setPropLengthValue(int value) {
    propsEditor_.setLength(value);
}

void MainWindow::setPropOnlyNightChecked(bool value) {
    if (propsEditor_.onlyNight() == value) {
        return;
    }
    propsEditor_.setOnlyNight(value);
    if (value) {
        checkBox1_Checked();
    } else {
        checkBox1_Unchecked();
    }
}

void MainWindow::setPropMinHourValue(int value) {
    propsEditor_.setMinHour(value);
}

void MainWindow::setPropMaxHourValue(int value) {
    propsEditor_.setMaxHour(value);
}

void MainWindow::setPropHoursEnabled(bool value) {
    propsEditor_.setHoursEnabled(value);
}

// --- Tracks and their properties ---

InfoDialog MainWindow::Inform() {
    return [this](const QString& heading, const QString& text) { OpenInfoDialog(heading, text); };
}

void MainWindow::button3_Click() {
    // The picker runs its own event loop, so the window keeps drawing meanwhile.
    AddMusicFiles(stationList_, Inform(), PickMusicFiles(nullptr));
}

void MainWindow::button2_Click() {
    stationList_.RemoveAt(SelectedIndex());
}

bool MainWindow::listView1_DragEnter(bool hasFiles) {
    return hasFiles;
}

void MainWindow::listView1_DragDrop(bool hasFiles, const QList<QUrl>& urls) {
    if (hasFiles) {
        AddMusicFiles(stationList_, Inform(), DroppedFiles(urls));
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
    packageBuild_.MakePackage(legacy, trackLimit);
}
