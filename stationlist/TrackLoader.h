#pragma once

#include "stationlist/ListEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The checks every track goes through on its way into the station list, whether it was
// picked, dropped, read from the list file or named on the command line.
struct PreparedTrack {
    std::optional<ListEntry> entry;    // the track to append; empty when it was refused
    std::vector<std::string> messages; // what to tell the user, in order (the last one wins on screen)
};

// The default volume of a picked or dropped file, in dB.
inline constexpr float kDefaultVolume = -8.0f;

// name: none means the file name without its extension; condition: none means "0-23";
// duration: 0 or less means the length read from the WEM header.
PreparedTrack PrepareTrack(const std::string& path, const std::optional<std::string>& name,
                           const std::optional<std::string>& condition, std::int32_t duration, float volume);
