#pragma once

#include "audio/ConvertedFiles.h"
#include "stationlist/core/ListEntry.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One track to be added, as the list file names it or as a picked or dropped file gets
// it: checked, and its WEM header read, on the way in.
struct TrackRequest {
    TrackRequest() = default;
    // The last two are known only for tracks the list file brings back, so callers that add
    // a plain file leave them out.
    TrackRequest(std::string fileName, std::optional<std::string> name, std::optional<std::string> condition,
                 std::int32_t duration, float volume, std::optional<std::string> source = std::nullopt,
                 std::optional<double> loudness = std::nullopt)
        : FileName(std::move(fileName)), Name(std::move(name)), Condition(std::move(condition)),
          Duration(duration), Volume(volume), Source(std::move(source)), Loudness(loudness) {}

    std::string FileName;
    std::optional<std::string> Name;      // none: the file name without its extension
    std::optional<std::string> Condition; // none: every hour of the day
    std::int32_t Duration = 0;            // 0 or less: the length in the WEM header
    float Volume = 0.0f;
    std::optional<std::string> Source; // the audio file FileName was converted from
    std::optional<double> Loudness;    // measured before, in LUFS
    std::string LoudnessStamp;         // of the file it was measured on (LoudnessStamp())
    KeptListText Kept;                 // what the list file held that this version does not use
    // The user adds the file now (picked, dropped, named on the command line), rather than
    // a list bringing it back: only then is a stereo file worth a word.
    bool NewlyAdded = false;

    bool operator==(const TrackRequest&) const = default;
};

// What the check of one track gives.
struct CheckedTrack {
    std::optional<ListEntry> entry;    // the track to append; empty when it was refused
    std::vector<std::string> messages; // what to tell the user, in order (the last one wins on screen)
    // The same, short and on one line each, for a log that names the file itself: why,
    // without the path or advice ("is not a regular file").
    std::vector<std::string> reasons;
};

// The default volume of a picked or dropped file, in dB, and the range a volume is kept in.
inline constexpr float kDefaultVolume = -8.0f;
// The volume box's range in the window, which a levelled volume stays inside.
inline constexpr float kLowestVolume = -20.0f;
inline constexpr float kHighestVolume = 20.0f;

// The volume that makes a track of `lufs` as loud in the game as the others: the default
// volume moved by the track's distance from the target loudness, inside the volume box's
// range, to a tenth of a decibel (finer than anyone hears, and it keeps the numbers short).
// A track without a measurable level gets the default.
float LevelledVolume(std::optional<double> lufs);

// A new track from an audio file just converted (or found converted before): the name from
// its tags, its real length, and with `level` the volume that evens out its loudness
// (kDefaultVolume otherwise).
TrackRequest ConvertedTrackRequest(const std::string& source, const ConvertedTrack& converted, bool level);

// The checks every track goes through on its way into the station list, whether it was
// picked, dropped, read from the list file or named on the command line. A name given
// in the request (from a list file or a tag) loses its control characters. A stereo WEM
// file gets its recommendation of mono once, when the user adds it, and never when it is
// Wavelore's own conversion (stereo by choice), known by the converter's mark in the file.
CheckedTrack CheckTrack(const TrackRequest& request);

// A track of the list file whose file can't be used now, kept as the file has it: its
// name (or the file name), volume, stored length and hours, and `why` as its reason and
// tooltip.
ListEntry UnavailableTrack(const TrackRequest& request, const std::string& why);

// The same checks again for a track already in the list, as a build starts: why its
// file can no longer go into a package (gone, unreadable, no longer a usable WEM, or of
// another length than when it was added), or nothing when it still can.
std::optional<std::string> RecheckTrack(const ListEntry& track);

// The header part of that check on a file the build has already opened: `file` is read
// from position 0, `fileLength` is its size as opened.
std::optional<std::string> RecheckHeader(const ListEntry& track, std::istream& file,
                                         std::uint64_t fileLength);
