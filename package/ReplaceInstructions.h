#pragma once

#include "package/BankPatchTables.h"
#include "package/IdentifierScheme.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"

#include <array>
#include <pugixml.hpp>

// info_replace.xml: what the installer adds to the game's radio databases, object
// templates and sound registry, and how it patches each track's copy of the bank.
// The template marks its insertion points with WVL="1" to "8"; the marks stay in the
// written file (the installer ignores them).
class ReplaceInstructions {
public:
    // Finds the eight marks below Replaces and sets the station-wide values. Throws
    // PackageError when a mark is missing or appears twice.
    ReplaceInstructions(pugi::xml_document& document, const StationIds& station, int gameCode);

    // The track's soundbank patch, its radio track record(s) and reference(s) and its
    // sound registrations.
    void AddTrack(const ListEntry& entry, const TrackIds& track, const BankPatchTables& tables,
                  const NumberSymbols& symbols);

private:
    pugi::xml_node replaces_;
    std::array<pugi::xml_node, 8> markers_; // markers_[k] carries WVL="k+1"
    bool farCry6_;
};
