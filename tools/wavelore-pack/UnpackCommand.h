#pragma once

#include "WavelorePack.h"

#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

// wavelore-pack unpack PKG [--out-dir DIR] [--force]: writes the package's music files and
// the list file Wavelore.xml that `build --list` and the window read. Throws UsageError for
// a wrong command line and PackageError when the package can't be read or unpacked.
int Unpack(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
           const Environment& environment);

// Whether `info` should describe the file as a package: a .qpk name, or a zip's first bytes.
bool LooksLikePackage(const std::string& path);

// What `info` prints for a package: its game, type and tracks with name, volume, hours and
// length. Throws PackageError when it is no package Wavelore can read.
void DescribePackage(const std::string& path, std::ostream& out, const NumberSymbols& symbols);

} // namespace wavelore_pack
