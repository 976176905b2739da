#pragma once

#include "stationlist/qt/TrackAdding.h"

#include <filesystem>
#include <string>

class StationListModel;

// Whether a picked or dropped file is a package (.qpk, in any case) rather than music.
bool IsPackageFile(const std::string& path);

// Adds the tracks of a package Wavelore wrote, in its order, each with the name, volume,
// length and play hours the package gave it, so a station can be continued, merged with
// another or built for another game. The music files are unpacked into
// `packagesFolder`/<package name>/, where an equal file from an earlier opening is used
// again and a different one is never replaced. A package that can't be read (not
// Wavelore's, damaged, hostile) adds nothing and is reported under "Add music".
void AddPackageTracks(StationListModel& list, const InfoDialog& inform, const std::string& packagePath,
                      const std::filesystem::path& packagesFolder);
