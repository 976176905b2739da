/*
 * Implements the unpack command and the package side of info. Unpack reads its arguments and opens
 * the package with PackageReader. It refuses to replace an existing list file unless forced,
 * extracts the tracks into a folder, then writes a station list that pairs each extracted file
 * with its track's name, volume, duration and condition. DescribePackage reads the same contents
 * and prints them as a table. LooksLikePackage decides, from the extension or the first bytes,
 * whether info takes that path.
 */
#include "UnpackCommand.h"

#include "CommandLine.h"
#include "Messages.h"
#include "package/Games.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/StationListFile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

struct UnpackOptions {
    std::optional<std::string> package;
    std::optional<std::string> outDir;
    bool force = false;
};

// Exactly one positional argument is taken as the package: a second one throws UsageError as soon
// as it is met, and having none throws after the walk.
UnpackOptions ParseUnpack(std::span<const std::string> arguments) {
    UnpackOptions options;
    WalkArguments(
        arguments,
        [&](const std::string& file) {
            if (options.package) {
                throw UsageError{"Give one package to unpack."};
            }
            options.package = file;
        },
        [&](Option& option) {
            if (option.Name() == "--out-dir") {
                option.Once(options.outDir, option.Value());
            } else if (option.Name() == "--force") {
                option.Flag(options.force);
            } else {
                option.Unknown();
            }
        });
    if (!options.package) {
        throw UsageError{"Give the package to unpack: wavelore-pack unpack FILE.qpk."};
    }
    RefuseStandardInput({*options.package}, "a package");
    return options;
}

// An unrecognised code still gives readable text, so such a package can be described instead of
// stopping here.
std::string GameTitle(int code) {
    switch (code) {
    case kGameFarCry5:
        return "Far Cry 5";
    case kGameFarCryNewDawn:
        return "Far Cry New Dawn";
    case kGameFarCry6:
        return "Far Cry 6";
    default:
        return "an unknown game";
    }
}

std::string TypeText(PackageType type) {
    return type == PackageType::New ? "New" : "Legacy";
}

// Minutes and zero-padded seconds, never wrapped into hours: 125 gives "2:05" and 3725 gives
// "62:05".
std::string Length(std::int32_t seconds) {
    const std::string rest = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (rest.size() < 2 ? "0" : "") + rest;
}

// Text already at or beyond the width comes back unchanged and is never cut.
std::string PaddedLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

} // namespace

int Unpack(std::span<const std::string> arguments, std::ostream& out, std::ostream& /*err*/,
           const Environment& environment) {
    const UnpackOptions options = ParseUnpack(arguments);
    const PackageReader reader(*options.package);
    // Without --out-dir the folder is the package name minus its extension, relative to the
    // working directory: songs.qpk unpacks into songs.
    const fs::path folder = options.outDir ? fs::path(*options.outDir) : fs::path(*options.package).stem();
    const fs::path listFile = folder / kStationListFileName;
    std::error_code error;
    // symlink_status makes a dangling symlink at that name count as existing too. If the status
    // can't be read, error is set and the check reads as absent.
    if (!options.force && fs::exists(fs::symlink_status(listFile, error))) {
        throw PackageError(
            AboutFile(listFile.string(), "already exists (--force replaces it, or give another --out-dir)"));
    }
    // The loop below pairs files[k] with Contents().tracks[k], so it depends on one path per track
    // in package order.
    std::vector<fs::path> files = reader.ExtractTracks(folder);
    std::vector<ListEntry> tracks;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const PackageTrack& track = reader.Contents().tracks[k];
        ListEntry entry;
        // Absolute, normalised paths keep the list usable whatever directory it is read from
        // later.
        entry.FileName = fs::absolute(files[k], error).lexically_normal().string();
        entry.Name = track.name;
        entry.Volume = track.volume;
        entry.Duration = track.duration;
        entry.Condition = track.condition;
        tracks.push_back(std::move(entry));
    }
    const SaveOutcome saved = WriteStationList(listFile, tracks, environment.symbols);
    if (!saved.saved) {
        // A failed save becomes a PackageError carrying the save's own message.
        throw PackageError(saved.error);
    }
    const PackageContents& contents = reader.Contents();
    out << "Unpacked " << contents.tracks.size() << (contents.tracks.size() == 1 ? " track" : " tracks")
        << " of a " << GameTitle(contents.gameCode) << " " << TypeText(contents.type) << " package into "
        << folder.string()
        << ".\nBuild it again with: wavelore-pack build --game fc5|fcnd|fc6 --type new|legacy "
        << "--list " << listFile.string() << " --out FILE.qpk\n";
    return kExitSuccess;
}

// The extension is lowercased one ASCII letter at a time, so .QPK matches too. Otherwise the first
// four bytes are compared with the zip local file header signature, and a file shorter than four
// bytes fails the read and counts as no package.
bool LooksLikePackage(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".qpk") {
        return true;
    }
    // Only a regular file is looked into: a named pipe would make this wait for ever.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    char start[4] = {};
    return file.read(start, sizeof start) && std::string_view(start, 4) == std::string_view("PK\x03\x04", 4);
}

void DescribePackage(const std::string& path, std::ostream& out, const NumberSymbols& symbols) {
    const PackageReader reader(path);
    const PackageContents& contents = reader.Contents();
    out << path << ": a " << TypeText(contents.type) << " package for " << GameTitle(contents.gameCode)
        << ", " << contents.tracks.size() << (contents.tracks.size() == 1 ? " track" : " tracks") << "\n";
    // The header row is measured along with the tracks, so each column is at least as wide as its
    // title.
    std::vector<std::vector<std::string>> rows{{"#", "Volume", "Length", "Hours", "Name"}};
    for (std::size_t k = 0; k < contents.tracks.size(); ++k) {
        const PackageTrack& track = contents.tracks[k];
        rows.push_back({std::to_string(k + 1), FormatFloat(track.volume, symbols) + " dB",
                        Length(track.duration), TextCond(track.condition), track.name});
    }
    // Only the first four columns are sized. The name comes last unpadded, so a long name never
    // widens the other columns.
    std::vector<std::size_t> widths(4, 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    // The number, volume and length are right-aligned, and the hours text is left-aligned.
    for (const auto& row : rows) {
        out << "  " << PaddedLeft(row[0], widths[0]) << "  " << PaddedLeft(row[1], widths[1]) << "  "
            << PaddedLeft(row[2], widths[2]) << "  " << PaddedRight(row[3], widths[3]) << "  " << row[4]
            << "\n";
    }
}

} // namespace wavelore_pack
