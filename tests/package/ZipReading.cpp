/*
 * Test helpers that read zip packages through minizip and prepare the files and folders the
 * package tests pack. ReadZip decompresses every entry and keeps its header fields, so tests can
 * check both contents and metadata. ReadRawEntries keeps each entry's stored compressed bytes, CRC
 * and size. FindEntry looks up one entry by name in a ZipArchive. FreshTestFolder and
 * MakeTrackFile create an empty per-test folder and fill it with reproducible track files.
 */
#include "ZipReading.h"

#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <random>
#include <stdexcept>

ZipArchive ReadZip(const std::filesystem::path& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        throw std::runtime_error("not a zip: " + path.string());
    }
    ZipArchive archive;
    unz_global_info64 global{};
    unzGetGlobalInfo64(zip, &global);
    archive.hasComment = global.size_comment != 0;
    // Entries are visited in central-directory order. The zip handle is closed before any throw so
    // a failing test leaves no file open.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[4096];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ZipEntry entry;
        entry.name = name;
        entry.flags = static_cast<std::uint16_t>(info.flag);
        entry.versionMadeBy = static_cast<std::uint16_t>(info.version);
        entry.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
        entry.dosDate = static_cast<std::uint32_t>(info.dosDate);
        entry.method = static_cast<int>(info.compression_method);
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            unzClose(zip);
            throw std::runtime_error("can't open entry " + entry.name);
        }
        char buffer[65536];
        int got = 0;
        // A negative return is a read error and ends the loop; the check after the close turns it
        // into a throw.
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            entry.bytes.append(buffer, static_cast<std::size_t>(got));
        }
        const int closed = unzCloseCurrentFile(zip); // reports a CRC mismatch
        if (got < 0 || closed != UNZ_OK) {
            unzClose(zip);
            throw std::runtime_error("damaged entry " + entry.name);
        }
        archive.entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return archive;
}

std::vector<RawZipEntry> ReadRawEntries(const std::filesystem::path& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        throw std::runtime_error("not a zip: " + path.string());
    }
    std::vector<RawZipEntry> entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[4096];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        RawZipEntry entry;
        entry.name = name;
        entry.crc = static_cast<std::uint32_t>(info.crc);
        entry.size = info.uncompressed_size;
        // The last argument 1 opens the entry raw, so the reads below return the stored compressed
        // stream, not decompressed data.
        if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
            unzClose(zip);
            throw std::runtime_error("can't open entry " + entry.name);
        }
        char buffer[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            entry.compressed.append(buffer, static_cast<std::size_t>(got));
        }
        // In raw mode minizip does not verify the CRC, so only a failed read rejects an entry
        // here.
        unzCloseCurrentFile(zip);
        if (got < 0) {
            unzClose(zip);
            throw std::runtime_error("damaged entry " + entry.name);
        }
        entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return entries;
}

// Returns the first entry whose name matches exactly, or nullptr if none does. The pointer refers
// into archive.entries and stays valid only while that vector is unchanged.
const ZipEntry* FindEntry(const ZipArchive& archive, const std::string& name) {
    for (const ZipEntry& entry : archive.entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::filesystem::path FreshTestFolder() {
    // current_test_info is null outside a running test, so this must be called from inside a test
    // body.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized test names contain '/', which would otherwise nest folders.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path folder = std::filesystem::path(WAVELORE_TEST_PACKAGES_DIR) / name;
    // Clearing the folder first means a rerun never sees files from an earlier run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path MakeTrackFile(const std::filesystem::path& folder, const std::string& name,
                                    std::size_t size, unsigned seed) {
    // A fixed seed makes the audio bytes identical on every run.
    std::mt19937 random(seed);
    // Sizes at or below the header give a header-only file; for example, kTrackHeaderSize + 10
    // gives 10 random audio bytes.
    const std::size_t audio = size > kTrackHeaderSize ? size - kTrackHeaderSize : 0;
    std::vector<std::uint8_t> bytes = testsupport::WemHeader(kTrackHeaderSize + audio, kTrackBytesPerSecond);
    for (std::size_t k = 0; k < audio; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(random() & 0xFF));
    }
    const std::filesystem::path path = folder / name;
    // The name may include subfolders, so they are created first.
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path, bytes);
    return path;
}
