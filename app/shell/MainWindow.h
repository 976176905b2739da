#pragma once

#include "app/conversion/ConversionController.h"
#include "app/conversion/LoudnessController.h"
#include "app/list/ListAutosave.h"
#include "app/packaging/PackageController.h"
#include "app/playback/PlaybackController.h"
#include "app/shell/ClosingSequence.h"
#include "app/shell/Fade.h"
#include "app/shell/InputMode.h"
#include "app/shell/Overlays.h"
#include "app/shell/WindowMover.h"
#include "stationlist/qt/ListUndo.h"
#include "stationlist/qt/StationListModel.h"
#include "stationlist/qt/TrackAdding.h"
#include "stationlist/qt/TrackPropertiesEditor.h"
#include "stationlist/qt/TrackSelection.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <functional>
#include <memory>

struct Game;

class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;

// The program's only window and the owner of all state of a run. The layout (QML) binds
// to the properties below and to the objects they hand out (the overlays, the properties
// editor, the track selection, the package controller) and calls the handlers; each
// handler hands its work to one of those objects.
class MainWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(QString wndTitleText READ wndTitleText NOTIFY wndTitleTextChanged)
    Q_PROPERTY(QString verLabelText READ verLabelText NOTIFY verLabelTextChanged)
    Q_PROPERTY(QUrl headerPicture READ headerPicture NOTIFY headerPictureChanged)
    Q_PROPERTY(int gameCode READ gameCode NOTIFY gameCodeChanged)
    Q_PROPERTY(QString helpUrl READ helpUrl CONSTANT)

    // The track list's items: empty until the window has loaded.
    Q_PROPERTY(StationListModel* stationList READ boundStationList NOTIFY stationListChanged)
    Q_PROPERTY(TrackSelection* trackSelection READ trackSelection CONSTANT)

    Q_PROPERTY(Fade* selGameGridFade READ selGameGridFade CONSTANT)
    Q_PROPERTY(Fade* mainGridFade READ mainGridFade CONSTANT)
    Q_PROPERTY(Fade* gridDialogPropsFade READ gridDialogPropsFade CONSTANT)
    // The information and question overlays, the properties overlay's values and the
    // package builds.
    Q_PROPERTY(Overlays* overlays READ overlays CONSTANT)
    Q_PROPERTY(TrackPropertiesEditor* properties READ properties CONSTANT)
    Q_PROPERTY(PackageController* packageController READ packageController CONSTANT)
    // Listening to a track before packing.
    Q_PROPERTY(PlaybackController* playback READ playback CONSTANT)
    // The tracks' measured loudness.
    Q_PROPERTY(LoudnessController* loudness READ loudness CONSTANT)
    // Whether the last input was a key (for the focus outline), and what Ctrl+Z can take back.
    Q_PROPERTY(InputMode* inputMode READ inputMode CONSTANT)
    Q_PROPERTY(ListUndo* undo READ undo CONSTANT)
    Q_PROPERTY(ConversionController* conversion READ conversion CONSTANT)

public:
    static const QString kVersion;      // "v4.01"
    static const QString kProductTitle; // "Wavelore v4.01"
    static const QString kCredit;       // "Package created using Wavelore v4.01"

    // baseDirectory: where the station list file lives; empty means the executable's
    // folder (tests pass a temporary one).
    // Not default-constructible on purpose: QML would otherwise build a second window for
    // its singleton instead of asking create().
    explicit MainWindow(QString baseDirectory, QObject* parent = nullptr);
    ~MainWindow() override;

    // The layout reaches its window as the singleton MainWindow: the one whose engine loads it.
    static MainWindow* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Shows the window where it was last time (wholly on the screen it is on, maximised if
    // it was), or the first time in the centre of the screen, and fills in what depends on it.
    void Show();
    // The settings file with the window's size and place and the pickers' folders; the data
    // folder's by default. Set before Show().
    void SetSettingsFile(const QString& file) { settingsFile_ = file; }
    const QString& SettingsFile() const { return settingsFile_; }
    // Closes the window without asking about a build in progress (which then stops), as
    // when the session ends.
    void CloseWithoutAsking();
    // What releases the station list's lock; closing calls it once the list is saved.
    void SetListLockRelease(std::function<void()> release) { releaseListLock_ = std::move(release); }
    // Where closing is (a question it asked, or ended), for observers such as tests.
    const ClosingSequence& Closing() const { return closing_; }

    // Information overlay: shows heading and text; returns at once (see Overlays).
    void OpenInfoDialog(const QString& heading, const QString& text);
    // Question overlay: the answer runs exactly one of the two actions (see Overlays), or
    // none when a cancellable question is cancelled.
    void OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                       const QString& noCaption, std::function<void()> yes, std::function<void()> no,
                       bool cancellable = false);

    // Shows or hides one panel with a fade (see Fade).
    void Animation(bool show, Fade& element);

    // Builds a package of the chosen game from the station list: New with its limit of
    // 900 tracks, or Legacy with 90.
    void MakePackage(bool legacy, int trackLimit);

    int gameCode() const { return gameCode_; }
    const QString& BaseDirectory() const { return baseDirectory_; }
    StationListModel& StationList() { return stationList_; }
    // The station list file beside the executable.
    std::filesystem::path StationListPath() const;

    // The track the list reports as selected: the topmost selected row, or -1.
    int SelectedIndex() const { return selection_.SelectedIndex(); }
    QItemSelectionModel* selection() { return selection_.Model(); }

    Fade& SelGameGrid() { return selGameGrid_; }
    Fade& GridDialogProps() { return gridDialogProps_; }
    Fade& GridDialogInfo() { return overlays_.Info(); }
    Fade& GridDialogAsk() { return overlays_.Ask(); }

    QQuickWindow* Window() const { return window_; }
    QQmlApplicationEngine& Engine() const { return *engine_; }

    QString windowTitle() const { return windowTitle_; }
    QString wndTitleText() const { return wndTitleText_; }
    QString verLabelText() const { return verLabelText_; }
    QUrl headerPicture() const { return headerPicture_; }
    QString helpUrl() const;
    StationListModel* boundStationList() { return listBound_ ? &stationList_ : nullptr; }
    TrackSelection* trackSelection() { return &selection_; }
    Fade* selGameGridFade() { return &selGameGrid_; }
    Fade* mainGridFade() { return &mainGrid_; }
    Fade* gridDialogPropsFade() { return &gridDialogProps_; }
    Overlays* overlays() { return &overlays_; }
    TrackPropertiesEditor* properties() { return &propsEditor_; }
    PackageController* packageController() { return &packageController_; }
    PlaybackController* playback() { return &playback_; }
    LoudnessController* loudness() { return &loudness_; }
    InputMode* inputMode() { return &inputMode_; }
    ListUndo* undo() { return &undo_; }

    // The question asked when the window is closed during a build.
    static const QString kStopAndCloseQuestion; // "A package is being created. Stop and close?"
    // What is offered when the list cannot be saved at closing.
    static const QString kSaveElsewhereCaption;      // "Save elsewhere…"
    static const QString kCloseWithoutSavingCaption; // "Close without saving"

    // The picker "Save elsewhere…" asks for the list's new file; the desktop's save dialog
    // by default.
    void SetListSavePicker(PackageController::SavePicker picker);
    // For tests: runs on the list's writer before each save as the user goes.
    void SetListWriteHook(std::function<void()> hook) { listWriter_.SetWriteHook(std::move(hook)); }
    // What opens the help page and "Show in folder"'s folder: true when a program took the
    // address. The desktop's own opener by default.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    ConversionController* conversion() { return &conversion_; }

public slots:
    void Window_Loaded();
    void Window_Closing();
    void buttonSelGame_Click(const QString& tag);

    // Title bar: a left press starts moving the window; the second press of a double click
    // maximises or restores it instead.
    void MoveWnd(int button, QPointF globalPos);
    // Where the window manager does not move the window itself, the title bar's pointer
    // moves and release arrive here.
    void DragWnd(QPointF globalPos);
    void EndMoveWnd();
    // A press on the window's edges (`edges` as Qt::Edges) starts resizing it.
    void ResizeWnd(int button, int edges, QPointF globalPos);
    // A double click on the title bar maximises the window, or restores it.
    void ToggleMaximizeWnd();
    void ButtonChrome_Click(const QString& tag);
    void link_PointerReleased();

    void ButtonDialogInfoClose_Click();
    // The message's Copy button: the address or path it shows goes to the clipboard.
    void ButtonDialogInfoCopy_Click();
    void ButtonDialogAskClose_Click(const QString& tag);

    // Track list selection: modifiers as Qt::KeyboardModifiers (toggle with Control,
    // range with Shift).
    void SelectTrack(int row, int modifiers);
    // A right press selects the row under the pointer unless it already is selected.
    void SelectTrackForMenu(int row);
    // The keyboard moved to `row` in the list (arrows, Home, End; Shift and Control extend).
    void NavigateTrack(int row, int modifiers);
    void SelectAllTracks();
    // Return or F2 in the list: the properties of the current track.
    void EditCurrentTrack();
    // Alt+Up (-1) and Alt+Down (+1): the selected tracks one place up or down.
    void MoveSelectedTracks(int delta);
    // A drag in the list: the selected tracks go before the track now at `before`.
    void MoveSelectedTracksTo(int before);
    // Ctrl+Z: takes back the last adding, removal, move or change of settings.
    void UndoListChange();
    // Ctrl+Shift+Z and Ctrl+Y: makes the change taken back last again.
    void RedoListChange();
    // The saved-package message's "Show in folder".
    void ButtonDialogInfoAction_Click();

    // Tracks, properties and packages.
    void button3_Click();
    void button2_Click();
    bool listView1_DragEnter(bool hasFiles);
    void listView1_DragDrop(bool hasFiles, const QList<QUrl>& urls);
    void listView1_MouseDoubleClick(int clickCount, int button);
    void ButtonDialogProps_Click(const QString& tag);
    void checkBox1_Checked();
    void checkBox1_Unchecked();
    void copyVolumeToAllMusicFilesToolStripMenuItem_Click();
    void button1_Click();

    // Playing: a row's play button, Space on the selected track, Escape. Each starts the
    // track, or stops it when it is the one playing; Escape answers whether it stopped one.
    void PlayTrack(int row);
    void PlaySelected();
    bool StopPlaying();
    // The context menu's "Even out loudness".
    void evenOutLoudnessMenuItem_Click();

signals:
    void windowTitleChanged();
    void wndTitleTextChanged();
    void verLabelTextChanged();
    void headerPictureChanged();
    void gameCodeChanged();
    void stationListChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetWindowTitle(const QString& title);
    // Remembers the size and place of the window while it is neither maximised nor minimised.
    void NoteNormalGeometry();
    void SaveWindowPlacement();
    void SetWndTitleText(const QString& text);
    // Shows the main screen for the game, with its station list; once only.
    void ChooseGame(const Game* chosen);
    void LoadStationList();
    void SaveStationList();
    // The steps of closing the window, in ClosingSequence's order.
    void SetUpClosing();
    ClosingSequence::Next StopBuildForClosing(bool ask);
    ClosingSequence::Next SaveListForClosing(bool ask);
    // A build that ends while closing asks about it leaves no question behind.
    void BuildEndedWhileClosing(BuildOutcome outcome);
    // Writes the list to `path`; returns why it could not, or an empty text.
    QString WriteStationListTo(const std::filesystem::path& path);
    void AskSaveListElsewhere(const QString& error);
    void SaveListElsewhere();
    InfoDialog Inform();
    void ShowSaved(const QString& message, const QString& packagePath);

    QString baseDirectory_;
    QString baseDirectoryOverride_;
    int gameCode_ = -1;
    StationListModel stationList_;
    TrackSelection selection_{stationList_};
    ListUndo undo_{stationList_};
    TrackPropertiesEditor propsEditor_{stationList_};
    bool listBound_ = false;
    bool loaded_ = false;

    QString windowTitle_ = QStringLiteral("appName");
    QString wndTitleText_ = QStringLiteral("Wnd title");
    QString verLabelText_ = QStringLiteral("v3.0");
    QUrl headerPicture_ = QUrl(QStringLiteral("image://resources/hdr.jpg"));

    Fade selGameGrid_{true};
    Fade mainGrid_{false};
    Fade gridDialogProps_{false};
    Overlays overlays_;
    WindowMover mover_;
    QString settingsFile_;
    // The list's length when the user's files were handed to the conversion; -1 otherwise.
    int countBeforeAdding_ = -1;
    QStringList filesAfterList_; // picked or dropped while the list file was being read
    void AddUserFiles(const QStringList& paths);
    void UserFilesAdded();
    QRect normalGeometry_;
    InputMode inputMode_;
    ClosingSequence closing_;
    bool inCloseEvent_ = false; // the window is closing already: the last step need not close it
    std::function<void()> releaseListLock_;
    PackageController::SavePicker listSavePicker_;
    UrlOpener urlOpener_;
    // Opens `url` with urlOpener_ or the desktop's opener; when nothing could, says so with
    // `failure` and shows `shown` (the address or path) to copy.
    void OpenOnDesktop(const QUrl& url, const QString& heading, const QString& failure, const QString& shown);

    PackageController packageController_{stationList_, Inform()};
    PlaybackController playback_{stationList_, Inform()};
    LoudnessController loudness_{stationList_};
    ListWriter listWriter_;
    ListAutosave autosave_{stationList_, [this] { SaveStationList(); }, StationListModel::CheckingRole};
    ConversionController conversion_{stationList_, Inform()};

    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
};
