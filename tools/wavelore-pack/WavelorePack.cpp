#include "WavelorePack.h"

#include "AudioCommands.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ConvertCommand.h"
#include "InputFiles.h"
#include "ListFileReader.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "UnpackCommand.h"
#include "audio/Loudness.h"
#include "package/Games.h"
#include "package/PackageBuilder.h"
#include "package/PackageError.h"
#include "package/PackageType.h"
#include "stationlist/core/NameText.h"
#include "stationlist/core/TrackCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

struct BuildOptions {
    std::optional<int> gameCode;
    std::optional<PackageType> type;
    std::optional<std::string> list;
    std::optional<std::string> out;
    std::optional<unsigned> threads;
    bool noLevel = false;              // converted tracks keep the default volume
    std::vector<std::string> wemFiles; // WEM or audio files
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

BuildOptions ParseBuild(std::span<const std::string> arguments) {
    BuildOptions options;
    WalkArguments(
        arguments, [&](const std::string& file) { options.wemFiles.push_back(file); },
        [&](Option& option) {
            const std::string& name = option.Name();
            if (name == "--game") {
                option.Once(options.gameCode, GameCode(option.Value()));
            } else if (name == "--type") {
                option.Once(options.type, Type(option.Value()));
            } else if (name == "--list") {
                option.Once(options.list, option.Value());
            } else if (name == "--out") {
                option.Once(options.out, option.Value());
            } else if (name == "--threads") {
                option.Once(options.threads, Threads(option.Value()));
            } else if (name == "--no-level") {
                option.Flag(options.noLevel);
            } else {
                option.Unknown();
            }
        });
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
        throw UsageError{"Give the tracks: --list FILE.xml or one or more WEM or audio files."};
    }
    // A zip is written with seeks back to its headers, so a package never goes to a pipe;
    // and a track is a file the package names.
    if (options.out == "-") {
        throw UsageError{
            "A package can't be written to standard output: name the file (./- for a file named -)."};
    }
    RefuseStandardInput(options.wemFiles, "a track");
    return options;
}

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

// Adds one track as the window would; false when it was refused. A track this program
// converted itself is `converted`: its only message when accepted, the recommendation of
// mono WEM files, does not apply to a file made stereo on purpose. That recommendation is
// given for files named on the command line (`newlyAdded`), as the window gives it for a
// file the user adds, not for the tracks of a list file.
bool AddTrack(std::vector<ListEntry>& tracks, const std::string& path, const std::optional<std::string>& name,
              const std::optional<std::string>& condition, std::int32_t duration, float volume,
              std::ostream& err, const Environment& environment, bool converted, bool newlyAdded) {
    TrackRequest request(path, name, condition, duration, volume);
    request.NewlyAdded = newlyAdded;
    CheckedTrack prepared = CheckTrack(request);
    if (!prepared.entry) {
        for (const std::string& reason : prepared.reasons) {
            PrintError(err, AboutFile(path, reason));
        }
        return false;
    }
    if (!converted) {
        for (const std::string& reason : prepared.reasons) {
            PrintWarning(err, environment, AboutFile(path, reason));
        }
    }
    tracks.push_back(std::move(*prepared.entry));
    return true;
}

struct ConvertedAudio {
    std::vector<bool> failed; // per request
    bool cancelled = false;
};

// Two audio files that became one converted file (the same file given twice, or two copies
// of one song) would be one file listed twice in the package: refused here, naming the
// files the user gave rather than the converted copy they never made.
void RefuseSameMusic(const std::vector<ConvertedTrack>& results, const std::vector<fs::path>& sources,
                     const std::vector<std::size_t>& audio, ConvertedAudio& converted, std::ostream& err) {
    std::map<std::string, std::vector<std::size_t>> byCopy; // converted file -> positions in `audio`
    std::vector<std::string> order;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        if (results[i].result.outcome != ConversionOutcome::Converted) {
            continue;
        }
        const std::string copy = results[i].wemPath.string();
        std::vector<std::size_t>& same = byCopy[copy];
        if (same.empty()) {
            order.push_back(copy);
        }
        same.push_back(i);
    }
    for (const std::string& copy : order) {
        const std::vector<std::size_t>& same = byCopy[copy];
        if (same.size() < 2) {
            continue;
        }
        std::vector<std::string> names;
        for (const std::size_t i : same) {
            if (std::find(names.begin(), names.end(), sources[i].string()) == names.end()) {
                names.push_back(sources[i].string());
            }
        }
        if (names.size() == 1) {
            PrintError(err, AboutFile(names.front(), "is listed " + std::to_string(same.size()) +
                                                         " times, and a package holds each file once; "
                                                         "remove the extra tracks"));
        } else {
            // About several files at once: no one path leads the line.
            std::string list;
            for (std::size_t k = 0; k < names.size(); ++k) {
                list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
            }
            PrintError(err, "the music files " + list +
                                " hold the same music, and a package holds each file once; "
                                "remove the extra tracks");
        }
        for (std::size_t k = 1; k < same.size(); ++k) {
            converted.failed[audio[same[k]]] = true;
        }
    }
}

// Converts the requests at `audio` into the folder of converted files and points them at
// their WEM files. Tracks named on the command line also get the name from their tags, their
// real length and, unless --no-level, the volume that levels their loudness; a list file's
// tracks keep what the list says.
ConvertedAudio ConvertAudioRequests(std::vector<TrackRequest>& requests,
                                    const std::vector<std::size_t>& audio, const BuildOptions& options,
                                    std::ostream& err, const Environment& environment) {
    ConvertedAudio converted;
    converted.failed.assign(requests.size(), false);
    if (environment.convertedFolder.empty()) {
        PrintError(err, "there is no folder for converted music: set HOME or XDG_DATA_HOME");
        for (const std::size_t k : audio) {
            converted.failed[k] = true;
        }
        return converted;
    }
    std::vector<fs::path> sources;
    sources.reserve(audio.size());
    std::vector<std::size_t> readable;
    for (const std::size_t k : audio) {
        // Reading a named pipe or a device could wait for ever.
        if (const auto problem = SpecialFileProblem(requests[k].FileName)) {
            PrintError(err, *problem);
            converted.failed[k] = true;
            continue;
        }
        sources.emplace_back(requests[k].FileName);
        readable.push_back(k);
    }
    const std::vector<ConvertedTrack> results = ConvertAll(
        sources,
        [&](std::size_t index, const ConversionControl& control) {
            return ConvertToFolder(sources[index], environment.convertedFolder, {}, control);
        },
        options.threads.value_or(0), err, environment);
    for (std::size_t i = 0; i < readable.size(); ++i) {
        TrackRequest& request = requests[readable[i]];
        const ConvertedTrack& track = results[i];
        switch (track.result.outcome) {
        case ConversionOutcome::Cancelled:
            converted.cancelled = true;
            continue;
        case ConversionOutcome::Failed:
            PrintError(err, AboutFile(request.FileName, track.result.message));
            converted.failed[readable[i]] = true;
            continue;
        case ConversionOutcome::Converted:
            break;
        }
        std::string loudness = "no measurable loudness";
        if (track.result.loudness) {
            loudness = LoudnessText(*track.result.loudness, environment.symbols);
        }
        if (!track.result.warning.empty()) {
            PrintWarning(err, environment, AboutFile(request.FileName, track.result.warning));
        }
        std::string line =
            (track.reused ? "Converted before: " : "Converted: ") + request.FileName + " (" + loudness;
        if (!options.list) {
            const TrackRequest fresh = ConvertedTrackRequest(request.FileName, track, !options.noLevel);
            request.Name = fresh.Name;
            request.Duration = fresh.Duration;
            request.Volume = fresh.Volume;
            line += ", volume " + FormatFloat(request.Volume, environment.symbols) + " dB";
        }
        request.FileName = track.wemPath.string();
        // Progress, like the lines of the conversion itself: the result is the package.
        if (!environment.quiet) {
            err << EscapedBytes(line) << ")\n";
        }
    }
    RefuseSameMusic(results, sources, readable, converted, err);
    return converted;
}

} // namespace

int Build(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
          const Environment& environment) {
    const BuildOptions options = ParseBuild(arguments);

    // The package goes to a temporary file and is renamed over --out at the end: that
    // must never land on one of the inputs.
    std::vector<std::string> inputs = options.wemFiles;
    if (options.list && *options.list != "-") {
        inputs.push_back(*options.list);
    }
    for (const std::string& input : inputs) {
        if (SameFile(*options.out, input)) {
            PrintError(err, AboutFile(input, "the package can't be written over its own input file"));
            return kExitFailure;
        }
    }

    std::vector<TrackRequest> requests;
    std::size_t refused = 0;
    std::size_t requested = 0;
    if (options.list) {
        StationListContents contents = *options.list == "-"
                                           ? ReadListFromStream(environment.in, environment.symbols)
                                           : ReadListFile(*options.list, environment.symbols);
        for (const std::string& problem : contents.problems) {
            PrintError(err, problem);
        }
        refused += contents.problems.size();
        requested += contents.problems.size();
        for (const TrackRequest& track : contents.tracks) {
            if (SameFile(*options.out, track.FileName)) {
                PrintError(err,
                           AboutFile(track.FileName, "the package can't be written over its own input file"));
                return kExitFailure;
            }
        }
        requests = std::move(contents.tracks);
        // As the window does: a converted file that is gone, or plainly changed since it was
        // made, is made again from the music it came from, when that is still there.
        for (TrackRequest& track : requests) {
            std::error_code error;
            if ((!fs::is_regular_file(track.FileName, error) || ConvertedCopyChanged(track.FileName)) &&
                track.Source && fs::is_regular_file(*track.Source, error)) {
                track.FileName = *track.Source;
            }
        }
    } else {
        for (const std::string& file : options.wemFiles) {
            requests.emplace_back(file, std::nullopt, std::nullopt, -1, kDefaultVolume);
        }
    }

    // Audio files become WEM files in the folder of converted files first, as in the window.
    std::vector<std::size_t> audio;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        if (HasAudioExtension(requests[k].FileName)) {
            audio.push_back(k);
        }
    }
    std::vector<bool> isAudio(requests.size(), false);
    for (const std::size_t k : audio) {
        isAudio[k] = true;
    }
    std::vector<bool> failedAudio(requests.size(), false);
    if (!audio.empty()) {
        const ConvertedAudio converted = ConvertAudioRequests(requests, audio, options, err, environment);
        if (converted.cancelled) {
            PrintError(err, "building was interrupted while converting; no package was written");
            return kExitCancelled;
        }
        failedAudio = converted.failed;
    }

    std::vector<ListEntry> tracks;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        const TrackRequest& track = requests[k];
        ++requested;
        if (failedAudio[k] || !AddTrack(tracks, track.FileName, track.Name, track.Condition, track.Duration,
                                        track.Volume, err, environment, isAudio[k], !options.list)) {
            ++refused;
        }
    }
    // The window leaves a refused track out of its list; a package built here without
    // it would look complete, so nothing is written instead.
    if (refused > 0) {
        PrintError(err, std::to_string(refused) + " of " + std::to_string(requested) +
                            " tracks could not be added; no package was written");
        return kExitFailure;
    }
    if (const auto refusal = CheckStationList(tracks.size(), *options.type)) {
        PrintError(err, *refusal);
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
    ProgressLine bar(err, environment.terminalColumns);
    switch (environment.quiet ? ProgressStyle::None : environment.progress) {
    case ProgressStyle::None:
        break;
    case ProgressStyle::Lines:
        control.progress = [&err, last = std::size_t{0}](const BuildProgress& progress) mutable {
            if (progress.track != last) {
                last = progress.track;
                err << "[" << progress.track << "/" << progress.trackCount << "] "
                    << EscapedBytes(progress.trackName) << "\n";
                err.flush();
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
    case BuildOutcome::Saved: {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(*options.out, error);
        out << EscapedBytes(*options.out) << ": " << tracks.size()
            << (tracks.size() == 1 ? " track, " : " tracks, ") << (error ? 0 : size) << " bytes\n";
        return kExitSuccess;
    }
    case BuildOutcome::Cancelled:
        PrintError(err, result.message);
        return kExitCancelled;
    case BuildOutcome::Refused:
    case BuildOutcome::Failed:
        break;
    }
    PrintError(err, result.message);
    return kExitFailure;
}

fs::path ConvertedFolderOf(const char* xdgDataHome, const char* home) {
    // Qt's data location: the XDG variable when it holds an absolute path, else the home's
    // .local/share, then the application's name (it has no organisation name).
    fs::path data;
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) {
        data = xdgDataHome;
    } else if (home != nullptr && *home != '\0') {
        data = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return data / "Wavelore" / "converted";
}

ProgressStyle ProgressStyleFor(bool stderrIsTerminal, const char* term) {
    if (!stderrIsTerminal || term == nullptr || *term == '\0' || std::string_view(term) == "dumb") {
        return ProgressStyle::Lines;
    }
    return ProgressStyle::Bar;
}

int Run(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
        const Environment& environment) {
    Environment settings = environment;
    std::string commandName;
    try {
        // Options before the command.
        std::size_t k = 0;
        for (; k < arguments.size(); ++k) {
            const std::string& argument = arguments[k];
            if (argument == "-q" || argument == "--quiet") {
                settings.quiet = true;
            } else if (argument == "-h" || argument == "--help") {
                out << Overview();
                return kExitSuccess;
            } else if (argument == "-V" || argument == "--version") {
                out << VersionLine() << "\n";
                return kExitSuccess;
            } else if (argument.starts_with('-')) {
                throw UsageError{"Unknown option " + argument + "."};
            } else {
                break;
            }
        }
        if (k == arguments.size()) {
            throw UsageError{"Say what to do: build, convert, info, decode, unpack, cache or help."};
        }
        const Command* command = FindCommand(arguments[k]);
        if (command == nullptr) {
            throw UsageError{"Unknown command " + arguments[k] + "."};
        }
        commandName = command->name;
        // -h and -q mean the same to every command, up to a "--" after which only files follow.
        std::vector<std::string> rest;
        bool onlyFiles = false;
        for (++k; k < arguments.size(); ++k) {
            const std::string& argument = arguments[k];
            if (!onlyFiles && (argument == "-h" || argument == "--help")) {
                out << command->usage;
                return kExitSuccess;
            }
            if (!onlyFiles && (argument == "-q" || argument == "--quiet")) {
                settings.quiet = true;
                continue;
            }
            onlyFiles = onlyFiles || argument == "--";
            rest.push_back(argument);
        }
        return command->run(rest, out, err, settings);
    } catch (const UsageError& usage) {
        const std::string help = commandName.empty()
                                     ? std::string(kProgramName) + " --help"
                                     : std::string(kProgramName) + " " + commandName + " --help";
        PrintError(err, usage.text + " See '" + help + "'.");
        return kExitUsage;
    } catch (const std::exception& error) {
        PrintError(err, error.what());
        return kExitFailure;
    }
}

} // namespace wavelore_pack
