#pragma once

#include <cstdint>
#include <span>

// Game codes, as the game-selection screen sets them.
inline constexpr int kGameFarCry5 = 6;
inline constexpr int kGameFarCryNewDawn = 7;
inline constexpr int kGameFarCry6 = 8;

// What the package builder knows about one game's template soundbank: the IDs the
// installer must make the track's own (position 0 the bank, 1 the media, 2 the event,
// then the bank's other objects in hierarchy order), the level values that carry the
// track's volume, and the offset that moves the loudest listed level to the volume.
struct GameTables {
    std::span<const std::uint32_t> soundIds;
    std::span<const float> volumes;
    int volumeOffset;
};

// The tables of game code 6, 7 or 8; nullptr for any other code.
const GameTables* TablesForGame(int gameCode);
