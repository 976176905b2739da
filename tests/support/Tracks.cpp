/*
 * Builds the track records the tests compare against: made-up ListEntry values, TrackRequest
 * values as adding or a list file would make them, and entries that went through CheckTrack. It
 * also writes WEM bytes: a minimal header for a given size and rate, and a real Wwise Vorbis WEM
 * with its audio packets repeated and its size fields patched to match. Every entry built here
 * gets its readable condition from TextCond, so it equals what the list itself would compute.
 */
#include "tests/support/Tracks.h"

#include "tests/wem/WemBuilder.h"
#include "wem/WEMFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace testsupport {

ListEntry MadeUpTrack(const std::string& name, float volume, std::int32_t duration,
                      const std::string& condition, const std::optional<std::string>& tooltip,
                      const std::string& fileName) {
    ListEntry entry;
    // An empty fileName picks the default path, so MadeUpTrack("a") lives at /music/a.wem.
    entry.FileName = fileName.empty() ? "/music/" + name + ".wem" : fileName;
    entry.Name = name;
    entry.Volume = volume;
    entry.Duration = duration;
    entry.Condition = condition;
    entry.ConditionR = TextCond(entry.Condition);
    entry.Tooltip = tooltip.value_or(name + "\ninfo\n");
    return entry;
}

TrackRequest PickedFile(const std::string& path) {
    // No name or condition and a length of -1 leave those to the check, which takes them from the
    // file; NewlyAdded marks the request as coming from a pick or a drop.
    TrackRequest request(path, std::nullopt, std::nullopt, -1, kDefaultVolume);
    request.NewlyAdded = true;
    return request;
}

TrackRequest ListedFile(const std::string& path, std::string name, float volume, std::int32_t duration,
                        std::string condition) {
    // The constructor takes the condition before the duration and the volume, so the arguments are
    // reordered here.
    return {path, std::move(name), std::move(condition), duration, volume};
}

ListEntry CheckedTrackOf(const TrackRequest& request) {
    CheckedTrack checked = CheckTrack(request);
    // A refused request has no entry; throwing makes the test fail at once instead of comparing an
    // empty track.
    if (!checked.entry) {
        throw std::runtime_error("not a usable track: " + request.FileName);
    }
    return std::move(*checked.entry);
}

ListEntry CheckedOrListed(const TrackRequest& request) {
    CheckedTrack checked = CheckTrack(request);
    if (checked.entry) {
        return std::move(*checked.entry);
    }
    // The fallback fills the fields as the request gave them, with an empty name and the default
    // condition where it gave none.
    ListEntry entry;
    entry.FileName = request.FileName;
    entry.Name = request.Name.value_or(std::string());
    entry.Volume = request.Volume;
    entry.Duration = request.Duration;
    entry.Condition = request.Condition.value_or(std::string(kDefaultCondition));
    entry.ConditionR = TextCond(entry.Condition);
    entry.Tooltip = entry.Name;
    return entry;
}

std::vector<std::uint8_t> WemHeader(std::uint64_t fileSize, std::uint32_t bytesPerSecond) {
    wemtest::FmtFields format;
    format.size = 0x42;
    format.avgBytesPerSecond = bytesPerSecond;
    // As many samples as the data lasts at that rate.
    format.embedded.sampleCount =
        static_cast<std::uint32_t>((fileSize - kWemHeaderSize) * format.sampleRate / bytesPerSecond);
    wemtest::RiffFields riff;
    // The RIFF size leaves out the 8 bytes of the RIFF tag and of the size itself.
    riff.riffSize = static_cast<std::uint32_t>(fileSize - 8);
    return wemtest::Riff(
        {wemtest::Fmt(format), {"data", {}, static_cast<std::uint32_t>(fileSize - kWemHeaderSize)}}, riff);
}

bool WriteRepeatedTrack(const std::filesystem::path& source, const std::filesystem::path& target, int times) {
    WEMFile wem;
    if (!wem.LoadWEM(source.string())) {
        return false;
    }
    const auto layout = wem.Vorbis();
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Everything before the first audio packet is copied once as the header; the packets from
    // there to the end of the data are then appended `times` over.
    const std::size_t audio = layout.dataOffset + layout.firstAudioOffset;
    const std::size_t end = layout.dataOffset + layout.dataSize;
    std::vector<char> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(audio));
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(audio),
                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // put32 writes a little-endian 32-bit value over bytes already in out, as the RIFF size fields
    // need.
    const auto put32 = [&](std::size_t at, std::uint64_t value) {
        for (int b = 0; b < 4; ++b) {
            out[at + static_cast<std::size_t>(b)] = static_cast<char>((value >> (8 * b)) & 0xFF);
        }
    };
    put32(4, out.size() - 8);
    // The data chunk's size sits in the 4 bytes just before dataOffset and now runs to the end of
    // out. Example: dataOffset 94, firstAudioOffset 6, dataSize 1006 and times 3 give 100 header
    // bytes plus 3000, so out is 3100 bytes, the RIFF size is 3092 and the data size is 3006.
    put32(layout.dataOffset - 4, out.size() - layout.dataOffset);
    // The fmt values sit at file offset 20; the total frames at 0x18 of them. Each joint adds
    // samples, so the repeated packets hold at least this many.
    put32(20 + 0x18, std::uint64_t{layout.sampleCount} * static_cast<std::uint64_t>(times));
    std::ofstream file(target, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // The stream state covers both opening target and writing to it, so either failure gives
    // false.
    return static_cast<bool>(file);
}

} // namespace testsupport
