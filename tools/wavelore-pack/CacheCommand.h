#pragma once

#include "WavelorePack.h"

#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

extern const char* const kCacheUsage;

// wavelore-pack cache [--list | --clean [--all]]
int Cache(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
          const Environment& environment);

} // namespace wavelore_pack
