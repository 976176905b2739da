/*
 * Runs the info command. Packages go to DescribePackage. Every other file is checked by
 * CheckTrack, its WEM facts are read, and unless --no-loudness is given it is decoded by
 * MeasureAll on all cores. All measuring finishes before anything is printed, so a cancel leaves
 * the output empty. Output is plain text per file, or, with --json, one object keyed by absolute
 * path. Warnings and errors go to stderr in both modes. Any rejected WEM file or unreadable
 * package makes the exit status a failure.
 */
#include "AudioCommands.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Messages.h"
#include "UnpackCommand.h"
#include "audio/Loudness.h"
#include "package/PackageError.h"
#include "stationlist/core/NameText.h"
#include "stationlist/core/TrackCheck.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool noLoudness = false;
    bool json = false;
};

// One file as info sees it.
struct FileInfo {
    // Without an entry, the file was rejected and reasons holds why. With one, reasons holds
    // warnings.
    CheckedTrack checked;
    WEMFile::Facts facts;
    WemLoudness loudness; // measured unless --no-loudness
};

// Decodes every accepted file on all cores: each one is decoded whole, one thread each.
// False when `cancel` was set before every file was measured.
bool MeasureAll(std::vector<FileInfo>& infos, const std::vector<std::string>& files,
                const std::atomic<bool>* cancel) {
    // Indices into infos and files alike, which run in parallel.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&]() {
        for (std::size_t k = next++; k < infos.size() && !stopped; k = next++) {
            // Only accepted files are decoded; packages and rejected files keep a default,
            // unmeasured loudness.
            if (infos[k].checked.entry) {
                infos[k].loudness = MeasureWemLoudness(files[k], cancel);
                // One file reporting a stop makes every worker take no new file.
                if (infos[k].loudness.stopped) {
                    stopped = true;
                }
            }
        }
    };
    // At least one thread, and never more than there are files.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), infos.size());
    std::vector<std::jthread> workers;
    for (std::size_t k = 1; k < threads; ++k) {
        workers.emplace_back(work);
    }
    work();
    // Joins every worker before stopped is read.
    workers.clear();
    return !stopped;
}

// JSON text: quotes, backslashes and control characters escaped; bytes that are no UTF-8
// were made into \xNN text first, so the result is always valid UTF-8.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    // Escaping bytes first turns invalid UTF-8 into ASCII text, so the loop only has ASCII escapes
    // left to add.
    for (const char c : EscapedBytes(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A number as JSON has it, whatever the locale: the shortest text that reads back the same.
std::string JsonNumber(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars ignores the locale, so the decimal point is always ".". If the text does not fit,
    // the field becomes null.
    return error == std::errc() ? std::string(text, end) : "null";
}

std::string JsonObject(const FileInfo& info, bool withLoudness) {
    // A rejected file becomes {"error": ...} with its reasons joined by "; ".
    if (!info.checked.entry) {
        std::string reasons;
        for (const std::string& reason : info.checked.reasons) {
            reasons += (reasons.empty() ? "" : "; ") + reason;
        }
        return "{\"error\": " + JsonString(reasons) + "}";
    }
    const WEMFile::Facts& facts = info.facts;
    std::string json = "{\"name\": " + JsonString(info.checked.entry->Name);
    json += ", \"byteOrder\": " + std::string(facts.bigEndian ? "\"RIFX\"" : "\"RIFF\"");
    json += ", \"channels\": " + std::to_string(facts.channels);
    json += ", \"sampleRate\": " + std::to_string(facts.sampleRate);
    json += ", \"bitsPerSecond\": " + std::to_string(facts.bitsPerSecond);
    json += ", \"samples\": " + std::to_string(facts.samples);
    json += ", \"seconds\": " + std::to_string(TrackSeconds(facts.samples, facts.sampleRate));
    // A loop is written as a two-number array of its start and end, or as null when there is none.
    json += ", \"loop\": " + (facts.loop ? "[" + std::to_string(facts.loop->first) + ", " +
                                               std::to_string(facts.loop->second) + "]"
                                         : std::string("null"));
    json += ", \"packetHeaderBytes\": " + std::to_string(facts.packetHeaderBytes);
    json += ", \"fullSetupHeader\": " + std::string(facts.fullSetup ? "true" : "false");
    json += ", \"warnings\": [";
    for (std::size_t k = 0; k < info.checked.reasons.size(); ++k) {
        json += (k == 0 ? "" : ", ") + JsonString(info.checked.reasons[k]);
    }
    json += "]";
    if (withLoudness) {
        // An empty decode error counts as decodable.
        const bool decodable = info.loudness.error.empty();
        json += ", \"decodable\": " + std::string(decodable ? "true" : "false");
        json += ", \"decodeError\": " + (decodable ? std::string("null") : JsonString(info.loudness.error));
        // Rounded to hundredths: -14.237 gives round(-1423.7) = -1424, so -14.24.
        json +=
            ", \"loudness\": " + (info.loudness.lufs ? JsonNumber(std::round(*info.loudness.lufs * 100) / 100)
                                                     : std::string("null"));
    }
    return json + "}";
}

// Falls back to the name as given when the current folder can't be read.
std::string AbsolutePath(const std::string& file) {
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    return error ? file : absolute.lexically_normal().string();
}

} // namespace

int Info(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
         const Environment& environment) {
    InfoOptions options;
    WalkArguments(
        arguments, [&](const std::string& file) { options.files.push_back(file); },
        [&](Option& option) {
            if (option.Name() == "--no-loudness") {
                option.Flag(options.noLoudness);
            } else if (option.Name() == "--json") {
                option.Flag(options.json);
            } else {
                option.Unknown();
            }
        });
    if (options.files.empty()) {
        throw UsageError{"Give one or more WEM files or packages."};
    }
    RefuseStandardInput(options.files, "a WEM file or package");

    // Decided for every file before any work, so a package named with --json is refused before
    // anything is measured.
    std::vector<bool> isPackage(options.files.size(), false);
    for (std::size_t k = 0; k < options.files.size(); ++k) {
        isPackage[k] = LooksLikePackage(options.files[k]);
        // The JSON fields describe one WEM file; a package has none of them.
        if (isPackage[k] && options.json) {
            throw UsageError{"--json describes WEM files only, and " + EscapedBytes(options.files[k]) +
                             " is a package; leave out --json to list its tracks."};
        }
    }

    std::vector<FileInfo> infos(options.files.size());
    for (std::size_t k = 0; k < options.files.size(); ++k) {
        if (isPackage[k]) {
            continue;
        }
        const std::string& file = options.files[k];
        // Checked as a track; the request marks it newly added so that a stereo file draws a
        // remark.
        TrackRequest request(file, std::nullopt, std::nullopt, -1, kDefaultVolume);
        request.NewlyAdded = true; // named on the command line: a stereo file is worth a word
        infos[k].checked = CheckTrack(request);
        if (infos[k].checked.entry) {
            WEMFile wem;
            // If the WEM does not load, facts keep their defaults while the checked entry still
            // stands.
            if (wem.LoadWEM(file)) {
                infos[k].facts = wem.Info();
            }
        }
    }
    if (!options.noLoudness && !MeasureAll(infos, options.files, environment.cancel)) {
        PrintError(err, "interrupted; nothing was printed");
        return kExitCancelled;
    }

    // Set only for rejected WEM files here; a package that fails to read sets it further down.
    int status = kExitSuccess;
    for (std::size_t k = 0; k < infos.size(); ++k) {
        if (!isPackage[k] && !infos[k].checked.entry) {
            status = kExitFailure;
        }
    }
    if (options.json) {
        // One object, the files' full paths as keys, in the order given; the errors are in
        // it too, and on stderr as always.
        out << "{";
        // Packages never reach this loop, since --json with a package was refused above.
        for (std::size_t k = 0; k < infos.size(); ++k) {
            out << (k == 0 ? "\n  " : ",\n  ") << JsonString(AbsolutePath(options.files[k])) << ": "
                << JsonObject(infos[k], !options.noLoudness);
        }
        out << (infos.empty() ? "}\n" : "\n}\n");
    }
    // Separates file sections by one blank line, with none before the first.
    bool first = true;
    for (std::size_t k = 0; k < infos.size(); ++k) {
        const std::string& file = options.files[k];
        if (isPackage[k]) {
            if (!first) {
                out << "\n";
            }
            first = false;
            try {
                DescribePackage(file, out, environment.symbols);
            } catch (const PackageError& error) {
                PrintError(err, error.what());
                status = kExitFailure;
            }
            continue;
        }
        const CheckedTrack& checked = infos[k].checked;
        // A rejected file's reasons go to stderr as errors, in both text and JSON mode.
        if (!checked.entry) {
            for (const std::string& reason : checked.reasons) {
                PrintError(err, AboutFile(file, reason));
            }
            continue;
        }
        for (const std::string& reason : checked.reasons) {
            PrintWarning(err, environment, AboutFile(file, reason));
        }
        // In JSON mode this loop prints only the warnings; the object is already printed.
        if (options.json) {
            continue;
        }
        if (!first) {
            out << "\n";
        }
        first = false;
        out << checked.entry->Tooltip;
        // Ends the tooltip with a line feed if it lacks one, so the loudness lines start on their
        // own line.
        if (!checked.entry->Tooltip.empty() && checked.entry->Tooltip.back() != '\n') {
            out << "\n";
        }
        if (!options.noLoudness) {
            out << AudioInfoLines(infos[k].loudness, environment.symbols);
        }
    }
    return status;
}

} // namespace wavelore_pack
