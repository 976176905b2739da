#pragma once

#include "stationlist/core/ListEntry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The entries a package holds besides its tracks' music files.
inline constexpr std::string_view kDescriptionEntry = "info.xml";
inline constexpr std::string_view kReplaceEntry = "info_replace.xml";
inline constexpr std::string_view kSoundbankEntry = "source.bnk";
inline constexpr std::string_view kPictureEntry = "hdr.jpg";

// An entry name as a case-insensitive file system sees it: ASCII letters in lower case.
// The installer unpacks the archive on one, so names that differ only so would collide.
std::string FoldedEntryName(std::string_view name);

// The name with " (<number>)" before its extension: "track01.wem", 2 gives "track01 (2).wem".
std::string NumberedEntryName(const std::string& name, int number);

// The name of each track's music file in the package, in list order. A track keeps its
// file's own name unless an earlier track already has it (compared as FoldedEntryName
// does); such a track gets " (2)", " (3)", ... before the extension ("track01 (2).wem"),
// the first number that no other track uses. So the same song can be listed twice, and
// files of one name from two folders both go in. Track files end in ".wem", so they never
// take the name of one of the generated entries.
std::vector<std::string> TrackEntryNames(std::span<const ListEntry> tracks);
