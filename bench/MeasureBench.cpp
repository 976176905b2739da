// The processor time of measuring one track's loudness, on one core, without the window:
// the whole measurement (MeasureWemLoudness), the decoding alone, and for comparison the way
// it was measured before: decoded into interleaved blocks of 4096 frames and fed to libebur128.
//
//   measure_bench [SECONDS [REPEATS]]     default: a 240 s track, 5 repeats
//
// The track is 993729938.wem of the corpus (44.1 kHz stereo) repeated to SECONDS, written to
// a temporary folder and removed afterwards. The ways take turns, REPEATS rounds; the best
// and the median run of each are printed, in processor seconds of the measuring thread.
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"
#include "tests/support/Tracks.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ebur128.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kSource = std::string(WAVELORE_WEM_CORPUS) + "/993729938.wem";

double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Way {
    Way(const char* wayName, std::function<double()> wayRun) : name(wayName), run(std::move(wayRun)) {}
    const char* name;
    std::function<double()> run; // gives the loudness, or -inf
    std::vector<double> seconds;
    double lufs = 0;
};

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

    const std::string path = track.string();
    std::vector<Way> ways;
    ways.emplace_back("now (MeasureWemLoudness)",
                      [&] { return MeasureWemLoudness(path).lufs.value_or(-HUGE_VAL); });
    ways.emplace_back("before (interleaved, libebur128)", [&] {
        WemDecoder decoder = DecodeWem(path);
        ebur128_state* meter =
            ebur128_init(static_cast<unsigned>(decoder.Channels()), decoder.SampleRate(), EBUR128_MODE_I);
        std::vector<float> block(4096 * std::size_t(decoder.Channels()));
        while (const std::size_t frames = decoder.Read(block.data(), 4096)) {
            ebur128_add_frames_float(meter, block.data(), frames);
        }
        double lufs = -HUGE_VAL;
        ebur128_loudness_global(meter, &lufs);
        ebur128_destroy(&meter);
        return lufs;
    });
    ways.emplace_back("decoding alone, interleaved", [&] {
        WemDecoder decoder = DecodeWem(path);
        std::vector<float> block(4096 * std::size_t(decoder.Channels()));
        while (decoder.Read(block.data(), 4096) > 0) {
        }
        return -HUGE_VAL;
    });
    ways.emplace_back("decoding alone, in place", [&] {
        WemDecoder decoder = DecodeWem(path);
        const float* const* channels = nullptr;
        while (decoder.ReadInPlace(channels, 4096) > 0) {
        }
        return -HUGE_VAL;
    });
    // Round after round, every way once, so that a change in the machine's load falls on all.
    for (int round = 0; round < repeats; ++round) {
        for (Way& way : ways) {
            const double start = ThreadSeconds();
            way.lufs = way.run();
            way.seconds.push_back(ThreadSeconds() - start);
        }
    }
    for (Way& way : ways) {
        std::sort(way.seconds.begin(), way.seconds.end());
        std::printf("%-34s best %.3f s, median %.3f s per track", way.name, way.seconds.front(),
                    way.seconds[way.seconds.size() / 2]);
        if (std::isfinite(way.lufs)) {
            std::printf(" (%.4f LUFS)", way.lufs);
        }
        std::printf("\n");
    }
    fs::remove_all(folder);
    return 0;
}
