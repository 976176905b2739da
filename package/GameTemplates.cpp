#include "package/GameTemplates.h"

#include "package/Games.h"

GameTemplates TemplatesFor(int gameCode, PackageType type) {
    GameTemplates chosen;
    chosen.descriptionTemplate = type == PackageType::Legacy ? "LEGACY_info.xml" : "info.xml";
    const Game* game = FindGame(gameCode);
    if (game == nullptr) {
        return chosen;
    }
    chosen.gameText = game->shortName;
    // The Legacy replace templates are copies of the New ones under their own names.
    chosen.replaceTemplate =
        std::string(type == PackageType::Legacy ? "LEGACY_" : "") + std::string(game->replaceTemplate);
    chosen.soundbank = game->soundbank;
    chosen.picture = game->picture;
    return chosen;
}
