#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a zip archive from outside may hold before it is refused. A package of 900 tracks
// stays far inside every limit; a crafted archive that would fill the disk or the memory
// is turned away before anything is inflated.
struct ZipReadLimits {
    std::uint64_t entries = 4096;                           // entries in the central directory
    std::uint64_t directoryBytes = std::uint64_t{16} << 20; // the central directory itself
    std::uint64_t totalSize = std::uint64_t{64} << 30;      // all entries inflated, together
    std::uint64_t ratio = 200;                              // inflated size per compressed byte ...
    std::uint64_t ratioFrom = std::uint64_t{1} << 20;       // ... checked for entries larger than this
};

// One entry as the central directory describes it, after every check against the file.
struct ZipReadEntry {
    std::string name;
    std::uint16_t method = 0; // 0 stored, 8 deflate
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t dataOffset = 0; // where the entry's compressed bytes start
    std::uint32_t unixMode = 0;   // from the external attributes of a Unix archive; 0 if none
};

// Reads a zip archive that nobody vouches for. The constructor reads and checks the whole
// directory: every count, size and offset is checked against the file before it is used,
// entry names must stay inside the folder they would be unpacked to (no "..", no absolute
// path, no backslash, no control character, no two names that differ only in ASCII case),
// no entry may be encrypted, a link or a device (an empty folder entry is fine), local headers must agree
// with the directory, entries may not overlap, and the inflated sizes must stay within the limits. Reading an
// entry then checks that it inflates to exactly its size and CRC.
//
// Failures throw PackageError: NotAZip() texts for a file that has no zip directory at all,
// otherwise "<path> is damaged: <reason>.".
class ZipReader {
public:
    explicit ZipReader(const std::string& path, const ZipReadLimits& limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Whether the file had a zip directory; false for any other file (no exception then).
    bool IsZip() const { return isZip_; }

    const std::vector<ZipReadEntry>& Entries() const { return entries_; }
    const ZipReadEntry* Find(std::string_view name) const;

    // The whole entry, when it holds at most `maxSize` bytes.
    std::string Read(const ZipReadEntry& entry, std::uint64_t maxSize) const;

    // Streams the entry's bytes to `sink` in pieces.
    void Copy(const ZipReadEntry& entry, const std::function<void(const char*, std::size_t)>& sink) const;

    const std::string& Path() const { return path_; }

private:
    [[noreturn]] void Damaged(const std::string& reason) const;
    void ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
    void ReadDirectory(const ZipReadLimits& limits);

    std::string path_;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    bool isZip_ = false;
    std::vector<ZipReadEntry> entries_;
};

// Why a name may not be unpacked (absolute, a "." or ".." part, an empty part, a backslash,
// a control character, no UTF-8); empty when it may. A folder entry ends in "/".
std::string UnsafeEntryNameReason(std::string_view name);
