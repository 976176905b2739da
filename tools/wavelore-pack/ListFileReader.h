#pragma once

#include "stationlist/NumberText.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wavelore_pack {

// One <Music> element of a station list file, to be added like the window adds it.
struct ListFileTrack {
    std::string FileName;
    std::optional<std::string> Name;      // none: the file name without its extension
    std::optional<std::string> Condition; // none: every hour of the day
    std::int32_t Duration = 0;            // 0 or less: the length in the WEM header
    float Volume = 0.0f;
};

struct ListFileContents {
    std::vector<ListFileTrack> tracks; // in document order
    std::vector<std::string> problems; // one text per element (or file) that could not be used
};

// Reads a station list file and never changes it: the packer only takes input from it.
// A file that is missing, not XML or not rooted in <Files> gives no tracks and one
// problem; a <Music> without FileName, Volume or Duration, or with a number that does
// not parse in the given locale, is skipped with a problem. Other elements are ignored.
ListFileContents ReadListFile(const std::filesystem::path& path, const NumberSymbols& symbols);

} // namespace wavelore_pack
