// Building a package when memory runs out: the Nth allocation of the build fails, for
// every N up to a build that needs no more, as pugixml's tests do it. A failed allocation
// must end as a failed build with its message, never as a crash, and leave no file.
#include "package/PackageBuilder.h"
#include "package/PackageError.h"
#include "package/ZipWriter.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How many more allocations succeed; negative: no limit. Only the thread that builds
// allocates while a limit is set (the builds below compress on that thread).
std::atomic<long> allocationsLeft{-1};

void* Allocate(std::size_t size) {
    long left = allocationsLeft.load();
    while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// Lets `count` allocations through, fails the next one, then allocates normally again.
class FailingAllocation {
public:
    explicit FailingAllocation(long count) { allocationsLeft = count; }
    ~FailingAllocation() { allocationsLeft = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool Happened() const { return allocationsLeft < 0; }
};

namespace fs = std::filesystem;
using testsupport::FilesIn;
using testsupport::TemporaryFolder;

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

TEST(OutOfMemory, EveryFailedAllocationOfABuildIsAFailedBuild) {
    const TemporaryFolder temporary("wavelore-oom-build");
    const fs::path& folder = temporary.Path();
    const fs::path music = folder / "track.wem";
    {
        // A header the build checks again, then filler as the audio.
        const std::uint32_t size = 300000;
        const std::vector<std::uint8_t> header = testsupport::WemHeader(size);
        std::ofstream out(music, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out << std::string(size - header.size(), 'x');
    }
    const CheckedTrack checked = CheckTrack(testsupport::ListedFile(music.string(), "track", -8.0f, -1));
    ASSERT_TRUE(checked.entry.has_value());
    const std::vector<ListEntry> tracks{*checked.entry};
    PackageRequest request;
    request.gameCode = 6;
    request.tracks = tracks;
    request.targetPath = (folder / "station.qpk").string();
    BuildControl control;
    control.threads = 1;

    long failures = 0;
    for (long count = 0;; count += 1 + count / 16) {
        BuildResult result;
        bool failed = false;
        {
            FailingAllocation failing(count);
            result = BuildPackage(request, control);
            failed = failing.Happened();
        }
        if (!failed) {
            EXPECT_EQ(result.outcome, BuildOutcome::Saved) << result.message;
            break;
        }
        ++failures;
        EXPECT_EQ(result.outcome, BuildOutcome::Failed) << "allocation " << count;
        EXPECT_EQ(result.message, "Not enough memory to create the package.") << "allocation " << count;
        EXPECT_EQ(FilesIn(folder), 1u) << "allocation " << count << " left a file behind";
        ASSERT_LT(count, 1000000) << "the build never completes";
    }
    EXPECT_GT(failures, 10);
    EXPECT_TRUE(fs::exists(request.targetPath));
}

TEST(OutOfMemory, ZipWriterThrowsAndCanBeDestroyed) {
    const TemporaryFolder temporary("wavelore-oom-zip");
    const fs::path& folder = temporary.Path();
    const std::string content(200000, 'y');
    for (long count = 0;; count += 1 + count / 16) {
        const std::string path = (folder / "archive.zip").string();
        bool failed = false;
        bool threw = false;
        try {
            FailingAllocation failing(count);
            try {
                ZipWriterOptions options;
                options.threads = 1;
                ZipWriter zip(path, options);
                std::istringstream entry(content);
                zip.AddEntry("entry.bin", {}, entry, "the entry");
                zip.Close();
            } catch (...) {
                failed = failing.Happened();
                throw;
            }
            failed = failing.Happened();
        } catch (const std::bad_alloc&) {
            threw = true;
        } catch (const PackageError&) {
            threw = true;
        }
        if (!failed) {
            EXPECT_FALSE(threw);
            break;
        }
        EXPECT_TRUE(threw) << "allocation " << count << " failed unnoticed";
        ASSERT_LT(count, 1000000);
    }
}
