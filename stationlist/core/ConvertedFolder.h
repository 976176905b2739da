#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The folder of converted music in the user's data folder, as the window and the packer
// share it: NAME.wem files, each with a NAME.loudness companion. Nothing there is the
// user's own: each file is a copy made from an audio file, made again when it is missing.

// One converted file with its companion.
struct ConvertedFile {
    std::filesystem::path path;                 // the .wem (or a companion left alone)
    std::uintmax_t bytes = 0;                   // both files together
    std::filesystem::file_time_type modified{}; // the newer of the two
    bool used = false;                          // a station list names it
};

// The file names (without folder) that the station lists (*.xml) directly in `dataFolder`
// give as a track's FileName. Converted files are named by a hash, so a name is enough to
// know one; a list that can't be read counts as naming nothing.
std::set<std::string> NamesUsedByLists(const std::filesystem::path& dataFolder);

// What is in `folder`, sorted by name; `used` marks the names some list gives.
std::vector<ConvertedFile> ConvertedFilesIn(const std::filesystem::path& folder,
                                            const std::set<std::string>& used);

struct RemovedFiles {
    std::size_t files = 0;             // converted files removed (a companion counts with its file)
    std::uintmax_t bytes = 0;          // what that gave back
    std::vector<std::string> problems; // "PATH: reason" for each file that could not go
};

// Removes those of `candidates` that lie directly in `folder`, whose name is none of
// `keep`, and (when `olderThan` is given) that were last changed before it, each with its
// companion. Anything outside the folder is never touched.
RemovedFiles RemoveConvertedFiles(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& candidates,
                                  const std::set<std::string>& keep,
                                  std::optional<std::filesystem::file_time_type> olderThan = std::nullopt);

// At the window's closing, when no undo can bring a removed track back: the converted
// copies among `removed` (the files of tracks removed in the session) go, unless the list
// (`inList`, its tracks' files) or a station list in the data folder still names them.
RemovedFiles RemoveCopiesOfRemovedTracks(const std::filesystem::path& folder,
                                         const std::vector<std::string>& removed,
                                         const std::vector<std::string>& inList);
