// Writes the zip format itself: the deflated pieces go from the compressors' buffers
// into the file with one write each, with no copy and no second CRC on the way.
#include "package/ZipWriter.h"

#include "package/PackageError.h"
#include "package/ParallelDeflate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// "Made by" Unix, so readers take the high half of the external attributes as st_mode.
constexpr std::uint16_t kMadeByUnix = 3 << 8;
// The zip version a reader needs: 2.0 for deflate, 4.5 for Zip64 fields.
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// General purpose flag bit 11: names are UTF-8.
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLocalCrcOffset = 14; // then the 32-bit sizes, compressed first
// A 32-bit field that says "see the Zip64 field", and the largest value a 32-bit field holds.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;

// Deflate can grow incompressible data by a few bytes per 16 KiB block (and each piece
// by a flush marker); an entry whose size comes near 4 GiB gets its Zip64 fields from
// the start, as they can't be added later.
bool NeedsZip64(std::uint64_t size) {
    return size + size / 1024 + 65536 >= kMax32;
}

// The DOS time field holds no time zone. It gets UTC, so that the same file makes the same
// archive wherever and under whatever TZ it is packed; the extended timestamp beside it
// tells unzip the exact moment, which it shows and restores in the local time.
std::uint32_t DosDateTime(std::time_t when) {
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year < 80 || utc.tm_year > 207) {
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00
    }
    return (static_cast<std::uint32_t>(utc.tm_year - 80) << 25) |
           (static_cast<std::uint32_t>(utc.tm_mon + 1) << 21) |
           (static_cast<std::uint32_t>(utc.tm_mday) << 16) | (static_cast<std::uint32_t>(utc.tm_hour) << 11) |
           (static_cast<std::uint32_t>(utc.tm_min) << 5) | (static_cast<std::uint32_t>(utc.tm_sec) / 2);
}

// Info-ZIP's extended timestamp ("UT"): flags, then the modification time as signed 32-bit
// seconds since 1970 UTC; the same 9 bytes in the local and the central header when only
// that time is given. Times it can't hold get none.
constexpr std::uint16_t kExtendedTimestampId = 0x5455;
constexpr std::uint16_t kExtendedTimestampSize = 5;
constexpr std::uint8_t kModificationTimeFlag = 1;

bool FitsExtendedTimestamp(std::time_t when) {
    return when >= 0 && when <= 0x7FFFFFFF;
}

// Little-endian fields, as every number in a zip is stored.
class Fields {
public:
    Fields& Byte(std::uint8_t value) { return Put(value, 1); }
    Fields& U16(std::uint16_t value) { return Put(value, 2); }
    Fields& U32(std::uint32_t value) { return Put(value, 4); }
    Fields& U64(std::uint64_t value) { return Put(value, 8); }
    Fields& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Fields& Append(const Fields& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }
    const unsigned char* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }

private:
    Fields& Put(std::uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * k)));
        }
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

std::uint32_t Clamp32(std::uint64_t value) {
    return value >= kMax32 ? kMax32 : static_cast<std::uint32_t>(value);
}

std::string CompressionCause(int code) {
    return "compression error " + std::to_string(code);
}

} // namespace

// Flushes the archive to the disk on its own thread each time another step of it has
// been written. Asking the kernel only to start writing (sync_file_range) is not enough:
// on a virtual disk most of the final flush is the device confirming what it already
// holds, which fdatasync waits for and sync_file_range does not. The kernel reports a
// failed write-back once, to whichever flush comes first, so a failure seen here is
// kept for the close.
class ZipWriter::BackgroundFlush {
public:
    BackgroundFlush(int fd, std::uint64_t step) : fd_(fd), step_(std::max<std::uint64_t>(step, 1)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~BackgroundFlush() { Finish(); }
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // The archive now holds `size` bytes.
    void Written(std::uint64_t size) {
        if (size - requested_ < step_) {
            return;
        }
        requested_ = size;
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

    // errno of the first flush that failed, 0 while none did.
    int Error() const { return error_.load(std::memory_order_relaxed); }

    // Starts no more flushes, waits for one under way and returns Error().
    int Finish() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
        return Error();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return wanted_ || stopping_; });
            if (stopping_) {
                return;
            }
            wanted_ = false;
            lock.unlock();
            if (::fdatasync(fd_) != 0 && Error() == 0) {
                error_.store(errno != 0 ? errno : EIO, std::memory_order_relaxed);
            }
            lock.lock();
        }
    }

    const int fd_;
    const std::uint64_t step_;
    std::uint64_t requested_ = 0; // the size when a flush was last asked for; the writer's own
    std::atomic<int> error_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// One entry between its reading and its last piece's writing.
struct ZipWriter::Entry {
    std::string name;
    ZipEntryInfo info;
    ChunkCallback onChunk;
    std::uint64_t written = 0; // uncompressed bytes of the pieces already in the archive
    std::uint32_t crc = 0;     // of those bytes
};

struct ZipWriter::Archive {
    int fd = -1;
    bool broken = false;        // a failure left the archive unfit for more entries
    std::uint64_t position = 0; // bytes in the file so far
    std::size_t chunkSize = kDefaultDeflateChunk;
    std::size_t maxPending = 1;

    // What the central directory repeats of each entry, once its last piece is written.
    struct Record {
        std::string name;
        std::uint32_t dosTime = 0;
        bool hasUnixTime = false; // an extended timestamp follows the name
        std::uint32_t unixTime = 0;
        std::uint32_t unixMode = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t headerOffset = 0;
        bool localZip64 = false; // the local header carries Zip64 sizes
    };
    std::vector<Record> records;
    Record current; // the entry being written

    // Pieces in archive order: compressing, or compressed and waiting for their turn.
    struct Pending {
        std::unique_ptr<DeflateChunk> chunk;
        std::shared_ptr<Entry> entry;
        bool first = false; // opens its entry
    };
    std::deque<Pending> pending;
    std::vector<std::unique_ptr<DeflateChunk>> spare; // buffers for reuse

    // None if its thread could not be started: then the close flushes everything.
    std::unique_ptr<BackgroundFlush> flush;
    // Declared last so that it goes first: its workers are stopped before the pieces
    // they might still be compressing are freed.
    std::unique_ptr<DeflatePool> pool;
};

ZipWriter::ZipWriter(const std::string& path, const ZipWriterOptions& options)
    : archive_(std::make_unique<Archive>()), path_(path) {
    unsigned threads = options.threads;
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    archive_->chunkSize = std::max(options.chunkSize, kDeflateWindow);
    // Four pieces per thread: one being compressed, the others read ahead or waiting to
    // be written, so that the workers still find work when this thread, which also
    // reads, writes and reports, is late. One thread compresses in place, so one piece
    // is all it needs.
    archive_->maxPending = threads == 1 ? 1 : 4 * static_cast<std::size_t>(threads);
    archive_->pool = std::make_unique<DeflatePool>(threads);

    archive_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (archive_->fd < 0) {
        throw PackageError("Can't create the package " + path + ": " + std::strerror(errno) + ".");
    }
    try {
        archive_->flush = std::make_unique<BackgroundFlush>(archive_->fd, options.flushStep);
    } catch (const std::system_error&) {
        // No thread to spare: the archive is still flushed whole when it is closed.
    } catch (...) {
        ::close(archive_->fd); // no destructor runs for a writer that was never made
        throw;
    }
}

ZipWriter::~ZipWriter() {
    archive_->pool.reset();
    archive_->flush.reset(); // it uses the descriptor
    if (archive_->fd >= 0) {
        // Abandoned: release the file. The archive is incomplete and the owner removes it.
        ::close(archive_->fd);
    }
}

void ZipWriter::Fail(const std::string& cause) {
    archive_->broken = true;
    throw PackageError("Can't write the package " + path_ + ": " + cause + ".");
}

void ZipWriter::FailWithErrno() {
    const int cause = errno;
    Fail(cause != 0 ? std::strerror(cause) : "write error");
}

// Appends to the archive: through pwrite at a known offset, as the header patches.
void ZipWriter::Write(const unsigned char* data, std::size_t size) {
    WriteAt(archive_->position, data, size);
    archive_->position += size;
}

void ZipWriter::WriteAt(std::uint64_t offset, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        errno = 0;
        const ssize_t done = ::pwrite(archive_->fd, data, size, static_cast<off_t>(offset));
        if (done <= 0) {
            if (done < 0 && errno == EINTR) {
                continue;
            }
            FailWithErrno();
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

// Puts the oldest pending piece into the archive once it is compressed.
void ZipWriter::WriteOldest() {
    Archive& archive = *archive_;
    Archive::Pending& oldest = archive.pending.front();
    archive.pool->Wait(*oldest.chunk);
    DeflateChunk& chunk = *oldest.chunk;
    Entry& entry = *oldest.entry;
    if (chunk.error == Z_MEM_ERROR) {
        archive.broken = true;
        throw std::bad_alloc(); // the caller tells the user memory ran out
    }
    if (chunk.error != Z_OK) {
        Fail(CompressionCause(chunk.error));
    }

    Archive::Record& record = archive.current;
    if (oldest.first) {
        if (entry.name.size() > kMax16) {
            Fail("invalid zip parameter");
        }
        record = {};
        record.name = entry.name;
        record.dosTime = DosDateTime(entry.info.modified);
        record.hasUnixTime = FitsExtendedTimestamp(entry.info.modified);
        record.unixTime = record.hasUnixTime ? static_cast<std::uint32_t>(entry.info.modified) : 0;
        const std::uint16_t timeExtraSize = record.hasUnixTime ? 4 + kExtendedTimestampSize : 0;
        record.unixMode = entry.info.unixMode;
        record.headerOffset = archive.position;
        record.localZip64 = NeedsZip64(entry.info.expectedSize);
        // The CRC and the sizes are known at the entry's end; they are filled in then.
        Fields header;
        header.U32(kLocalHeaderSignature)
            .U16(record.localZip64 ? kVersionZip64 : kVersionDeflate)
            .U16(kUtf8NameFlag)
            .U16(kMethodDeflate)
            .U32(record.dosTime)
            .U32(0)
            .U32(record.localZip64 ? kMax32 : 0)
            .U32(record.localZip64 ? kMax32 : 0)
            .U16(static_cast<std::uint16_t>(record.name.size()))
            .U16(static_cast<std::uint16_t>((record.localZip64 ? 20 : 0) + timeExtraSize))
            .Text(record.name);
        if (record.localZip64) {
            header.U16(kZip64ExtraId).U16(16).U64(0).U64(0);
        }
        if (record.hasUnixTime) {
            header.U16(kExtendedTimestampId).U16(kExtendedTimestampSize);
            header.Byte(kModificationTimeFlag).U32(record.unixTime);
        }
        Write(header.Data(), header.Size());
    }
    Write(chunk.output.data(), chunk.outputSize);
    record.compressedSize += chunk.outputSize;
    entry.crc =
        static_cast<std::uint32_t>(crc32_combine(entry.crc, chunk.crc, static_cast<z_off_t>(chunk.dataSize)));
    entry.written += chunk.dataSize;
    if (chunk.last) {
        record.crc = entry.crc;
        record.size = entry.written;
        if (!record.localZip64 && (record.size >= kMax32 || record.compressedSize >= kMax32)) {
            Fail("entry too large for its zip header");
        }
        Fields patch;
        patch.U32(record.crc);
        if (!record.localZip64) {
            patch.U32(static_cast<std::uint32_t>(record.compressedSize))
                .U32(static_cast<std::uint32_t>(record.size));
        }
        WriteAt(record.headerOffset + kLocalCrcOffset, patch.Data(), patch.Size());
        if (record.localZip64) {
            Fields sizes;
            sizes.U64(record.size).U64(record.compressedSize);
            WriteAt(record.headerOffset + kLocalHeaderSize + record.name.size() + 4, sizes.Data(),
                    sizes.Size());
        }
        archive.records.push_back(std::move(record));
    }
    if (archive.flush) {
        if (const int cause = archive.flush->Error(); cause != 0) {
            Fail(std::strerror(cause)); // what is written after it would be lost as well
        }
        archive.flush->Written(archive.position);
    }

    const std::shared_ptr<Entry> owner = std::move(oldest.entry);
    archive.spare.push_back(std::move(oldest.chunk));
    archive.pending.pop_front();
    if (owner->onChunk) {
        try {
            owner->onChunk(owner->written);
        } catch (...) {
            archive.broken = true;
            throw;
        }
    }
}

std::uint64_t ZipWriter::AddEntry(const std::string& name, const ZipEntryInfo& info, std::istream& content,
                                  const std::string& sourceLabel, const ChunkCallback& onChunk) {
    Archive& archive = *archive_;
    if (archive.broken || archive.fd < 0) {
        throw PackageError("Can't write the package " + path_ + ": it was abandoned after an error.");
    }
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->info = info;
    entry->onChunk = onChunk;

    const std::size_t chunkSize = archive.chunkSize;
    std::vector<unsigned char> window; // the input just before the next piece
    window.reserve(kDeflateWindow);
    std::uint64_t total = 0;
    bool first = true;
    for (;;) {
        while (archive.pending.size() >= archive.maxPending) {
            WriteOldest();
        }
        std::unique_ptr<DeflateChunk> chunk;
        if (!archive.spare.empty()) {
            chunk = std::move(archive.spare.back());
            archive.spare.pop_back();
        } else {
            chunk = std::make_unique<DeflateChunk>();
        }
        chunk->dictionarySize = window.size();
        chunk->input.resize(window.size() + chunkSize);
        std::copy(window.begin(), window.end(), chunk->input.begin());

        content.read(reinterpret_cast<char*>(chunk->input.data() + chunk->dictionarySize),
                     static_cast<std::streamsize>(chunkSize));
        chunk->dataSize = static_cast<std::size_t>(content.gcount());
        // Only the input decides where pieces end: a full piece is the last one when
        // nothing follows it.
        chunk->last = chunk->dataSize < chunkSize || content.peek() == std::char_traits<char>::eof();
        if (content.bad()) {
            const int cause = errno;
            archive.spare.push_back(std::move(chunk));
            archive.broken = true; // the entry's first pieces may be on their way already
            throw PackageError("Can't read " + sourceLabel + ": " +
                               (cause != 0 ? std::strerror(cause) : "read error") + ".");
        }
        total += chunk->dataSize;

        const std::size_t seen = chunk->dictionarySize + chunk->dataSize;
        const std::size_t keep = std::min(seen, kDeflateWindow);
        window.assign(chunk->input.begin() + static_cast<std::ptrdiff_t>(seen - keep),
                      chunk->input.begin() + static_cast<std::ptrdiff_t>(seen));

        DeflateChunk& submitted = *chunk;
        const bool last = chunk->last;
        archive.pending.push_back({std::move(chunk), entry, first});
        archive.pool->Submit(submitted);
        first = false;
        if (last) {
            return total;
        }
    }
}

void ZipWriter::Close() {
    Archive& archive = *archive_;
    if (archive.broken || archive.fd < 0) {
        throw PackageError("Can't write the package " + path_ + ": it was abandoned after an error.");
    }
    while (!archive.pending.empty()) {
        WriteOldest();
    }

    const std::uint64_t directoryOffset = archive.position;
    Fields directory;
    for (const Archive::Record& record : archive.records) {
        // Zip64 fields only for what does not fit, in this order.
        Fields zip64;
        if (record.size >= kMax32) {
            zip64.U64(record.size);
        }
        if (record.compressedSize >= kMax32) {
            zip64.U64(record.compressedSize);
        }
        if (record.headerOffset >= kMax32) {
            zip64.U64(record.headerOffset);
        }
        const std::uint16_t version = record.localZip64 || zip64.Size() > 0 ? kVersionZip64 : kVersionDeflate;
        directory.U32(kCentralHeaderSignature)
            .U16(kMadeByUnix | version)
            .U16(version)
            .U16(kUtf8NameFlag)
            .U16(kMethodDeflate)
            .U32(record.dosTime)
            .U32(record.crc)
            .U32(Clamp32(record.compressedSize))
            .U32(Clamp32(record.size))
            .U16(static_cast<std::uint16_t>(record.name.size()))
            .U16(static_cast<std::uint16_t>((zip64.Size() > 0 ? 4 + zip64.Size() : 0) +
                                            (record.hasUnixTime ? 4 + kExtendedTimestampSize : 0)))
            .U16(0) // comment
            .U16(0) // disk
            .U16(0) // internal attributes
            .U32(record.unixMode << 16)
            .U32(Clamp32(record.headerOffset))
            .Text(record.name);
        if (zip64.Size() > 0) {
            directory.U16(kZip64ExtraId).U16(static_cast<std::uint16_t>(zip64.Size())).Append(zip64);
        }
        if (record.hasUnixTime) {
            directory.U16(kExtendedTimestampId).U16(kExtendedTimestampSize);
            directory.Byte(kModificationTimeFlag).U32(record.unixTime);
        }
    }
    const std::uint64_t directorySize = directory.Size();
    const std::uint64_t count = archive.records.size();
    if (count >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32) {
        const std::uint64_t zip64End = directoryOffset + directorySize;
        directory.U32(kZip64EndSignature)
            .U64(44) // the size of the rest of this record
            .U16(kMadeByUnix | kVersionZip64)
            .U16(kVersionZip64)
            .U32(0) // this disk
            .U32(0) // the disk with the directory
            .U64(count)
            .U64(count)
            .U64(directorySize)
            .U64(directoryOffset);
        directory.U32(kZip64LocatorSignature).U32(0).U64(zip64End).U32(1);
    }
    directory.U32(kEndSignature)
        .U16(0)
        .U16(0)
        .U16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)))
        .U16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)))
        .U32(Clamp32(directorySize))
        .U32(Clamp32(directoryOffset))
        .U16(0); // comment
    Write(directory.Data(), directory.Size());

    // A package that claims to be saved must be on the disk. A background flush still
    // under way is not waited for first: both wait for the same device.
    const int fd = archive.fd;
    archive.fd = -1;
    int result = ::fsync(fd);
    int cause = errno;
    if (archive.flush) {
        if (const int background = archive.flush->Finish(); background != 0 && result == 0) {
            result = -1;
            cause = background;
        }
        archive.flush.reset();
    }
    if (::close(fd) != 0 && result == 0) {
        result = -1;
    } else {
        errno = cause;
    }
    if (result != 0) {
        FailWithErrno();
    }
}
