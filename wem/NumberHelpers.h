#pragma once

#include <cstdint>

// Byte reversal for values read in the other byte order.
namespace NumberHelpers {

constexpr std::uint16_t Swap(std::uint16_t value) {
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

constexpr std::uint32_t Swap(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00U) | ((value << 8) & 0x00FF0000U) | (value << 24);
}

} // namespace NumberHelpers
