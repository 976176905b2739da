// Writes stereo 16-bit WAV files of music-like sound for bench/convert_bench.sh: a few
// gliding tones with vibrato, a beat of filtered noise and slow level changes, different in
// every file, so that the encoder does the work a song gives it (neither silence nor white noise).
//
//   make_bench_wavs FOLDER COUNT SECONDS [RATE]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sndfile.h>
#include <string>
#include <vector>

// Writes COUNT stereo WAVs into FOLDER, seeding each file's generator with its number plus one, so
// files draw different tones, tempo and noise yet reruns repeat them. Four voices start at 110 Hz
// times 2^(n/12), n from 0 to 35 (n = 12 gives 220 Hz), glide up to ±50% over 23+7v seconds, and
// carry 0.4% vibrato at 5.5 Hz plus a third harmonic. Drums are noise split by a one-pole low-pass
// into low and remainder, decaying as exp(-8·beat fraction) at 1.6 to 2.59 beats a second; a 41 s
// level swings 0.2 to 1.0. Frames go out interleaved, 4096 per block.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_bench_wavs FOLDER COUNT SECONDS [RATE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
    const auto frames = static_cast<long long>(seconds * rate);
    constexpr double kTwoPi = 6.283185307179586;
    for (int file = 0; file < count; ++file) {
        char name[64];
        std::snprintf(name, sizeof name, "/song%03d.wav", file + 1);
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = rate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open((folder + name).c_str(), SFM_WRITE, &info);
        if (out == nullptr) {
            std::fprintf(stderr, "%s: %s\n", (folder + name).c_str(), sf_strerror(nullptr));
            return 1;
        }
        std::mt19937 random(static_cast<unsigned>(file) + 1);
        std::normal_distribution<double> noise(0.0, 1.0);
        double base[4];
        double phase[4] = {};
        for (double& hertz : base) {
            hertz = 110.0 * std::pow(2.0, static_cast<double>(random() % 36) / 12.0);
        }
        const double tempo = 1.6 + (random() % 100) / 100.0; // beats per second
        double low = 0.0;
        double high = 0.0;
        std::vector<float> block(2 * 4096);
        for (long long start = 0; start < frames; start += 4096) {
            const long long n = std::min<long long>(4096, frames - start);
            for (long long k = 0; k < n; ++k) {
                const double t = static_cast<double>(start + k) / rate;
                double tone = 0.0;
                for (int v = 0; v < 4; ++v) {
                    const double glide = base[v] * (1.0 + 0.5 * std::sin(kTwoPi * t / (23.0 + 7 * v)));
                    const double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t);
                    phase[v] += kTwoPi * glide * vibrato / rate;
                    tone += std::sin(phase[v]) * (0.16 / (v + 1)) + std::sin(3 * phase[v]) * (0.04 / (v + 1));
                }
                const double beat = std::exp(-8.0 * std::fmod(t * tempo, 1.0));
                const double white = noise(random);
                low += 0.05 * (white - low);
                high = white - low;
                const double drums = beat * (0.3 * low + 0.08 * high);
                const double level = 0.6 + 0.4 * std::sin(kTwoPi * t / 41.0);
                block[2 * k] = static_cast<float>(level * (tone + drums + 0.01 * noise(random)));
                block[2 * k + 1] = static_cast<float>(level * (0.9 * tone + drums + 0.01 * noise(random)));
            }
            sf_writef_float(out, block.data(), n);
        }
        sf_close(out);
    }
    return 0;
}
