#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the header of one Wwise Vorbis .wem file says. One record serves one load.
class WEMFile {
public:
    // Reads and checks the header (never the audio). False after storing the reason in
    // ParseErrorStr(); never throws.
    bool LoadWEM(const std::string& path);

    // The info text shown in a track's tooltip: lines, each ended by a line feed.
    std::string PrintInfo() const;

    const std::optional<std::string>& ParseErrorStr() const { return parseErrorStr_; }
    void ParseErrorStr(std::string text) { parseErrorStr_ = std::move(text); }

    std::int32_t AudioLength() const { return audioLength_; }
    void AudioLength(std::int32_t seconds) { audioLength_ = seconds; }

    std::int32_t Channels() const { return channels_; }

private:
    std::optional<std::string> parseErrorStr_;
    std::int32_t audioLength_ = 0;
    std::uint16_t channels_ = 0;
};
