// Writes N incompressible WEM files for the packing benchmark, and a station list file
// that names them: each a minimal Wwise Vorbis header (one channel, 48 kHz) followed by
// random bytes, as encoded audio looks to deflate.
//
//   make_bench_wems FOLDER COUNT BYTES
#include "WemBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// xoshiro256**: fast enough that generating gigabytes costs little next to packing them.
struct Random {
    std::uint64_t s[4];
    explicit Random(std::uint64_t seed) {
        for (auto& word : s) {
            seed += 0x9E3779B97F4A7C15ull; // splitmix64
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT BYTES\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const long count = std::atol(argv[2]);
    const std::uint64_t size = std::strtoull(argv[3], nullptr, 10);
    std::filesystem::create_directories(folder);

    // The header with its data chunk sized to fill the file; 0x18 fmt + 0x34 vorb.
    using namespace wemtest;
    const std::size_t headerSize = 12 + (8 + 0x18) + (8 + 0x34) + 8;
    if (size < headerSize + 1) {
        std::fprintf(stderr, "BYTES must be more than %zu\n", headerSize);
        return 2;
    }
    const auto payload = static_cast<std::uint32_t>(size - headerSize);
    RiffFields riff;
    riff.riffSize = static_cast<std::uint32_t>(size - 8);
    const Bytes header = Riff({Fmt(), Vorb(), Chunk{"data", {}, payload}}, riff);

    std::ofstream list(folder / "list.xml", std::ios::binary);
    list << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Files>\n";
    std::vector<std::uint64_t> buffer(1 << 17);
    for (long k = 1; k <= count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "track_%04ld.wem", k);
        const std::filesystem::path path = folder / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        Random random(static_cast<std::uint64_t>(k));
        std::uint64_t left = payload;
        while (left > 0) {
            for (auto& word : buffer) {
                word = random.Next();
            }
            const std::uint64_t step = std::min<std::uint64_t>(left, buffer.size() * sizeof(std::uint64_t));
            out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(step));
            left -= step;
        }
        if (!out) {
            std::fprintf(stderr, "can't write %s\n", path.c_str());
            return 1;
        }
        list << "  <Music FileName=\"" << path.string() << "\" Name=\"Track " << k
             << "\" Volume=\"-8\" Duration=\"180\" Condition=\"0-23\" />\n";
    }
    list << "</Files>\n";
    return list ? 0 : 1;
}
