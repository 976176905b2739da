#include "stationlist/core/TrackCheck.h"

#include "audio/Loudness.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

CheckedTrack CheckTrack(const TrackRequest& request) {
    CheckedTrack result;
    const std::string& path = request.FileName;

    // Only a regular file counts: a folder is no music, and reading a named pipe or a
    // device (a hand-edited list file can name one) would block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
        result.messages.push_back("File " + path + " doesn't exist.");
        return result;
    }

    WEMFile wem;
    if (!wem.LoadWEM(path)) {
        result.messages.push_back("Error occurred during loading WEM file:" + path + "\n" +
                                  wem.ParseErrorStr().value_or("") +
                                  "\n\nThe error can be caused by wrong WEM encoding. Please convert WEM to "
                                  "correct encoding or select different WEM.");
        return result;
    }

    if (wem.Channels() > 1 && !request.Source) {
        // Only a recommendation: the track is still added. A file Wavelore converted itself
        // is stereo by choice, and its path means nothing to the user.
        result.messages.push_back("Selected WEM " + path +
                                  " contains more than 1 channel. Recommended is to use single channel audio "
                                  "for better 3D sound.");
    }

    ListEntry entry;
    entry.Name = request.Name ? *request.Name : std::filesystem::path(path).stem().string();
    entry.Condition = request.Condition ? *request.Condition : std::string(kDefaultCondition);
    entry.Tooltip = entry.Name + "\n" + wem.PrintInfo();
    entry.FileName = path;
    entry.Volume = request.Volume;
    entry.Duration = request.Duration > 0 ? request.Duration : wem.AudioLength();
    entry.ConditionR = TextCond(entry.Condition);
    entry.Source = request.Source.value_or(std::string());
    entry.Loudness = request.Loudness;
    result.entry = std::move(entry);
    return result;
}

TrackRequest ConvertedTrackRequest(const std::string& source, const ConvertedTrack& converted, bool level) {
    const ConversionResult& result = converted.result;
    const double seconds =
        result.sampleRate == 0 ? 0.0 : static_cast<double>(result.frames) / result.sampleRate;
    float volume = kDefaultVolume;
    if (level) {
        // A tenth of a decibel is finer than anyone hears, and keeps the numbers short.
        volume = std::round(SuggestedVolume(result.loudness, kDefaultVolume, kLowestVolume, kHighestVolume) *
                            10.0f) /
                 10.0f;
    }
    return {converted.wemPath.string(),
            result.trackName,
            std::nullopt,
            static_cast<std::int32_t>(std::max(1.0, std::round(seconds))),
            volume,
            source,
            result.loudness};
}
