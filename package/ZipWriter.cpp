// The only place that talks to minizip.
#include "package/ZipWriter.h"

#include "package/PackageError.h"
#include "package/ParallelDeflate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <minizip/zip.h>
#include <new>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// "Made by" Unix with spec 2.0, so readers take the high half of the external
// attributes as st_mode.
constexpr uLong kVersionMadeBy = (3 << 8) | 20;
// General purpose flag bit 11: names are UTF-8.
constexpr uLong kUtf8NameFlag = 0x0800;

// Deflate can grow incompressible data by a few bytes per 16 KiB block (and each piece
// by a flush marker); an entry whose size comes near 4 GiB gets its Zip64 fields from
// the start, as they can't be added later.
bool NeedsZip64(std::uint64_t size) {
    return size + size / 1024 + 65536 >= 0xFFFFFFFFull;
}

uLong DosDateTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) {
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00
    }
    return (static_cast<uLong>(local.tm_year - 80) << 25) | (static_cast<uLong>(local.tm_mon + 1) << 21) |
           (static_cast<uLong>(local.tm_mday) << 16) | (static_cast<uLong>(local.tm_hour) << 11) |
           (static_cast<uLong>(local.tm_min) << 5) | (static_cast<uLong>(local.tm_sec) / 2);
}

// minizip's own close only fcloses; a package that claims to be saved must be on disk.
int CloseAndSync(voidpf, voidpf stream) {
    FILE* file = static_cast<FILE*>(stream);
    int result = std::fflush(file);
    if (result == 0 && ::fsync(fileno(file)) != 0) {
        result = -1;
    }
    const int saved = errno;
    if (std::fclose(file) != 0) {
        result = -1;
    } else {
        errno = saved;
    }
    return result;
}

std::string Cause(int code) {
    switch (code) {
    case ZIP_ERRNO:
        return errno != 0 ? std::strerror(errno) : "write error";
    case ZIP_PARAMERROR:
        return "invalid zip parameter";
    case ZIP_BADZIPFILE:
        return "entry too large for its zip header";
    case ZIP_INTERNALERROR:
        return "internal zip error";
    default:
        return "compression error " + std::to_string(code);
    }
}

} // namespace

// One entry between its reading and its last piece's writing.
struct ZipWriter::Entry {
    std::string name;
    ZipEntryInfo info;
    ChunkCallback onChunk;
    std::uint64_t written = 0; // uncompressed bytes of the pieces already in the archive
    uLong crc = 0;             // of those bytes
};

struct ZipWriter::Archive {
    zipFile handle = nullptr;
    bool entryOpen = false;
    bool broken = false; // a failure left the archive unfit for more entries
    std::size_t chunkSize = kDefaultDeflateChunk;
    std::size_t maxPending = 1;

    // Pieces in archive order: compressing, or compressed and waiting for their turn.
    struct Pending {
        std::unique_ptr<DeflateChunk> chunk;
        std::shared_ptr<Entry> entry;
        bool first = false; // opens its entry
    };
    std::deque<Pending> pending;
    std::vector<std::unique_ptr<DeflateChunk>> spare; // buffers for reuse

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
    // Two pieces per thread: one being compressed, one read ahead or waiting to be
    // written. One thread compresses in place, so one piece is all it needs.
    archive_->maxPending = threads == 1 ? 1 : 2 * static_cast<std::size_t>(threads);
    archive_->pool = std::make_unique<DeflatePool>(threads);

    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zclose_file = CloseAndSync;
    errno = 0;
    archive_->handle = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
    if (archive_->handle == nullptr) {
        throw PackageError("Can't create the package " + path + ": " +
                           (errno != 0 ? std::strerror(errno) : "unknown error") + ".");
    }
}

ZipWriter::~ZipWriter() {
    archive_->pool.reset();
    if (archive_->handle != nullptr) {
        // Abandoned: release the file. The archive is incomplete and the owner removes it.
        if (archive_->entryOpen) {
            zipCloseFileInZipRaw64(archive_->handle, 0, 0);
        }
        zipClose(archive_->handle, nullptr);
    }
}

void ZipWriter::Fail(int code) {
    archive_->broken = true;
    throw PackageError("Can't write the package " + path_ + ": " + Cause(code) + ".");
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
        Fail(chunk.error);
    }

    int code = ZIP_OK;
    if (oldest.first) {
        zip_fileinfo fileInfo{};
        fileInfo.dosDate = DosDateTime(entry.info.modified);
        fileInfo.external_fa = static_cast<uLong>(entry.info.unixMode) << 16;
        errno = 0;
        // Raw: the pieces arrive already deflated; the sizes and CRC are given at the close.
        code = zipOpenNewFileInZip4_64(archive.handle, entry.name.c_str(), &fileInfo, nullptr, 0, nullptr, 0,
                                       nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                       kUtf8NameFlag, NeedsZip64(entry.info.expectedSize) ? 1 : 0);
        if (code != ZIP_OK) {
            Fail(code);
        }
        archive.entryOpen = true;
    }
    if (chunk.outputSize > 0) {
        errno = 0;
        code =
            zipWriteInFileInZip(archive.handle, chunk.output.data(), static_cast<unsigned>(chunk.outputSize));
        if (code != ZIP_OK) {
            Fail(code);
        }
    }
    entry.crc = crc32_combine(entry.crc, chunk.crc, static_cast<z_off_t>(chunk.dataSize));
    entry.written += chunk.dataSize;
    if (chunk.last) {
        errno = 0;
        archive.entryOpen = false;
        code = zipCloseFileInZipRaw64(archive.handle, entry.written, entry.crc);
        if (code != ZIP_OK) {
            Fail(code);
        }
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
    if (archive.broken || archive.handle == nullptr) {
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
    if (archive_->broken || archive_->handle == nullptr) {
        throw PackageError("Can't write the package " + path_ + ": it was abandoned after an error.");
    }
    while (!archive_->pending.empty()) {
        WriteOldest();
    }
    errno = 0;
    zipFile handle = archive_->handle;
    archive_->handle = nullptr;
    const int code = zipClose(handle, nullptr);
    if (code != ZIP_OK) {
        throw PackageError("Can't write the package " + path_ + ": " + Cause(code) + ".");
    }
}
