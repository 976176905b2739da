/*
 * Implements the decode command, which turns a WEM file into a WAV file, and also the decoding
 * lines that info prints. Decode parses its options and refuses a missing input, a special input
 * or an output that is the input itself. It then writes the decoded audio into a temporary file
 * beside the target, either through libsndfile as clipped 16-bit PCM or through WriteFloatWav as
 * 32-bit float. FinishOutput then copies that temporary file to standard output or moves it into
 * place with MoveIntoPlace, which never replaces an existing file without --force. Every failure
 * removes the temporary file, so it leaves no partial WAV under the target name.
 */
#include "AudioCommands.h"

#include "InputFiles.h"
#include "Messages.h"
#include "WavelorePack.h"
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"
#include "fileio/SafeReplace.h"
#include "stationlist/core/ListEntry.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

// Frames asked of the decoder per read; a block buffer holds this many frames of interleaved
// samples, for stereo 4096 × 2 = 8192 floats.
constexpr std::size_t kBlockFrames = 4096;

// Command-line settings of decode; `output` stays empty when no -o is given, and then the target
// is the input's name with .wav.
struct DecodeOptions {
    std::string input;
    std::optional<std::string> output;
    bool floatSamples = false;
    bool force = false;
};

// Reads the decode arguments in any order: -o/--out takes the next argument and may appear once,
// --float and --force are flags, and exactly one other argument is the input. An option written as
// --out=FILE is not split and is refused as unknown. A lone "-" is refused because the input must
// be a real file, while "./-" passes as a path. Throws UsageError for every mistake, including no
// input at all.
DecodeOptions ParseDecodeOptions(std::span<const std::string> arguments) {
    DecodeOptions options;
    bool haveInput = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--out") {
            // A -o as the last argument has no value to take.
            if (i + 1 >= arguments.size()) {
                throw UsageError{argument + " needs a value."};
            }
            if (options.output) {
                throw UsageError{argument + " is given twice."};
            }
            // The pre-increment steps past the value, so the loop does not read it again as the
            // input.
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
    // std::rename replaces an existing target, which is what --force asks for; its errno is
    // returned as the failure code.
    if (force) {
        return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    // RENAME_NOREPLACE checks for an existing target and moves in one atomic step, so a file
    // created after Decode's own exists check is still not overwritten; the call then fails with
    // EEXIST.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only EINVAL and ENOSYS mean the flag or the call is unsupported; any other error, EEXIST
    // among them, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing name as well.
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    ::unlink(temporary.c_str());
    // The link has already made the file visible under the target name; unlinking the temporary
    // name leaves one name for it.
    return 0;
}

// Writes the decoded audio as a 32-bit float WAV file: `fmt ` in its 18-byte form (format 3,
// cbSize 0), the `fact` chunk every non-PCM WAV file carries, then the samples. The sizes are
// filled in at the end. Returns why it failed, or nothing.
std::string WriteFloatWav(int fd, WemDecoder& decoder) {
    // Channels and rate fix the fmt fields; 2 channels at 48000 Hz give 384000 bytes per second
    // and 8 bytes per frame.
    const auto channels = static_cast<std::uint32_t>(decoder.Channels());
    const std::uint32_t rate = decoder.SampleRate();
    std::vector<std::uint8_t> header;
    // Appends `value` little-endian in `bytes` bytes, the byte order of every RIFF field.
    const auto put = [&header](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            header.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        }
    };
    const auto tag = [&header](const char* name) { header.insert(header.end(), name, name + 4); };
    // The header built below is 58 bytes: 12 for RIFF, size and WAVE, 26 for the fmt chunk, 12 for
    // fact and 8 for the data tag and size. The patch offsets used after the samples follow from
    // this layout.
    tag("RIFF");
    put(0, 4); // filled in at the end
    tag("WAVE");
    tag("fmt ");
    put(18, 4);
    put(3, 2); // WAVE_FORMAT_IEEE_FLOAT
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 4, 4); // bytes per second
    put(channels * 4, 2);        // bytes per frame
    put(32, 2);                  // bits per sample
    put(0, 2);                   // cbSize: no extension
    tag("fact");
    put(4, 4);
    put(0, 4); // frames, filled in at the end
    tag("data");
    put(0, 4); // filled in at the end
    // Writes all `count` bytes, retrying after EINTR and continuing after short writes. An `at`
    // below zero appends at the current position with write; otherwise pwrite puts the bytes at
    // that offset without moving the file position. A write of zero bytes counts as a failure.
    const auto writeAll = [fd](const void* bytes, std::size_t count, off_t at) {
        const auto* next = static_cast<const std::uint8_t*>(bytes);
        while (count > 0) {
            const ssize_t written = at < 0 ? ::write(fd, next, count) : ::pwrite(fd, next, count, at);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            next += written;
            count -= static_cast<std::size_t>(written);
            if (at >= 0) {
                at += written;
            }
        }
        return true;
    };
    if (!writeAll(header.data(), header.size(), -1)) {
        return std::strerror(errno);
    }
    std::uint64_t frames = 0;
    std::vector<float> block(kBlockFrames * channels);
    // Read returns the number of frames it filled, and 0 ends the loop; Decode checks decoder.Ok()
    // afterwards to tell the end of the audio from a failure.
    while (const std::size_t got = decoder.Read(block.data(), kBlockFrames)) {
        // Little-endian floats, as this machine holds them.
        if (!writeAll(block.data(), got * channels * sizeof(float), -1)) {
            return std::strerror(errno);
        }
        frames += got;
    }
    // The data size in bytes: one minute of stereo at 48000 Hz is 2880000 frames, and 2880000 × 2
    // × 4 = 23040000 bytes.
    const std::uint64_t dataBytes = frames * channels * 4;
    // The RIFF size field covers everything after its own 8 bytes, which is the 50 remaining
    // header bytes plus the samples. The field is 32 bits wide, so longer audio cannot be
    // described and is refused, even though its samples are already written.
    if (header.size() - 8 + dataBytes > 0xFFFFFFFFULL) {
        return "the audio is too long for a WAV file";
    }
    const auto le32 = [](std::uint64_t value) {
        std::array<std::uint8_t, 4> bytes{};
        for (int k = 0; k < 4; ++k) {
            bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
        }
        return bytes;
    };
    // The fields patched are the RIFF size at offset 4, the fact frame count at 46 and the data
    // size at 54, each found from the header's length.
    const auto riff = le32(header.size() - 8 + dataBytes);
    const auto fact = le32(frames);
    const auto data = le32(dataBytes);
    // fsync brings the samples to disk before FinishOutput moves the file into place; any error
    // here is reported with its errno text.
    if (!writeAll(riff.data(), 4, 4) || !writeAll(fact.data(), 4, static_cast<off_t>(header.size() - 12)) ||
        !writeAll(data.data(), 4, static_cast<off_t>(header.size() - 4)) || ::fsync(fd) != 0) {
        return std::strerror(errno);
    }
    return {};
}

// Puts the finished temporary file in place, or copies it to `out` for "-o -" (or removes
// it after a failure), and reports.
int FinishOutput(std::string failure, const fs::path& temporary, const fs::path& output, bool toStdout,
                 bool force, const WemDecoder& decoder, bool floatSamples, std::ostream& out,
                 std::ostream& err, const Environment& environment) {
    // `failure` is empty on success; otherwise it holds the reason the WAV could not be written,
    // and it becomes part of the error message.
    std::error_code error;
    if (failure.empty() && toStdout) {
        // For "-o -" the finished file is streamed whole to `out`, and the temporary file is
        // removed whether or not the copy worked.
        std::ifstream wav(temporary, std::ios::binary);
        out << wav.rdbuf();
        out.flush();
        fs::remove(temporary, error);
        // A temporary file that could not be read and a failed write to `out` both end here with
        // the same message.
        if (!wav || !out) {
            PrintError(err, "standard output: the WAV could not be written");
            return kExitFailure;
        }
        if (!environment.quiet) {
            // The note goes to `err` because `out` is carrying the WAV bytes.
            err << "Wrote " << decoder.TotalFrames() << " frames to standard output.\n";
        }
        return kExitSuccess;
    }
    if (failure.empty()) {
        // Without --force an existing target makes the move fail with EEXIST, which gets its own
        // hint instead of the system's text.
        if (const int moved = MoveIntoPlace(temporary, output, force); moved != 0) {
            failure = moved == EEXIST ? "it already exists (--force replaces it)" : std::strerror(moved);
        }
    }
    if (!failure.empty()) {
        // A failed move leaves the temporary file behind, so it is removed here, as for every
        // other failure.
        fs::remove(temporary, error);
        PrintError(err, AboutFile(output.string(), "cannot be written: " + failure));
        return kExitFailure;
    }
    // This report goes to `out` even with --quiet; when the WAV goes to standard output, its note
    // goes to `err` instead.
    SyncFolderOf(output);
    out << "Wrote " << output.string() << ": " << decoder.TotalFrames() << " frames, " << decoder.Channels()
        << (decoder.Channels() == 1 ? " channel, " : " channels, ") << decoder.SampleRate() << " Hz, "
        << (floatSamples ? "32-bit float" : "16-bit") << ".\n";
    return kExitSuccess;
}

} // namespace

// Runs the checks before any decoding, so a bad input or an existing target is refused at once.
// stat tells a missing file from one that cannot be reached, SpecialFileProblem may refuse the
// input with its own message, and fs::equivalent refuses writing over the input. The audio then
// goes into a temporary file in one of two ways, and FinishOutput puts it in place. Returns
// kExitCancelled when environment.cancel is set during 16-bit writing.
int Decode(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
           const Environment& environment) {
    const DecodeOptions options = ParseDecodeOptions(arguments);
    const fs::path input = options.input;
    // "-o -": the WAV goes to stdout. A WAV header holds the sizes, which are known only at
    // the end, so it is written to a temporary file first and copied out from there.
    const bool toStdout = options.output == "-";
    // For standard output the target is a fixed name in the temp directory, so the temporary file
    // is made beside it there. Otherwise the target is the -o value, or else the input with its
    // extension replaced, so song.wem gives song.wav.
    const fs::path output = toStdout         ? fs::temp_directory_path() / "wavelore-pack-decode.wav"
                            : options.output ? fs::path(*options.output)
                                             : fs::path(input).replace_extension(".wav");

    std::error_code error;
    // stat follows symbolic links, so a link loop shows up as ELOOP and gets its own wording.
    if (struct stat status{}; ::stat(input.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            PrintError(err, AboutFile(input.string(), "no such file"));
        } else {
            PrintError(err,
                       AboutFile(input.string(), std::string("can't be opened: ") +
                                                     (errno == ELOOP ? "too many levels of symbolic links"
                                                                     : std::strerror(errno))));
        }
        return kExitFailure;
    }
    if (const auto problem = SpecialFileProblem(input.string())) {
        PrintError(err, *problem);
        return kExitFailure;
    }
    // With an error_code, a target that does not exist yet gives false instead of throwing, so
    // this check stops only a real self-overwrite.
    if (fs::equivalent(input, output, error)) {
        PrintError(err, AboutFile(output.string(), "can't be written over its input file"));
        return kExitFailure;
    }
    // This check runs early to fail before decoding; MoveIntoPlace refuses an existing target
    // again at the end.
    if (!toStdout && !options.force && fs::exists(output, error)) {
        PrintError(err, AboutFile(output.string(), "already exists (--force replaces it)"));
        return kExitFailure;
    }

    // A decoder that cannot open the file reports it through Ok() and Error().
    WemDecoder decoder = DecodeWem(input.string());
    if (!decoder.Ok()) {
        PrintError(err, AboutFile(input.string(), "cannot be decoded: " + decoder.Error()));
        return kExitFailure;
    }

    // The temporary file is made beside the target so that MoveIntoPlace can rename it within one
    // file system.
    const TemporaryBeside temporary = CreateTemporaryBeside(output);
    if (temporary.fd < 0) {
        PrintError(err, AboutFile(output.string(),
                                  std::string("cannot be written: ") + std::strerror(temporary.error)));
        return kExitFailure;
    }
    // The float path bypasses libsndfile and writes its own header through WriteFloatWav, which
    // does not close the descriptor, so it is closed here.
    if (options.floatSamples) {
        std::string failure = WriteFloatWav(temporary.fd, decoder);
        ::close(temporary.fd);
        // A decoding error takes precedence over a write failure and is reported against the
        // input.
        if (!decoder.Ok()) {
            fs::remove(temporary.path, error);
            PrintError(err, AboutFile(input.string(), "cannot be decoded: " + decoder.Error()));
            return kExitFailure;
        }
        return FinishOutput(failure, temporary.path, output, toStdout, options.force, decoder, true, out, err,
                            environment);
    }
    SF_INFO format{};
    format.channels = decoder.Channels();
    format.samplerate = static_cast<int>(decoder.SampleRate());
    format.format = SF_FORMAT_WAV | (options.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    // With SF_TRUE libsndfile takes the descriptor and closes it in sf_close, so only the
    // failed-open branch closes it by hand.
    SNDFILE* file = sf_open_fd(temporary.fd, SFM_WRITE, &format, SF_TRUE);
    std::string failure;
    bool stopped = false;
    if (file == nullptr) {
        ::close(temporary.fd);
        // sf_strerror(nullptr) gives the reason the last sf_open_fd failed.
        failure = sf_strerror(nullptr);
    } else {
        // Samples beyond full scale are clipped rather than wrapped round in 16-bit output.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        std::vector<float> block(kBlockFrames * static_cast<std::size_t>(decoder.Channels()));
        while (const std::size_t frames = decoder.Read(block.data(), kBlockFrames)) {
            // The cancel flag is checked once per block, so an interrupt stops the writing within
            // 4096 frames.
            if (environment.cancel != nullptr && environment.cancel->load()) {
                stopped = true;
                break;
            }
            if (sf_writef_float(file, block.data(), static_cast<sf_count_t>(frames)) !=
                static_cast<sf_count_t>(frames)) {
                failure = sf_strerror(file);
                break;
            }
        }
        // sf_close completes the file; its failure is reported only when no earlier write failure
        // or decoding error already explains what went wrong.
        sf_write_sync(file);
        if (sf_close(file) != 0 && failure.empty() && decoder.Ok()) {
            failure = "the file could not be completed";
        }
    }
    // A cancelled run removes the partial file and names the output that was not written, or says
    // nothing reached standard output.
    if (stopped) {
        fs::remove(temporary.path, error);
        PrintError(err, "decoding was interrupted; " + (toStdout ? std::string("nothing was written")
                                                                 : output.string() + " was not written"));
        return kExitCancelled;
    }
    if (!decoder.Ok()) {
        fs::remove(temporary.path, error);
        PrintError(err, AboutFile(input.string(), "cannot be decoded: " + decoder.Error()));
        return kExitFailure;
    }
    return FinishOutput(failure, temporary.path, output, toStdout, options.force, decoder, false, out, err,
                        environment);
}

// Builds the decoding lines from one WemLoudness. An error text produces a single "Decodable: no"
// line. Otherwise a missing lufs value is reported as silence or audio shorter than 0.4 s.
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
