/*
 * Reads a soundbank just far enough for the tests. ReadFileBytes loads the file, and ParseBank
 * walks the tag-and-length sections, takes the IDs from BKHD and hands the HIRC payload to
 * ParseHirc, which splits it into object frames. Object bodies are spans into the caller's bytes,
 * so those bytes must stay alive. ReadU32 reads every field and throws on any read past the end.
 */
#include "BankReader.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace banktest {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    // Binary mode keeps every byte as stored, with no newline translation.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian: bytes 78 56 34 12 give 0x12345678.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        throw std::runtime_error("read past the end at offset " + std::to_string(at));
    }
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

float ReadF32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::bit_cast<float>(ReadU32(bytes, at));
}

// Steps one byte at a time, so overlapping windows all count: five zero bytes match 0 at offsets 0
// and 1.
std::vector<std::size_t> WindowOffsets(std::span<const std::uint8_t> bytes, std::uint32_t value) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (ReadU32(bytes, at) == value) {
            offsets.push_back(at);
        }
    }
    return offsets;
}

// Matches bit patterns, so 0.0f and -0.0f are different values here.
std::vector<std::size_t> WindowOffsets(std::span<const std::uint8_t> bytes, float value) {
    return WindowOffsets(bytes, std::bit_cast<std::uint32_t>(value));
}

namespace {

void ParseHirc(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, ParsedBank& bank) {
    bank.declaredObjectCount = ReadU32(bytes, begin);
    std::size_t at = begin + 4;
    while (at < end) {
        // Nine bytes: the u8 kind, the u32 size and the u32 ID.
        if (at + 9 > end) {
            throw std::runtime_error("object frame cut off at offset " + std::to_string(at));
        }
        const std::uint32_t size = ReadU32(bytes, at + 1); // own ID + body
        // The size counts the ID plus the body, so below 4 it can't hold the ID. A size of 10
        // gives a 6-byte body and an end at at + 15.
        if (size < 4 || at + 5 + size > end) {
            throw std::runtime_error("object at offset " + std::to_string(at) + " runs past HIRC");
        }
        HircObject obj{bytes[at], ReadU32(bytes, at + 5), at, at + 5 + size, bytes.subspan(at + 9, size - 4)};
        bank.objects.push_back(obj);
        at = obj.end;
    }
}

} // namespace

ParsedBank ParseBank(std::span<const std::uint8_t> bytes) {
    ParsedBank bank;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size()) {
            throw std::runtime_error("section header cut off at offset " + std::to_string(at));
        }
        const std::string tag(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = ReadU32(bytes, at + 4);
        const std::size_t payload = at + 8;
        if (payload + size > bytes.size()) {
            throw std::runtime_error(tag + " runs past the end of the file");
        }
        bank.sectionTags.push_back(tag);
        if (tag == "BKHD") {
            bank.headerSize = size;
            bank.version = ReadU32(bytes, payload);
            bank.bankId = ReadU32(bytes, payload + 4);
            bank.languageId = ReadU32(bytes, payload + 8);
        } else if (tag == "HIRC") {
            ParseHirc(bytes, payload, payload + size, bank);
        }
        // Sections with other tags are skipped by their size alone.
        at = payload + size;
    }
    return bank;
}

} // namespace banktest
