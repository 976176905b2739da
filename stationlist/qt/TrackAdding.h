#pragma once

#include "stationlist/core/NumberText.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class StationListModel;
class QWidget;

// How tracks enter the station list. Every message goes through an information-overlay
// callback (heading, text); a batch of files reports once, with all its messages.
using InfoDialog = std::function<void(const QString& heading, const QString& text)>;

// Gathers the messages of one batch (a picker selection, a drop, the list file) and
// shows them as one when it ends: a single message as it is, several in one message
// that names each file with its problem, so none hides another.
class MessageBatch {
public:
    explicit MessageBatch(InfoDialog inform);
    ~MessageBatch();
    MessageBatch(const MessageBatch&) = delete;
    MessageBatch& operator=(const MessageBatch&) = delete;

    // The callback the batch's steps report to; valid while the batch lives.
    InfoDialog Collect();

private:
    InfoDialog inform_;
    QString heading_;
    QStringList messages_;
};

// Adds one file the user picked or dropped at the end of the list, or tells why not. A
// multi-channel file is still added, after its warning.
void AddMusic(StationListModel& list, const InfoDialog& inform, const std::string& path,
              const std::optional<std::string>& name, const std::optional<std::string>& condition,
              std::int32_t duration, float volume);
// The same for a track the list file brings back, with what it kept of an earlier run.
void AddMusic(StationListModel& list, const InfoDialog& inform, const TrackRequest& request);

// Why no package can be made while unavailable tracks are listed, naming each; nothing
// when every track is available.
std::optional<QString> UnavailableTracksRefusal(const StationListModel& list);

// Why no package can be made yet while tracks of the list file are still being checked;
// nothing when none is.
std::optional<QString> CheckingTracksRefusal(const StationListModel& list);

// The local files among dropped URLs, in their order. Folders are skipped, not opened;
// there is no extension test (a dropped text file is refused by the WEM reader).
QStringList DroppedFiles(const QList<QUrl>& urls);

// The desktop's open-file picker for several music files (WEM or audio to convert, or a
// package whose tracks to add), opened in `folder`; empty when cancelled.
QStringList PickMusicFiles(QWidget* parent, const QString& folder = QString());
