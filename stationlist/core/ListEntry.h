#pragma once

#include "stationlist/core/NumberText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the list file held for one track that this version does not use, kept so that the
// track is written back as it came.
struct KeptListText {
    // Attributes of the track's element this version does not know, in their order.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Child elements of the track's element, each as XML text.
    std::vector<std::string> children;
    // The list file's text of a number that did not parse. The track is then unavailable,
    // and the text goes back into the file until the user sets the value.
    std::optional<std::string> volume;
    std::optional<std::string> duration;

    bool operator==(const KeptListText&) const = default;
};

// Why a track with a number the list file holds as unreadable text can't be used, or
// nothing when its numbers were read.
std::optional<std::string> UnreadableNumberProblem(const KeptListText& kept);

// One track of the station list. A plain record: changing a field notifies no one,
// so whoever edits a track already in the list stores it again in its slot.
struct ListEntry {
    std::string FileName;      // full local path of the WEM file
    std::string Name;          // name of the track in the package
    float Volume = 0.0f;       // dB
    std::int32_t Duration = 0; // whole seconds
    std::string Condition;     // "night" or "<min>-<max>"
    std::string ConditionR;    // Condition as the list shows it (TextCond)
    std::string Tooltip;       // name at the time of adding, a line feed, the WEM info text
    std::string Source;        // the audio file FileName was converted from; empty for a WEM the user gave
    std::optional<double> Loudness; // integrated loudness in LUFS, once measured (none: not yet, or silent)
    std::string LoudnessStamp;      // LoudnessStamp() of the file when Loudness was measured
    // LoudnessStamp() of the file when the track was checked (empty: not known): a loudness
    // measured earlier in the run is taken again only for the file in the same state.
    // Never written to the list file.
    std::string FileStamp;
    // The WEM header's size-based length (WEMFile::AudioLength) when the track was added: a
    // build compares it with what the file says then, so a file re-exported or cut short
    // meanwhile is noticed. Not the track's length, which is Duration.
    std::int32_t AudioLength = 0;
    // What the WEM header said about the sound when the track was added (0: not known).
    std::int32_t Channels = 0;
    std::uint32_t SampleRate = 0; // Hz
    std::uint32_t Samples = 0;    // per channel
    // Why the track's file could not be used when the list was loaded (a drive not
    // mounted, a file moved); empty for a usable track. Such a track keeps what the list
    // file said, is written back unchanged, and can't go into a package until its file
    // is back.
    std::string Unavailable;
    KeptListText Kept; // what the list file held that this version does not use
    // The volume is the one every new track gets, not one the user chose: a WEM file added
    // in this run and not edited since. Once its loudness is measured it takes the levelled
    // volume. Never written to the list file: a track loaded from it keeps its volume.
    bool VolumeProposed = false;
    // Nonzero while the track's file is still being checked after the list file was read:
    // the row shows "checking…", keeps what the list file said (and is written back so),
    // and the check's result finds it by this number wherever it has moved meanwhile.
    std::uint64_t Checking = 0;

    bool operator==(const ListEntry&) const = default;
};

// The play condition of a new track: every hour of the day.
inline constexpr std::string_view kDefaultCondition = "0-23";
inline constexpr std::string_view kNightCondition = "night";

// Renders a play condition for the fourth column of the list.
// "night" -> "Only during night time"; "7-12" -> "From 7h to 12h" (pieces after the
// second are ignored, empty pieces stay empty). Text with no "-" at all can only come
// from a hand-edited list file; it is shown as it is.
std::string TextCond(std::string_view condition);

// The loudness as the user reads it, to a tenth: "-14.3 LUFS" (or "-14,3 LUFS").
std::string LoudnessText(double lufs, const NumberSymbols& symbols);

// The row's tooltip: the Tooltip text, then "Loudness: -14.3 LUFS" on a line of its own once
// the loudness is known.
std::string TrackTooltip(const ListEntry& entry, const NumberSymbols& symbols);

// "3:04", "47:10", "1:02:03": a length as a clock shows it.
std::string ClockText(long long seconds);

// "Mono", "Stereo", "6 channels".
std::string ChannelsText(int channels);

// "48 kHz", "44.1 kHz", "22.05 kHz": decimals only where the rate has them.
std::string SampleRateText(std::uint32_t hertz, const NumberSymbols& symbols);

// The row's tooltip, for a person reading the list: "Mono · 48 kHz · 3:04 · −14.2 LUFS".
// The loudness is left out until it is measured; with `measuring` the end says that it is
// being measured. A track that can't be used gives the reason instead.
std::string TrackSummary(const ListEntry& entry, const NumberSymbols& symbols, bool measuring = false);

// What the properties overlay lists under "Details": where the file is, what it was
// converted from, what its header says and the loudness, one fact a line.
std::string TrackDetails(const ListEntry& entry, const NumberSymbols& symbols);

// Splits a condition at every "-" (empty pieces count).
std::vector<std::string> SplitCondition(std::string_view condition);
