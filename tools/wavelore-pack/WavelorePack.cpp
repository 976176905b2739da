#include "WavelorePack.h"

#include "ListFileReader.h"
#include "package/Games.h"
#include "package/PackageBuilder.h"
#include "package/PackageType.h"
#include "stationlist/core/TrackCheck.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

constexpr const char* kHelp =
    R"(Usage:
  wavelore-pack build --game fc5|fcnd|fc6 --type new|legacy --out FILE.qpk [--threads N]
                      (--list FILE.xml | FILE.wem ...)
  wavelore-pack info FILE.wem ...
  wavelore-pack --help

build   Writes a radio station package. The tracks come from a station list file
        (--list, the format the window keeps beside the program) or from WEM files,
        which get the defaults of a picked file: their file name as name, -8 dB,
        their own length, every hour of the day. Every track is checked as the window
        checks it; if one is refused, nothing is written.
        New packages hold up to 900 tracks (30 stations, not for co-op), Legacy
        packages up to 90 (10 stations, co-op works when both players pick the same
        station). An earlier file at --out is replaced only once the new package is
        complete; the input files are never written.
        --threads N compresses on N threads (default: one per core); the package
        is the same for every N.
info    Prints what the window's tooltip says about each WEM file, or why it is refused.

Numbers in list files and in the package are read and written in the locale of the
environment (LC_ALL, LC_NUMERIC, LANG), as the window does.

Exit status: 0 on success, 1 when a check or the build fails, 2 for a wrong command
line, 130 when interrupted.
)";

struct UsageError {
    std::string text;
};

struct BuildOptions {
    std::optional<int> gameCode;
    std::optional<PackageType> type;
    std::optional<std::string> list;
    std::optional<std::string> out;
    std::optional<unsigned> threads;
    std::vector<std::string> wemFiles;
};

int GameCode(const std::string& text) {
    for (const Game& game : Games()) {
        if (text == game.option || text == game.shortName) {
            return game.code;
        }
    }
    throw UsageError{"Unknown game " + text + ": use fc5, fcnd or fc6."};
}

PackageType Type(const std::string& text) {
    if (text == "new") {
        return PackageType::New;
    }
    if (text == "legacy") {
        return PackageType::Legacy;
    }
    throw UsageError{"Unknown package type " + text + ": use new or legacy."};
}

unsigned Threads(const std::string& text) {
    constexpr unsigned long kMost = 1024;
    const bool digits =
        !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long value = digits ? std::stoul(text) : 0;
    if (value < 1 || value > kMost) {
        throw UsageError{"--threads takes a whole number from 1 to " + std::to_string(kMost) + ", not " +
                         text + "."};
    }
    return static_cast<unsigned>(value);
}

BuildOptions ParseBuild(std::span<const std::string> arguments) {
    BuildOptions options;
    bool onlyFiles = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        std::string argument = arguments[k];
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.wemFiles.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        // Both "--game fc5" and "--game=fc5".
        std::optional<std::string> value;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        const auto takeValue = [&]() -> std::string {
            if (value) {
                return *value;
            }
            if (k + 1 >= arguments.size()) {
                throw UsageError{argument + " needs a value."};
            }
            return arguments[++k];
        };
        const auto once = [&](auto& slot, auto parsed) {
            if (slot) {
                throw UsageError{argument + " is given twice."};
            }
            slot = parsed;
        };
        if (argument == "--game") {
            once(options.gameCode, GameCode(takeValue()));
        } else if (argument == "--type") {
            once(options.type, Type(takeValue()));
        } else if (argument == "--list") {
            once(options.list, takeValue());
        } else if (argument == "--out") {
            once(options.out, takeValue());
        } else if (argument == "--threads") {
            once(options.threads, Threads(takeValue()));
        } else {
            throw UsageError{"Unknown option " + argument + "."};
        }
    }
    if (!options.gameCode) {
        throw UsageError{"Say which game the package is for: --game fc5, fcnd or fc6."};
    }
    if (!options.type) {
        throw UsageError{"Say which package type to build: --type new or legacy."};
    }
    if (!options.out) {
        throw UsageError{"Say where to write the package: --out FILE.qpk."};
    }
    if (options.list && !options.wemFiles.empty()) {
        throw UsageError{"Give either --list or WEM files, not both."};
    }
    if (!options.list && options.wemFiles.empty()) {
        throw UsageError{"Give the tracks: --list FILE.xml or one or more WEM files."};
    }
    return options;
}

// The progress of a build on one terminal line, redrawn in place:
//   [12/900] Name of the track   [########------------]  41%
class ProgressLine {
public:
    ProgressLine(std::ostream& out, int columns) : out_(out), columns_(columns) {}

    void Show(const BuildProgress& progress) {
        const int permille = progress.bytesTotal == 0
                                 ? 1000
                                 : static_cast<int>(std::min<std::uint64_t>(
                                       1000, progress.bytesWritten * 1000 / progress.bytesTotal));
        // Redraw only when something visible changed: a terminal is slow to scroll text.
        if (progress.track == track_ && permille / 10 == permille_ / 10) {
            return;
        }
        track_ = progress.track;
        permille_ = permille;
        constexpr int kBarWidth = 20;
        const std::string counter =
            "[" + std::to_string(progress.track) + "/" + std::to_string(progress.trackCount) + "] ";
        const int filled = permille * kBarWidth / 1000;
        std::string tail = "  [" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
        const std::string percent = std::to_string(permille / 10);
        tail += std::string(3 - percent.size(), ' ') + percent + "%";
        // The name takes what is left of the line, cut at a whole character.
        const int room = std::max(8, columns_ - 1 - static_cast<int>(counter.size() + tail.size()));
        out_ << '\r' << counter << FitName(progress.trackName, static_cast<std::size_t>(room)) << tail
             << "\x1b[K";
        out_.flush();
        drawn_ = true;
    }

    // Ends the line, so that what is written next starts on its own.
    void Finish() {
        if (drawn_) {
            out_ << "\n";
            out_.flush();
            drawn_ = false;
        }
    }

private:
    // Up to `room` characters of UTF-8 text, padded with blanks so the bar stays put.
    static std::string FitName(std::string_view name, std::size_t room) {
        std::string fitted;
        std::size_t characters = 0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const bool starts = (static_cast<unsigned char>(name[k]) & 0xC0) != 0x80;
            if (starts && ++characters > room) {
                break;
            }
            fitted += name[k];
        }
        if (characters < room) {
            fitted.append(room - characters, ' ');
        }
        return fitted;
    }

    std::ostream& out_;
    int columns_;
    std::size_t track_ = 0;
    int permille_ = -1;
    bool drawn_ = false;
};

// True when both names lead to the same file, existing or not.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) {
        return true;
    }
    const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && left == right;
}

// Adds one track as the window would; false when it was refused.
bool AddTrack(std::vector<ListEntry>& tracks, const std::string& path, const std::optional<std::string>& name,
              const std::optional<std::string>& condition, std::int32_t duration, float volume,
              std::ostream& err) {
    CheckedTrack prepared = CheckTrack({path, name, condition, duration, volume});
    for (const std::string& message : prepared.messages) {
        err << message << "\n";
    }
    if (!prepared.entry) {
        return false;
    }
    tracks.push_back(std::move(*prepared.entry));
    return true;
}

int Build(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
          const Environment& environment) {
    const BuildOptions options = ParseBuild(arguments);

    // The package goes to a temporary file and is renamed over --out at the end: that
    // must never land on one of the inputs.
    std::vector<std::string> inputs = options.wemFiles;
    if (options.list) {
        inputs.push_back(*options.list);
    }
    for (const std::string& input : inputs) {
        if (SameFile(*options.out, input)) {
            err << "The package can't be written over its input file " << input << ".\n";
            return kExitFailure;
        }
    }

    std::vector<ListEntry> tracks;
    std::size_t refused = 0;
    std::size_t requested = 0;
    if (options.list) {
        const StationListContents contents = ReadListFile(*options.list, environment.symbols);
        for (const std::string& problem : contents.problems) {
            err << problem << "\n";
        }
        refused += contents.problems.size();
        requested += contents.problems.size();
        for (const TrackRequest& track : contents.tracks) {
            ++requested;
            if (SameFile(*options.out, track.FileName)) {
                err << "The package can't be written over its input file " << track.FileName << ".\n";
                return kExitFailure;
            }
            if (!AddTrack(tracks, track.FileName, track.Name, track.Condition, track.Duration, track.Volume,
                          err)) {
                ++refused;
            }
        }
    } else {
        for (const std::string& file : options.wemFiles) {
            ++requested;
            if (!AddTrack(tracks, file, std::nullopt, std::nullopt, -1, kDefaultVolume, err)) {
                ++refused;
            }
        }
    }
    // The window leaves a refused track out of its list; a package built here without
    // it would look complete, so nothing is written instead.
    if (refused > 0) {
        err << refused << " of " << requested << " tracks could not be added; no package was written.\n";
        return kExitFailure;
    }
    if (const auto refusal = CheckStationList(tracks.size(), *options.type)) {
        err << *refusal << "\n";
        return kExitFailure;
    }

    PackageRequest request;
    request.gameCode = *options.gameCode;
    request.type = *options.type;
    request.tracks = tracks;
    request.symbols = environment.symbols;
    request.targetPath = *options.out;
    BuildControl control;
    control.cancel = environment.cancel;
    control.threads = options.threads.value_or(0);
    ProgressLine bar(out, environment.terminalColumns);
    switch (environment.progress) {
    case ProgressStyle::None:
        break;
    case ProgressStyle::Lines:
        control.progress = [&out, last = std::size_t{0}](const BuildProgress& progress) mutable {
            if (progress.track != last) {
                last = progress.track;
                out << "[" << progress.track << "/" << progress.trackCount << "] " << progress.trackName
                    << "\n";
                out.flush();
            }
        };
        break;
    case ProgressStyle::Bar:
        control.progress = [&bar](const BuildProgress& progress) { bar.Show(progress); };
        break;
    }
    const BuildResult result = BuildPackage(request, control);
    bar.Finish();
    switch (result.outcome) {
    case BuildOutcome::Saved:
        out << result.message << "\n";
        return kExitSuccess;
    case BuildOutcome::Cancelled:
        err << result.message << "\n";
        return kExitCancelled;
    case BuildOutcome::Refused:
    case BuildOutcome::Failed:
        break;
    }
    err << result.message << "\n";
    return kExitFailure;
}

int Info(std::span<const std::string> files, std::ostream& out, std::ostream& err) {
    if (files.empty()) {
        throw UsageError{"Give one or more WEM files."};
    }
    int status = kExitSuccess;
    bool first = true;
    for (const std::string& file : files) {
        const CheckedTrack prepared = CheckTrack({file, std::nullopt, std::nullopt, -1, kDefaultVolume});
        for (const std::string& message : prepared.messages) {
            err << message << "\n";
        }
        if (!prepared.entry) {
            status = kExitFailure;
            continue;
        }
        if (!first) {
            out << "\n";
        }
        first = false;
        out << prepared.entry->Tooltip;
        if (!prepared.entry->Tooltip.empty() && prepared.entry->Tooltip.back() != '\n') {
            out << "\n";
        }
    }
    return status;
}

} // namespace

int Run(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
        const Environment& environment) {
    try {
        if (arguments.empty()) {
            throw UsageError{"Say what to do: build, info or --help."};
        }
        const std::string& command = arguments[0];
        if (command == "--help" || command == "-h" || command == "help") {
            out << kHelp;
            return kExitSuccess;
        }
        if (command == "build") {
            return Build(arguments.subspan(1), out, err, environment);
        }
        if (command == "info") {
            return Info(arguments.subspan(1), out, err);
        }
        throw UsageError{"Unknown command " + command + "."};
    } catch (const UsageError& usage) {
        err << "wavelore-pack: " << usage.text << "\nTry wavelore-pack --help.\n";
        return kExitUsage;
    } catch (const std::exception& error) {
        err << "wavelore-pack: " << error.what() << "\n";
        return kExitFailure;
    }
}

} // namespace wavelore_pack
