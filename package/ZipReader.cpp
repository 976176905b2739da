/*
 * Reads an archive in three layers: ReadAt fetches bounded byte ranges from the open descriptor,
 * the constructor's ReadDirectory checks the end record, any Zip64 records and every central
 * directory header and its local header, and only entries that pass go into entries_. Find, Read
 * and Copy work on those entries afterwards, so the constructor must have finished before an entry
 * is read. Copy streams stored or raw-deflate data in fixed pieces, checking size and CRC as it
 * goes. Every failure goes through Damaged or a read error, both throwing PackageError that names
 * the path.
 */
#include "package/ZipReader.h"

#include "package/EntryNames.h"
#include "package/PackageError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Little-endian signatures of the zip end record, Zip64 end record and locator, central directory
// header and local header; the sizes are the fixed parts of those records, before their names,
// extras and comments.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// kMax32 and kMax16 are the saturated field values meaning "the real value is in a Zip64 record or
// field"; kPiece is the 256 KiB unit Copy reads and inflates in.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;
constexpr std::size_t kPiece = std::size_t{256} * 1024;

// Little-endian reads from a raw pointer; every caller has first checked that the 2, 4 or 8 bytes
// lie inside its buffer. For example, the bytes 50 4B 05 06 give U32 0x06054b50.
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t U64(const unsigned char* p) {
    return static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

// Length of the UTF-8 sequence at `text`, 0 when it is none (overlong forms, surrogates
// and code points above U+10FFFF included).
std::size_t Utf8Length(std::string_view text) {
    // Widening each char to unsigned keeps the range comparisons below from seeing sign-extended
    // negative values.
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (first < 0x80) {
        return 1;
    }
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2; leads
    // above F4 would pass U+10FFFF; a stray continuation byte (80 to BF) falls through to the
    // refusal.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is refused before any missing byte is read.
    if (text.size() < length) {
        return 0;
    }
    // Each continuation byte must be 10xxxxxx and adds six bits. For E2 82 AC: value 0x2, then
    // 0x82, then 0x20AC, so length 3.
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) {
            return 0;
        }
        value = (value << 6) | (byte(k) & 0x3Fu);
    }
    // Three-byte values under 0x800 and four-byte values under 0x10000 have shorter forms; an F4
    // lead can still decode above 0x10FFFF, hence the last bound.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The Zip64 extended field of a directory header fills, in order, the values that say "see
// the Zip64 field"; each must be there.
void ReadZip64Extra(std::string_view extra, ZipReadEntry& entry, std::uint64_t& localOffset, bool needSize,
                    bool needCompressed, bool needOffset, const std::function<void(const char*)>& damaged) {
    std::size_t at = 0;
    // Walks the extra field as records of id, length and data; `at + 4` keeps each record header
    // inside the field.
    while (at + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(extra.data() + at);
        const std::uint16_t id = U16(p);
        const std::uint16_t length = U16(p + 2);
        // damaged throws, so no record running past the field is ever read.
        if (at + 4 + length > extra.size()) {
            damaged("an extra field runs past its header");
        }
        // Only the first 0x0001 record is used. Its values come in the fixed order size,
        // compressed size, offset, and only the saturated ones are present, so `field` moves 8
        // bytes per value taken: with just the offset saturated, localOffset comes from the
        // record's first 8 data bytes.
        if (id == 0x0001) {
            std::size_t field = 0;
            const auto next = [&](std::uint64_t& slot) {
                if (field + 8 > length) {
                    damaged("a Zip64 field lacks a size or offset it announces");
                }
                slot = U64(p + 4 + field);
                field += 8;
            };
            if (needSize) {
                next(entry.size);
            }
            if (needCompressed) {
                next(entry.compressedSize);
            }
            if (needOffset) {
                next(localOffset);
            }
            return;
        }
        at += 4 + length;
    }
    // Reached only without a Zip64 record, which is refused only if a header field was saturated.
    if (needSize || needCompressed || needOffset) {
        damaged("an entry announces a Zip64 field it does not have");
    }
}

} // namespace

std::string UnsafeEntryNameReason(std::string_view name) {
    if (name.empty()) {
        return "an entry has no name";
    }
    // A colon as second character catches drive forms such as "C:x".
    if (name.front() == '/' || name.find('\\') != std::string_view::npos ||
        (name.size() > 1 && name[1] == ':')) {
        return "the entry name \"" + std::string(name) + "\" is an absolute path or has a backslash";
    }
    // Control characters are checked at each sequence start; continuation bytes are 0x80 or above
    // and so can never be one.
    for (std::size_t k = 0; k < name.size();) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x20 || c == 0x7F) {
            return "an entry name has a control character";
        }
        const std::size_t length = Utf8Length(name.substr(k));
        if (length == 0) {
            return "an entry name is not UTF-8";
        }
        k += length;
    }
    if (name.back() == '/') {
        name.remove_suffix(1); // a folder entry
        if (name.empty()) {
            return "an entry is the top folder itself";
        }
    }
    // Splits on '/' and refuses any empty, "." or ".." part; "a/../b" fails on its second part and
    // "a//b" on its empty one.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return "the entry name \"" + std::string(name) + "\" leaves its folder or has an empty part";
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return {};
}

ZipReader::ZipReader(const std::string& path, const ZipReadLimits& limits) : path_(path) {
    // O_NONBLOCK keeps an open of a FIFO from waiting before fstat refuses it; O_CLOEXEC keeps the
    // descriptor out of child processes.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        const int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR) {
            throw PackageError("The package " + path + " doesn't exist.");
        }
        throw PackageError("Can't read the package " + path + ": " + std::strerror(cause) + ".");
    }
    struct stat status {};
    // The descriptor is closed here and in the catch below because no destructor runs for a
    // constructor that throws.
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw PackageError("The package " + path + " is not a regular file.");
    }
    // Taken once: ReadAt bounds every read against it, and a file shortened later shows up as a
    // zero-byte pread.
    fileSize_ = static_cast<std::uint64_t>(status.st_size);
    try {
        ReadDirectory(limits);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

ZipReader::~ZipReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ZipReader::Damaged(const std::string& reason) const {
    throw PackageError(path_ + " is damaged: " + reason + ".");
}

void ZipReader::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
    // Testing the offset first keeps `fileSize_ - offset` from wrapping.
    if (offset > fileSize_ || size > fileSize_ - offset) {
        Damaged("it ends early");
    }
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        // pread takes its own offset, so no shared file position is moved; short reads and EINTR
        // are retried until the range is full.
        const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw PackageError("Can't read the package " + path_ + ": " + std::strerror(errno) + ".");
        }
        if (got == 0) {
            Damaged("it ends early"); // cut short since it was opened
        }
        done += static_cast<std::size_t>(got);
    }
}

void ZipReader::ReadDirectory(const ZipReadLimits& limits) {
    // The end record sits in the last 64 KiB + 22 bytes (its comment may precede the end).
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize_, kMax16 + kEndSize));
    // At most 65535 + 22 bytes, the largest comment plus the end record; a smaller file is read
    // whole.
    std::vector<unsigned char> tail(tailSize);
    ReadAt(fileSize_ - tailSize, tail.data(), tailSize);
    std::size_t endAt = std::string::npos;
    // Searches backwards from the last place a 22-byte record fits, accepting a signature only
    // when its comment length ends exactly at the file's end; in a 100-byte file without comment
    // the record at 78 matches because 78 + 22 + 0 = 100. Files under 22 bytes run no iteration.
    for (std::size_t k = tailSize < kEndSize ? 0 : tailSize - kEndSize + 1; k-- > 0;) {
        if (U32(&tail[k]) == kEndSignature && k + kEndSize + U16(&tail[k + 20]) == tailSize) {
            endAt = k;
            break;
        }
    }
    // Without an end record, a file that starts with a local header is a truncated zip; any other
    // file is no zip, and IsZip stays false with no entries.
    if (endAt == std::string::npos) {
        unsigned char start[4] = {};
        if (fileSize_ >= sizeof start) {
            ReadAt(0, start, sizeof start);
        }
        if (U32(start) == kLocalSignature) {
            Damaged("it ends early: its zip directory is missing");
        }
        return; // no zip at all
    }
    isZip_ = true;
    const unsigned char* end = &tail[endAt];
    const std::uint64_t endOffset = fileSize_ - tailSize + endAt;
    std::uint64_t count = U16(end + 10);
    std::uint64_t directorySize = U32(end + 12);
    std::uint64_t directoryOffset = U32(end + 16);
    // The directory must stop before the end record, or before the Zip64 end record when there is
    // one.
    std::uint64_t directoryEnd = endOffset; // where the directory must stop
    // Nonzero disk numbers or a per-disk count differing from the total mean several disks, unless
    // a disk field is saturated, which defers to the Zip64 record.
    if (U16(end + 4) != 0 || U16(end + 6) != 0 || U16(end + 8) != U16(end + 10)) {
        if (U16(end + 4) != kMax16 && U16(end + 6) != kMax16) {
            Damaged("it spans several disks");
        }
    }
    // Any saturated field means the real values are in the Zip64 end record, found through the
    // 20-byte locator just before the end record; the locator must name disk 0 of one disk.
    if (count == kMax16 || directorySize == kMax32 || directoryOffset == kMax32 || U16(end + 4) == kMax16) {
        if (endOffset < kLocatorSize) {
            Damaged("its Zip64 locator is missing");
        }
        unsigned char locator[kLocatorSize];
        ReadAt(endOffset - kLocatorSize, locator, kLocatorSize);
        if (U32(locator) != kZip64LocatorSignature || U32(locator + 4) != 0 || U32(locator + 16) != 1) {
            Damaged("its Zip64 locator is missing or names other disks");
        }
        const std::uint64_t zip64End = U64(locator + 8);
        // The whole 56-byte Zip64 end record must fit before the locator.
        if (zip64End > endOffset - kLocatorSize || endOffset - kLocatorSize - zip64End < kZip64EndSize) {
            Damaged("its Zip64 end record lies outside the file");
        }
        unsigned char record[kZip64EndSize];
        ReadAt(zip64End, record, kZip64EndSize);
        if (U32(record) != kZip64EndSignature || U32(record + 16) != 0 || U32(record + 20) != 0 ||
            U64(record + 24) != U64(record + 32)) {
            Damaged("its Zip64 end record is not one");
        }
        count = U64(record + 32);
        directorySize = U64(record + 40);
        directoryOffset = U64(record + 48);
        directoryEnd = zip64End;
    }
    // Both limits are checked before the directory buffer is allocated.
    if (count > limits.entries) {
        Damaged("it claims " + std::to_string(count) + " entries");
    }
    if (directorySize > limits.directoryBytes || directoryOffset > directoryEnd ||
        directorySize > directoryEnd - directoryOffset) {
        Damaged("its central directory lies outside the file");
    }
    // Every header takes at least 46 bytes; with count capped by limits.entries the product cannot
    // overflow (4096 × 46 = 188416 with the defaults).
    if (count * kDirectoryHeaderSize > directorySize) {
        Damaged("its central directory is shorter than its entry count says");
    }
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    ReadAt(directoryOffset, directory.data(), directory.size());

    const auto damaged = [this](const char* reason) { Damaged(reason); };
    // Names as FoldedEntryName gives them; a second entry with the same folded name is refused.
    std::set<std::string> folded;
    std::uint64_t total = 0;
    // Each span runs from an entry's local header to the end of its data, for the overlap check
    // after the loop.
    struct Span {
        std::uint64_t from, to;
    };
    std::vector<Span> spans;
    std::size_t at = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        if (at + kDirectoryHeaderSize > directory.size() || U32(&directory[at]) != kDirectorySignature) {
            Damaged("its central directory is cut short");
        }
        const unsigned char* h = &directory[at];
        const std::size_t nameLength = U16(h + 28);
        const std::size_t extraLength = U16(h + 30);
        const std::size_t commentLength = U16(h + 32);
        // The three 16-bit lengths are checked together before the name, extra or next header is
        // touched.
        if (at + kDirectoryHeaderSize + nameLength + extraLength + commentLength > directory.size()) {
            Damaged("its central directory is cut short");
        }
        ZipReadEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(h + kDirectoryHeaderSize), nameLength);
        const std::uint16_t flags = U16(h + 8);
        entry.method = U16(h + 10);
        entry.crc = U32(h + 16);
        entry.compressedSize = U32(h + 20);
        entry.size = U32(h + 24);
        if (U16(h + 34) != 0 && U16(h + 34) != kMax16) {
            Damaged("an entry lies on another disk");
        }
        std::uint64_t localOffset = U32(h + 42);
        const std::string_view extra(reinterpret_cast<const char*>(h + kDirectoryHeaderSize + nameLength),
                                     extraLength);
        // Each saturated 32-bit field must be replaced from the Zip64 extra, or the entry is
        // refused.
        ReadZip64Extra(extra, entry, localOffset, entry.size == kMax32, entry.compressedSize == kMax32,
                       localOffset == kMax32, damaged);
        at += kDirectoryHeaderSize + nameLength + extraLength + commentLength;

        if (const std::string reason = UnsafeEntryNameReason(entry.name); !reason.empty()) {
            Damaged(reason);
        }
        if (!folded.insert(FoldedEntryName(entry.name)).second) {
            Damaged("it holds the entry name \"" + entry.name + "\" twice");
        }
        // Bit 0 marks encryption and bit 6 strong encryption.
        if ((flags & 0x0041) != 0) {
            Damaged("the entry " + entry.name + " is encrypted");
        }
        if (entry.method != 0 && entry.method != 8) {
            Damaged("the entry " + entry.name + " is compressed in a way Wavelore doesn't read");
        }
        // The high byte of "version made by" is the host; with 3 the attributes' high half is read
        // as st_mode, and a mode without type bits is accepted.
        if (U16(h + 4) >> 8 == 3) { // made on Unix: the high half of the attributes is st_mode
            entry.unixMode = U32(h + 38) >> 16;
            const std::uint32_t type = entry.unixMode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                Damaged("the entry " + entry.name + " is a link or a device, not a file");
            }
        }
        // A folder entry is harmless (nothing is ever unpacked from it) as long as it is empty.
        if (entry.name.back() == '/' && entry.size != 0) {
            Damaged("the folder entry " + entry.name + " holds data");
        }
        if (entry.method == 0 && entry.size != entry.compressedSize) {
            Damaged("the stored entry " + entry.name + " has two different sizes");
        }
        // The division avoids overflowing `compressedSize * ratio`: a 2 MiB entry needs over 10485
        // compressed bytes at ratio 200, so 10000 is refused.
        if (entry.size > limits.ratioFrom && entry.size / limits.ratio > entry.compressedSize) {
            Damaged("the entry " + entry.name + " would inflate to more than " +
                    std::to_string(limits.ratio) + " times its size");
        }
        total += entry.size;
        // Checking the entry's own size too catches a size so large that the running total wraps.
        if (entry.size > limits.totalSize || total > limits.totalSize) {
            Damaged("its entries would inflate to more than " + std::to_string(limits.totalSize >> 20) +
                    " MiB together");
        }

        // The local header must agree with the directory, and the data lie before it.
        if (localOffset > directoryOffset || directoryOffset - localOffset < kLocalHeaderSize) {
            Damaged("the entry " + entry.name + " lies outside the file");
        }
        unsigned char local[kLocalHeaderSize];
        ReadAt(localOffset, local, kLocalHeaderSize);
        const std::size_t localNameLength = U16(local + 26);
        const std::size_t localExtraLength = U16(local + 28);
        // Method and name length must match; the local extra length may differ, and is used below
        // for the data offset.
        if (U32(local) != kLocalSignature || U16(local + 8) != entry.method ||
            localNameLength != nameLength) {
            Damaged("the local header of " + entry.name + " does not match the directory");
        }
        std::string localName(localNameLength, '\0');
        ReadAt(localOffset + kLocalHeaderSize, localName.data(), localNameLength);
        if (localName != entry.name) {
            Damaged("the local header of " + entry.name + " names another entry");
        }
        // With bit 3 set the CRC and sizes follow the data, so nothing here is compared. With both
        // local sizes saturated only the CRC is compared, since the sizes sit in a local Zip64
        // field that is not read.
        if ((U16(local + 6) & 0x0008) == 0) { // sizes in the local header, not after the data
            const std::uint32_t localCrc = U32(local + 14);
            const std::uint32_t localCompressed = U32(local + 18);
            const std::uint32_t localSize = U32(local + 22);
            const bool zip64 = localCompressed == kMax32 && localSize == kMax32;
            if (localCrc != entry.crc ||
                (!zip64 && (localCompressed != entry.compressedSize || localSize != entry.size))) {
                Damaged("the sizes of " + entry.name + " differ between its two headers");
            }
        }
        entry.dataOffset = localOffset + kLocalHeaderSize + localNameLength + localExtraLength;
        // The compressed data must end at or before the directory's start.
        if (entry.dataOffset > directoryOffset || entry.compressedSize > directoryOffset - entry.dataOffset) {
            Damaged("the entry " + entry.name + " runs past the end of the data");
        }
        spans.push_back({localOffset, entry.dataOffset + entry.compressedSize});
        entries_.push_back(std::move(entry));
    }
    // After sorting by start, comparing neighbours suffices: if an earlier span reached past span
    // k, span k−1, starting between them, would already overlap its predecessor.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    for (std::size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].from < spans[k - 1].to) {
            Damaged("two of its entries share their bytes");
        }
    }
}

// Exact byte comparison, not folded; names are unique after folding, so at most one entry matches.
const ZipReadEntry* ZipReader::Find(std::string_view name) const {
    for (const ZipReadEntry& entry : entries_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The declared size is tested before reserving; Copy still refuses data beyond that size.
std::string ZipReader::Read(const ZipReadEntry& entry, std::uint64_t maxSize) const {
    if (entry.size > maxSize) {
        Damaged("the entry " + entry.name + " is too large");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(entry.size));
    Copy(entry, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

void ZipReader::Copy(const ZipReadEntry& entry,
                     const std::function<void(const char*, std::size_t)>& sink) const {
    std::vector<char> input(kPiece);
    std::vector<char> output(kPiece);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Output beyond the declared size is refused before the sink sees it, so a sink never receives
    // more than `entry.size` bytes; the CRC runs over exactly what is delivered.
    const auto deliver = [&](const char* data, std::size_t size) {
        if (size > entry.size - written) {
            Damaged("the entry " + entry.name + " holds more than its size says");
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        written += size;
        sink(data, size);
    };
    if (entry.method == 0) {
        while (read < entry.compressedSize) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize - read));
            ReadAt(entry.dataOffset + read, input.data(), piece);
            read += piece;
            deliver(input.data(), piece);
        }
    } else {
        z_stream stream{};
        // Negative window bits select raw deflate, without the zlib header, as zip stores it; a
        // failed init is reported as out of memory.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
        // Runs inflateEnd also when Damaged or the sink throws mid-stream.
        struct End {
            z_stream* stream;
            ~End() { inflateEnd(stream); }
        } end{&stream};
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            // Input is refilled only once consumed, and never beyond compressedSize.
            if (stream.avail_in == 0 && read < entry.compressedSize) {
                const auto piece =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize - read));
                ReadAt(entry.dataOffset + read, input.data(), piece);
                read += piece;
                stream.next_in = reinterpret_cast<Bytef*>(input.data());
                stream.avail_in = static_cast<uInt>(piece);
            }
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            status = inflate(&stream, Z_NO_FLUSH);
            // No input left, none to read and no progress means the deflate stream stopped before
            // its end marker.
            if (status == Z_BUF_ERROR && stream.avail_in == 0 && read >= entry.compressedSize) {
                Damaged("the entry " + entry.name + " ends early");
            }
            if (status != Z_OK && status != Z_STREAM_END) {
                Damaged("the entry " + entry.name + " does not inflate");
            }
            deliver(output.data(), output.size() - stream.avail_out);
        }
        // Unconsumed or unread compressed bytes after the end marker mean compressedSize covers
        // more than the deflate stream.
        if (stream.avail_in != 0 || read != entry.compressedSize) {
            Damaged("the entry " + entry.name + " is followed by bytes its size doesn't count");
        }
    }
    // Size and CRC are checked last, so Read returns nothing for an entry that fails them, though
    // its sink has already received the bytes.
    if (written != entry.size) {
        Damaged("the entry " + entry.name + " holds less than its size says");
    }
    if (static_cast<std::uint32_t>(crc) != entry.crc) {
        Damaged("the entry " + entry.name + " fails its checksum");
    }
}
