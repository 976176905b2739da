#pragma once

#include "package/BankPatchTables.h"

#include <span>
#include <string_view>

// Game codes, as the game-selection screen sets them.
inline constexpr int kGameFarCry5 = 6;
inline constexpr int kGameFarCryNewDawn = 7;
inline constexpr int kGameFarCry6 = 8;

// Everything the program knows about one game, in one row: the window, the package
// builder and the command-line packer all read it here.
struct Game {
    int code;                         // kGameFarCry5, ...
    std::string_view selectionTag;    // the tag of its button on the game-selection screen
    std::string_view shortName;       // "FC5": the game in info.xml and before the window's title
    std::string_view option;          // "fc5": how wavelore-pack's --game names it
    std::string_view replaceTemplate; // of a New package; a Legacy one's has "LEGACY_" in front
    std::string_view soundbank;       // template bank, stored in the package as "source.bnk"
    std::string_view picture;         // header picture, stored in the package as "hdr.jpg"
    const BankPatchTables* bankPatch; // what the patch of each track's bank copy changes
};

// The three games, in the order of the game-selection screen.
std::span<const Game> Games();

// The game of a code; nullptr for any other code.
const Game* FindGame(int code);

// The game whose game-selection button has this tag; nullptr for any other tag.
const Game* FindGameBySelectionTag(std::string_view tag);

// The bank patch tables of a game code; nullptr for any other code.
const BankPatchTables* BankPatchTablesFor(int gameCode);
