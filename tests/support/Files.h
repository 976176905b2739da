#pragma once

// Whole files, folder listings and temporary folders for the tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Replaces the file's contents with `bytes`, creating the file when it is missing.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The names of everything in `folder`, sorted.
std::vector<std::string> FolderListing(const std::filesystem::path& folder);
// How many files and folders `folder` holds.
std::size_t FilesIn(const std::filesystem::path& folder);

// A fresh folder of its own under the system's temporary folder, named `prefix` and a
// unique ending, removed with everything in it when the object goes, even where a test
// took away its own write permission. Throws std::system_error when it cannot be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix = "wavelore-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
