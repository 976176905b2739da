// Parallel deflate inside the zip writer: every piece boundary, every thread count, the
// same archive; and what a failure in the middle of the pipeline leaves.
#include "package/ZipWriter.h"

#include "ZipReading.h"
#include "package/PackageError.h"
#include "package/ParallelDeflate.h"
#include "tests/support/Files.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <streambuf>

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

// The smallest piece the writer takes, so that a few hundred KiB cross many boundaries.
constexpr std::size_t kPiece = kDeflateWindow;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Text that repeats a block with small changes: nearly every match reaches back across
// a piece boundary, so a piece compressed without the right dictionary inflates to
// wrong bytes.
std::string RepeatingBytes(std::size_t size, unsigned seed) {
    const std::string block = RandomBytes(5000, seed);
    std::mt19937 random(seed + 1);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        bytes += block;
        bytes[bytes.size() - 1 - random() % block.size()] = static_cast<char>(random());
    }
    bytes.resize(size);
    return bytes;
}

struct Content {
    std::string name;
    std::string bytes;
};

// Bytes like encoded audio: no repeats, but not every byte value as likely, so each
// piece becomes Huffman-coded blocks that end anywhere inside a byte.
std::string SkewedBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(std::min(random() & 0xFF, random() & 0xFF));
    }
    return bytes;
}

// Entries that meet the piece boundaries in every way: empty, one byte, just under and
// at one piece, one over, many pieces and an odd tail, compressible and not.
std::vector<Content> AwkwardContents() {
    return {
        {"empty", ""},
        {"one", "x"},
        {"under", RandomBytes(kPiece - 1, 1)},
        {"exact", RandomBytes(kPiece, 2)},
        {"over", RandomBytes(kPiece + 1, 3)},
        {"two exact", RepeatingBytes(2 * kPiece, 4)},
        {"many", RepeatingBytes(9 * kPiece + 12345, 5)},
        {"many random", RandomBytes(5 * kPiece + 77, 6)},
        {"many skewed", SkewedBytes(23 * kPiece + 4321, 12)},
        {"after many", "tail"},
    };
}

void WriteArchive(const fs::path& path, const std::vector<Content>& contents, unsigned threads) {
    ZipWriterOptions options;
    options.threads = threads;
    options.chunkSize = kPiece;
    options.flushStep = 4 * kPiece; // the flushes behind the writing run many times over
    ZipWriter zip(path.string(), options);
    for (const Content& content : contents) {
        std::istringstream in(content.bytes);
        ZipEntryInfo info;
        info.modified = 1600000000;
        EXPECT_EQ(zip.AddEntry(content.name, info, in, content.name), content.bytes.size());
    }
    zip.Close();
}

TEST(ParallelDeflate, SameArchiveAtEveryThreadCountAndEveryByteBack) {
    const fs::path folder = FreshTestFolder();
    const std::vector<Content> contents = AwkwardContents();
    std::string first;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        const fs::path path = folder / ("threads" + std::to_string(threads) + ".qpk");
        WriteArchive(path, contents, threads);
        const ZipArchive zip = ReadZip(path); // checks each entry's CRC
        ASSERT_EQ(zip.entries.size(), contents.size());
        for (std::size_t k = 0; k < contents.size(); ++k) {
            EXPECT_EQ(zip.entries[k].name, contents[k].name);
            EXPECT_EQ(zip.entries[k].method, 8);
            EXPECT_TRUE(zip.entries[k].bytes == contents[k].bytes) << contents[k].name << ", " << threads;
        }
        if (first.empty()) {
            first = ReadFile(path);
        } else {
            EXPECT_TRUE(ReadFile(path) == first) << threads << " threads";
        }
    }
}

TEST(ParallelDeflate, RepeatsStillCompressAcrossPieces) {
    // Each piece sees the one before it: repeated text shrinks as a single stream would.
    const fs::path path = FreshTestFolder() / "repeats.qpk";
    const std::string bytes = RepeatingBytes(40 * kPiece, 7);
    WriteArchive(path, {{"repeats", bytes}}, 4);
    EXPECT_LT(fs::file_size(path), bytes.size() / 50);
}

// A source that breaks after some bytes, as a failing disk would.
class BrokenSource : public std::streambuf {
public:
    explicit BrokenSource(std::string good) : good_(std::move(good)) {
        setg(good_.data(), good_.data(), good_.data() + good_.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("disk gone"); }

private:
    std::string good_;
};

TEST(ParallelDeflate, ReadFailureInTheMiddleOfAnEntryAbandonsTheArchive) {
    for (unsigned threads : {1u, 8u}) {
        const fs::path path = FreshTestFolder() / ("broken" + std::to_string(threads) + ".zip");
        ZipWriterOptions options;
        options.threads = threads;
        options.chunkSize = kPiece;
        ZipWriter zip(path.string(), options);
        std::istringstream before(RandomBytes(20 * kPiece, 8));
        zip.AddEntry("before", {}, before, "before");
        BrokenSource source(RandomBytes(6 * kPiece + 5, 9)); // pieces already on their way
        std::istream in(&source);
        try {
            zip.AddEntry("broken", {}, in, "the music file b.wem");
            FAIL() << "no read error";
        } catch (const PackageError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Can't read the music file b.wem: ", 0), 0u)
                << error.what();
        }
        std::istringstream after("more");
        EXPECT_THROW(zip.AddEntry("after", {}, after, "after"), PackageError);
        EXPECT_THROW(zip.Close(), PackageError);
    }
}

TEST(ParallelDeflate, CallbackThatThrowsStopsTheArchiveCleanly) {
    for (unsigned threads : {1u, 8u}) {
        const fs::path path = FreshTestFolder() / ("stopped" + std::to_string(threads) + ".zip");
        ZipWriterOptions options;
        options.threads = threads;
        options.chunkSize = kPiece;
        ZipWriter zip(path.string(), options);
        std::vector<std::uint64_t> seen;
        struct Stop {};
        const auto stopAtThird = [&](std::uint64_t written) {
            seen.push_back(written);
            if (seen.size() == 3) {
                throw Stop{};
            }
        };
        std::istringstream in(RandomBytes(10 * kPiece, 10));
        std::istringstream next(RandomBytes(10 * kPiece, 11));
        EXPECT_THROW(
            {
                zip.AddEntry("a", {}, in, "a", stopAtThird);
                zip.AddEntry("b", {}, next, "b");
                zip.Close();
            },
            Stop);
        EXPECT_EQ(seen, (std::vector<std::uint64_t>{kPiece, 2 * kPiece, 3 * kPiece}));
        EXPECT_THROW(zip.Close(), PackageError);
    }
}

std::uint64_t Little(const std::string& bytes, std::size_t offset, int size) {
    std::uint64_t value = 0;
    for (int k = size - 1; k >= 0; --k) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(k)));
    }
    return value;
}

// Where the classic fields run out, Zip64 stands in; every reader must still follow
// (the archive check opens each package left here with python's zipfile and unzip -t).
TEST(ZipFormat, LocalZip64SizesAreFilledInAtTheEntrysEnd) {
    // A source expected to near 4 GiB gets Zip64 sizes in its local header from the
    // start, as they can't be added later; this one turned out short.
    const fs::path path = FreshTestFolder() / "reserved.qpk";
    const std::string big = RandomBytes(3 * kPiece + 5, 14);
    for (unsigned threads : {1u, 3u}) {
        ZipWriter zip(path.string(), {threads, kPiece});
        std::istringstream in(big);
        ZipEntryInfo info;
        info.expectedSize = 5ull << 30;
        zip.AddEntry("big", info, in, "big");
        std::istringstream after("tail");
        zip.AddEntry("after", {}, after, "after");
        zip.Close();

        const ZipArchive archive = ReadZip(path);
        ASSERT_EQ(archive.entries.size(), 2u);
        EXPECT_TRUE(archive.entries[0].bytes == big);
        EXPECT_EQ(archive.entries[1].bytes, "tail");
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(Little(bytes, 0, 4), 0x04034b50u);
        EXPECT_EQ(Little(bytes, 4, 2), 45u);          // version needed: Zip64
        EXPECT_EQ(Little(bytes, 18, 4), 0xFFFFFFFFu); // sizes: see the extra field
        EXPECT_EQ(Little(bytes, 22, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Little(bytes, 28, 2), 20u + 9u); // Zip64 sizes, then the extended timestamp
        EXPECT_EQ(Little(bytes, 33, 2), 0x0001u);
        EXPECT_EQ(Little(bytes, 37, 8), big.size());
        const std::uint64_t compressed = Little(bytes, 45, 8);
        EXPECT_EQ(Little(bytes, 53, 2), 0x5455u);
        EXPECT_EQ(Little(bytes, 62 + compressed, 4), 0x04034b50u) << "the next entry follows the data";
        // Two entries need no Zip64 end record: the end record is all there is.
        EXPECT_EQ(Little(bytes, bytes.size() - 22, 4), 0x06054b50u);
        EXPECT_NE(Little(bytes, bytes.size() - 42, 4), 0x07064b50u);
    }
}

TEST(ZipFormat, EntryCountBeyondSixteenBitsGetsAZip64EndRecord) {
    // 0xFFFF in the end record means "see the Zip64 end record", so that count is
    // already too many for it.
    const fs::path path = FreshTestFolder() / "many.qpk";
    constexpr std::size_t kCount = 0xFFFF;
    {
        ZipWriter zip(path.string(), {1, kPiece});
        for (std::size_t k = 0; k < kCount; ++k) {
            std::istringstream in(std::string(1, static_cast<char>(k)));
            zip.AddEntry("e" + std::to_string(k), {}, in, "e");
        }
        zip.Close();
    }
    const std::string bytes = ReadFile(path);
    const std::size_t end = bytes.size() - 22;
    ASSERT_EQ(Little(bytes, end, 4), 0x06054b50u);
    EXPECT_EQ(Little(bytes, end + 8, 2), 0xFFFFu);
    EXPECT_EQ(Little(bytes, end + 10, 2), 0xFFFFu);
    ASSERT_EQ(Little(bytes, end - 20, 4), 0x07064b50u);
    const std::uint64_t zip64End = Little(bytes, end - 12, 8);
    EXPECT_EQ(zip64End, end - 20 - 56);
    EXPECT_EQ(Little(bytes, zip64End, 4), 0x06064b50u);
    EXPECT_EQ(Little(bytes, zip64End + 32, 8), kCount);
    const std::uint64_t directory = Little(bytes, zip64End + 48, 8);
    EXPECT_EQ(Little(bytes, directory, 4), 0x02014b50u);
    EXPECT_EQ(directory + Little(bytes, zip64End + 40, 8), zip64End);

    const ZipArchive archive = ReadZip(path);
    ASSERT_EQ(archive.entries.size(), kCount);
    EXPECT_EQ(archive.entries.back().name, "e" + std::to_string(kCount - 1));
    EXPECT_EQ(archive.entries.back().bytes, std::string(1, static_cast<char>(kCount - 1)));
}

TEST(ZipFormat, AFullDiskIsReportedAndAbandonsTheArchive) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    for (unsigned threads : {1u, 8u}) {
        ZipWriter zip("/dev/full", {threads, kPiece});
        std::istringstream in(RandomBytes(40 * kPiece, 13));
        try {
            zip.AddEntry("a", {}, in, "a");
            zip.Close();
            FAIL() << "no write error";
        } catch (const PackageError& error) {
            EXPECT_STREQ(error.what(), "Can't write the package /dev/full: No space left on device.");
        }
        std::istringstream more("x");
        EXPECT_THROW(zip.AddEntry("b", {}, more, "b"), PackageError);
        EXPECT_THROW(zip.Close(), PackageError);
    }
}

} // namespace
