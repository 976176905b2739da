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
// callback (heading, text); each call replaces what the overlay showed before, so after
// a batch the user reads the last message.
using InfoDialog = std::function<void(const QString& heading, const QString& text)>;

// Adds one track at the end of the list, or tells why not. A multi-channel file is
// still added, after its warning.
void AddMusic(StationListModel& list, const InfoDialog& inform, const std::string& path,
              const std::optional<std::string>& name, const std::optional<std::string>& condition,
              std::int32_t duration, float volume);
// The same for a track the list file brings back, with what it kept of an earlier run.
void AddMusic(StationListModel& list, const InfoDialog& inform, const TrackRequest& request);

// Picked or dropped files, in the order given, with the defaults of a new file: the
// file name as the name, every hour, the length from the WEM header, -8 dB.
void AddMusicFiles(StationListModel& list, const InfoDialog& inform, const QStringList& paths);

// The local files among dropped URLs, in their order. Folders are skipped, not opened;
// there is no extension test (a dropped text file is refused by the WEM reader).
QStringList DroppedFiles(const QList<QUrl>& urls);

// The desktop's open-file picker for several music files (WEM or audio to convert); empty
// when cancelled.
QStringList PickMusicFiles(QWidget* parent);

// Adds the tracks of the list file, each checked like a newly added file. Problems of
// the file itself (unreadable, a track element that cannot be used) come last, in one
// message, so they are what the user reads.
void LoadStationListInto(StationListModel& list, const InfoDialog& inform, const std::filesystem::path& path,
                         const NumberSymbols& symbols);
// The same for a list file already read.
void AddStationListTracks(StationListModel& list, const InfoDialog& inform,
                          const StationListContents& contents);
