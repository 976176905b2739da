#pragma once

#include "package/BankPatchTables.h"
#include "package/IdentifierScheme.h"
#include "stationlist/core/NumberText.h"

#include <string>
#include <vector>

// One find-and-replace row of a soundbank patch: every 32-bit little-endian value
// `find` in the installed copy of the template bank becomes `replace`.
struct PatchRow {
    std::string find;
    std::string replace;
    std::string type; // "UInt32" or "Float32"

    bool operator==(const PatchRow&) const = default;
};

// Makes the template bank's identifiers the track's own: one row per sound position.
std::vector<PatchRow> IdRows(const BankPatchTables& tables, const TrackIds& track);

// Moves the bank's listed levels by the track's volume, one row per listed level. The
// level is volume + (v + offset) in single precision, written in the user's locale
// (that is what the installer reads back).
std::vector<PatchRow> VolumeRows(const BankPatchTables& tables, float volume, const NumberSymbols& symbols);
