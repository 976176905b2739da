#pragma once

#include "package/PackageType.h"

#include <string>

// Which built-in files a package of a game and type starts from, and how the package
// description names the game. Game codes are 6 (Far Cry 5), 7 (New Dawn), 8 (Far Cry 6);
// any other code gives empty names, which no resource answers to.
struct GameTemplates {
    std::string gameText;            // "FC5", "FCND", "FC6"
    std::string descriptionTemplate; // "info.xml" or "LEGACY_info.xml"
    std::string replaceTemplate;     // "[LEGACY_]info_replace[_6].xml"
    std::string soundbank;           // stored in the package as "source.bnk"
    std::string picture;             // stored in the package as "hdr.jpg"
};

GameTemplates TemplatesFor(int gameCode, PackageType type);
