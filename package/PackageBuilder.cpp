#include "package/PackageBuilder.h"

#include "fileio/SafeReplace.h"
#include "fileio/XmlText.h"
#include "package/GameTemplates.h"
#include "package/Games.h"
#include "package/IdentifierScheme.h"
#include "package/PackageDescription.h"
#include "package/PackageError.h"
#include "package/ReplaceInstructions.h"
#include "package/TemplateFiles.h"
#include "package/XmlDocuments.h"
#include "package/ZipWriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// Copies one track's WEM file into the package, streamed. `bytesBefore` is what the
// earlier track files held together; the file's own size is added to it on return.
void AddTrackFile(ZipWriter& zip, const ListEntry& track, std::size_t trackNumber,
                  const std::string& entryName, std::uint64_t& bytesBefore, ProgressState& state) {
    struct stat status {};
    if (::stat(track.FileName.c_str(), &status) != 0) {
        const int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR) {
            throw PackageError("The music file " + track.FileName + " doesn't exist anymore.");
        }
        throw PackageError("Can't read the music file " + track.FileName + ": " + std::strerror(cause) + ".");
    }
    if (!S_ISREG(status.st_mode)) {
        throw PackageError("The music file " + track.FileName + " is not a file anymore.");
    }
    std::ifstream file(track.FileName, std::ios::binary);
    if (!file) {
        throw PackageError("Can't read the music file " + track.FileName + ": " + std::strerror(errno) + ".");
    }

    ZipEntryInfo info;
    info.modified = status.st_mtime;
    info.unixMode = S_IFREG | (status.st_mode & 07777);
    info.expectedSize = static_cast<std::uint64_t>(status.st_size);

    // Runs when a piece of this track has been written, maybe during a later track's
    // turn: it holds copies, and names only what lives as long as the build.
    const std::uint64_t before = bytesBefore;
    const std::string_view name = track.Name; // the track list outlives the build
    ProgressState* shared = &state;
    bytesBefore += zip.AddEntry(entryName, info, file, "the music file " + track.FileName,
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
    CheckTargetIsNotATrack(request);
    const GameTemplates resources = TemplatesFor(request.gameCode, request.type);
    const std::time_t buildTime = std::time(nullptr);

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
    temporary.Close(); // the zip writer opens it by name
    {
        ZipWriterOptions options;
        options.threads = control.threads;
        ZipWriter zip(temporary.Path().string(), options);

        ProgressState state;
        state.control = &control;
        state.progress.trackCount = request.tracks.size();
        state.progress.bytesTotal = TotalTrackBytes(request.tracks);
        std::uint64_t bytesRead = 0;

        for (std::size_t index = 0; index < request.tracks.size(); ++index) {
            ThrowIfCancelled(control);
            const ListEntry& track = request.tracks[index];
            const TrackIds ids =
                MakeTrackIds(request.type, station, static_cast<int>(index), tables->soundIds.size());
            replace.AddTrack(track, ids, *tables, request.symbols);
            const std::string entryName = fs::path(track.FileName).filename().string();
            description.AddTrack(entryName, ids);
            AddTrackFile(zip, track, index + 1, entryName, bytesRead, state);
        }
        ThrowIfCancelled(control);

        std::istringstream info(XmlToString(descriptionDocument));
        AddGenerated(zip, "info.xml", info, buildTime, "info.xml");
        std::istringstream infoReplace(XmlToString(replaceDocument));
        AddGenerated(zip, "info_replace.xml", infoReplace, buildTime, "info_replace.xml");
        const auto soundbank = GetFromResourceData(resources.soundbank);
        AddGenerated(zip, "source.bnk", *soundbank, buildTime,
                     "the program's resource " + resources.soundbank);
        const auto picture = GetFromResourceData(resources.picture);
        AddGenerated(zip, "hdr.jpg", *picture, buildTime, "the program's resource " + resources.picture);
        zip.Close();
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
