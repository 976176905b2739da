// Writes one synthetic header of each accepted layout into the folder given as the argument:
// seeds for the WEM fuzzer beside the real corpus files.

#include "WemBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace wemtest;

int main(int argc, char** argv) {
    // The tool takes exactly one argument, the output folder; any other count prints the usage
    // line and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Missing parent folders are created too, and a folder that already exists is left as it is.
    std::filesystem::create_directories(dir);

    // Each name is paired with bytes from WemBuilder: the vorb sizes 0x28 to 0x34, a 0x42 fmt with
    // no vorb, a 0x28 fmt, an smpl loop among cue, LIST and JUNK chunks, and a RIFX tag.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"fmt42.wem", Riff({Fmt({.size = 0x42}), Data()})},
        {"vorb28.wem", Riff({Fmt({.size = 0x12}), Vorb(0x28), Data()})},
        {"vorb2a.wem", Riff({Fmt(), Vorb(0x2A), Data()})},
        {"vorb2c.wem", Riff({Fmt(), Vorb(0x2C), Data()})},
        {"vorb32.wem", Riff({Fmt(), Vorb(0x32), Data()})},
        {"vorb34.wem", Standard()},
        {"fmt28.wem", Riff({Fmt({.size = 0x28}), Vorb(), Data(33)})},
        {"smpl.wem", Riff({Fmt(), Cue(1), Filler("LIST", 0x1E), Smpl(1, 10, 500),
                           Vorb(0x34, {.sampleCount = 1000}), Filler("JUNK", 3), Data(101)})},
        {"rifx.wem", Riff({Fmt(), Vorb(), Data()}, {.tag = "RIFX"})},
    };
    for (const auto& [name, bytes] : seeds) {
        // The temporary stream opens in binary mode so the bytes go out unchanged, replaces any
        // earlier file of that name, and closes at the end of the statement.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
