/*
 * Builds the rows that turn the template bank into one track's bank: swapped identifiers and
 * shifted levels.
 */
#include "package/SoundbankPatch.h"

std::vector<PatchRow> IdRows(const BankPatchTables& tables, const TrackIds& track) {
    std::vector<PatchRow> rows;
    rows.reserve(tables.soundIds.size());
    // Stops at the shorter of the two id lists; any extra positions get no row.
    for (std::size_t position = 0; position < tables.soundIds.size() && position < track.soundIds.size();
         ++position) {
        rows.push_back({std::to_string(tables.soundIds[position]), track.soundIds[position], "UInt32"});
    }
    return rows;
}

std::vector<PatchRow> VolumeRows(const BankPatchTables& tables, float volume, const NumberSymbols& symbols) {
    const float offset = static_cast<float>(tables.volumeOffset);
    std::vector<PatchRow> rows;
    rows.reserve(tables.volumes.size());
    for (const float listed : tables.volumes) {
        // The distance to the loudest listed level is kept: that one lands on `volume`.
        const float level = volume + (listed + offset);
        rows.push_back({FormatFloat(listed, symbols), FormatFloat(level, symbols), "Float32"});
    }
    return rows;
}
