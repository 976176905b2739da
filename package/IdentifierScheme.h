#pragma once

#include "package/PackageType.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Every identifier a package carries is a text the installer completes: it puts the
// station number its user picks wherever "{RadioStation}" stands and, in New packages,
// the value it computes for each per-track placeholder ("{Track005_BNK_Name}").
inline constexpr std::string_view kRadioStation = "{RadioStation}";

// The number formats of the identifiers: `value` with zeros in front up to `width`
// digits, never cut: (7, 2) gives 07, (123, 2) gives 123, (5, 3) gives 005.
std::string ZeroPadded(int value, int width);

// One set per package.
struct StationIds {
    std::string objectIdPrefix; // 13 digits once the station number is in
    std::string stationId;      // prefix + "100"
    std::string blockId;        // prefix + "200"
    std::string soundIdBase;    // Legacy only: "1{RadioStation}"
};

StationIds MakeStationIds(PackageType type);

// One set per track, by its 0-based position in the list.
struct TrackIds {
    std::string trackNumber;                       // New only: the index with three digits
    std::vector<std::string> soundIds;             // one per position of the game's sound ID list
    std::string bankName;                          // sound ID 0; also the bank's file name
    std::string mediaName;                         // sound ID 1; also the WEM's file name in the game
    std::string eventName;                         // sound ID 2
    std::vector<std::string> internalPlaceholders; // New only: sound IDs 3 and up
    std::string radioTrackId;                      // prefix + "3" + two-digit index
    std::string morningEntryId; // prefix + "4" + two-digit index; used by night tracks only
};

TrackIds MakeTrackIds(PackageType type, const StationIds& station, int trackIndex, std::size_t soundIdCount);

// The hours a play condition becomes: one range, or two for "night" (the evening, then
// the morning entry).
struct HourRange {
    std::string minHour;
    std::string maxHour;
};

// "night" gives 19-23 and 0-5; "a-b" gives a and b as written. A condition the window
// can't produce (no "-", or an empty hour, only possible in a hand-edited list file)
// plays all day rather than giving the game a record without an hour.
std::vector<HourRange> HourEntries(std::string_view condition);

// Whether the game can read an hour of HourEntries: a whole number from 0 to 23 in plain
// digits ("7", "07"), nothing else around it.
bool IsWholeHour(std::string_view hour);

// What a New package asks the installer to compute for one track.
struct ComputedName {
    std::string id;      // placeholder without its braces
    std::string value;   // the name the value is computed from
    std::string process; // "WwiseFNV" or "WwiseMediaID"
};

// Bank, media and event placeholders, then the internal ones by rising position.
std::vector<ComputedName> ComputedNames(const TrackIds& track);
