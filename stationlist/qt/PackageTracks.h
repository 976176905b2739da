#pragma once

#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/TrackAdding.h"

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

class StationListModel;

// Whether a picked or dropped file is a package (.qpk, in any case) rather than music.
bool IsPackageFile(const std::string& path);

// The tracks of a package Wavelore wrote, in its order, each with the name, volume, length
// and play hours the package gave it, so a station can be continued, merged with another or
// built for another game.
struct OpenedPackage {
    std::vector<CheckedTrack> tracks;
    QString problem; // why nothing can be added (not Wavelore's, damaged, hostile, no folder)
};

// Reads a package and unpacks its music into `packagesFolder`/<package name>/, where an equal
// file from an earlier opening is used again and a different one is never replaced. Reads
// and writes files: it runs on a worker.
OpenedPackage OpenPackage(const std::string& packagePath, const std::filesystem::path& packagesFolder);

// Adds what OpenPackage found to the end of the list; a package that can't be read adds
// nothing and is reported under "Add music".
void AddPackageTracks(StationListModel& list, const InfoDialog& inform, OpenedPackage opened);
