#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <memory>
#include <string>

// What a zip entry records about where its bytes came from.
struct ZipEntryInfo {
    std::time_t modified = 0;         // stored as local DOS time; outside 1980..2107 as 1 January 1980
    std::uint32_t unixMode = 0100644; // file type and permission bits, as st_mode has them
    std::uint64_t expectedSize = 0;   // what the source should hold; decides whether Zip64 fields are needed
};

// Writes one zip archive: deflated entries at zlib's default level, UTF-8 names, no
// folder entries, no comment, Zip64 fields where sizes or offsets need them.
//
// Every entry is pulled from a stream to its end, so the way entries are compressed
// stays inside this class (a later change may compress chunks in parallel here).
// Failures throw PackageError with a text naming the archive and the cause; an archive
// that is destroyed without Close() is closed but incomplete, and the caller removes it.
class ZipWriter {
public:
    // Creates (or truncates) the archive at `path`.
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Called after each chunk with the bytes read from the source so far; it may throw
    // to abandon the entry (cancellation).
    using ChunkCallback = std::function<void(std::uint64_t bytesRead)>;

    // Adds `content` from its current position to its end under `name`. A read failure
    // throws PackageError with `sourceLabel` (what the user knows the source as).
    void AddEntry(const std::string& name, const ZipEntryInfo& info, std::istream& content,
                  const std::string& sourceLabel, const ChunkCallback& onChunk = {});

    // Writes the central directory and closes the file, flushed to the disk.
    void Close();

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
    std::string path_;
};
