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
    AddMusic(list, inform, TrackRequest(path, name, condition, duration, volume));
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

void AddMusicFiles(StationListModel& list, const InfoDialog& inform, const QStringList& paths) {
    for (const QString& path : paths) {
        AddMusic(list, inform, LocalPath(path), std::nullopt, std::nullopt, -1, kDefaultVolume);
    }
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

QStringList PickMusicFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Select music"), QString(),
        QStringLiteral(
            "Music (*.wem *.wav *.flac *.mp3 *.ogg *.opus *.aif *.aiff);;Wwise Encoded Media file (*.wem)"));
}

void LoadStationListInto(StationListModel& list, const InfoDialog& inform, const std::filesystem::path& path,
                         const NumberSymbols& symbols) {
    AddStationListTracks(list, inform, ReadStationList(path, symbols));
}

void AddStationListTracks(StationListModel& list, const InfoDialog& inform,
                          const StationListContents& contents) {
    for (const TrackRequest& track : contents.tracks) {
        AddMusic(list, inform, track);
    }
    if (!contents.problems.empty()) {
        QStringList problems;
        for (const std::string& problem : contents.problems) {
            problems.append(QString::fromStdString(problem));
        }
        inform(QStringLiteral("Station list"), problems.join(QStringLiteral("\n\n")));
    }
}
