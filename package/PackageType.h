#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The two kinds of package: New (many tracks, not for cooperative play) and Legacy
// (few tracks, works in cooperative play when both players pick the same station).
enum class PackageType { New, Legacy };

// How many tracks one station of the type can hold; exactly the limit is allowed.
std::int32_t TrackLimit(PackageType type);

// Heading of every message about building a package.
inline constexpr std::string_view kCreatePackageTitle = "Create package";
inline constexpr std::string_view kPackageSavedMessage = "Successfuly saved!";

// Whether a station list of `trackCount` tracks can become a package of `type`: the
// message to show when it can't, nothing when it can. Run before asking for a path,
// so a refused list never shows a file picker.
std::optional<std::string> CheckStationList(std::size_t trackCount, PackageType type);
