#pragma once

#include "WavelorePack.h"
#include "audio/ConvertedFiles.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace wavelore_pack {

// Runs one conversion per input on `threads` threads (0: one per core), showing progress on
// `progress` (stderr) in the environment's style, and gives the results in input order. `convertOne` is
// called on the worker threads with the input's index and the control to pass on.
std::vector<ConvertedTrack>
ConvertAll(const std::vector<std::filesystem::path>& inputs,
           const std::function<ConvertedTrack(std::size_t, const ConversionControl&)>& convertOne,
           unsigned threads, std::ostream& progress, const Environment& environment);

// wavelore-pack convert IN... [--out-dir DIR] [--quality Q] [--mono] [--threads N] [--force]
int Convert(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
            const Environment& environment);

} // namespace wavelore_pack
