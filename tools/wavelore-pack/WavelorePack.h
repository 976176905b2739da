#pragma once

#include "stationlist/core/NumberText.h"

#include <atomic>
#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace wavelore_pack {

// How a build shows its progress on stderr.
enum class ProgressStyle {
    None,
    Lines, // one line per track, for a log or a pipe
    Bar,   // one line redrawn in place on a terminal: track, name, bar and percentage of the bytes
};

// The style for stderr: redrawn in place only on a terminal that can do it (TERM is set
// and not "dumb"), else one plain line per step.
ProgressStyle ProgressStyleFor(bool stderrIsTerminal, const char* term);

// What the packer takes from its surroundings; main() fills it from the process.
struct Environment {
    NumberSymbols symbols; // the user's locale, for list-file numbers and volume texts
    ProgressStyle progress = ProgressStyle::None;
    bool quiet = false;                        // -q: no progress and no warnings, set by Run
    int terminalColumns = 80;                  // width the bar line must fit in
    const std::atomic<bool>* cancel = nullptr; // set by Ctrl+C
    std::istream* in = nullptr;                // standard input, for "--list -"
    // Where converted music is kept, shared with the window; empty when there is no home.
    std::filesystem::path convertedFolder;
};

// The window's folder of converted music, from the environment as Qt finds its data folder:
// $XDG_DATA_HOME (or ~/.local/share) / Wavelore / converted. Empty when neither is set.
std::filesystem::path ConvertedFolderOf(const char* xdgDataHome, const char* home);

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;      // a check refused, a track or the package failed
inline constexpr int kExitUsage = 2;        // the command line itself is wrong
inline constexpr int kExitCancelled = 130;  // Ctrl+C (128 + SIGINT)
inline constexpr int kExitTerminated = 143; // SIGTERM (128 + SIGTERM)

// A wrong command line; Run prints the text with a pointer to the command's --help.
struct UsageError {
    std::string text;
};

// Runs one command line (without the program name). Results go to `out`; progress,
// warnings and errors to `err`.
int Run(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
        const Environment& environment);

} // namespace wavelore_pack
