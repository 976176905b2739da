// The only place that talks to minizip.
#include "package/ZipWriter.h"

#include "package/PackageError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <minizip/zip.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t kChunkSize = 1 << 20;

// "Made by" Unix with spec 2.0, so readers take the high half of the external
// attributes as st_mode.
constexpr uLong kVersionMadeBy = (3 << 8) | 20;
// General purpose flag bit 11: names are UTF-8.
constexpr uLong kUtf8NameFlag = 0x0800;

// Deflate can grow incompressible data by a few bytes per 16 KiB block; an entry whose
// size comes near 4 GiB gets its Zip64 fields from the start, as they can't be added later.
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

struct ZipWriter::Archive {
    zipFile handle = nullptr;
    bool entryOpen = false;
};

ZipWriter::ZipWriter(const std::string& path) : archive_(std::make_unique<Archive>()), path_(path) {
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
    if (archive_->handle != nullptr) {
        // Abandoned: release the file. The archive is incomplete and the owner removes it.
        if (archive_->entryOpen) {
            zipCloseFileInZip(archive_->handle);
        }
        zipClose(archive_->handle, nullptr);
    }
}

void ZipWriter::AddEntry(const std::string& name, const ZipEntryInfo& info, std::istream& content,
                         const std::string& sourceLabel, const ChunkCallback& onChunk) {
    const auto fail = [this](int code) {
        throw PackageError("Can't write the package " + path_ + ": " + Cause(code) + ".");
    };

    zip_fileinfo fileInfo{};
    fileInfo.dosDate = DosDateTime(info.modified);
    fileInfo.external_fa = static_cast<uLong>(info.unixMode) << 16;

    errno = 0;
    int code = zipOpenNewFileInZip4_64(archive_->handle, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0,
                                       nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                       kUtf8NameFlag, NeedsZip64(info.expectedSize) ? 1 : 0);
    if (code != ZIP_OK) {
        fail(code);
    }
    archive_->entryOpen = true;

    std::vector<char> buffer(kChunkSize);
    std::uint64_t total = 0;
    while (content) {
        content.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<unsigned>(content.gcount());
        if (content.bad()) {
            const int cause = errno;
            throw PackageError("Can't read " + sourceLabel + ": " +
                               (cause != 0 ? std::strerror(cause) : "read error") + ".");
        }
        if (got == 0) {
            break;
        }
        errno = 0;
        code = zipWriteInFileInZip(archive_->handle, buffer.data(), got);
        if (code != ZIP_OK) {
            fail(code);
        }
        total += got;
        if (onChunk) {
            onChunk(total);
        }
    }

    errno = 0;
    archive_->entryOpen = false;
    code = zipCloseFileInZip(archive_->handle);
    if (code != ZIP_OK) {
        fail(code);
    }
}

void ZipWriter::Close() {
    errno = 0;
    zipFile handle = archive_->handle;
    archive_->handle = nullptr;
    const int code = zipClose(handle, nullptr);
    if (code != ZIP_OK) {
        throw PackageError("Can't write the package " + path_ + ": " + Cause(code) + ".");
    }
}
