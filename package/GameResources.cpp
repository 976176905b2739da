/*
 * Picks the game's short name and template resource names for a game code and package type. The
 * description template depends only on the type.
 */
#include "package/GameResources.h"

#include "package/GameTables.h"

GameResources ResourcesFor(int gameCode, PackageType type) {
    GameResources chosen;
    chosen.descriptionTemplate = type == PackageType::Legacy ? "LEGACY_info.xml" : "info.xml";
    if (gameCode == kGameFarCry5) {
        // The whole struct is reassigned here, so the description template chosen above is passed
        // back in to keep it.
        chosen = {"FC5", chosen.descriptionTemplate, "info_replace.xml", "sample.bnk", "hdr.jpg"};
    } else if (gameCode == kGameFarCryNewDawn) {
        chosen = {"FCND", chosen.descriptionTemplate, "info_replace.xml", "sample_nd.bnk", "hdr_nd.jpg"};
    } else if (gameCode == kGameFarCry6) {
        chosen = {"FC6", chosen.descriptionTemplate, "info_replace_6.xml", "sample_6.bnk", "hdr_6.jpg"};
    }
    // The Legacy replace templates are copies of the New ones under their own names.
    if (type == PackageType::Legacy && !chosen.replaceTemplate.empty()) {
        chosen.replaceTemplate = "LEGACY_" + chosen.replaceTemplate;
    }
    return chosen;
}
