#include "tests/support/Tracks.h"

#include "tests/wem/WemBuilder.h"

#include <stdexcept>
#include <utility>

namespace testsupport {

ListEntry MadeUpTrack(const std::string& name, float volume, std::int32_t duration,
                      const std::string& condition, const std::optional<std::string>& tooltip,
                      const std::string& fileName) {
    ListEntry entry;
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
    TrackRequest request(path, std::nullopt, std::nullopt, -1, kDefaultVolume);
    request.NewlyAdded = true;
    return request;
}

TrackRequest ListedFile(const std::string& path, std::string name, float volume, std::int32_t duration,
                        std::string condition) {
    return {path, std::move(name), std::move(condition), duration, volume};
}

ListEntry CheckedTrackOf(const TrackRequest& request) {
    CheckedTrack checked = CheckTrack(request);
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
    wemtest::RiffFields riff;
    riff.riffSize = static_cast<std::uint32_t>(fileSize - 8);
    return wemtest::Riff(
        {wemtest::Fmt(format), {"data", {}, static_cast<std::uint32_t>(fileSize - kWemHeaderSize)}}, riff);
}

} // namespace testsupport
