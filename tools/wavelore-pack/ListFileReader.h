#pragma once

#include "stationlist/core/NumberText.h"
#include "stationlist/core/StationListFile.h"

#include <filesystem>
#include <istream>

namespace wavelore_pack {

// Reads a station list file for packing and never changes it: the packer only takes
// input from it, so an unreadable file stays where it is. Unlike the window's list, a
// missing file is a problem here: the user named it.
StationListContents ReadListFile(const std::filesystem::path& path, const NumberSymbols& symbols);

// The same for a list given on standard input ("--list -"); relative paths in it are taken
// from the current folder.
StationListContents ReadListFromStream(std::istream* in, const NumberSymbols& symbols);

} // namespace wavelore_pack
