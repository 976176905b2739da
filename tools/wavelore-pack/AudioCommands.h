#pragma once

#include "WavelorePack.h"
#include "audio/Loudness.h"
#include "stationlist/core/NumberText.h"

#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

// `decode IN.wem [-o OUT.wav] [--float] [--force]`: writes the decoded audio as a WAV file,
// 16-bit by default; "-o -" writes it to `out`. Throws UsageError for a wrong command line.
int Decode(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
           const Environment& environment);

// The lines `info` adds after a file's tooltip: whether it can be decoded and its loudness,
// as measured, each ended by a line feed.
std::string AudioInfoLines(const WemLoudness& loudness, const NumberSymbols& symbols);

} // namespace wavelore_pack
