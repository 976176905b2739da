#pragma once

#include "package/IdentifierScheme.h"
#include "package/PackageType.h"
#include "stationlist/core/ListEntry.h"

#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

// The credit the description names, with this program's version.
std::string PackageCredit();

// Every track's name on its own line, the last one ended too; names go in as they are.
std::string MusicListText(std::span<const ListEntry> tracks);

// info.xml, the first thing the installer reads: the game, the text it shows its user,
// the station choice, the values to compute (New) and where each entry goes.
class PackageDescription {
public:
    // Fills the loaded template: the game, ":files:" with the music list, then ":cred:"
    // with the credit (so a track named ":cred:" shows the credit), and the empty
    // containers the tracks fill. Throws PackageError when the template lacks an element.
    PackageDescription(pugi::xml_document& document, PackageType type, std::string_view gameText,
                       std::string_view musicList, std::string_view credit);

    // The track's two file pairs (its WEM under the media name, a copy of the template
    // bank under the bank name) and, for New, what the installer computes for it.
    // `entryName` is the name of the track's WEM entry in the package.
    void AddTrack(std::string_view entryName, const TrackIds& track);

private:
    pugi::xml_node computeData_; // empty for Legacy
    pugi::xml_node pairs_;
};
