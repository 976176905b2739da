#pragma once

#include <cstdint>
#include <span>

// What the package builder knows about one game's template soundbank: the IDs the
// installer must make the track's own (position 0 the bank, 1 the media, 2 the event,
// then the bank's other objects in hierarchy order), the level values that carry the
// track's volume, and the offset that moves the loudest listed level to the volume.
struct BankPatchTables {
    std::span<const std::uint32_t> soundIds;
    std::span<const float> volumes;
    int volumeOffset;
};

// The tables of each game's template bank; the table of games (package/Games.h) says
// which game uses which.
extern const BankPatchTables kFarCry5BankPatch;
extern const BankPatchTables kFarCryNewDawnBankPatch;
extern const BankPatchTables kFarCry6BankPatch;
