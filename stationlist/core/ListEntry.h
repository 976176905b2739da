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
    // The length the WEM header gave when the track was added: a build compares it with
    // what the file says then, so a file re-exported or cut short meanwhile is noticed.
    std::int32_t AudioLength = 0;
    // Why the track's file could not be used when the list was loaded (a drive not
    // mounted, a file moved); empty for a usable track. Such a track keeps what the list
    // file said, is written back unchanged, and can't go into a package until its file
    // is back.
    std::string Unavailable;
    KeptListText Kept; // what the list file held that this version does not use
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

// Splits a condition at every "-" (empty pieces count).
std::vector<std::string> SplitCondition(std::string_view condition);
