#pragma once

#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"
#include "stationlist/core/TrackCheck.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The station list kept between runs: one XML file beside the executable, shared by
// all three games. It stores what is needed to add each track again; the condition
// text and the tooltip are rebuilt when the track is added.
inline constexpr std::string_view kStationListFileName = "Wavelore.xml";

// What the list file held around its tracks that this version does not use, kept so that
// saving writes it back.
struct KeptListContent {
    // Attributes of the root element, in their order.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Other child elements of the root (a track element that lacks a required attribute
    // among them), each as XML text, with the number of tracks before it.
    struct Element {
        std::size_t after = 0;
        std::string xml;
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;

    bool operator==(const KeptListContent&) const = default;
};

struct StationListContents {
    // In document order. A track whose number does not parse is among them, with the text
    // in Kept: it is kept as an unavailable track and written back unchanged.
    std::vector<TrackRequest> tracks;
    std::vector<std::string> problems; // for the user; empty when everything was read
    KeptListContent kept;
};

// What becomes of a list file that cannot be read as a station list.
enum class UnusableListFile {
    MoveAside,    // the window's list: moved out of the way of the save at closing
    LeaveInPlace, // a reader that never writes the list
};

// When a stored loudness is compared with the file it was measured on.
enum class StoredLoudness {
    CheckNow,   // while reading: every track's file is looked at (its LoudnessStamp)
    CheckLater, // by the caller, with SettleStoredLoudness, before the track is used: reading
                // the list then never waits for the drives its tracks are on
};

// Reads the list file. A missing file is an empty list without problems. A file that
// cannot be read as a station list is reported and, by default, moved aside (to
// "<name>.bak", or ".bak1", ".bak2", ... when earlier ones exist) so that saving at
// closing cannot destroy it. A track element that lacks a required attribute is reported
// and kept as unknown content; one holding a number that does not parse is reported and
// kept among the tracks with its text. Unknown attributes and elements are kept.
// The window's list (MoveAside) that this version did not write as it is (another version
// or a hand edit) is first copied to "<name>.bak" (or ".bak1", ... when an earlier backup
// of other content is there), so the first save cannot lose anything of it.
// Never throws.
StationListContents ReadStationList(const std::filesystem::path& path, const NumberSymbols& symbols,
                                    UnusableListFile unusable = UnusableListFile::MoveAside,
                                    StoredLoudness stored = StoredLoudness::CheckNow);

// Settles the loudness a track read with StoredLoudness::CheckLater brings, given its file's
// LoudnessStamp now (empty: the file can't be looked at). It stays when it was measured on
// the file as it is; one measured on another state of it is dropped, to be measured again;
// and for a file that can't be looked at, the list file's text of it is kept, to be written
// back as it came. Until it is settled, a track is written back with what the list file
// said (in the form this version writes).
void SettleStoredLoudness(TrackRequest& track, const std::string& fileStamp);

// The document that WriteStationList writes: a UTF-8 byte-order mark, the declaration,
// and <Files> holding one empty <Music> per track with FileName, Name, Volume, Duration
// and Condition in that order, then Source for a converted track and Loudness once measured
// (in LUFS, always with a point), then the track's kept attributes and child elements.
// Readers that do not know these ignore them. `kept` goes back where it was read.
std::string StationListXml(const std::vector<ListEntry>& tracks, const NumberSymbols& symbols,
                           const KeptListContent& kept = {});

struct SaveOutcome {
    bool saved = false;
    std::string error; // why not, for the user or the log; empty when saved
};

// Writes the whole list, replacing the file. The document goes to a temporary file
// beside it, which is flushed to disk and then renamed over the old one, so a crash or
// a full disk leaves either the old list or the new one, never a half-written file.
// Never throws.
SaveOutcome WriteStationList(const std::filesystem::path& path, const std::vector<ListEntry>& tracks,
                             const NumberSymbols& symbols, const KeptListContent& kept = {});
