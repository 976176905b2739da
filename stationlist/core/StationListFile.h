#pragma once

#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"
#include "stationlist/core/TrackCheck.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The station list kept between runs: one XML file beside the executable, shared by
// all three games. It stores what is needed to add each track again; the condition
// text and the tooltip are rebuilt when the track is added.
inline constexpr std::string_view kStationListFileName = "Wavelore.xml";

struct StationListContents {
    std::vector<TrackRequest> tracks;  // in document order
    std::vector<std::string> problems; // for the user; empty when everything was read
};

// What becomes of a list file that cannot be read as a station list.
enum class UnusableListFile {
    MoveAside,    // the window's list: moved out of the way of the save at closing
    LeaveInPlace, // a reader that never writes the list
};

// Reads the list file. A missing file is an empty list without problems. A file that
// cannot be read as a station list is reported and, by default, moved aside (to
// "<name>.bak", or ".bak1", ".bak2", ... when earlier ones exist) so that saving at
// closing cannot destroy it. A track element that lacks a required attribute or holds a
// number that does not parse is skipped and reported; the other tracks still load.
// Never throws.
StationListContents ReadStationList(const std::filesystem::path& path, const NumberSymbols& symbols,
                                    UnusableListFile unusable = UnusableListFile::MoveAside);

// The document that WriteStationList writes: a UTF-8 byte-order mark, the declaration,
// and <Files> holding one empty <Music> per track with FileName, Name, Volume, Duration
// and Condition in that order, then Source for a converted track and Loudness once measured
// (in LUFS, always with a point). Readers that do not know the last two ignore them.
std::string StationListXml(const std::vector<ListEntry>& tracks, const NumberSymbols& symbols);

struct SaveOutcome {
    bool saved = false;
    std::string error; // why not, for the user or the log; empty when saved
};

// Writes the whole list, replacing the file. The document goes to a temporary file
// beside it, which is flushed to disk and then renamed over the old one, so a crash or
// a full disk leaves either the old list or the new one, never a half-written file.
// Never throws.
SaveOutcome WriteStationList(const std::filesystem::path& path, const std::vector<ListEntry>& tracks,
                             const NumberSymbols& symbols);
