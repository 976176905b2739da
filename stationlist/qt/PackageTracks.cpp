/*
 * Turns a package file into station-list tracks in two phases. OpenPackage reads the package,
 * unpacks its music into a folder named after the package's stem, and checks each track request,
 * returning either the checked tracks or one problem text. AddPackageTracks then appends the
 * tracks that passed and reports failures through the dialog callback. OpenPackage takes no list,
 * and its result is handed over by value, so only the second phase changes the list.
 */
#include "stationlist/qt/PackageTracks.h"

#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <QString>

namespace fs = std::filesystem;

bool IsPackageFile(const std::string& path) {
    // Only the last extension counts, compared without regard to case: "Mix.QPK" is a package,
    // while "mix.qpk.bak" (extension ".bak") is not.
    return QString::fromStdString(fs::path(path).extension().string())
               .compare(QStringLiteral(".qpk"), Qt::CaseInsensitive) == 0;
}

OpenedPackage OpenPackage(const std::string& packagePath, const fs::path& packagesFolder) {
    OpenedPackage opened;
    // With an empty folder the unpack target would be just the package's stem, a relative path, so
    // the package is refused before anything is read.
    if (packagesFolder.empty()) {
        opened.problem = QStringLiteral("The package %1 can't be opened: there is no data folder to keep its "
                                        "music in (HOME is not set).")
                             .arg(QString::fromStdString(packagePath));
        return opened;
    }
    std::vector<TrackRequest> requests;
    // A PackageError from reading, unpacking or building the requests ends the opening with its
    // message as the problem and no tracks; other exceptions pass on to the caller.
    try {
        const PackageReader reader(packagePath);
        // For example, "/x/Rain.qpk" unpacks into packagesFolder/Rain.
        const std::vector<fs::path> files =
            reader.ExtractTracks(packagesFolder / fs::path(packagePath).stem());
        requests = PackageTrackRequests(reader.Contents(), files);
    } catch (const PackageError& error) {
        opened.problem = QString::fromStdString(error.what());
        return opened;
    }
    opened.tracks.reserve(requests.size());
    for (const TrackRequest& request : requests) {
        opened.tracks.push_back(CheckTrack(request));
    }
    return opened;
}

void AddPackageTracks(StationListModel& list, const InfoDialog& inform, OpenedPackage opened) {
    const QString heading = QStringLiteral("Add music");
    if (!opened.problem.isEmpty()) {
        inform(heading, opened.problem);
        return;
    }
    // Only what keeps a track out is told: every track of the package passed these checks
    // when it was built, and a hint repeated for each of them would hide a real problem.
    for (CheckedTrack& prepared : opened.tracks) {
        // Tracks are appended one at a time in package order, so each one signals the list
        // separately.
        if (prepared.entry) {
            list.Append(std::move(*prepared.entry));
        } else if (!prepared.messages.empty()) {
            inform(heading, QString::fromStdString(prepared.messages.back()));
        }
    }
}
