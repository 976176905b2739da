#include "stationlist/core/StationListFile.h"

#include "audio/Loudness.h"
#include "fileio/SafeReplace.h"
#include "fileio/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Moves an unreadable list file out of the way, to the first free "<name>.bak",
// "<name>.bak1", ... Returns the new path, or sets `error`; `folderRefused` tells that the
// folder itself refused the rename.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error, bool& folderRefused) {
    folderRefused = false;
    for (int n = 0; n < 1000; ++n) {
        fs::path target = path;
        target += n == 0 ? std::string(".bak") : ".bak" + std::to_string(n);
        std::error_code ec;
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
            continue; // an earlier backup (or anything else) stays untouched
        }
        fs::rename(path, target, ec);
        if (ec) {
            error = ec.message();
            folderRefused = true;
            return std::nullopt;
        }
        return target;
    }
    error = "too many earlier backups";
    return std::nullopt;
}

std::string UnusableFileProblem(const fs::path& path, const std::string& why, UnusableListFile unusable) {
    std::string text = "The station list " + path.string() + " could not be read: " + why + ".";
    if (unusable == UnusableListFile::LeaveInPlace) {
        return text;
    }
    std::string moveError;
    bool folderRefused = false;
    if (const auto moved = MoveAside(path, moveError, folderRefused)) {
        text += " It was kept as " + moved->string() + " and the list starts empty.";
    } else if (folderRefused) {
        // Saving replaces the file by a rename in the same folder, which the folder has
        // just refused: promising a replacement at closing would be untrue.
        text += " The list starts empty, and the file could not be moved aside (" + moveError + ").";
    } else {
        text += " The list starts empty, and the file could not be moved aside (" + moveError +
                "), so it will be replaced when Wavelore closes.";
    }
    return text;
}

std::optional<std::string> Attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        return std::nullopt;
    }
    return std::string(attribute.value());
}

// The loudness is a measurement, not a number the user types: it is written with a point
// whatever the locale, to a hundredth, and read with a point or a comma.
std::string MeasurementText(double lufs) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::round(lufs * 100.0) / 100.0,
                                      std::chars_format::fixed);
    return {buffer, result.ptr};
}

std::optional<double> ParseMeasurement(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && *first == ' ') {
        ++first;
    }
    while (last != first && last[-1] == ' ') {
        --last;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// One file has one loudness: when rows of the same file measured in the same state disagree
// (an edited list), none of them is believed and the file is measured again. (Rows that
// name other states of the file cannot all be right; the file itself tells which one is.)
void ForgetDisagreeingLoudness(std::vector<TrackRequest>& tracks) {
    using Measured = std::pair<std::string, std::string>; // the file and its stamp
    std::map<Measured, double> first;
    std::set<Measured> disagreeing;
    for (const TrackRequest& track : tracks) {
        if (!track.Loudness) {
            continue; // not measured yet: nothing to disagree with
        }
        const auto [found, fresh] =
            first.emplace(Measured{track.FileName, track.LoudnessStamp}, *track.Loudness);
        if (!fresh && found->second != *track.Loudness) {
            disagreeing.insert(found->first);
        }
    }
    for (TrackRequest& track : tracks) {
        if (disagreeing.contains(Measured{track.FileName, track.LoudnessStamp})) {
            track.Loudness.reset();
            track.LoudnessStamp.clear();
        }
    }
}

// Reads one <Music> element, or says why it cannot be used.
// The attributes of a track element this version reads and writes, in the order written.
constexpr std::string_view kTrackAttributes[] = {"FileName",  "Name",   "Volume",   "Duration",
                                                 "Condition", "Source", "Loudness", "LoudnessOf"};

bool IsTrackAttribute(std::string_view name) {
    return std::find(std::begin(kTrackAttributes), std::end(kTrackAttributes), name) !=
           std::end(kTrackAttributes);
}

// The same, less the stored loudness: kept as text for a track whose file cannot be looked
// at now (a drive that is not plugged in): it goes back into the file as it came.
bool IsTrackAttributeButLoudness(std::string_view name) {
    return name != "Loudness" && name != "LoudnessOf" && IsTrackAttribute(name);
}

struct StringAppender final : pugi::xml_writer {
    std::string& out;
    explicit StringAppender(std::string& text) : out(text) {}
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// An element this version does not use, as XML text to be written back later.
std::string ElementText(const pugi::xml_node& element) {
    std::string text;
    StringAppender writer(text);
    element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

// Appends the element of kept XML text.
void RestoreElement(pugi::xml_node parent, const std::string& text) {
    pugi::xml_document element;
    if (!element.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return;
    }
    for (const pugi::xml_node& child : element.children()) {
        parent.append_copy(child);
    }
}

std::vector<std::pair<std::string, std::string>> UnknownAttributes(const pugi::xml_node& node,
                                                                   bool (*known)(std::string_view)) {
    std::vector<std::pair<std::string, std::string>> unknown;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        if (!known(attribute.name())) {
            unknown.emplace_back(attribute.name(), attribute.value());
        }
    }
    return unknown;
}

// Reads one <Music> element. Without a required attribute it gives nothing and says why;
// a number that does not parse gives the track with the text kept, and says why too.
std::optional<TrackRequest> ReadTrack(const pugi::xml_node& music, const NumberSymbols& symbols,
                                      std::string& why) {
    TrackRequest track;
    const auto fileName = Attribute(music, "FileName");
    const auto volume = Attribute(music, "Volume");
    const auto duration = Attribute(music, "Duration");
    if (!fileName) {
        why = "it has no FileName";
        return std::nullopt;
    }
    if (!volume) {
        why = "it has no Volume";
        return std::nullopt;
    }
    if (!duration) {
        why = "it has no Duration";
        return std::nullopt;
    }
    track.FileName = *fileName;
    track.Name = Attribute(music, "Name");
    track.Condition = Attribute(music, "Condition");
    if (const auto volumeValue = ParseFloat(*volume, symbols)) {
        track.Volume = *volumeValue;
    } else {
        why = "its Volume \"" + *volume + "\" is not a number";
        track.Volume = kDefaultVolume;
        track.Kept.volume = *volume;
    }
    if (const auto durationValue = ParseInt32(*duration, symbols)) {
        track.Duration = *durationValue;
    } else {
        if (why.empty()) {
            why = "its Duration \"" + *duration + "\" is not a whole number";
        }
        track.Kept.duration = *duration;
    }
    track.Source = Attribute(music, "Source");
    // A loudness that does not parse or lies outside what music measures is only a lost
    // measurement: it is taken again. One measured on a file other than the one at FileName
    // now is too, which only the file can tell (SettleStoredLoudness): until then the text
    // is kept as it came, for a file that cannot be looked at.
    const auto loudness = Attribute(music, "Loudness");
    const auto stamp = Attribute(music, "LoudnessOf");
    if (loudness && stamp && !stamp->empty()) {
        track.Loudness = ParseMeasurement(*loudness);
        if (track.Loudness && !IsPlausibleLoudness(*track.Loudness)) {
            track.Loudness.reset();
        }
        if (track.Loudness) {
            track.LoudnessStamp = *stamp;
        }
    }
    track.Kept.attributes = UnknownAttributes(music, IsTrackAttributeButLoudness);
    for (const pugi::xml_node& child : music.children()) {
        if (child.type() == pugi::node_element) {
            track.Kept.children.push_back(ElementText(child));
        }
    }
    return track;
}

// The tracks as this version writes them back when nothing is changed.
std::vector<ListEntry> AsWritten(const std::vector<TrackRequest>& tracks) {
    std::vector<ListEntry> entries;
    entries.reserve(tracks.size());
    for (const TrackRequest& track : tracks) {
        entries.push_back(UnavailableTrack(track, {}));
    }
    return entries;
}

bool SameBytes(const fs::path& path, const std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string other{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return other == bytes;
}

// Copies a list file this version did not write to the first "<name>.bak", "<name>.bak1", ...
// that is free, unless one of them already holds the same bytes. A folder that refuses the
// copy refuses the save as well (a new file renamed over the list in the same folder), which
// reports itself, so a failed copy is not told.
void KeepOriginal(const fs::path& path, const std::string& bytes) {
    for (int n = 0; n < 1000; ++n) {
        fs::path target = path;
        target += n == 0 ? std::string(".bak") : ".bak" + std::to_string(n);
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(target, ec).type();
        if (type != fs::file_type::not_found) {
            // Only a regular file is read: a named pipe there would never answer.
            if (type == fs::file_type::regular && SameBytes(target, bytes)) {
                return;
            }
            continue; // an earlier backup of other content (or anything else) stays untouched
        }
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(target, ec);
        }
        return;
    }
}

void ReadDocument(const fs::path& path, const NumberSymbols& symbols, UnusableListFile unusable,
                  StoredLoudness stored, StationListContents& contents) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        return; // the first run: nothing kept yet
    }
    if (ec) {
        contents.problems.push_back("The station list " + path.string() +
                                    " could not be read: " + ec.message() + ". The list starts empty.");
        return;
    }
    if (status.type() != fs::file_type::regular) {
        contents.problems.push_back("The station list " + path.string() +
                                    " could not be read: it is not a file. The list starts empty.");
        return;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        contents.problems.push_back(UnusableFileProblem(path, ErrnoText(error), unusable));
        return;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        contents.problems.push_back(UnusableFileProblem(path,
                                                        std::string("it is not well-formed XML (") +
                                                            parsed.description() + " at byte " +
                                                            std::to_string(parsed.offset) + ")",
                                                        unusable));
        return;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Files") {
        contents.problems.push_back(UnusableFileProblem(
            path, "its root element is <" + std::string(root.name()) + ">, not <Files>", unusable));
        return;
    }

    contents.kept.attributes = UnknownAttributes(root, [](std::string_view) { return false; });
    int position = 0;
    for (const pugi::xml_node& element : root.children()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        if (std::string_view(element.name()) != "Music") {
            contents.kept.elements.push_back({contents.tracks.size(), ElementText(element)});
            continue;
        }
        ++position;
        std::string why;
        auto track = ReadTrack(element, symbols, why);
        if (why.empty()) {
            contents.tracks.push_back(std::move(*track));
            continue;
        }
        std::string which = "Track " + std::to_string(position);
        if (const auto fileName = Attribute(element, "FileName")) {
            which += " (" + *fileName + ")";
        }
        const bool window = unusable == UnusableListFile::MoveAside;
        if (track && window) {
            which += " of the station list can't be used: " + why +
                     ". It stays in the list, dimmed, and in the file as it is.";
            contents.tracks.push_back(std::move(*track));
        } else if (window) {
            which += " of the station list was left out: " + why + ". It stays in the file as it is.";
            contents.kept.elements.push_back({contents.tracks.size(), ElementText(element)});
        } else {
            which += " of the station list was left out: " + why + ".";
        }
        contents.problems.push_back(std::move(which));
    }
    ForgetDisagreeingLoudness(contents.tracks);
    if (stored == StoredLoudness::CheckNow) {
        for (TrackRequest& track : contents.tracks) {
            SettleStoredLoudness(track, LoudnessStamp(track.FileName));
        }
    }

    // Saving writes the list the way this version does; a file that differs from that
    // (another version, a hand edit) is copied aside first so nothing of it is lost.
    if (unusable == UnusableListFile::MoveAside &&
        StationListXml(AsWritten(contents.tracks), symbols, contents.kept) != bytes) {
        KeepOriginal(path, bytes);
    }
}

bool WriteAll(int fd, const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string SaveError(const fs::path& path, const std::string& why) {
    return "The station list could not be saved to " + path.string() + ": " + why + ".";
}

} // namespace

void SettleStoredLoudness(TrackRequest& track, const std::string& fileStamp) {
    auto& attributes = track.Kept.attributes;
    const auto named = [&attributes](std::string_view name) {
        return std::find_if(attributes.begin(), attributes.end(),
                            [name](const auto& attribute) { return attribute.first == name; });
    };
    if (fileStamp.empty()) {
        // The file can't be looked at now (a drive that is not plugged in): what the list
        // file said goes back into it as it came, and is settled when the file is back.
        track.Loudness.reset();
        track.LoudnessStamp.clear();
        if (named("Loudness") == attributes.end()) {
            if (const auto stamp = named("LoudnessOf"); stamp != attributes.end()) {
                attributes.erase(stamp); // names a measurement that is not there
            }
        }
        return;
    }
    std::erase_if(attributes, [](const auto& attribute) {
        return attribute.first == "Loudness" || attribute.first == "LoudnessOf";
    });
    if (track.LoudnessStamp != fileStamp) {
        track.Loudness.reset(); // measured on another state of the file: measured again
        track.LoudnessStamp.clear();
    }
}

StationListContents ReadStationList(const fs::path& path, const NumberSymbols& symbols,
                                    UnusableListFile unusable, StoredLoudness stored) {
    StationListContents contents;
    try {
        ReadDocument(path, symbols, unusable, stored, contents);
    } catch (const std::exception& failure) {
        contents.tracks.clear();
        contents.problems.push_back("The station list " + path.string() +
                                    " could not be read: " + failure.what() + ". The list starts empty.");
    }
    return contents;
}

std::string StationListXml(const std::vector<ListEntry>& tracks, const NumberSymbols& symbols,
                           const KeptListContent& kept) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_node files = doc.append_child("Files");
    for (const auto& [name, value] : kept.attributes) {
        files.append_attribute(name.c_str()) = value.c_str();
    }
    std::size_t written = 0;
    const auto keptElementsUpTo = [&](std::size_t count) {
        for (const KeptListContent::Element& element : kept.elements) {
            if (element.after == count || (count == tracks.size() && element.after > count)) {
                RestoreElement(files, element.xml);
            }
        }
    };
    for (const ListEntry& track : tracks) {
        keptElementsUpTo(written++);
        pugi::xml_node music = files.append_child("Music");
        music.append_attribute("FileName") = track.FileName.c_str();
        music.append_attribute("Name") = track.Name.c_str();
        music.append_attribute("Volume") =
            track.Kept.volume ? track.Kept.volume->c_str() : FormatFloat(track.Volume, symbols).c_str();
        music.append_attribute("Duration") =
            track.Kept.duration ? track.Kept.duration->c_str() : std::to_string(track.Duration).c_str();
        music.append_attribute("Condition") = track.Condition.c_str();
        if (!track.Source.empty()) {
            music.append_attribute("Source") = track.Source.c_str();
        }
        if (track.Loudness) {
            music.append_attribute("Loudness") = MeasurementText(*track.Loudness).c_str();
            music.append_attribute("LoudnessOf") = track.LoudnessStamp.c_str();
        }
        for (const auto& [name, value] : track.Kept.attributes) {
            if (!music.attribute(name.c_str())) { // one that this version has come to write itself
                music.append_attribute(name.c_str()) = value.c_str();
            }
        }
        for (const std::string& child : track.Kept.children) {
            RestoreElement(music, child);
        }
    }
    keptElementsUpTo(tracks.size());
    return XmlToString(doc);
}

SaveOutcome WriteStationList(const fs::path& path, const std::vector<ListEntry>& tracks,
                             const NumberSymbols& symbols, const KeptListContent& kept) {
    try {
        const std::string text = StationListXml(tracks, symbols, kept);

        // A list file that is a symbolic link stays one: the file it points at is replaced.
        fs::path target = path;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(path, ec))) {
            const fs::path resolved = fs::weakly_canonical(path, ec);
            if (!ec) {
                target = resolved;
            }
        }

        struct stat old {};
        const bool hadFile = ::stat(target.c_str(), &old) == 0;

        TemporaryFile temporary(target);
        if (temporary.Error() != 0) {
            return {false, SaveError(path, ErrnoText(temporary.Error()))};
        }
        const int fd = temporary.Descriptor();

        // Every step can fail on a full disk or a network share; the old list stays until
        // the new one is complete on disk.
        int error = 0;
        if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) {
            error = errno;
        }
        if (error == 0 && !WriteAll(fd, text)) {
            error = errno;
        }
        if (error == 0 && ::fsync(fd) != 0) {
            error = errno;
        }
        if (const int closeError = temporary.Close(); closeError != 0 && error == 0) {
            error = closeError;
        }
        if (error == 0) {
            error = temporary.Replace();
        }
        if (error != 0) {
            return {false, SaveError(path, ErrnoText(error))};
        }
        return {true, {}};
    } catch (const std::exception& failure) {
        return {false, SaveError(path, failure.what())};
    }
}
