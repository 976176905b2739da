#pragma once

#include "WavelorePack.h"

#include <string>

namespace wavelore_pack {

// The value of --threads.
inline unsigned Threads(const std::string& text) {
    constexpr unsigned long kMost = 1024;
    const bool digits =
        !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long value = digits ? std::stoul(text) : 0;
    if (value < 1 || value > kMost) {
        throw UsageError{"--threads takes a whole number from 1 to " + std::to_string(kMost) + ", not " +
                         text + "."};
    }
    return static_cast<unsigned>(value);
}

} // namespace wavelore_pack
