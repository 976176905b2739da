// Decodes WEM files on one core and prints the speed in times real time, then the peak
// memory of decoding a corpus track and of a track twenty times as long, each in a process of
// its own, to show that memory stays flat in the track's length.
//
//   decode_bench [FOLDER] [REPEATS]     default: ../shared/wem-corpus beside the checkout, 3
//
// Every file the decoder accepts is decoded REPEATS times; the best run of the whole set counts.
// The long track is test1.wem's audio packets played twenty times over (about ten minutes).
#include "audio/WemDecoder.h"
#include "tests/support/Tracks.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockFrames = 4096;

// Decodes the whole file; returns the frames, or -1 when it is refused or damaged.
long long DecodeAll(const std::string& path) {
    WemDecoder decoder = DecodeWem(path);
    if (!decoder.Ok()) {
        return -1;
    }
    std::vector<float> block(kBlockFrames * static_cast<std::size_t>(decoder.Channels()));
    long long frames = 0;
    float keep = 0;
    while (const std::size_t got = decoder.Read(block.data(), kBlockFrames)) {
        frames += static_cast<long long>(got);
        keep += block[0];
    }
    // Keeps the samples observable, so the copying cannot be optimised away.
    if (keep == 12345.678F) {
        std::puts("");
    }
    return decoder.Ok() ? frames : -1;
}

// Peak resident memory (KiB) of a child process that decodes `path`.
long PeakKib(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(DecodeAll(path) < 0 ? 1 : 0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(WAVELORE_WEM_CORPUS);
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    struct Track {
        std::string path;
        double seconds = 0;
    };
    std::vector<Track> tracks;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".wem") {
            names.push_back(entry.path());
        }
    }
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
        WemDecoder decoder = DecodeWem(name.string());
        if (decoder.Ok()) {
            tracks.push_back({name.string(), double(decoder.TotalFrames()) / decoder.SampleRate()});
        }
    }
    if (tracks.empty()) {
        std::fprintf(stderr, "no decodable WEM files in %s\n", folder.c_str());
        return 1;
    }

    std::printf("%-36s %9s %9s %9s\n", "file", "audio s", "decode s", "x real");
    double bestTotal = 1e30;
    std::vector<double> best(tracks.size(), 1e30);
    for (int run = 0; run < repeats; ++run) {
        double total = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (DecodeAll(tracks[i].path) < 0) {
                std::fprintf(stderr, "%s failed\n", tracks[i].path.c_str());
                return 1;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best[i] = std::min(best[i], seconds);
            total += seconds;
        }
        bestTotal = std::min(bestTotal, total);
    }
    double audio = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        audio += tracks[i].seconds;
        std::printf("%-36s %9.2f %9.4f %9.0f\n", fs::path(tracks[i].path).filename().c_str(),
                    tracks[i].seconds, best[i], tracks[i].seconds / best[i]);
    }
    std::printf("all %zu files: %.1f s of audio in %.3f s (best of %d runs): %.0f x real time on one core\n",
                tracks.size(), audio, bestTotal, repeats, audio / bestTotal);

    const fs::path shortTrack = folder / "test1.wem";
    const fs::path longTrack =
        fs::temp_directory_path() / ("decode_bench_long_" + std::to_string(::getpid()) + ".wem");
    if (fs::exists(shortTrack) && testsupport::WriteRepeatedTrack(shortTrack, longTrack, 20)) {
        const long shortKib = PeakKib(shortTrack.string());
        const long longKib = PeakKib(longTrack.string());
        std::printf("peak memory: test1.wem (30 s) %ld KiB, the same packets x20 (10 min) %ld KiB\n",
                    shortKib, longKib);
        fs::remove(longTrack);
    }
    return 0;
}
