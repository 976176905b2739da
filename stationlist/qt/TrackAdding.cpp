/*
 * Carries picked and dropped files into the station list and builds the texts that refuse
 * packaging. AddMusic runs one file through CheckTrack, shows each message it produced, and
 * appends the entry if there is one. MessageBatch gathers such messages while it lives and shows
 * them as a single dialog when it is destroyed. The refusal functions scan the current list and
 * return text only when some track blocks packaging; otherwise they return nullopt.
 */
#include "stationlist/qt/TrackAdding.h"

#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

void AddMusic(StationListModel& list, const InfoDialog& inform, const std::string& path,
              const std::optional<std::string>& name, const std::optional<std::string>& condition,
              std::int32_t duration, float volume) {
    TrackRequest request(path, name, condition, duration, volume);
    // This overload always marks the request as newly added; callers that build their own request
    // decide that themselves.
    request.NewlyAdded = true;
    AddMusic(list, inform, request);
}

void AddMusic(StationListModel& list, const InfoDialog& inform, const TrackRequest& request) {
    CheckedTrack prepared = CheckTrack(request);
    // Every message is shown, even for a track that is then appended, unlike package opening,
    // which reports only tracks that were kept out.
    for (const std::string& message : prepared.messages) {
        inform(QStringLiteral("Add music"), QString::fromStdString(message));
    }
    if (prepared.entry) {
        list.Append(std::move(*prepared.entry));
    }
}

MessageBatch::MessageBatch(InfoDialog inform) : inform_(std::move(inform)) {}

MessageBatch::~MessageBatch() {
    // Nothing is shown when no message came; a single message is shown as it is, under its own
    // heading.
    if (messages_.isEmpty()) {
        return;
    }
    if (messages_.size() == 1) {
        inform_(heading_, messages_.front());
        return;
    }
    // For example, three messages give "3 files need your attention:" followed by the three texts
    // separated by blank lines, under the first message's heading.
    inform_(heading_, QStringLiteral("%1 files need your attention:\n\n").arg(messages_.size()) +
                          messages_.join(QStringLiteral("\n\n")));
}

InfoDialog MessageBatch::Collect() {
    // The callback captures this, so it must not be called after the batch is destroyed.
    return [this](const QString& heading, const QString& text) {
        // Only the first message's heading is kept; later headings are dropped.
        if (messages_.isEmpty()) {
            heading_ = heading;
        }
        messages_.append(text);
    };
}

std::optional<QString> UnavailableTracksRefusal(const StationListModel& list) {
    QStringList tracks;
    QStringList unreadableNumbers;
    for (const ListEntry& track : list.entries()) {
        const QString named = QStringLiteral("%1 (%2)").arg(QString::fromStdString(track.Name),
                                                            QString::fromStdString(track.FileName));
        // A track with an unreadable number is listed only in the second group, even if its file
        // is also unavailable.
        if (UnreadableNumberProblem(track.Kept)) {
            unreadableNumbers.append(named);
        } else if (!track.Unavailable.empty()) {
            tracks.append(named);
        }
    }
    QStringList parts;
    if (!tracks.isEmpty()) {
        parts.append(
            QStringLiteral("These tracks can't go into a package because their music files can't be "
                           "used now:\n\n") +
            tracks.join(u'\n') +
            QStringLiteral("\n\nMake their files available again (for example by connecting the drive "
                           "they are on), or remove these tracks."));
    }
    if (!unreadableNumbers.isEmpty()) {
        parts.append(
            QStringLiteral("These tracks can't go into a package because the station list gave them a "
                           "volume or length that is not a number:\n\n") +
            unreadableNumbers.join(u'\n') +
            QStringLiteral("\n\nSet it in each track's properties, or remove these tracks."));
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    // Both problems can apply at once; their paragraphs are then joined with a blank line.
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<QString> CheckingTracksRefusal(const StationListModel& list) {
    const int checking = list.CheckingCount();
    // Zero tracks being checked means no refusal; the count picks a singular or plural text.
    if (checking == 0) {
        return std::nullopt;
    }
    return checking == 1 ? QStringLiteral("1 track of the station list is still being checked. Create the "
                                          "package once it shows its length.")
                         : QStringLiteral("%1 tracks of the station list are still being checked. Create "
                                          "the package once they show their lengths.")
                               .arg(checking);
}

QStringList DroppedFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        // Non-local URLs and folders are skipped silently; the remaining paths are not checked for
        // existence here.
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
    // .qpk is part of the music filter as well, so packages can be picked together with music
    // files.
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Select music"), folder,
        QStringLiteral(
            "Music (*.wem *.wav *.flac *.mp3 *.ogg *.opus *.aif *.aiff *.qpk);;Wwise Encoded Media file "
            "(*.wem);;Wavelore package (*.qpk)"));
}
