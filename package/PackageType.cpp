/*
 * Turns a package type into its track limit and checks a station list's track count against that
 * limit before a package is built.
 */
#include "package/PackageType.h"

std::int32_t TrackLimit(PackageType type) {
    return type == PackageType::New ? 900 : 90;
}

std::optional<std::string> CheckStationList(std::size_t trackCount, PackageType type) {
    if (trackCount == 0) {
        return "There are no music files, can't create package!";
    }
    const std::int32_t limit = TrackLimit(type);
    // With a Legacy list, 90 tracks pass and 91 are refused.
    if (trackCount > static_cast<std::size_t>(limit)) {
        return "You have too much music files, remove some of them. Maximum count of musics per station is " +
               std::to_string(limit) + ".";
    }
    return std::nullopt;
}
