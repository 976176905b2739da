#pragma once

#include "package/PackageType.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Everything one build needs; nothing else is read but SOURCE_DATE_EPOCH (below).
struct PackageRequest {
    int gameCode = 0; // 6, 7 or 8
    PackageType type = PackageType::New;
    std::span<const ListEntry> tracks; // in list order; must outlive the build
    NumberSymbols symbols;             // the user's locale, for the volume texts
    std::string targetPath;            // the .qpk to write
};

// Where a build is, for a progress bar. It follows the bytes written into the package
// (reading runs a little ahead of that).
struct BuildProgress {
    std::size_t track = 0; // 1-based number of the track being written
    std::size_t trackCount = 0;
    std::string_view trackName;     // valid during the call only
    std::uint64_t bytesWritten = 0; // of all track files together
    std::uint64_t bytesTotal = 0;
};

// Optional hooks for a build that runs away from the window's thread.
struct BuildControl {
    std::function<void(const BuildProgress&)> progress; // called on the building thread
    const std::atomic<bool>* cancel = nullptr;          // set to stop as soon as possible
    unsigned threads = 0; // threads that compress; 0: one per core. The package is the same either way.
};

enum class BuildOutcome {
    Saved,     // the package is complete at targetPath
    Refused,   // the list failed the checks; nothing was written
    Failed,    // something could not be read or written; see message
    Cancelled, // stopped on request
};

struct BuildResult {
    BuildOutcome outcome = BuildOutcome::Failed;
    std::string message; // what to show under "Create package"
};

// Writes the package: the tracks' WEM files in list order, info.xml, info_replace.xml,
// the game's template bank as source.bnk and its picture as hdr.jpg.
//
// The archive is written under a temporary name beside the target and renamed over it
// only once complete, so a failed or cancelled build leaves no partial file and keeps
// whatever was at the target before. Never throws for a failure the user can cause.
BuildResult BuildPackage(const PackageRequest& request, const BuildControl& control = {});

// The time every entry of a package carries when the environment variable
// SOURCE_DATE_EPOCH is set (seconds since 1970 UTC, as reproducible builds use it): the
// same files then make the same package byte for byte, whenever and wherever it is
// built. Nothing when `value` is unset or empty; PackageError when it is no such number.
std::optional<std::time_t> SourceDateEpoch(const char* value);
