#include "package/PackageBuilder.h"

#include "fileio/RegularFile.h"
#include "fileio/SafeReplace.h"
#include "fileio/XmlText.h"
#include "package/EntryNames.h"
#include "package/GameTemplates.h"
#include "package/Games.h"
#include "package/IdentifierScheme.h"
#include "package/PackageDescription.h"
#include "package/PackageError.h"
#include "package/ReplaceInstructions.h"
#include "package/TemplateFiles.h"
#include "package/XmlDocuments.h"
#include "package/ZipWriter.h"
#include "stationlist/core/NameText.h"
#include "stationlist/core/TrackCheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct BuildCancelled {};

// The bytes the track files hold together, for the progress figures. A file that is
// gone now fails later, when its turn comes, with its own message.
std::uint64_t TotalTrackBytes(std::span<const ListEntry> tracks) {
    std::uint64_t total = 0;
    for (const ListEntry& track : tracks) {
        std::error_code error;
        const auto size = fs::file_size(track.FileName, error);
        if (!error) {
            total += size;
        }
    }
    return total;
}

// Refuses a target that is one of the music files: the rename at the end would
// replace the user's WEM by the package.
void CheckTargetIsNotATrack(const PackageRequest& request) {
    std::error_code error;
    if (!fs::exists(request.targetPath, error)) {
        return;
    }
    for (const ListEntry& track : request.tracks) {
        if (fs::equivalent(request.targetPath, track.FileName, error)) {
            throw PackageError("The package can't be saved over its own music file " + track.FileName + ".");
        }
    }
}

// A new, empty file beside the target; the archive grows there, and it is removed on
// every way out except a completed rename.
void CheckTemporaryCreated(const TemporaryFile& temporary, const std::string& target) {
    if (temporary.Error() != 0) {
        fs::path folder = fs::path(target).parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        throw PackageError("Can't create the package in the folder " + folder.string() + ": " +
                           std::strerror(temporary.Error()) + ".");
    }
}

// An output path that is a folder would fail only at the rename, after the whole build.
void CheckTargetIsNoFolder(const PackageRequest& request) {
    std::error_code error;
    if (fs::is_directory(request.targetPath, error)) {
        throw PackageError("The package can't be saved as " + request.targetPath + ": it is a folder.");
    }
}

std::string TrackLabel(const ListEntry& track) {
    return "\"" + track.Name + "\" (" + track.FileName + ")";
}

// What would make a package that the game or the installer can't use, one paragraph per
// problem: files that changed or went away since they were added, and play hours that
// are not whole hours.
std::optional<std::string> TracksRefusal(std::span<const ListEntry> tracks) {
    std::vector<std::string> problems;
    for (const ListEntry& track : tracks) {
        if (auto problem = RecheckTrack(track)) {
            problems.push_back(std::move(*problem));
        }
        for (const HourRange& hours : HourEntries(track.Condition)) {
            if (!IsWholeHour(hours.minHour) || !IsWholeHour(hours.maxHour)) {
                problems.push_back(
                    "The play hours \"" + track.Condition + "\" of the track " + TrackLabel(track) +
                    " are not whole hours from 0 to 23. Set them again in the track's properties.");
                break;
            }
        }
    }
    if (problems.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const std::string& problem : problems) {
        text += (text.empty() ? "" : "\n\n") + problem;
    }
    return text;
}

void ThrowIfCancelled(const BuildControl& control) {
    if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) {
        throw BuildCancelled{};
    }
}

// What the progress callbacks of all track entries share; it outlives the entries,
// whose last pieces may be written after the next track has been read.
struct ProgressState {
    const BuildControl* control = nullptr;
    BuildProgress progress;
};

// A track file as the build reads it: straight from its descriptor, seekable for the
// header check, and never more than one byte past the size the file had when it was
// opened, so a file that keeps growing cannot hold the build forever.
class TrackFileBuffer : public std::streambuf {
public:
    TrackFileBuffer(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}
    ~TrackFileBuffer() override { ::close(fd_); }
    TrackFileBuffer(const TrackFileBuffer&) = delete;
    TrackFileBuffer& operator=(const TrackFileBuffer&) = delete;

    int Error() const { return error_; } // errno of a failed read, 0 if none

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (position_ >= limit_) {
            return traits_type::eof();
        }
        const std::size_t got = ReadAt(buffer_, sizeof buffer_);
        if (got == 0) {
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

    // The zip writer reads a whole piece at a time: what the buffer holds, then the rest
    // straight from the file into the piece, without passing through the buffer.
    std::streamsize xsgetn(char* into, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            if (gptr() < egptr()) {
                const std::streamsize buffered = std::min<std::streamsize>(count - done, egptr() - gptr());
                std::copy(gptr(), gptr() + buffered, into + done);
                gbump(static_cast<int>(buffered));
                done += buffered;
                continue;
            }
            const auto wanted = static_cast<std::size_t>(count - done);
            if (wanted < sizeof buffer_) {
                // A short rest goes through the buffer, which then holds what follows.
                if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
                    break;
                }
                continue;
            }
            const std::size_t got = ReadAt(into + done, wanted);
            if (got == 0) {
                break;
            }
            done += static_cast<std::streamsize>(got);
        }
        return done;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        const auto current = static_cast<off_type>(position_) - (egptr() - gptr());
        off_type target = offset;
        if (direction == std::ios_base::cur) {
            target += current;
        } else if (direction == std::ios_base::end) {
            target += static_cast<off_type>(limit_);
        }
        return seekpos(pos_type(target), std::ios_base::in);
    }

    pos_type seekpos(pos_type target, std::ios_base::openmode) override {
        if (target < 0) {
            return pos_type(off_type(-1));
        }
        position_ = static_cast<std::uint64_t>(static_cast<off_type>(target));
        setg(buffer_, buffer_, buffer_);
        return target;
    }

private:
    // Reads at the position, up to the limit; 0 at the end or on an error (kept).
    std::size_t ReadAt(char* into, std::size_t wanted) {
        wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, limit_ - position_));
        if (wanted == 0) {
            return 0;
        }
        ssize_t got = 0;
        do {
            got = ::pread(fd_, into, wanted, static_cast<off_t>(position_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            if (got < 0) {
                error_ = errno;
            }
            return 0;
        }
        position_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }

    int fd_;
    std::uint64_t limit_;
    std::uint64_t position_ = 0;
    int error_ = 0;
    char buffer_[64 * 1024];
};

// Copies one track's WEM file into the package, streamed. `bytesBefore` is what the
// earlier track files held together; the file's own size is added to it on return.
// The header is checked again on the very file that is copied, and the bytes copied
// must be exactly the bytes it had when it was opened: a file re-exported, cut short or
// still being written during the build fails it instead of leaving a broken track.
void AddTrackFile(ZipWriter& zip, const ListEntry& track, std::size_t trackNumber,
                  const std::string& entryName, std::uint64_t& bytesBefore, ProgressState& state,
                  std::optional<std::time_t> fixedTime) {
    const OpenedFile opened = OpenRegularFile(track.FileName);
    if (opened.error == ENOENT || opened.error == ENOTDIR) {
        throw PackageError("The music file " + track.FileName + " doesn't exist anymore.");
    }
    if (opened.error != 0) {
        throw PackageError("Can't read the music file " + track.FileName + ": " +
                           std::strerror(opened.error) + ".");
    }
    if (opened.fd < 0) {
        throw PackageError("The music file " + track.FileName + " is not a regular file anymore.");
    }
    const int fd = opened.fd;
    const struct stat& status = opened.status;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    TrackFileBuffer buffer(fd, size + 1);
    std::istream file(&buffer);
    if (auto problem = RecheckHeader(track, file, size)) {
        throw PackageError(*problem);
    }
    file.clear();
    file.seekg(0);

    ZipEntryInfo info;
    info.modified = fixedTime.value_or(status.st_mtime);
    info.unixMode = S_IFREG | (status.st_mode & 07777);
    info.expectedSize = size;

    // Runs when a piece of this track has been written, maybe during a later track's
    // turn: it holds copies, and names only what lives as long as the build.
    const std::uint64_t before = bytesBefore;
    const std::string_view name = track.Name; // the track list outlives the build
    ProgressState* shared = &state;
    const std::uint64_t copied = zip.AddEntry(entryName, info, file, "the music file " + track.FileName,
                                              [shared, before, trackNumber, name](std::uint64_t written) {
                                                  ThrowIfCancelled(*shared->control);
                                                  BuildProgress& progress = shared->progress;
                                                  progress.track = trackNumber;
                                                  progress.trackName = name;
                                                  progress.bytesWritten = before + written;
                                                  if (shared->control->progress) {
                                                      shared->control->progress(progress);
                                                  }
                                              });
    if (buffer.Error() != 0) {
        throw PackageError("Can't read the music file " + track.FileName + ": " +
                           std::strerror(buffer.Error()) + ".");
    }
    if (copied != size) {
        throw PackageError("The music file " + track.FileName + " changed while the package was written (" +
                           std::to_string(size) + " bytes when the build opened it, " +
                           std::to_string(copied) + (copied > size ? " or more" : "") +
                           " bytes read). The package was not saved.");
    }
    bytesBefore += copied;
}

void AddGenerated(ZipWriter& zip, const std::string& name, std::istream& content, std::time_t buildTime,
                  const std::string& label) {
    ZipEntryInfo info;
    info.modified = buildTime;
    zip.AddEntry(name, info, content, label);
}

void Build(const PackageRequest& request, const BuildControl& control) {
    const BankPatchTables* tables = BankPatchTablesFor(request.gameCode);
    if (tables == nullptr) {
        throw PackageError("No game is chosen.");
    }
    CheckTargetIsNoFolder(request);
    CheckTargetIsNotATrack(request);
    const GameTemplates resources = TemplatesFor(request.gameCode, request.type);
    const std::optional<std::time_t> fixedTime = SourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
    const std::time_t buildTime = fixedTime.value_or(std::time(nullptr));

    // The documents are prepared before the disk is touched: a broken template then
    // costs nothing.
    pugi::xml_document descriptionDocument;
    LoadTemplate(descriptionDocument, resources.descriptionTemplate);
    PackageDescription description(descriptionDocument, request.type, resources.gameText,
                                   MusicListText(request.tracks), PackageCredit());
    pugi::xml_document replaceDocument;
    LoadTemplate(replaceDocument, resources.replaceTemplate);
    const StationIds station = MakeStationIds(request.type);
    ReplaceInstructions replace(replaceDocument, station, request.gameCode);

    TemporaryFile temporary(request.targetPath);
    CheckTemporaryCreated(temporary, request.targetPath);
    try {
        ZipWriterOptions options;
        options.threads = control.threads;
        // The temporary file stays open here: it may have no name of its own until Replace().
        ZipWriter zip(temporary.Path().string(), options);

        ProgressState state;
        state.control = &control;
        state.progress.trackCount = request.tracks.size();
        state.progress.bytesTotal = TotalTrackBytes(request.tracks);
        std::uint64_t bytesRead = 0;

        const std::vector<std::string> entryNames = TrackEntryNames(request.tracks);
        for (std::size_t index = 0; index < request.tracks.size(); ++index) {
            ThrowIfCancelled(control);
            const ListEntry& track = request.tracks[index];
            const TrackIds ids =
                MakeTrackIds(request.type, station, static_cast<int>(index), tables->soundIds.size());
            replace.AddTrack(track, ids, *tables, request.symbols);
            const std::string& entryName = entryNames[index];
            description.AddTrack(entryName, ids);
            AddTrackFile(zip, track, index + 1, entryName, bytesRead, state, fixedTime);
        }
        ThrowIfCancelled(control);

        std::istringstream info(XmlToString(descriptionDocument));
        AddGenerated(zip, std::string(kDescriptionEntry), info, buildTime, "info.xml");
        std::istringstream infoReplace(XmlToString(replaceDocument));
        AddGenerated(zip, std::string(kReplaceEntry), infoReplace, buildTime, "info_replace.xml");
        const auto soundbank = GetFromResourceData(resources.soundbank);
        AddGenerated(zip, std::string(kSoundbankEntry), *soundbank, buildTime,
                     "the program's resource " + resources.soundbank);
        const auto picture = GetFromResourceData(resources.picture);
        AddGenerated(zip, std::string(kPictureEntry), *picture, buildTime,
                     "the program's resource " + resources.picture);
        zip.Close();
    } catch (const PackageError& error) {
        // The zip writer names the file it writes; the user knows it as the package.
        std::string text = error.what();
        const std::string hidden = temporary.Path().string();
        for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at)) {
            text.replace(at, hidden.size(), request.targetPath);
            at += request.targetPath.size();
        }
        throw PackageError(text);
    }
    ThrowIfCancelled(control);
    if (const int error = temporary.Replace(); error != 0) {
        throw PackageError("Can't save the package as " + request.targetPath + ": " + std::strerror(error) +
                           ".");
    }
}

} // namespace

BuildResult BuildPackage(const PackageRequest& request, const BuildControl& control) {
    if (auto refusal = CheckStationList(request.tracks.size(), request.type)) {
        return {BuildOutcome::Refused, std::move(*refusal)};
    }
    try {
        if (auto refusal = TracksRefusal(request.tracks)) {
            return {BuildOutcome::Refused, std::move(*refusal)};
        }
        Build(request, control);
        return {BuildOutcome::Saved, std::string(kPackageSavedMessage)};
    } catch (const BuildCancelled&) {
        return {BuildOutcome::Cancelled, "Creating the package was cancelled."};
    } catch (const std::bad_alloc&) {
        return {BuildOutcome::Failed, "Not enough memory to create the package."};
    } catch (const std::exception& error) {
        // PackageError and ResourceError carry the user's text; anything else is still
        // a failed build, not a crash.
        return {BuildOutcome::Failed, error.what()};
    }
}

std::optional<std::time_t> SourceDateEpoch(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    const std::string_view text(value);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0) {
        throw PackageError("SOURCE_DATE_EPOCH is " + EscapedBytes(text) +
                           ", not a whole number of seconds since 1970; unset it or correct it.");
    }
    return static_cast<std::time_t>(seconds);
}
