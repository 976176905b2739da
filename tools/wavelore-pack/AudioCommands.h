#pragma once

#include "stationlist/core/NumberText.h"

#include <atomic>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

// `decode IN.wem [-o OUT.wav] [--float] [--force]`: writes the decoded audio as a WAV file,
// 16-bit by default. Throws UsageError for a wrong command line. Setting `cancel` stops it
// at the next block, with nothing written.
int Decode(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
           const std::atomic<bool>* cancel = nullptr);

// The lines `info` adds after a file's tooltip: its loudness and whether it can be decoded,
// each ended by a line feed. Nothing when `cancel` was set before the measuring ended.
std::optional<std::string> AudioInfoLines(const std::string& path, const NumberSymbols& symbols,
                                          const std::atomic<bool>* cancel = nullptr);

} // namespace wavelore_pack
