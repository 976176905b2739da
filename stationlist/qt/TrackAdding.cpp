#include "stationlist/qt/TrackAdding.h"

#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

std::string LocalPath(const QString& path) {
    // File names on disk are bytes; QFile knows how the system spells them.
    return QFile::encodeName(path).toStdString();
}

} // namespace

void AddMusic(StationListModel& list, const InfoDialog& inform, const std::string& path,
              const std::optional<std::string>& name, const std::optional<std::string>& condition,
              std::int32_t duration, float volume) {
    TrackRequest request(path, name, condition, duration, volume);
    request.NewlyAdded = true;
    AddMusic(list, inform, request);
}

void AddMusic(StationListModel& list, const InfoDialog& inform, const TrackRequest& request) {
    CheckedTrack prepared = CheckTrack(request);
    for (const std::string& message : prepared.messages) {
        inform(QStringLiteral("Add music"), QString::fromStdString(message));
    }
    if (prepared.entry) {
        list.Append(std::move(*prepared.entry));
    }
}

MessageBatch::MessageBatch(InfoDialog inform) : inform_(std::move(inform)) {}

MessageBatch::~MessageBatch() {
    if (messages_.isEmpty()) {
        return;
    }
    if (messages_.size() == 1) {
        inform_(heading_, messages_.front());
        return;
    }
    inform_(heading_, QStringLiteral("%1 files need your attention:\n\n").arg(messages_.size()) +
                          messages_.join(QStringLiteral("\n\n")));
}

InfoDialog MessageBatch::Collect() {
    return [this](const QString& heading, const QString& text) {
        if (messages_.isEmpty()) {
            heading_ = heading;
        }
        messages_.append(text);
    };
}

void AddMusicFiles(StationListModel& list, const InfoDialog& inform, const QStringList& paths) {
    MessageBatch batch(inform);
    const InfoDialog collect = batch.Collect();
    for (const QString& path : paths) {
        AddMusic(list, collect, LocalPath(path), std::nullopt, std::nullopt, -1, kDefaultVolume);
    }
}

void RetryUnavailableTracks(StationListModel& list) {
    for (int row = 0; row < list.count(); ++row) {
        const ListEntry& track = list.at(row);
        if (track.Unavailable.empty()) {
            continue;
        }
        CheckedTrack prepared =
            CheckTrack({track.FileName, track.Name, track.Condition, track.Duration, track.Volume});
        if (prepared.entry) {
            list.StoreAt(row, std::move(*prepared.entry));
        }
    }
}

std::optional<QString> UnavailableTracksRefusal(const StationListModel& list) {
    QStringList tracks;
    for (const ListEntry& track : list.entries()) {
        if (!track.Unavailable.empty()) {
            tracks.append(QStringLiteral("%1 (%2)").arg(QString::fromStdString(track.Name),
                                                        QString::fromStdString(track.FileName)));
        }
    }
    if (tracks.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("These tracks can't go into a package because their music files can't be used "
                          "now:\n\n") +
           tracks.join(u'\n') +
           QStringLiteral("\n\nMake their files available again (for example by connecting the drive they "
                          "are on), or remove these tracks.");
}

QStringList DroppedFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) {
            continue;
        }
        files.append(path);
    }
    return files;
}

QStringList PickMusicFiles(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Select music"), folder,
        QStringLiteral(
            "Music (*.wem *.wav *.flac *.mp3 *.ogg *.opus *.aif *.aiff);;Wwise Encoded Media file (*.wem)"));
}

void LoadStationListInto(StationListModel& list, const InfoDialog& inform, const std::filesystem::path& path,
                         const NumberSymbols& symbols) {
    AddStationListTracks(list, inform, ReadStationList(path, symbols));
}

void AddStationListTracks(StationListModel& list, const InfoDialog& inform,
                          const StationListContents& contents) {
    MessageBatch batch(inform);
    const InfoDialog collect = batch.Collect();
    for (const TrackRequest& track : contents.tracks) {
        CheckedTrack prepared = CheckTrack(track);
        for (const std::string& message : prepared.messages) {
            QString text = QString::fromStdString(message);
            if (!prepared.entry) {
                text +=
                    QStringLiteral(" The track stays in the list, dimmed, until its file can be used again.");
            }
            collect(QStringLiteral("Add music"), text);
        }
        // Nothing the user set up is dropped because a drive is not mounted: the track
        // stays, and goes back into the file as it came.
        list.Append(prepared.entry
                        ? std::move(*prepared.entry)
                        : UnavailableTrack(track, prepared.messages.empty() ? std::string()
                                                                            : prepared.messages.front()));
    }
    for (const std::string& problem : contents.problems) {
        collect(QStringLiteral("Station list"), QString::fromStdString(problem));
    }
}
