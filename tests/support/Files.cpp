/*
 * Small file and folder helpers for the tests, built on std::filesystem and binary fstreams, with
 * POSIX mkdtemp for unique folders. Reads and writes move whole files at once and report no
 * errors, so a file that cannot be opened reads as empty. TemporaryFolder creates its folder in
 * the constructor and removes it, with its contents, in the destructor, giving the owner full
 * permission back first so that the removal can get in.
 */
#include "tests/support/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are; a stream that failed to open yields no characters,
    // so the result is empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // when the call returns; failures are not reported.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted to make listings
    // comparable; the iterator throws when the folder cannot be opened.
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t FilesIn(const fs::path& folder) {
    // Counts only the folder's direct entries, not those inside subfolders.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
    // mkdtemp replaces the trailing XXXXXX in place with a unique ending and creates the folder,
    // which is why the pattern is a mutable string.
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "can't make a folder like " + pattern);
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // Write and search permission on every folder inside first: a test that takes it away
    // to see a write fail must not leave its folder behind.
    std::error_code error;
    // Every call here takes an error_code, so the destructor never throws; the top folder gets its
    // permission first because without it the iteration below could not enter it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto item = fs::recursive_directory_iterator(path_, error);
         !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        std::error_code ignored;
        // Symlinks are skipped, so permissions change only on folders that really lie inside this
        // one.
        if (!item->is_symlink(ignored) && item->is_directory(ignored)) {
            fs::permissions(item->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    std::error_code removed;
    fs::remove_all(path_, removed);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each \n; text that ends in a line end gives no empty last line, while a last
    // line without one is still kept.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace testsupport
