/*
 * Checks tracks on their way into the station list and again as a build starts, turning a
 * TrackRequest into a ListEntry, or into messages for the user and short reasons for the log.
 * CheckTrack and RecheckTrack both classify the path with StateOf before anything is parsed, so a
 * WEM header is only ever read from a regular file. CheckTrack stops at the first refusal and
 * leaves entry empty; the stereo recommendation is the one message that still lets the track
 * through. UnavailableTrack builds the entry kept for a list track that fails, and
 * ConvertedTrackRequest builds the request for a freshly converted file.
 */
#include "stationlist/core/TrackCheck.h"

#include "audio/Loudness.h"
#include "fileio/RegularFile.h"
#include "stationlist/core/NameText.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

enum class FileState { Regular, Missing, NotRegular, Unreadable };

// Only a regular file counts: a folder is no music, and reading a named pipe or a
// device (a hand-edited list file can name one) would block or never end.
FileState StateOf(const std::string& path, int& error, std::string& kind) {
    const std::optional<FileKind> found = KindOfPath(path, error);
    if (!found) {
        // ENOTDIR means a part of the path is a file rather than a folder, so it is reported as
        // missing too; every other failure to inspect the path counts as unreadable.
        return error == ENOENT || error == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    }
    if (*found != FileKind::Regular) {
        kind = FileKindText(*found);
        return FileState::NotRegular;
    }
    // Opening the file once shows that it can be read, and errno is taken as the reason when it
    // can't.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        error = errno;
        return FileState::Unreadable;
    }
    return FileState::Regular;
}

} // namespace

CheckedTrack CheckTrack(const TrackRequest& request) {
    CheckedTrack result;
    const std::string& path = request.FileName;

    // A number in the list file that did not parse refuses the track before its file is looked at.
    if (auto problem = UnreadableNumberProblem(request.Kept)) {
        // Already one line; the log's reason has no closing full stop.
        result.reasons.push_back(problem->substr(0, problem->size() - 1));
        result.messages.push_back(std::move(*problem));
        return result;
    }
    if (auto problem = FileNameProblem(path)) {
        result.messages.push_back(std::move(*problem));
        result.reasons.push_back(FileNameReason(path));
        return result;
    }
    int error = 0;
    std::string kind;
    switch (StateOf(path, error, kind)) {
    case FileState::Regular:
        break;
    case FileState::Missing:
        result.messages.push_back("File " + path + " doesn't exist.");
        result.reasons.emplace_back("no such file");
        return result;
    case FileState::NotRegular:
        result.messages.push_back("File " + path + " " + kind + ", not a regular file.");
        result.reasons.push_back(kind + ", not a regular file");
        return result;
    case FileState::Unreadable:
        // No advice about the encoding here: the bytes were never looked at.
        result.messages.push_back("File " + path + " can't be read: " + std::strerror(error) + ".");
        result.reasons.push_back(std::string("can't be read: ") + std::strerror(error));
        return result;
    }

    // Before the file is read: a file replaced meanwhile is not taken for the one measured.
    std::string stamp = LoudnessStamp(path);
    WEMFile wem;
    if (!wem.LoadWEM(path)) {
        result.messages.push_back("Error occurred during loading WEM file:" + path + "\n" +
                                  wem.ParseErrorStr().value_or("") +
                                  "\n\nThe error can be caused by wrong WEM encoding. Please convert WEM to "
                                  "correct encoding or select different WEM.");
        result.reasons.push_back("not a usable WEM file: " + wem.ParseErrorStr().value_or(""));
        return result;
    }

    // The advice goes only to a multichannel file the user adds now that is neither converted from
    // a source nor marked by the converter; a list bringing a track back never repeats it.
    if (wem.Channels() > 1 && request.NewlyAdded && !request.Source && !wem.MadeByWavelore()) {
        // Only a recommendation: the track is still added. A file Wavelore converted itself
        // is stereo by choice, and its path means nothing to the user.
        result.messages.push_back("Selected WEM " + path +
                                  " contains more than 1 channel. Recommended is to use single channel audio "
                                  "for better 3D sound.");
        result.reasons.emplace_back("more than 1 channel; single channel audio gives better 3D sound");
    }

    ListEntry entry;
    // Without a name in the request, the file name without its extension is used: "music/Rain.wem"
    // gives "Rain".
    entry.Name = request.Name ? CleanTrackName(*request.Name) : std::filesystem::path(path).stem().string();
    entry.Condition = request.Condition ? *request.Condition : std::string(kDefaultCondition);
    entry.Tooltip = entry.Name + "\n" + wem.PrintInfo();
    entry.FileName = path;
    entry.Volume = request.Volume;
    // A stored length of 0 or less means none was given, so the header's length is used.
    entry.Duration = request.Duration > 0 ? request.Duration : wem.Seconds();
    entry.ConditionR = TextCond(entry.Condition);
    entry.Source = request.Source.value_or(std::string());
    // The stored loudness and the stamp of the file it was measured on are carried over unchanged;
    // FileStamp is the stamp taken before loading, so the two can be compared later.
    entry.Loudness = request.Loudness;
    entry.LoudnessStamp = request.LoudnessStamp;
    entry.FileStamp = std::move(stamp);
    entry.AudioLength = wem.AudioLength();
    const WEMFile::Facts facts = wem.Info();
    entry.Channels = facts.channels;
    entry.SampleRate = facts.sampleRate;
    entry.Samples = facts.samples;
    entry.Kept = request.Kept;
    // Only a track the user adds now has its volume marked as proposed.
    entry.VolumeProposed = request.NewlyAdded;
    result.entry = std::move(entry);
    return result;
}

float LevelledVolume(std::optional<double> lufs) {
    const float level = SuggestedVolume(lufs, kDefaultVolume, kLowestVolume, kHighestVolume);
    // Rounds to a tenth of a decibel: a level of -7.26 becomes -72.6, rounds to -73, and gives
    // -7.3.
    return std::round(level * 10.0f) / 10.0f;
}

// The file is not read here, so the entry has no FileStamp, AudioLength, Channels, SampleRate or
// Samples, and the stored Duration is kept even when it is 0.
ListEntry UnavailableTrack(const TrackRequest& request, const std::string& why) {
    ListEntry entry;
    entry.FileName = request.FileName;
    entry.Name = request.Name ? CleanTrackName(*request.Name)
                              : std::filesystem::path(request.FileName).stem().string();
    entry.Volume = request.Volume;
    entry.Duration = request.Duration;
    entry.Condition = request.Condition ? *request.Condition : std::string(kDefaultCondition);
    entry.ConditionR = TextCond(entry.Condition);
    entry.Tooltip = why;
    entry.Unavailable = why;
    entry.Source = request.Source.value_or(std::string());
    entry.Loudness = request.Loudness;
    entry.LoudnessStamp = request.LoudnessStamp;
    entry.Kept = request.Kept;
    return entry;
}

std::optional<std::string> RecheckHeader(const ListEntry& track, std::istream& file,
                                         std::uint64_t fileLength) {
    WEMFile wem;
    // Appended to both refusals below, telling the user how to settle the track.
    const std::string again = " Add it to the list again, or remove it.";
    if (!wem.LoadWEM(file, fileLength)) {
        return "The music file " + track.FileName +
               " can no longer be used: " + wem.ParseErrorStr().value_or("") + "." + again;
    }
    // The length in the header must match exactly the one stored when the track was added; any
    // difference refuses the build.
    if (wem.AudioLength() != track.AudioLength) {
        return "The music file " + track.FileName + " has changed since it was added: it is " +
               std::to_string(wem.AudioLength()) + " s long now, it was " +
               std::to_string(track.AudioLength) + " s." + again;
    }
    return std::nullopt;
}

std::optional<std::string> RecheckTrack(const ListEntry& track) {
    const std::string& path = track.FileName;
    // Unlike CheckTrack, this returns only the user's message, with no log reason.
    if (auto problem = FileNameProblem(path)) {
        return problem;
    }
    int error = 0;
    std::string kind;
    switch (StateOf(path, error, kind)) {
    case FileState::Regular:
        break;
    case FileState::Missing:
        return "The music file " + path + " doesn't exist anymore.";
    case FileState::NotRegular:
        return "The music file " + path + " is not a regular file anymore.";
    case FileState::Unreadable:
        return "Can't read the music file " + path + ": " + std::strerror(error) + ".";
    }
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    // Seeking to the end and reading the position gives the file's size as opened; a failed stream
    // or a negative position is reported without a reason.
    const std::streamoff length = file.tellg();
    if (!file || length < 0) {
        return "Can't read the music file " + path + ".";
    }
    return RecheckHeader(track, file, static_cast<std::uint64_t>(length));
}

TrackRequest ConvertedTrackRequest(const std::string& source, const ConvertedTrack& converted, bool level) {
    const ConversionResult& result = converted.result;
    // In order: the WEM path, the name from the tags, no condition (every hour), the length from
    // frames and sample rate, then the levelled or default volume, the source and the measured
    // loudness.
    TrackRequest request{converted.wemPath.string(),
                         result.trackName,
                         std::nullopt,
                         TrackSeconds(result.frames, result.sampleRate),
                         level ? LevelledVolume(result.loudness) : kDefaultVolume,
                         source,
                         result.loudness};
    // The stamp is taken only when a loudness was measured; otherwise LoudnessStamp stays empty.
    if (request.Loudness) {
        request.LoudnessStamp = LoudnessStamp(request.FileName);
    }
    return request;
}
