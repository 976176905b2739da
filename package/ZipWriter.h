#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <memory>
#include <string>

// What a zip entry records about where its bytes came from.
struct ZipEntryInfo {
    // Stored as DOS time in UTC (outside 1980..2107 as 1 January 1980) and, from 1970 to
    // 2038, as an extended timestamp too.
    std::time_t modified = 0;
    std::uint32_t unixMode = 0100644; // file type and permission bits, as st_mode has them
    std::uint64_t expectedSize = 0;   // what the source should hold; decides whether Zip64 fields are needed
};

// The piece size of parallel deflate: big enough that the per-piece costs (a 32 KiB
// dictionary, a flush marker, a hand-over between threads) vanish, small enough that a
// 3 MiB track still splits into a piece for every core.
inline constexpr std::size_t kDefaultDeflateChunk = std::size_t{256} * 1024;

// How much is written between two flushes made behind the writing: about a tenth of a
// second of output on every core, so the flush before success is reported finds only
// that much left to do.
inline constexpr std::uint64_t kDefaultFlushStep = std::uint64_t{32} << 20;

struct ZipWriterOptions {
    unsigned threads = 0;                         // compressing threads; 0: one per core
    std::size_t chunkSize = kDefaultDeflateChunk; // at least 32 KiB
    std::uint64_t flushStep = kDefaultFlushStep;  // at least one byte
};

// Writes one zip archive: deflated entries (level 6), UTF-8 names, Unix attributes and
// times, no folder entries, no comment, Zip64 fields where sizes, offsets or the entry
// count need them.
//
// Entries are compressed in pieces on all threads at once and written in order, each
// a single deflate stream that every unzip reads; the archive's bytes do not depend on
// the thread count. Memory stays within a few pieces per thread, whatever the entries'
// sizes, because reading waits for the writing to catch up.
//
// Failures throw PackageError with a text naming the archive and the cause; after a
// failure (or a callback that threw) the writer takes no more entries. An archive that
// is destroyed without Close() is closed but incomplete, and the caller removes it.
//
// What is written is flushed to the disk on a thread of its own while the writing goes
// on (a flush waits for the device, long enough to hold the compressors up); Close()
// still flushes everything before it returns, and a flush that failed in the background
// fails the archive.
class ZipWriter {
public:
    // Creates (or truncates) the archive at `path`.
    explicit ZipWriter(const std::string& path, const ZipWriterOptions& options = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Called on the caller's thread each time a piece of the entry has gone into the
    // archive, with the entry's bytes written so far; it may throw to abandon the archive
    // (cancellation). Pieces are written in order, so calls for one entry come after
    // all calls for the entries before it.
    using ChunkCallback = std::function<void(std::uint64_t bytesWritten)>;

    // Reads `content` from its current position to its end as the entry `name` and
    // returns how many bytes it held. The stream is no longer needed when this returns,
    // but the entry may still be on its way into the archive: its last pieces are
    // written by later calls or by Close(), which is when `onChunk` (kept as a copy)
    // hears of them. A read failure throws PackageError with `sourceLabel` (what the
    // user knows the source as).
    std::uint64_t AddEntry(const std::string& name, const ZipEntryInfo& info, std::istream& content,
                           const std::string& sourceLabel, const ChunkCallback& onChunk = {});

    // Writes what is still pending and the central directory, and closes the file,
    // flushed to the disk.
    void Close();

private:
    struct Archive;
    struct Entry;
    class BackgroundFlush;
    void WriteOldest();
    void Write(const unsigned char* data, std::size_t size);
    void WriteAt(std::uint64_t offset, const unsigned char* data, std::size_t size);
    [[noreturn]] void Fail(const std::string& cause);
    [[noreturn]] void FailWithErrno();

    std::unique_ptr<Archive> archive_;
    std::string path_;
};
