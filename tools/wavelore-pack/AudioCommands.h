#pragma once

#include "stationlist/core/NumberText.h"

#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

// `decode IN.wem [-o OUT.wav] [--float] [--force]`: writes the decoded audio as a WAV file,
// 16-bit by default. Throws UsageError for a wrong command line.
int Decode(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// The lines `info` adds after a file's tooltip: its loudness and whether it can be decoded,
// each ended by a line feed.
std::string AudioInfoLines(const std::string& path, const NumberSymbols& symbols);

} // namespace wavelore_pack
