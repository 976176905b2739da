#pragma once

// Reads a package back for the tests, through minizip's unzip side.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    std::uint16_t flags = 0; // general purpose bits
    std::uint16_t versionMadeBy = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t dosDate = 0;
    int method = 0;
    std::string bytes;
};

struct ZipArchive {
    std::vector<ZipEntry> entries;
    bool hasComment = false;
};

// Throws std::runtime_error when the file is no readable zip or an entry fails its CRC.
ZipArchive ReadZip(const std::filesystem::path& path);

// An entry's deflate data as stored, for comparing how two archives compressed the
// same content (the entry times of two builds may differ).
struct RawZipEntry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string compressed;
};
std::vector<RawZipEntry> ReadRawEntries(const std::filesystem::path& path);

const ZipEntry* FindEntry(const ZipArchive& archive, const std::string& name);

// A fresh folder for one test under the folder the archive check walks afterwards
// (every package a test leaves there must pass python's zipfile and unzip -t).
std::filesystem::path FreshTestFolder();

// A small WEM file the track check accepts: a header with the format values, then random
// bytes as its audio, `size` bytes in all (at least the header's kTrackHeaderSize). Its
// header length is size / kTrackBytesPerSecond seconds.
inline constexpr std::size_t kTrackHeaderSize = 94;
inline constexpr std::uint32_t kTrackBytesPerSecond = 16000;
std::filesystem::path MakeTrackFile(const std::filesystem::path& folder, const std::string& name,
                                    std::size_t size, unsigned seed);
