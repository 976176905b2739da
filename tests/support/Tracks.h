#pragma once

// Tracks for the tests: records made up without a file, the requests adding makes, and
// tracks that went through the check of a real file.

#include "stationlist/core/ListEntry.h"
#include "stationlist/core/TrackCheck.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A track as the list holds it, made up: nothing reads its file. The hours are shown as
// the list shows them (TextCond); without a tooltip it gets the name, then "info" on a line
// of its own, and without a file name "/music/<name>.wem".
ListEntry MadeUpTrack(const std::string& name, float volume = kDefaultVolume, std::int32_t duration = 60,
                      const std::string& condition = std::string(kDefaultCondition),
                      const std::optional<std::string>& tooltip = std::nullopt,
                      const std::string& fileName = {});

// What adding asks of a picked or dropped file: its own name, every hour of the day, the
// length in its header and the default volume.
TrackRequest PickedFile(const std::string& path);
// A track with every field given, as the list file names one.
TrackRequest ListedFile(const std::string& path, std::string name, float volume = kDefaultVolume,
                        std::int32_t duration = 60, std::string condition = std::string(kDefaultCondition));

// The track the check makes of `request`; throws std::runtime_error when it refuses it.
ListEntry CheckedTrackOf(const TrackRequest& request);
// The same, or where the check refuses the file (gone, no WEM), the track as `request`
// lists it, with its name as tooltip: a track whose file went after it was added.
ListEntry CheckedOrListed(const TrackRequest& request);

// The first bytes of a WEM file of `fileSize` bytes in all that the track check accepts: a
// 0x42 `fmt ` (one channel, 48000 Hz, `bytesPerSecond`) and a `data` chunk that runs to the
// end of the file, whose bytes may be anything. The header says (fileSize - 94) /
// bytesPerSecond seconds, in its sample count (rounded down to a sample) and its size.
inline constexpr std::size_t kWemHeaderSize = 94;
std::vector<std::uint8_t> WemHeader(std::uint64_t fileSize, std::uint32_t bytesPerSecond = 12000);

// A long track made of a real one: `source`'s audio packets `times` times over, its header
// saying so. False when `source` is no Wwise Vorbis file or `target` cannot be written.
bool WriteRepeatedTrack(const std::filesystem::path& source, const std::filesystem::path& target, int times);

} // namespace testsupport
