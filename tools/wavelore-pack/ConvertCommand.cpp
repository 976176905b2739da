/*
 * Converts audio files into WEM files. Convert parses the options and works out every target path.
 * It checks all targets for clashes, existing files and unreadable inputs before anything is
 * written, then hands the remaining inputs to ConvertAll and reports each outcome. ConvertAll
 * gives out input indices to worker threads through one atomic counter, keeps each file's progress
 * in thousandths under one mutex, and rethrows the first exception only after every worker has
 * been joined. Each WEM made is marked with an extended attribute so that a later --skip-existing
 * run can recognise it, unchanged, as this exact conversion.
 */
#include "ConvertCommand.h"

#include "CommandLine.h"
#include "InputFiles.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NameText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace wavelore_pack {

namespace {

// Parsed convert options; each optional field stays empty unless its option was given.
struct ConvertOptions {
    std::vector<fs::path> inputs;
    // Empty means each WEM is written beside its own input.
    std::optional<fs::path> outDir;
    std::optional<float> quality;
    bool mono = false;
    bool force = false;
    bool skipExisting = false;
    // Empty is passed to ConvertAll as 0, which there means one thread per core.
    std::optional<unsigned> threads;
};

// What marks a WEM file as this converter's work from one source with one set of settings:
// an extended attribute holding the name the converted folder would give that conversion
// (a hash of the source's bytes, the settings and the converter's version), with the WEM's
// size and time when it was made, so that a file changed since no longer counts. A file
// system without extended attributes marks nothing, and its files are converted again.
constexpr const char* kConversionAttribute = "user.wavelore.conversion";

// Builds the mark as "conversion size seconds.nanoseconds" from the file's current stat, for
// example "c 2048 17.500000000". Gives nothing when stat fails or the path is not a regular file,
// so neither marking nor matching can happen then.
std::optional<std::string> MarkOf(const fs::path& wem, const std::string& conversion) {
    struct stat status {};
    if (::stat(wem.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return conversion + " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) +
           "." + std::to_string(status.st_mtim.tv_nsec);
}

// Must be called after the WEM is fully written, since the mark records the size and time the file
// has at this moment. A failing setxattr is ignored: the file stays unmarked and is treated as
// foreign next time.
void MarkConversion(const fs::path& wem, const std::string& conversion) {
    if (const auto mark = MarkOf(wem, conversion)) {
        ::setxattr(wem.c_str(), kConversionAttribute, mark->data(), mark->size(), 0);
    }
}

// Recomputes the mark from the file as it is now, so any change of size or modification time since
// marking makes the stored and expected marks differ.
bool IsOwnConversion(const fs::path& wem, const std::string& conversion) {
    const auto expected = MarkOf(wem, conversion);
    if (!expected) {
        return false;
    }
    // One byte larger than the expected mark, so a longer stored value cannot read back with the
    // expected length.
    std::string found(expected->size() + 1, '\0');
    const ssize_t size = ::getxattr(wem.c_str(), kConversionAttribute, found.data(), found.size());
    // getxattr gives -1 when there is no attribute or no support for one, which never equals a
    // length, so such files never count as kept.
    return size == static_cast<ssize_t>(expected->size()) &&
           found.compare(0, expected->size(), *expected) == 0;
}

// The whole text must parse as a number, with no trailing characters, and pass QualityProblem.
float Quality(const std::string& text) {
    float value = -1.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || QualityProblem(value)) {
        throw UsageError{"--quality takes one of 0.0, 0.1, ... 1.0, not " + text + "."};
    }
    // Snaps the value to one decimal: 0.7 read as 0.69999… gives round(6.9999…) = 7, so 0.7.
    return std::round(value * 10.0f) / 10.0f;
}

ConvertOptions ParseConvert(std::span<const std::string> arguments) {
    ConvertOptions options;
    // The first callback takes each plain argument as an input file; the second handles each
    // option by its name.
    WalkArguments(
        arguments, [&](const std::string& file) { options.inputs.emplace_back(file); },
        [&](Option& option) {
            const std::string& name = option.Name();
            if (name == "--out-dir") {
                option.Once(options.outDir, fs::path(option.Value()));
            } else if (name == "--quality") {
                option.Once(options.quality, Quality(option.Value()));
            } else if (name == "--threads") {
                option.Once(options.threads, Threads(option.Value()));
            } else if (name == "--mono") {
                option.Flag(options.mono);
            } else if (name == "--force") {
                option.Flag(options.force);
            } else if (name == "--skip-existing") {
                option.Flag(options.skipExisting);
            } else {
                option.Unknown();
            }
        });
    // The checks below run after every argument is read, so they see the final set of options.
    if (options.inputs.empty()) {
        throw UsageError{"Give one or more audio files to convert."};
    }
    for (const fs::path& input : options.inputs) {
        RefuseStandardInput({input.string()}, "an audio file to convert");
    }
    // The two flags ask for opposite handling of an existing target.
    if (options.force && options.skipExisting) {
        throw UsageError{"Give either --force or --skip-existing, not both."};
    }
    // An empty optional compares unequal to "-", so this only rejects an explicit "--out-dir -".
    if (options.outDir == fs::path("-")) {
        throw UsageError{"--out-dir - would be a folder named -: name the folder (./- for that)."};
    }
    return options;
}

// Compares the extension case-insensitively, so "song.WEM" counts as a WEM name.
bool IsWemName(const fs::path& path) {
    std::string extension = path.extension().string();
    // In ASCII: in a Turkish locale tolower('I') is not 'i'.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".wem";
}

// Two names for one file, existing or not, compare equal.
fs::path Canonical(const fs::path& path) {
    // Resolves symlinks in the part of the path that exists, so "out/x.wem" and "out/../out/x.wem"
    // give the same key. On an error it falls back to a purely lexical normalisation.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

// The converter may report no loudness at all, for example for silence.
std::string LoudnessOrNone(const std::optional<double>& lufs, const NumberSymbols& symbols) {
    return lufs ? LoudnessText(*lufs, symbols) : "no measurable loudness";
}

} // namespace

std::vector<ConvertedTrack>
ConvertAll(const std::vector<fs::path>& inputs,
           const std::function<ConvertedTrack(std::size_t, const ConversionControl&)>& convertOne,
           unsigned threads, std::ostream& progress, const Environment& environment) {
    // Sized up front so each worker writes only its own slot. Indices left unreached keep the
    // default result.
    std::vector<ConvertedTrack> results(inputs.size());
    if (inputs.empty()) {
        return results;
    }
    // hardware_concurrency may report 0, hence the floor of 1.
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    // No more threads than inputs: with 8 cores and 3 inputs, 3 threads run, 2 started here plus
    // the calling thread.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, inputs.size()));

    // Progress of all files together: each counts 1000 when done.
    std::mutex mutex;
    // Each entry runs from 0 to 1000. With 3 files, one done and one at 500, the sum 1500 of 3000
    // shows the whole job as half done.
    std::vector<std::uint64_t> permille(inputs.size(), 0);
    std::size_t started = 0;
    std::string current;
    ProgressLine bar(progress, environment.terminalColumns);
    // The bar's byte fields carry these thousandths sums rather than byte counts.
    const auto show = [&]() { // with the mutex held
        if (environment.quiet || environment.progress != ProgressStyle::Bar) {
            return;
        }
        std::uint64_t done = 0;
        for (const std::uint64_t part : permille) {
            done += part;
        }
        BuildProgress progress;
        progress.track = started;
        progress.trackCount = inputs.size();
        progress.trackName = current;
        progress.bytesWritten = done;
        progress.bytesTotal = 1000 * inputs.size();
        bar.Show(progress);
    };

    // Fetch-and-increment gives each index to exactly one worker.
    std::atomic<std::size_t> next{0};
    // The first failure (out of memory, say) stops every worker and is thrown once all ended.
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    const auto work = [&]() {
        // Once a failure is flagged, workers stop taking new indices; only the calling thread's
        // rethrow reports it.
        for (std::size_t index = next++; index < inputs.size() && !failed; index = next++) {
            // A cancelled run still takes every remaining index, so each one is marked Cancelled
            // rather than left at its default.
            if (environment.cancel != nullptr && environment.cancel->load()) {
                results[index].result.outcome = ConversionOutcome::Cancelled;
                continue;
            }
            {
                // started counts files begun, so "[n/total]" numbers files in the order they
                // start, not in input order.
                const std::lock_guard lock(mutex);
                ++started;
                current = inputs[index].filename().string();
                if (!environment.quiet && environment.progress == ProgressStyle::Lines) {
                    progress << "[" << started << "/" << inputs.size() << "] "
                             << EscapedBytes(inputs[index].string()) << "\n";
                    progress.flush();
                }
                show();
            }
            ConversionControl control;
            control.cancel = environment.cancel;
            // index is captured by value because the loop variable moves on. The bar is redrawn
            // only when the file's thousandths value actually changes.
            control.progress = [&, index](const ConversionProgress& progress) {
                const auto now = static_cast<std::uint64_t>(progress.Fraction() * 1000);
                const std::lock_guard lock(mutex);
                if (now != permille[index]) {
                    permille[index] = now;
                    show();
                }
            };
            // Runs outside the mutex so that conversions proceed in parallel.
            results[index] = convertOne(index, control);
            const std::lock_guard lock(mutex);
            // Set to the full 1000 whatever fraction the converter last reported.
            permille[index] = 1000;
            show();
        }
    };
    // noexcept because an exception escaping a thread function would end the program. Only the
    // first exception caught is kept.
    const auto guarded = [&]() noexcept {
        try {
            work();
        } catch (...) {
            // Set before taking the lock so other workers stop at their next index straight away.
            failed = true;
            const std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    {
        // Joined on every way out of this block, a thread that could not start included.
        std::vector<std::jthread> workers;
        // If starting a thread throws, the flag stops the workers already running. The jthread
        // destructors then join them as the exception leaves the block.
        try {
            for (unsigned k = 1; k < threads; ++k) {
                workers.emplace_back(guarded);
            }
        } catch (...) {
            failed = true;
            throw;
        }
        // The calling thread works as well, which is why the loop above starts at 1.
        guarded();
    }
    // Reached only after the workers vector has joined every thread.
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Reached only on success; a rethrown failure skips it.
    bar.Finish();
    return results;
}

// Nothing is written unless every input and target passes the checks below; all problems found are
// printed together.
int Convert(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
            const Environment& environment) {
    const ConvertOptions options = ParseConvert(arguments);
    ConversionSettings settings;
    settings.mono = options.mono;
    settings.quality = options.quality;

    // Every output is known, and checked, before anything is converted.
    std::vector<fs::path> targets;
    std::vector<bool> kept; // --skip-existing found this input's conversion in place
    std::vector<std::string> problems;
    // Maps each canonical target to the first input claiming it. With --out-dir out, both a/x.flac
    // and b/x.wav become out/x.wem, and the second one is reported.
    std::map<fs::path, std::size_t> claimed;
    for (std::size_t k = 0; k < options.inputs.size(); ++k) {
        const fs::path& input = options.inputs[k];
        if (IsWemName(input)) {
            problems.push_back(AboutFile(input.string(), "is a WEM file already"));
        }
        if (auto problem = SpecialFileProblem(input.string())) {
            problems.push_back(std::move(*problem));
        }
        // "song.flac" becomes "song.wem" in the out folder, or beside the input when no folder is
        // given.
        fs::path target = (options.outDir ? *options.outDir : input.parent_path()) / input.stem();
        target += ".wem";
        const auto [previous, fresh] = claimed.emplace(Canonical(target), k);
        if (!fresh) {
            problems.push_back(AboutFile(input.string(), "would become " + target.string() + " as " +
                                                             options.inputs[previous->second].string() +
                                                             " does; use different --out-dir folders"));
        }
        std::error_code error;
        bool keep = false;
        // With --force no existence check is made, and replacing is requested in the conversion
        // instead. If exists itself fails, the target is treated as absent.
        if (!options.force && fs::exists(target, error)) {
            // The conversion name is only needed to recognise a kept file; when ConvertedFileName
            // gives nothing, the existing file counts as a problem.
            const std::optional<std::string> conversion =
                options.skipExisting ? ConvertedFileName(input, settings) : std::nullopt;
            keep = conversion && IsOwnConversion(target, *conversion);
            if (!keep) {
                problems.push_back(AboutFile(
                    target.string(), options.skipExisting
                                         ? "already exists and is no conversion of " + input.string() +
                                               " with these settings (--force replaces it)"
                                         : "already exists (--force replaces it)"));
            }
        }
        kept.push_back(keep);
        targets.push_back(std::move(target));
    }
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            PrintError(err, problem);
        }
        PrintError(err, "nothing was converted");
        return kExitFailure;
    }
    // The folder is created only after every check has passed.
    if (options.outDir) {
        std::error_code error;
        fs::create_directories(*options.outDir, error);
        if (error) {
            PrintError(err,
                       AboutFile(options.outDir->string(), "the folder can't be made: " + error.message()));
            return kExitFailure;
        }
    }

    // Kept files stay out of the pool; converting maps each pool index back to its position in the
    // arguments.
    std::vector<fs::path> inputs;
    std::vector<std::size_t> converting; // positions in options.inputs
    for (std::size_t k = 0; k < options.inputs.size(); ++k) {
        if (kept[k]) {
            out << "Kept " << EscapedBytes(targets[k].string()) << ", converted from "
                << EscapedBytes(options.inputs[k].string()) << " before.\n";
        } else {
            inputs.push_back(options.inputs[k]);
            converting.push_back(k);
        }
    }
    const std::vector<ConvertedTrack> results = ConvertAll(
        inputs,
        [&](std::size_t index, const ConversionControl& control) {
            const std::size_t k = converting[index];
            // A copy, so the replace flag can be added to the control ConvertAll passed in.
            ConversionControl replacing = control;
            replacing.replace = options.force;
            ConvertedTrack track;
            track.result = ConvertToWem(options.inputs[k], targets[k], settings, replacing);
            track.wemPath = targets[k];
            // Only a finished conversion is marked; a failed or cancelled one gets no attribute.
            if (track.result.outcome == ConversionOutcome::Converted) {
                if (const auto conversion = ConvertedFileName(options.inputs[k], settings)) {
                    MarkConversion(targets[k], *conversion);
                }
            }
            return track;
        },
        options.threads.value_or(0), err, environment);

    std::size_t failed = 0;
    bool cancelled = false;
    // results are in pool order; converting translates each one back to its argument.
    for (std::size_t index = 0; index < results.size(); ++index) {
        const std::size_t k = converting[index];
        const ConversionResult& result = results[index].result;
        switch (result.outcome) {
        case ConversionOutcome::Converted:
            out << "Converted " << EscapedBytes(options.inputs[k].string()) << " to "
                << EscapedBytes(targets[k].string()) << " (" << (result.channels == 1 ? "mono" : "stereo")
                << ", " << result.sampleRate << " Hz, "
                << LoudnessOrNone(result.loudness, environment.symbols) << ").\n";
            if (!result.warning.empty()) {
                PrintWarning(err, environment, AboutFile(options.inputs[k].string(), result.warning));
            }
            break;
        case ConversionOutcome::Cancelled:
            cancelled = true;
            break;
        case ConversionOutcome::Failed:
            ++failed;
            PrintError(err, AboutFile(options.inputs[k].string(), result.message));
            break;
        }
    }
    // Interruption takes precedence: the run exits as cancelled even when some files also failed.
    if (cancelled) {
        PrintError(err, "converting was interrupted; the files not yet converted were left out");
        return kExitCancelled;
    }
    // The total counts kept files too: 5 inputs with 2 kept and 1 failed prints "1 of 5".
    if (failed > 0) {
        PrintError(err, std::to_string(failed) + " of " + std::to_string(options.inputs.size()) +
                            " files could not be converted");
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace wavelore_pack
