#include "AudioCommands.h"

#include "Messages.h"
#include "WavelorePack.h"
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"
#include "fileio/SafeReplace.h"
#include "stationlist/core/ListEntry.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sndfile.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

constexpr std::size_t kBlockFrames = 4096;

struct DecodeOptions {
    std::string input;
    std::optional<std::string> output;
    bool floatSamples = false;
    bool force = false;
};

DecodeOptions ParseDecodeOptions(std::span<const std::string> arguments) {
    DecodeOptions options;
    bool haveInput = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--out") {
            if (i + 1 >= arguments.size()) {
                throw UsageError{argument + " needs a value."};
            }
            if (options.output) {
                throw UsageError{argument + " is given twice."};
            }
            options.output = arguments[++i];
        } else if (argument == "--float") {
            options.floatSamples = true;
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument.starts_with("-") && argument != "-") {
            throw UsageError{"Unknown option " + argument + "."};
        } else if (argument == "-") {
            throw UsageError{
                "decode reads a WEM file, not standard input: name the file (./- for a file named -)."};
        } else if (haveInput) {
            throw UsageError{"Give one WEM file to decode."};
        } else {
            options.input = argument;
            haveInput = true;
        }
    }
    if (!haveInput) {
        throw UsageError{"Give one WEM file to decode."};
    }
    return options;
}

// Moves the finished temporary file to `target`; without `force` an existing file is kept
// and the move fails with EEXIST.
int MoveIntoPlace(const fs::path& temporary, const fs::path& target, bool force) {
    if (force) {
        return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing name as well.
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    ::unlink(temporary.c_str());
    return 0;
}

} // namespace

int Decode(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
           const Environment& environment) {
    const DecodeOptions options = ParseDecodeOptions(arguments);
    const fs::path input = options.input;
    // "-o -": the WAV goes to stdout. A WAV header holds the sizes, which are known only at
    // the end, so it is written to a temporary file first and copied out from there.
    const bool toStdout = options.output == "-";
    const fs::path output = toStdout         ? fs::temp_directory_path() / "wavelore-pack-decode.wav"
                            : options.output ? fs::path(*options.output)
                                             : fs::path(input).replace_extension(".wav");

    std::error_code error;
    if (!fs::exists(input, error)) {
        PrintError(err, AboutFile(input.string(), "no such file"));
        return kExitFailure;
    }
    if (fs::equivalent(input, output, error)) {
        PrintError(err, AboutFile(output.string(), "can't be written over its input file"));
        return kExitFailure;
    }
    if (!toStdout && !options.force && fs::exists(output, error)) {
        PrintError(err, AboutFile(output.string(), "already exists (--force replaces it)"));
        return kExitFailure;
    }

    WemDecoder decoder = DecodeWem(input.string());
    if (!decoder.Ok()) {
        PrintError(err, AboutFile(input.string(), "cannot be decoded: " + decoder.Error()));
        return kExitFailure;
    }

    const TemporaryBeside temporary = CreateTemporaryBeside(output);
    if (temporary.fd < 0) {
        PrintError(err, AboutFile(output.string(),
                                  std::string("cannot be written: ") + std::strerror(temporary.error)));
        return kExitFailure;
    }
    SF_INFO format{};
    format.channels = decoder.Channels();
    format.samplerate = static_cast<int>(decoder.SampleRate());
    format.format = SF_FORMAT_WAV | (options.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open_fd(temporary.fd, SFM_WRITE, &format, SF_TRUE);
    std::string failure;
    if (file == nullptr) {
        ::close(temporary.fd);
        failure = sf_strerror(nullptr);
    } else {
        // Samples beyond full scale are clipped rather than wrapped round in 16-bit output.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        std::vector<float> block(kBlockFrames * static_cast<std::size_t>(decoder.Channels()));
        while (const std::size_t frames = decoder.Read(block.data(), kBlockFrames)) {
            if (sf_writef_float(file, block.data(), static_cast<sf_count_t>(frames)) !=
                static_cast<sf_count_t>(frames)) {
                failure = sf_strerror(file);
                break;
            }
        }
        sf_write_sync(file);
        if (sf_close(file) != 0 && failure.empty() && decoder.Ok()) {
            failure = "the file could not be completed";
        }
    }
    if (!decoder.Ok()) {
        fs::remove(temporary.path, error);
        PrintError(err, AboutFile(input.string(), "cannot be decoded: " + decoder.Error()));
        return kExitFailure;
    }
    if (failure.empty() && toStdout) {
        std::ifstream wav(temporary.path, std::ios::binary);
        out << wav.rdbuf();
        out.flush();
        fs::remove(temporary.path, error);
        if (!wav || !out) {
            PrintError(err, "standard output: the WAV could not be written");
            return kExitFailure;
        }
        if (!environment.quiet) {
            err << "Wrote " << decoder.TotalFrames() << " frames to standard output.\n";
        }
        return kExitSuccess;
    }
    if (failure.empty()) {
        if (const int moved = MoveIntoPlace(temporary.path, output, options.force); moved != 0) {
            failure = moved == EEXIST ? "it already exists (--force replaces it)" : std::strerror(moved);
        }
    }
    if (!failure.empty()) {
        fs::remove(temporary.path, error);
        PrintError(err, AboutFile(output.string(), "cannot be written: " + failure));
        return kExitFailure;
    }
    SyncFolderOf(output);
    out << "Wrote " << output.string() << ": " << decoder.TotalFrames() << " frames, " << decoder.Channels()
        << (decoder.Channels() == 1 ? " channel, " : " channels, ") << decoder.SampleRate() << " Hz, "
        << (options.floatSamples ? "32-bit float" : "16-bit") << ".\n";
    return kExitSuccess;
}

std::string AudioInfoLines(const WemLoudness& loudness, const NumberSymbols& symbols) {
    if (!loudness.error.empty()) {
        return "Decodable: no, " + loudness.error + "\n";
    }
    std::string lines = "Decodable: yes\n";
    if (loudness.lufs) {
        lines += "Loudness: " + LoudnessText(*loudness.lufs, symbols) + "\n";
    } else {
        lines += "Loudness: none (silent, or shorter than 0.4 s)\n";
    }
    return lines;
}

} // namespace wavelore_pack
