#pragma once

#include "package/PackageType.h"
#include "package/ZipReader.h"
#include "stationlist/core/TrackCheck.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One track as a package holds it.
struct PackageTrack {
    std::string name;          // from the description's music list
    float volume = 0.0f;       // exactly the value the build was given
    std::string condition;     // "night" or "<min>-<max>", as the radio track records say
    std::int32_t duration = 0; // whole seconds, from the track's event
    std::string entryName;     // the archive entry of its music file
    std::uint64_t size = 0;    // bytes of that file
};

struct PackageContents {
    int gameCode = 0;
    PackageType type = PackageType::New;
    std::vector<PackageTrack> tracks; // in list order
};

// Reads a package that Wavelore wrote back into the list it was built from. The archive is
// read with ZipReader's care; the documents must be the ones this program writes: the
// description's name and music list, a pair of file copies per track whose identifiers
// number the tracks 0, 1, 2, ..., and for each track its bank patch, radio track
// record(s) and event in the replace instructions. Anything else throws PackageError:
// "<path> is not a Wavelore package." for a file that is no package of this program at
// all (another tool's, a zip of something else, no zip), "<path> is damaged: <reason>."
// for one that breaks its own rules.
class PackageReader {
public:
    explicit PackageReader(const std::string& path, const ZipReadLimits& limits = {});

    const PackageContents& Contents() const { return contents_; }

    // Writes the tracks' music files into `folder` (created if needed) under their entry
    // names and returns each track's file, in list order. A file already there with the
    // same bytes is used as it is; a different one is never replaced: the entry goes in
    // under the next free "name (2).wem". Every entry is inflated and checked into a
    // hidden temporary file first, so a package that fails anywhere leaves nothing behind.
    std::vector<std::filesystem::path> ExtractTracks(const std::filesystem::path& folder) const;

private:
    std::unique_ptr<ZipReader> zip_;
    PackageContents contents_;
};

// The requests that add the extracted tracks to a list with everything the package kept.
std::vector<TrackRequest> PackageTrackRequests(const PackageContents& contents,
                                               const std::vector<std::filesystem::path>& files);

// "<path> is not a Wavelore package."
std::string NotAPackageMessage(const std::string& path);
