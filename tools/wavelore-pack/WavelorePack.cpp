#include "WavelorePack.h"

#include "AudioCommands.h"
#include "CommandLine.h"
#include "ConvertCommand.h"
#include "InputFiles.h"
#include "ListFileReader.h"
#include "ProgressLine.h"
#include "UnpackCommand.h"
#include "audio/Loudness.h"
#include "package/Games.h"
#include "package/PackageBuilder.h"
#include "package/PackageError.h"
#include "package/PackageType.h"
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

// The unpack command's usage line and paragraph come from its own file.
std::string HelpText() {
    const std::string_view unpack = kUnpackUsage;
    const std::size_t paragraph = unpack.find("\n\n");
    return std::string(R"(Usage:
  wavelore-pack build --game fc5|fcnd|fc6 --type new|legacy --out FILE.qpk [--threads N]
                      [--no-level] (--list FILE.xml | FILE ...)
  wavelore-pack convert FILE ... [--out-dir DIR] [--quality Q] [--mono] [--threads N] [--force]
  wavelore-pack info FILE.wem|FILE.qpk ...
  wavelore-pack decode FILE.wem [-o OUT.wav] [--float] [--force]
)") + std::string(unpack.substr(0, paragraph + 1)) +
           R"(  wavelore-pack --help

build   Writes a radio station package. The tracks come from a station list file
        (--list, the format the window keeps beside the program) or from WEM files,
        which get the defaults of a picked file: their file name as name, -8 dB,
        their own length, every hour of the day. Every track is checked as the window
        checks it; if one is refused, nothing is written.
        Audio files (.wav .flac .mp3 .ogg .opus .aif .aiff) are converted to WEM
        first, into the same folder of converted music the window uses, where a
        song converted before is found again. They are named from their tags and
        get a volume that makes them play as loud as each other (-8 dB for a track
        of -14 LUFS); --no-level gives them -8 dB instead.
        New packages hold up to 900 tracks (30 stations, not for co-op), Legacy
        packages up to 90 (10 stations, co-op works when both players pick the same
        station). An earlier file at --out is replaced only once the new package is
        complete; the input files are never written.
        --threads N compresses and converts on N threads (default: one per core);
        the package is the same for every N.
convert Converts audio files (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus) to WEM files of
        the same names beside them, or in --out-dir. Stereo stays stereo and more
        channels are mixed down to it (--mono mixes to one); 44.1 and 48 kHz are
        kept, other rates become 48 kHz. --quality is the Vorbis quality, 0.0 to
        1.0 (default 0.6 for stereo, 0.9 for mono). Existing files are replaced only
        with --force, and two inputs that would get the same output name are
        refused before anything is converted.
info    Prints what the window's tooltip says about each WEM file, or why it is refused,
        then whether the file can be decoded and its loudness (EBU R128). For a
        package (.qpk) it prints the game, the type and each track's volume, length,
        play hours and name.
)" + std::string(unpack.substr(paragraph + 2)) +
           R"(decode  Writes the audio of a WEM file as a WAV file: 16-bit, or 32-bit float with
        --float. -o names the WAV file (default: the WEM's name with .wav); an existing
        file is replaced only with --force.

Numbers in list files and in the package are read and written in the locale of the
environment (LC_ALL, LC_NUMERIC, LANG), as the window does.

Exit status: 0 on success, 1 when a check or the build fails, 2 for a wrong command
line, 130 when interrupted (Ctrl+C), 143 when terminated (SIGTERM); an interrupted
build leaves no file behind.
)";
}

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
              std::ostream& err, bool converted, bool newlyAdded) {
    TrackRequest request(path, name, condition, duration, volume);
    request.NewlyAdded = newlyAdded;
    CheckedTrack prepared = CheckTrack(request);
    if (!(converted && prepared.entry)) {
        for (const std::string& message : prepared.messages) {
            err << message << "\n";
        }
    }
    if (!prepared.entry) {
        return false;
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
            err << "The music file " << names.front() << " is listed " << same.size()
                << " times, and a package holds each file once. Remove the extra tracks.\n";
        } else {
            std::string list;
            for (std::size_t k = 0; k < names.size(); ++k) {
                list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
            }
            err << "The music files " << list
                << " hold the same music, and a package holds each file once. Remove the extra tracks.\n";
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
                                    std::ostream& out, std::ostream& err, const Environment& environment) {
    ConvertedAudio converted;
    converted.failed.assign(requests.size(), false);
    if (environment.convertedFolder.empty()) {
        err << "There is no folder for converted music: set HOME or XDG_DATA_HOME.\n";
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
            err << *problem << "\n";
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
        options.threads.value_or(0), out, environment);
    for (std::size_t i = 0; i < readable.size(); ++i) {
        TrackRequest& request = requests[readable[i]];
        const ConvertedTrack& track = results[i];
        switch (track.result.outcome) {
        case ConversionOutcome::Cancelled:
            converted.cancelled = true;
            continue;
        case ConversionOutcome::Failed:
            err << request.FileName << " " << track.result.message << ".\n";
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
            err << request.FileName << " " << track.result.warning << ".\n";
        }
        out << (track.reused ? "Converted before: " : "Converted: ") << request.FileName << " (" << loudness;
        if (!options.list) {
            const TrackRequest fresh = ConvertedTrackRequest(request.FileName, track, !options.noLevel);
            request.Name = fresh.Name;
            request.Duration = fresh.Duration;
            request.Volume = fresh.Volume;
            out << ", volume " << FormatFloat(request.Volume, environment.symbols) << " dB";
        }
        request.FileName = track.wemPath.string();
        out << ")\n";
    }
    RefuseSameMusic(results, sources, readable, converted, err);
    return converted;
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

    std::vector<TrackRequest> requests;
    std::size_t refused = 0;
    std::size_t requested = 0;
    if (options.list) {
        StationListContents contents = ReadListFile(*options.list, environment.symbols);
        for (const std::string& problem : contents.problems) {
            err << problem << "\n";
        }
        refused += contents.problems.size();
        requested += contents.problems.size();
        for (const TrackRequest& track : contents.tracks) {
            if (SameFile(*options.out, track.FileName)) {
                err << "The package can't be written over its input file " << track.FileName << ".\n";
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
        const ConvertedAudio converted =
            ConvertAudioRequests(requests, audio, options, out, err, environment);
        if (converted.cancelled) {
            err << "Building was interrupted while converting; no package was written.\n";
            return kExitCancelled;
        }
        failedAudio = converted.failed;
    }

    std::vector<ListEntry> tracks;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        const TrackRequest& track = requests[k];
        ++requested;
        if (failedAudio[k] || !AddTrack(tracks, track.FileName, track.Name, track.Condition, track.Duration,
                                        track.Volume, err, isAudio[k], !options.list)) {
            ++refused;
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

// The arguments that name files: "--" ends the options, so "-x.wem" can follow it.
std::vector<std::string> InfoFiles(std::span<const std::string> arguments) {
    std::vector<std::string> files;
    bool onlyFiles = false;
    for (const std::string& argument : arguments) {
        if (!onlyFiles && argument == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && argument.size() > 1 && argument[0] == '-') {
            throw UsageError{"Unknown option " + argument + "."};
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        throw UsageError{"Give one or more WEM files or packages."};
    }
    return files;
}

bool AsksForHelp(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            return false;
        }
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

int Info(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
         const NumberSymbols& symbols, const std::atomic<bool>* cancel) {
    const std::vector<std::string> files = InfoFiles(arguments);
    int status = kExitSuccess;
    bool first = true;
    for (const std::string& file : files) {
        if (LooksLikePackage(file)) {
            if (!first) {
                out << "\n";
            }
            first = false;
            try {
                DescribePackage(file, out, symbols);
            } catch (const PackageError& error) {
                err << error.what() << "\n";
                status = kExitFailure;
            }
            continue;
        }
        TrackRequest request(file, std::nullopt, std::nullopt, -1, kDefaultVolume);
        request.NewlyAdded = true;
        const CheckedTrack prepared = CheckTrack(request);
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
        const auto lines = AudioInfoLines(file, symbols, cancel);
        if (!lines) {
            err << "Interrupted; the files after " << file << " were not looked at.\n";
            return kExitCancelled;
        }
        out << *lines;
    }
    return status;
}

} // namespace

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

int Run(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
        const Environment& environment) {
    try {
        if (arguments.empty()) {
            throw UsageError{"Say what to do: build, convert, unpack, info, decode or --help."};
        }
        const std::string& command = arguments[0];
        if (command == "--help" || command == "-h" || command == "help") {
            out << HelpText();
            return kExitSuccess;
        }
        if ((command == "build" || command == "info" || command == "unpack") &&
            AsksForHelp(arguments.subspan(1))) {
            out << HelpText();
            return kExitSuccess;
        }
        if (command == "build") {
            return Build(arguments.subspan(1), out, err, environment);
        }
        if (command == "convert") {
            return Convert(arguments.subspan(1), out, err, environment);
        }
        if (command == "info") {
            return Info(arguments.subspan(1), out, err, environment.symbols, environment.cancel);
        }
        if (command == "decode") {
            return Decode(arguments.subspan(1), out, err, environment.cancel);
        }
        if (command == "unpack") {
            return Unpack(arguments.subspan(1), out, environment);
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
