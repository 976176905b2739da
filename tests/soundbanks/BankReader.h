#pragma once

// Just enough of a soundbank reader to hold the template banks to what the installer
// relies on: the section frame, the header, and the HIRC object frames. Object bodies
// are left to the tests that look into them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace banktest {

struct HircObject {
    std::uint8_t kind;
    std::uint32_t id;
    std::size_t offset;                 // of the kind byte
    std::size_t end;                    // one past the object's last byte
    std::span<const std::uint8_t> body; // after the object's own ID
};

struct ParsedBank {
    std::vector<std::string> sectionTags;
    std::uint32_t headerSize = 0; // BKHD payload length
    std::uint32_t version = 0;
    std::uint32_t bankId = 0;
    std::uint32_t languageId = 0;
    std::uint32_t declaredObjectCount = 0;
    std::vector<HircObject> objects;
};

// HIRC object kinds that the tests look for.
inline constexpr std::uint8_t kKindState = 0x01;
inline constexpr std::uint8_t kKindSound = 0x02;
inline constexpr std::uint8_t kKindAction = 0x03;
inline constexpr std::uint8_t kKindEvent = 0x04;
inline constexpr std::uint8_t kKindSwitchContainer = 0x06;
inline constexpr std::uint8_t kKindActorMixer = 0x07;

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Walks the sections and the HIRC object frames. Throws std::runtime_error on a frame
// that runs past its section, a section that runs past the file, or bytes left over.
// `bytes` must outlive the result (the object bodies point into it).
ParsedBank ParseBank(std::span<const std::uint8_t> bytes);

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at);
float ReadF32(std::span<const std::uint8_t> bytes, std::size_t at);

// Every offset, aligned or not, where the 4 little-endian bytes equal `value`: exactly
// what the installer's find-and-replace will hit.
std::vector<std::size_t> WindowOffsets(std::span<const std::uint8_t> bytes, std::uint32_t value);
std::vector<std::size_t> WindowOffsets(std::span<const std::uint8_t> bytes, float value);

} // namespace banktest
