/*
 * Builds the text identifiers a package carries, each still holding "{RadioStation}" for the
 * installer to fill. MakeStationIds gives the per-package prefix, and MakeTrackIds derives each
 * track's sound IDs and record IDs from it. ComputedNames pairs a New package's per-track
 * placeholders with the names the installer computes their values from. HourEntries and
 * IsWholeHour turn a play condition into hour ranges and check each hour.
 */
#include "package/IdentifierScheme.h"

#include "stationlist/core/ListEntry.h"

#include <cstdio>

namespace {

// The name every computation of a track starts from.
std::string TrackStem(const std::string& trackNumber) {
    return "WVL_Track_" + trackNumber + "_Station_" + std::string(kRadioStation);
}

} // namespace

std::string ZeroPadded(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

StationIds MakeStationIds(PackageType type) {
    StationIds ids;
    // Legacy station numbers have one digit and New ones two; the extra "7" keeps both
    // prefixes 13 digits long after substitution.
    ids.objectIdPrefix =
        (type == PackageType::Legacy ? "901777777777" : "90177777777") + std::string(kRadioStation);
    ids.stationId = ids.objectIdPrefix + "100";
    ids.blockId = ids.objectIdPrefix + "200";
    if (type == PackageType::Legacy) {
        ids.soundIdBase = "1" + std::string(kRadioStation);
    }
    return ids;
}

TrackIds MakeTrackIds(PackageType type, const StationIds& station, int trackIndex, std::size_t soundIdCount) {
    TrackIds ids;
    // The two-digit index ends Legacy sound IDs and the record IDs; from index 100 it grows to
    // three digits, since ZeroPadded never cuts.
    const std::string ii = ZeroPadded(trackIndex, 2);
    if (type == PackageType::New) {
        ids.trackNumber = ZeroPadded(trackIndex, 3);
    }
    // For Legacy, trackNumber is empty, so this is only "{Track" and is used by the New branches
    // alone.
    const std::string track = "{Track" + ids.trackNumber;

    ids.soundIds.reserve(soundIdCount);
    for (std::size_t position = 0; position < soundIdCount; ++position) {
        std::string text;
        // Example: position 3 of track index 5 gives "1{RadioStation}0305".
        if (type == PackageType::Legacy) {
            // "1", station digit, position, track index: six digits, fits any 32-bit ID.
            text = station.soundIdBase + ZeroPadded(static_cast<int>(position), 2) + ii;
        } else if (position == 0) {
            text = track + "_BNK_Name}";
        } else if (position == 1) {
            text = track + "_WEM_Name}";
        } else if (position == 2) {
            text = track + "_ID}";
        } else {
            // Example: New track index 5, position 4 gives "{Track005_BNK_Internal_4}", also kept
            // for ComputedNames.
            text = track + "_BNK_Internal_" + std::to_string(position) + "}";
            ids.internalPlaceholders.push_back(text);
        }
        ids.soundIds.push_back(std::move(text));
    }
    // The three names are filled only when at least three sound IDs exist; otherwise they stay
    // empty.
    if (soundIdCount > 2) {
        ids.bankName = ids.soundIds[0];
        ids.mediaName = ids.soundIds[1];
        ids.eventName = ids.soundIds[2];
    }
    // A kind digit follows the prefix, 3 for the radio track and 4 for the morning entry: index 5
    // gives prefix + "305" and prefix + "405".
    ids.radioTrackId = station.objectIdPrefix + "3" + ii;
    ids.morningEntryId = station.objectIdPrefix + "4" + ii;
    return ids;
}

std::vector<HourRange> HourEntries(std::string_view condition) {
    if (condition == kNightCondition) {
        return {{"19", "23"}, {"0", "5"}};
    }
    const std::vector<std::string> pieces = SplitCondition(condition);
    if (pieces.size() < 2 || pieces[0].empty() || pieces[1].empty()) {
        return {{"0", "23"}};
    }
    return {{pieces[0], pieces[1]}};
}

bool IsWholeHour(std::string_view hour) {
    // Length is capped at two before summing, so the value stays at most 99 and cannot overflow;
    // "007" fails although it means 7.
    if (hour.empty() || hour.size() > 2 || hour.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    int value = 0;
    for (char digit : hour) {
        value = value * 10 + (digit - '0');
    }
    return value <= 23;
}

std::vector<ComputedName> ComputedNames(const TrackIds& track) {
    if (track.trackNumber.empty()) {
        return {}; // Legacy identifiers are final once the station number is in.
    }
    const std::string id = "Track" + track.trackNumber;
    const std::string stem = TrackStem(track.trackNumber);
    std::vector<ComputedName> names{
        {id + "_BNK_Name", stem + "_Soundbank", "WwiseFNV"},
        {id + "_WEM_Name", stem + "_Audio", "WwiseMediaID"},
        {id + "_ID", stem, "WwiseFNV"},
    };
    // The placeholder names the sound position (from 3); the computed name counts from 0.
    for (std::size_t k = 0; k < track.internalPlaceholders.size(); ++k) {
        // Position 3 pairs with _Internal_0: track 005 gives "Track005_BNK_Internal_3" computed
        // from "WVL_Track_005_Station_{RadioStation}_Internal_0".
        names.push_back({id + "_BNK_Internal_" + std::to_string(k + 3),
                         stem + "_Internal_" + std::to_string(k), "WwiseFNV"});
    }
    return names;
}
