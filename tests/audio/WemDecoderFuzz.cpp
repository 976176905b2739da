// libFuzzer entry point: any bytes as a whole .wem file, decoded. Besides the sanitizers'
// findings: a decoder is either fine or has a reason, never gives more frames than the file's
// total, and a decoder that stays fine gives exactly the total.

#include "audio/WemDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A header may claim billions of frames of near-empty packets; decoding them all proves
// nothing more and would stall the fuzzer.
constexpr std::uint64_t kMostFramesChecked = std::uint64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WemDecoder decoder;
    const bool opened = decoder.Open(
        std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)), size);
    if (opened != decoder.Ok() || decoder.Ok() != decoder.Error().empty()) {
        __builtin_trap();
    }
    if (!opened) {
        return 0;
    }
    const auto channels = static_cast<std::size_t>(decoder.Channels());
    if (channels == 0 || channels > 255) {
        __builtin_trap();
    }
    constexpr std::size_t kBlock = 1024;
    std::vector<float> block(kBlock * channels);
    std::uint64_t frames = 0;
    while (frames < kMostFramesChecked) {
        const std::size_t got = decoder.Read(block.data(), kBlock);
        if (got == 0) {
            break;
        }
        frames += got;
    }
    if (frames > decoder.TotalFrames() || decoder.Ok() != decoder.Error().empty()) {
        __builtin_trap();
    }
    if (frames < kMostFramesChecked && decoder.Ok() && frames != decoder.TotalFrames()) {
        __builtin_trap();
    }
    // A seek into the middle reads on from there.
    if (decoder.Seek(decoder.TotalFrames() / 2)) {
        decoder.Read(block.data(), kBlock);
    }
    return 0;
}
