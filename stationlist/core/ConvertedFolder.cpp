/*
 * Lists and removes converted tracks, treating NAME.wem and NAME.loudness as one pair.
 * NamesUsedByLists gathers the file names the station lists give. ConvertedFilesIn groups the
 * folder by stem and marks pairs those names cover. RemoveConvertedFiles deletes chosen pairs
 * under a keep set and an age limit. RemoveCopiesOfRemovedTracks joins the first and last, taking
 * the data folder as the converted folder's parent. Filesystem errors are absorbed: they end a
 * listing early or skip a file.
 */
#include "stationlist/core/ConvertedFolder.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kWemExtension = ".wem";
constexpr const char* kCompanionExtension = ".loudness";

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link counts as not regular even when it points at
    // a file. An error also gives false.
    return fs::is_regular_file(fs::symlink_status(path, error));
}

} // namespace

std::set<std::string> NamesUsedByLists(const fs::path& dataFolder) {
    std::set<std::string> names;
    std::error_code error;
    // A folder that cannot be opened yields nothing, and an error mid-way stops the walk silently.
    for (fs::directory_iterator it(dataFolder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& list = it->path();
        if (list.extension() != ".xml" || !IsRegularFile(list)) {
            continue;
        }
        pugi::xml_document document;
        if (!document.load_file(list.c_str())) {
            continue;
        }
        for (const pugi::xml_node& music : document.document_element().children("Music")) {
            const std::string fileName = music.attribute("FileName").as_string();
            if (!fileName.empty()) {
                // Only the last component is kept, so "music/ab.wem" in a list matches "ab.wem"
                // here.
                names.insert(fs::path(fileName).filename().string());
            }
        }
    }
    return names;
}

std::vector<ConvertedFile> ConvertedFilesIn(const fs::path& folder, const std::set<std::string>& used) {
    // By stem: the WEM and its companion are one entry.
    std::map<std::string, ConvertedFile> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string extension = path.extension().string();
        if ((extension != kWemExtension && extension != kCompanionExtension) || !IsRegularFile(path)) {
            continue;
        }
        // "ab.wem" and "ab.loudness" both land on key "ab". The std::map also gives the result its
        // sorted order.
        ConvertedFile& file = files[path.stem().string()];
        if (file.path.empty()) {
            file.modified = fs::file_time_type::min(); // (the clock's zero is not the oldest time)
        }
        // The .wem path wins whichever of the two is met first. A companion's path stays only
        // while no .wem has been seen.
        if (file.path.empty() || extension == kWemExtension) {
            file.path = path;
        }
        std::error_code statError;
        file.bytes += fs::file_size(path, statError);
        const fs::file_time_type modified = fs::last_write_time(path, statError);
        if (!statError) {
            file.modified = std::max(file.modified, modified);
        }
    }
    std::vector<ConvertedFile> sorted;
    for (auto& [stem, file] : files) {
        // The check uses stem plus ".wem", so a lone companion is marked used when a list names
        // its .wem.
        file.used = used.contains(stem + kWemExtension);
        sorted.push_back(std::move(file));
    }
    return sorted;
}

RemovedFiles RemoveConvertedFiles(const fs::path& folder, const std::vector<fs::path>& candidates,
                                  const std::set<std::string>& keep,
                                  std::optional<fs::file_time_type> olderThan) {
    RemovedFiles removed;
    std::error_code error;
    // Candidates are resolved the same way, so the parent-folder comparison below matches. If the
    // folder itself cannot be resolved, nothing is removed.
    const fs::path home = fs::weakly_canonical(folder, error);
    if (error) {
        return removed;
    }
    std::set<fs::path> done;
    for (const fs::path& candidate : candidates) {
        std::error_code pathError;
        // Any extension becomes .wem, so naming either file selects the pair. `done` makes
        // "ab.wem" and "ab.loudness" count once.
        const fs::path wem = fs::weakly_canonical(candidate, pathError).replace_extension(kWemExtension);
        if (pathError || wem.parent_path() != home || keep.contains(wem.filename().string()) ||
            !done.insert(wem).second) {
            continue;
        }
        fs::path companion = wem;
        companion.replace_extension(kCompanionExtension);
        std::uintmax_t bytes = 0;
        fs::file_time_type newest = fs::file_time_type::min(); // (the clock's zero is not the oldest time)
        bool any = false;
        for (const fs::path& part : {wem, companion}) {
            if (IsRegularFile(part)) {
                any = true;
                bytes += fs::file_size(part, pathError);
                newest = std::max(newest, fs::last_write_time(part, pathError));
            }
        }
        // With a cutoff, a pair is kept when the newer of its two files is at or after it.
        if (!any || (olderThan && newest >= *olderThan)) {
            continue;
        }
        bool failed = false;
        for (const fs::path& part : {wem, companion}) {
            // A false return with no error means the file was already gone, which is not a
            // problem.
            if (IsRegularFile(part) && !fs::remove(part, pathError) && pathError) {
                removed.problems.push_back(part.string() + ": " + pathError.message());
                failed = true;
            }
        }
        // A pair counts, bytes included, only when no part of it failed.
        if (!failed) {
            ++removed.files;
            removed.bytes += bytes;
        }
    }
    return removed;
}

RemovedFiles RemoveCopiesOfRemovedTracks(const fs::path& folder, const std::vector<std::string>& removed,
                                         const std::vector<std::string>& inList) {
    if (removed.empty() || folder.empty()) {
        return {};
    }
    // Station lists sit in the data folder, the converted folder's parent. The current list's own
    // files are added to the keep set.
    std::set<std::string> keep = NamesUsedByLists(folder.parent_path());
    for (const std::string& file : inList) {
        keep.insert(fs::path(file).filename().string());
    }
    return RemoveConvertedFiles(folder, {removed.begin(), removed.end()}, keep);
}
