/*
 * Holds one static row per game and finds rows by linear search, by game code or by
 * selection-screen tag. The first matching row is returned, as a pointer into the table, or
 * nullptr when none matches.
 */
#include "package/Games.h"

namespace {

const Game kGames[] = {
    {kGameFarCry5, "0", "FC5", "fc5", "info_replace.xml", "sample.bnk", "hdr.jpg", &kFarCry5BankPatch},
    {kGameFarCryNewDawn, "1", "FCND", "fcnd", "info_replace.xml", "sample_nd.bnk", "hdr_nd.jpg",
     &kFarCryNewDawnBankPatch},
    {kGameFarCry6, "2", "FC6", "fc6", "info_replace_6.xml", "sample_6.bnk", "hdr_6.jpg", &kFarCry6BankPatch},
};

} // namespace

std::span<const Game> Games() {
    return kGames;
}

const Game* FindGame(int code) {
    for (const Game& game : kGames) {
        if (game.code == code) {
            return &game;
        }
    }
    return nullptr;
}

const Game* FindGameBySelectionTag(std::string_view tag) {
    for (const Game& game : kGames) {
        if (game.selectionTag == tag) {
            return &game;
        }
    }
    return nullptr;
}

const BankPatchTables* BankPatchTablesFor(int gameCode) {
    const Game* game = FindGame(gameCode);
    // An unknown code gives nullptr rather than a table, which Build reports as no game chosen.
    return game != nullptr ? game->bankPatch : nullptr;
}
