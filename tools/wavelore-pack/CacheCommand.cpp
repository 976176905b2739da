/*
 * Implements the cache command over the folder of converted music named by
 * environment.convertedFolder. It finds which converted files are in use from the station lists in
 * that folder's parent. With --list, the default, it prints one tab-separated line per file and a
 * summary on standard error. With --clean it hands the removable files to RemoveConvertedFiles and
 * reports what was removed. Usage errors throw UsageError, while a missing folder setting or any
 * removal problem gives kExitFailure.
 */
#include "CacheCommand.h"

#include "CommandLine.h"
#include "Messages.h"
#include "stationlist/core/ConvertedFolder.h"
#include "stationlist/core/NameText.h"

#include <chrono>
#include <ctime>

namespace fs = std::filesystem;

namespace wavelore_pack {

// Printed for 'help cache'; the three options it lists besides -q and -h are the ones Cache reads.
const char* const kCacheUsage = R"(Usage: wavelore-pack cache [--list]
       wavelore-pack cache --clean [--all]

Shows or cleans the folder of converted music that the window and 'build'
share: $XDG_DATA_HOME/Wavelore/converted, by default
~/.local/share/Wavelore/converted. Each file there is a copy made from an audio
file, made again when it is needed again. Station lists are the *.xml files in
the data folder beside it (the installed window's Wavelore.xml); a list kept
anywhere else is not looked at.

Options:
  --list            list the converted files, one line each: size in bytes,
                    last change (UTC), "used" or "unused" by a station list,
                    the file (the default)
  --clean           remove the converted files that no station list uses and
                    that are older than a week
  --all             with --clean: remove every converted file
  -q, --quiet       show no summary; errors are still shown
  -h, --help        show this text

Example:
  wavelore-pack cache --clean
)";

namespace {

// With --clean and no --all, files changed within the last week are kept: the cutoff is now minus
// 168 hours.
constexpr auto kKeepFor = std::chrono::hours(24 * 7);

// Formats a file time as ISO 8601 UTC with a trailing Z, 20 characters, well inside the 32-byte
// buffer. The time is first converted from file_clock to system_clock, because only system time
// converts to time_t for gmtime_r.
std::string UtcText(fs::file_time_type time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

int Cache(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
          const Environment& environment) {
    bool list = false;
    bool clean = false;
    bool all = false;
    // Every bare argument is a usage error, and each of the three options is a flag that refuses a
    // value such as --all=yes.
    WalkArguments(
        arguments,
        [](const std::string& file) { throw UsageError{"cache takes no file, not " + file + "."}; },
        [&](Option& option) {
            if (option.Name() == "--list") {
                option.Flag(list);
            } else if (option.Name() == "--clean") {
                option.Flag(clean);
            } else if (option.Name() == "--all") {
                option.Flag(all);
            } else {
                option.Unknown();
            }
        });
    // With neither flag the command lists, so `list` matters only as a guard against combining it
    // with --clean.
    if (list && clean) {
        throw UsageError{"Give either --list or --clean, not both."};
    }
    if (all && !clean) {
        throw UsageError{"--all goes with --clean."};
    }
    const fs::path& folder = environment.convertedFolder;
    if (folder.empty()) {
        PrintError(err, "there is no folder for converted music: set HOME or XDG_DATA_HOME");
        return kExitFailure;
    }
    const std::vector<ConvertedFile> files = ConvertedFilesIn(folder, NamesUsedByLists(folder.parent_path()));
    if (!clean) {
        std::uintmax_t bytes = 0;
        for (const ConvertedFile& file : files) {
            out << file.bytes << "\t" << UtcText(file.modified) << "\t" << (file.used ? "used" : "unused")
                << "\t" << EscapedBytes(file.path.string()) << "\n";
            bytes += file.bytes;
        }
        if (!environment.quiet) {
            err << files.size() << (files.size() == 1 ? " file, " : " files, ") << bytes << " bytes in "
                << EscapedBytes(folder.string()) << "\n";
        }
        return kExitSuccess;
    }
    std::vector<fs::path> candidates;
    std::set<std::string> keep;
    for (const ConvertedFile& file : files) {
        candidates.push_back(file.path);
        // Used files are kept unless --all is given; `keep` names each one by its file name with a
        // .wem extension, whatever extension the converted copy has.
        if (file.used && !all) {
            keep.insert(file.path.filename().replace_extension(".wem").string());
        }
    }
    // --all sets no age limit, so every candidate may be removed.
    const std::optional<fs::file_time_type> olderThan =
        all ? std::nullopt : std::optional(fs::file_time_type::clock::now() - kKeepFor);
    const RemovedFiles removed = RemoveConvertedFiles(folder, candidates, keep, olderThan);
    for (const std::string& problem : removed.problems) {
        PrintError(err, problem);
    }
    // This summary goes to `out` whether or not --quiet is set, unlike the listing's summary,
    // which --quiet suppresses.
    out << "Removed " << removed.files << (removed.files == 1 ? " file, " : " files, ") << removed.bytes
        << " bytes, from " << EscapedBytes(folder.string()) << "\n";
    return removed.problems.empty() ? kExitSuccess : kExitFailure;
}

} // namespace wavelore_pack
