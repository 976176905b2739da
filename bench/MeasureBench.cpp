// The processor time of measuring one track's loudness, on one core, without the window:
// the whole measurement (MeasureWemLoudness), and the decoding alone for comparison.
//
//   measure_bench [SECONDS [REPEATS]]     default: a 240 s track, 5 repeats
//
// The track is 993729938.wem of the corpus (44.1 kHz stereo) repeated to SECONDS, written to
// a temporary folder and removed afterwards. The best and the median run are printed, in
// processor seconds per track.
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"
#include "tests/support/Tracks.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kSource = std::string(WAVELORE_WEM_CORPUS) + "/993729938.wem";

double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Best and median processor seconds of `repeats` runs of `work`.
std::pair<double, double> Time(int repeats, const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < repeats; ++i) {
        const double start = ThreadSeconds();
        work();
        runs.push_back(ThreadSeconds() - start);
    }
    std::sort(runs.begin(), runs.end());
    return {runs.front(), runs[runs.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    WEMFile source;
    if (!source.LoadWEM(kSource)) {
        std::fprintf(stderr, "cannot read %s\n", kSource.c_str());
        return 1;
    }
    const double sourceSeconds = double(source.Vorbis().sampleCount) / 44100.0;
    const int times = std::max(1, int(std::lround(seconds / sourceSeconds)));
    const fs::path folder = fs::temp_directory_path() / ("measure_bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path track = folder / "track.wem";
    if (!testsupport::WriteRepeatedTrack(kSource, track, times)) {
        std::fprintf(stderr, "cannot write %s\n", track.string().c_str());
        return 1;
    }
    const WemDecoder probe = DecodeWem(track.string());
    std::printf("track: %.1f s, %d channels, %u Hz\n", double(probe.TotalFrames()) / probe.SampleRate(),
                probe.Channels(), probe.SampleRate());

    double lufs = 0;
    const auto [measureBest, measureMedian] = Time(repeats, [&] {
        const WemLoudness result = MeasureWemLoudness(track.string());
        lufs = result.lufs.value_or(-HUGE_VAL);
    });
    const auto [decodeBest, decodeMedian] = Time(repeats, [&] {
        WemDecoder decoder = DecodeWem(track.string());
        std::vector<float> block(4096 * std::size_t(decoder.Channels()));
        while (decoder.Read(block.data(), 4096) > 0) {
        }
    });
    std::printf("measure: best %.3f s, median %.3f s per track (%.4f LUFS)\n", measureBest, measureMedian,
                lufs);
    std::printf("decode only (interleaved): best %.3f s, median %.3f s per track\n", decodeBest,
                decodeMedian);
    fs::remove_all(folder);
    return 0;
}
