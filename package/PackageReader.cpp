/*
 * Opens a package this program built and recovers its track list. The constructor checks the zip
 * and info.xml and maps each WEM target to its entry. It rebuilds the names from the game's
 * description template, then reads each track's volume, hours and length from info_replace.xml,
 * using the identifiers MakeTrackIds derives from the track's position. A file that is not
 * recognisably such a package throws the private NotOurs, which becomes one "not a package"
 * PackageError; a recognised but inconsistent one gets a "damaged" PackageError. ExtractTracks
 * then writes the music entries into a folder, and PackageTrackRequests pairs the resulting paths
 * with the track data.
 */
#include "package/PackageReader.h"

#include "package/EntryNames.h"
#include "package/GameTemplates.h"
#include "package/Games.h"
#include "package/IdentifierScheme.h"
#include "package/PackageError.h"
#include "package/XmlDocuments.h"
#include "stationlist/core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The documents of a 900-track package are a few MiB; more is no package of ours.
constexpr std::uint64_t kDocumentLimit = std::uint64_t{64} << 20;

// Thrown by the helpers below and caught only at the end of the PackageReader constructor, so
// every kind of mismatch gives the same message.
struct NotOurs {};

// pugixml yields "" for a missing attribute, so callers compare with "" instead of testing for
// presence.
std::string Attribute(pugi::xml_node node, const char* name) {
    return node.attribute(name).value();
}

// The music list out of the description: the template's text around ":files:" is known,
// and ":cred:" before it became the credit of whichever version built the package. Names
// have no line ends (they lose their control characters on the way in), so the list is
// the lines between the template's text before ":files:" and after it.
std::vector<std::string> MusicListNames(const std::string& description, const std::string& templateText,
                                        std::size_t count) {
    // Example: a template "A:cred:B:files:C" gives head "A", tail "B" and after "C". The 6 and the
    // 7 below are the lengths of ":cred:" and ":files:".
    const std::size_t files = templateText.find(":files:");
    const std::size_t credit = templateText.find(":cred:");
    // The credit must come before the list: its length is unknown, so the list can only be found
    // by searching for tail after head.
    if (files == std::string::npos || credit == std::string::npos || credit > files) {
        throw PackageError("The program's description template has no music list.");
    }
    const std::string head = templateText.substr(0, credit);
    const std::string tail = templateText.substr(credit + 6, files - credit - 6);
    const std::string after = templateText.substr(files + 7);
    if (!description.starts_with(head) || !description.ends_with(after)) {
        throw NotOurs{};
    }
    const std::size_t tailAt = description.find(tail, head.size());
    // The tail must also end before the text that follows the list, or the two would overlap.
    if (tailAt == std::string::npos || tailAt + tail.size() > description.size() - after.size()) {
        throw NotOurs{};
    }
    const std::string list =
        description.substr(tailAt + tail.size(), description.size() - after.size() - tailAt - tail.size());
    std::vector<std::string> names;
    std::size_t start = 0;
    // Each name must end with '\n', as MusicListText writes them. A last line without one means
    // the text was not written by this program.
    while (start < list.size()) {
        const std::size_t end = list.find('\n', start);
        if (end == std::string::npos) {
            throw NotOurs{};
        }
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    // An empty list gives no names, so it fails here too unless count is zero.
    if (names.size() != count) {
        throw NotOurs{};
    }
    return names;
}

// A number FormatFloat wrote under a locale that is not known here: a sign text, digits,
// then maybe a separator text and digits. Learns the sign and the separator on the way.
std::optional<float> ReadLevel(std::string_view text, NumberSymbols& symbols) {
    // Any text before the first digit is taken as the minus sign, so a positive number has no
    // prefix. Example: "−1,5" learns "−" and ",", and parses "-1.5" as -1.5.
    std::size_t digitsAt = 0;
    while (digitsAt < text.size() && (text[digitsAt] < '0' || text[digitsAt] > '9')) {
        ++digitsAt;
    }
    std::string ascii;
    if (digitsAt > 0) {
        symbols.minusSign = std::string(text.substr(0, digitsAt));
        ascii = "-";
    }
    std::size_t k = digitsAt;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        ascii += text[k++];
    }
    if (k == digitsAt) {
        return std::nullopt;
    }
    // Everything after the separator text is appended as the fraction digits, and from_chars then
    // judges the whole string.
    if (k < text.size()) {
        std::size_t fraction = k;
        while (fraction < text.size() && (text[fraction] < '0' || text[fraction] > '9')) {
            ++fraction;
        }
        symbols.decimalPoint = std::string(text.substr(k, fraction - k));
        ascii += '.';
        ascii += text.substr(fraction);
    }
    float value = 0.0f;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The whole ASCII text must be consumed; trailing characters make it no number.
    if (result.ec != std::errc{} || result.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return value;
}

// The attributes of one CFCXRadioTrack template, kept as text: the hours are checked with
// IsWholeHour and compared as strings later.
struct RadioRecord {
    std::string bank;
    std::string minHour;
    std::string maxHour;
};

// What the replace instructions say about every track, by the identifiers that name it.
struct ReplaceIndex {
    std::map<std::string, pugi::xml_node> patches; // by RequiredFile
    std::map<std::string, RadioRecord> records;    // by templateValueID
    std::map<std::string, std::string> durations;  // by the event's ShortID
};

// Visits every element below Replaces. emplace keeps the first node for a repeated key and ignores
// any later one.
ReplaceIndex IndexReplace(const pugi::xml_document& document) {
    ReplaceIndex index;
    struct Walker : pugi::xml_tree_walker {
        ReplaceIndex* index = nullptr;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element) {
                return true;
            }
            const std::string_view name = node.name();
            if (name == "Replace" && !node.attribute("RequiredFile").empty()) {
                index->patches.emplace(Attribute(node, "RequiredFile"), node);
            } else if (name == "template" && Attribute(node, "id") == "CFCXRadioTrack") {
                index->records.emplace(Attribute(node, "templateValueID"),
                                       RadioRecord{Attribute(node, "templateValueBNK"),
                                                   Attribute(node, "templateValueMinT"),
                                                   Attribute(node, "templateValueMaxT")});
            } else if (name == "Event" && !node.attribute("ShortID").empty()) {
                index->durations.emplace(Attribute(node, "ShortID"), Attribute(node, "Duration"));
            }
            return true;
        }
    } walker;
    walker.index = &index;
    document.child("PackageInfoReplace").child("Replaces").traverse(walker);
    return index;
}

// The track's volume from its bank patch: the listed level that the offset moves to 0
// carries the volume itself, bit for bit. Every other row must agree with it.
float PatchVolume(pugi::xml_node patch, const BankPatchTables& tables,
                  const std::function<void(std::string)>& damaged) {
    // Only the Float32 rows count; they are expected to match tables.volumes one to one, in order.
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node row : patch.children("Replace")) {
        if (Attribute(row, "type") == "Float32") {
            rows.push_back(row);
        }
    }
    // Example: with offset 6 and volumes {-6, -3}, row 0 is the carrier. Its replace text is the
    // volume itself, and row 1 must show the volume plus 3. If several levels qualify, the last
    // one is taken.
    const float offset = static_cast<float>(tables.volumeOffset);
    std::size_t carrier = tables.volumes.size();
    for (std::size_t k = 0; k < tables.volumes.size(); ++k) {
        if (tables.volumes[k] + offset == 0.0f) {
            carrier = k;
        }
    }
    // damaged must not return. The constructor's callback throws, and that keeps rows[carrier] in
    // range below.
    if (rows.size() != tables.volumes.size() || carrier == tables.volumes.size()) {
        damaged("a track's volume rows are not the game's");
    }
    NumberSymbols symbols;
    symbols.minusSign = "-";
    // The listed level of the carrier is negative: its text shows the minus sign in use.
    if (!ReadLevel(Attribute(rows[carrier], "find"), symbols)) {
        damaged("a track's volume row holds no number");
    }
    // Parsing with the learnt symbols keeps that sign when a positive volume's text has no prefix.
    const std::optional<float> volume = ReadLevel(Attribute(rows[carrier], "replace"), symbols);
    if (!volume) {
        damaged("a track's volume row holds no number");
    }
    // Each row is reformatted with FormatFloat and compared as text. Example: a volume of -2 gives
    // row 1 the replace level -2 + 3 = 1.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Each row starts from the carrier's symbols, so a row without a fraction keeps the
        // separator already known.
        NumberSymbols learnt = symbols;
        // The result is ignored; only the separator this call learns is used.
        ReadLevel(Attribute(rows[k], "replace"), learnt); // the separator, where this row has one
        learnt.minusSign = symbols.minusSign;
        const float level = *volume + (tables.volumes[k] + offset);
        if (Attribute(rows[k], "find") != FormatFloat(tables.volumes[k], learnt) ||
            Attribute(rows[k], "replace") != FormatFloat(level, learnt)) {
            damaged("a track's volume rows disagree");
        }
    }
    return *volume;
}

// A missing entry or XML that does not parse means the file is not ours. The read is bounded by
// kDocumentLimit.
pugi::xml_document ParseDocument(const ZipReader& zip, std::string_view name) {
    const ZipReadEntry* entry = zip.Find(name);
    if (entry == nullptr) {
        throw NotOurs{};
    }
    const std::string bytes = zip.Read(*entry, kDocumentLimit);
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
        throw NotOurs{};
    }
    return document;
}

// Only a game's short name is accepted; any other text means the file is not ours.
int GameOfText(std::string_view text) {
    for (const Game& game : Games()) {
        if (game.shortName == text) {
            return game.code;
        }
    }
    throw NotOurs{};
}

} // namespace

std::string NotAPackageMessage(const std::string& path) {
    return path + " is not a Wavelore package.";
}

PackageReader::PackageReader(const std::string& path, const ZipReadLimits& limits) {
    // This is created outside the try, so whatever ZipReader's constructor throws passes through
    // unchanged instead of becoming the not-a-package message.
    zip_ = std::make_unique<ZipReader>(path, limits);
    // Throws a PackageError, which the NotOurs handler does not catch, so a damaged package keeps
    // its specific message.
    const auto damaged = [&path](const std::string& reason) {
        throw PackageError(path + " is damaged: " + reason + ".");
    };
    try {
        if (!zip_->IsZip()) {
            throw NotOurs{};
        }
        const pugi::xml_document info = ParseDocument(*zip_, kDescriptionEntry);
        const pugi::xml_node root = info.child("PackageInfo");
        // Only packages naming this program and holding a Pairs element are read further.
        if (std::string_view(root.child_value("Name")) != "Wavelore" || !root.child("Pairs")) {
            throw NotOurs{};
        }
        contents_.gameCode = GameOfText(root.child("Games").child_value("Game"));
        contents_.type = root.child("ComputeData").empty() ? PackageType::Legacy : PackageType::New;
        const Game& game = *FindGame(contents_.gameCode);
        const BankPatchTables& tables = *game.bankPatch;

        // The music file of each track, by the identifier its copy is named after.
        std::map<std::string, std::string> sources;
        std::size_t wemPairs = 0;
        // Only .wem targets are counted; the bank copies' pairs are skipped. Each target may
        // appear once.
        for (pugi::xml_node pair : root.child("Pairs").children("Pair")) {
            const std::string target = pair.child_value("Target");
            if (target.ends_with(".wem")) {
                ++wemPairs;
                if (!sources.emplace(target, pair.child_value("Source")).second) {
                    damaged("two tracks have one number");
                }
            }
        }
        if (wemPairs == 0) {
            throw NotOurs{};
        }
        // The limit depends on the type read from ComputeData, so the check follows it.
        if (wemPairs > static_cast<std::size_t>(TrackLimit(contents_.type))) {
            damaged("it lists more tracks than a package of its type holds");
        }

        const GameTemplates resources = TemplatesFor(contents_.gameCode, contents_.type);
        pugi::xml_document descriptionTemplate;
        LoadTemplate(descriptionTemplate, resources.descriptionTemplate);
        // The count handed in makes the rebuild fail unless the description lists exactly one name
        // per WEM pair.
        const std::vector<std::string> names =
            MusicListNames(root.child_value("Description"),
                           descriptionTemplate.child("PackageInfo").child_value("Description"), wemPairs);

        const pugi::xml_document replace = ParseDocument(*zip_, kReplaceEntry);
        const ReplaceIndex index = IndexReplace(replace);
        const StationIds station = MakeStationIds(contents_.type);
        // Position k alone yields the identifiers. A package whose tracks skip a number fails the
        // lookup below.
        for (std::size_t k = 0; k < wemPairs; ++k) {
            const TrackIds ids =
                MakeTrackIds(contents_.type, station, static_cast<int>(k), tables.soundIds.size());
            const std::string label = "track " + std::to_string(k + 1);
            PackageTrack track;
            track.name = names[k];
            const auto source = sources.find("soundbinary/" + ids.mediaName + ".wem");
            if (source == sources.end()) {
                damaged("the tracks are not numbered from the first on");
            }
            track.entryName = source->second;
            const ZipReadEntry* entry = zip_->Find(track.entryName);
            if (entry == nullptr) {
                damaged("the music file " + track.entryName + " of " + label + " is missing");
            }
            // ExtractTracks places files under this name inside one directory, so a name with '/'
            // is refused. So are the two description entries, compared in FoldedEntryName's form.
            if (track.entryName.find('/') != std::string::npos ||
                FoldedEntryName(track.entryName) == "info.xml" ||
                FoldedEntryName(track.entryName) == "info_replace.xml") {
                damaged("the music file of " + label + " is not one of its own entries");
            }
            track.size = entry->size;

            // The bank patch is keyed with a backslash path, whereas the Pairs targets use '/'.
            const auto patch = index.patches.find("soundbinary\\" + ids.bankName + ".bnk");
            if (patch == index.patches.end()) {
                damaged("the bank patch of " + label + " is missing");
            }
            track.volume = PatchVolume(patch->second, tables, damaged);

            // The evening record must exist, name the same bank and hold whole hours. The morning
            // record is optional.
            const auto evening = index.records.find(ids.radioTrackId);
            if (evening == index.records.end() || evening->second.bank != ids.bankName ||
                !IsWholeHour(evening->second.minHour) || !IsWholeHour(evening->second.maxHour)) {
                damaged("the play hours of " + label + " are missing");
            }
            const auto morning = index.records.find(ids.morningEntryId);
            // A morning record marks a night track. It is accepted only as evening 19–23 plus
            // morning 0–5, and is stored as kNightCondition.
            if (morning != index.records.end()) {
                if (morning->second.bank != ids.bankName || evening->second.minHour != "19" ||
                    evening->second.maxHour != "23" || morning->second.minHour != "0" ||
                    morning->second.maxHour != "5") {
                    damaged("the night hours of " + label + " are not the night");
                }
                track.condition = kNightCondition;
            } else {
                // For a plain track the condition is "min-max", e.g. "8-12".
                track.condition = evening->second.minHour + "-" + evening->second.maxHour;
            }

            const auto duration = index.durations.find(ids.eventName);
            NumberSymbols plain;
            // The duration is read with default symbols. A missing event, text that does not
            // parse, or a negative length counts as damage.
            const std::optional<std::int32_t> seconds =
                duration == index.durations.end() ? std::nullopt : ParseInt32(duration->second, plain);
            if (!seconds || *seconds < 0) {
                damaged("the length of " + label + " is missing");
            }
            track.duration = *seconds;
            contents_.tracks.push_back(std::move(track));
        }
    } catch (const NotOurs&) {
        // Every NotOurs thrown while reading becomes the same user-facing message.
        throw PackageError(NotAPackageMessage(path));
    }
}

namespace {

// A file descriptor closed on every way out.
struct Descriptor {
    // Closed in the destructor. Copying is deleted so a descriptor is never closed twice.
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Both must be regular files of equal size. pread compares them in 64 KiB pieces at the same
// offsets, without moving either file's position.
bool SameBytes(int left, int right) {
    struct stat a {};
    struct stat b {};
    if (::fstat(left, &a) != 0 || ::fstat(right, &b) != 0 || !S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) ||
        a.st_size != b.st_size) {
        return false;
    }
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    std::vector<char> x(kPiece);
    std::vector<char> y(kPiece);
    for (off_t at = 0; at < a.st_size;) {
        const ssize_t got = ::pread(left, x.data(), x.size(), at);
        // A read that ends early, or a shorter read from the right file, counts as different.
        if (got <= 0 || ::pread(right, y.data(), static_cast<std::size_t>(got), at) != got ||
            std::memcmp(x.data(), y.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += got;
    }
    return true;
}

} // namespace

std::vector<fs::path> PackageReader::ExtractTracks(const fs::path& folder) const {
    std::error_code error;
    // The error is ignored here; if the folder is still missing, the open below fails and reports
    // it.
    fs::create_directories(folder, error);
    const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd < 0) {
        throw PackageError("Can't unpack into the folder " + folder.string() + ": " + std::strerror(errno) +
                           ".");
    }

    // Every entry into a temporary file of its own first: nothing is placed until all of
    // them inflated with their sizes and checksums.
    struct Pending {
        std::string entryName;
        std::string temporary;
        std::unique_ptr<Descriptor> file;
        std::string placed;
    };
    std::vector<Pending> pending;
    // Tracks sharing one entry name are extracted once. All of them then map to the same placed
    // file.
    std::map<std::string, std::size_t> byEntry;
    const auto removeTemporaries = [&pending, &directory] {
        for (const Pending& item : pending) {
            if (item.placed.empty()) {
                ::unlinkat(directory.fd, item.temporary.c_str(), 0);
            }
        }
    };
    try {
        for (const PackageTrack& track : contents_.tracks) {
            if (byEntry.contains(track.entryName)) {
                continue;
            }
            Pending item;
            item.entryName = track.entryName;
            // The pid and index make each name distinct. O_EXCL below then refuses a file that is
            // already there instead of reusing it.
            item.temporary = ".wavelore-unpack-" + std::to_string(::getpid()) + "-" +
                             std::to_string(pending.size()) + ".part";
            const int fd = ::openat(directory.fd, item.temporary.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                throw PackageError("Can't unpack into the folder " + folder.string() + ": " +
                                   std::strerror(errno) + ".");
            }
            item.file = std::make_unique<Descriptor>(fd);
            byEntry.emplace(track.entryName, pending.size());
            pending.push_back(std::move(item));
            // The constructor already checked that every track's entry exists, so this pointer is
            // not null.
            const ZipReadEntry& entry = *zip_->Find(track.entryName);
            // write may store fewer bytes than asked, so the loop continues until the piece is
            // done, retrying calls interrupted by a signal.
            zip_->Copy(entry, [fd, &folder](const char* data, std::size_t size) {
                while (size > 0) {
                    const ssize_t done = ::write(fd, data, size);
                    if (done < 0 && errno == EINTR) {
                        continue;
                    }
                    if (done < 0) {
                        throw PackageError("Can't write into the folder " + folder.string() + ": " +
                                           std::strerror(errno) + ".");
                    }
                    data += done;
                    size -= static_cast<std::size_t>(done);
                }
            });
        }
        // Each file under its entry's name, or beside an equal file already there, or
        // under the next free number: never over a different file.
        for (Pending& item : pending) {
            // The loop ends only once the item is placed. Example: if "a.wem" exists with other
            // bytes, the next candidate is NumberedEntryName("a.wem", 2), and so on.
            for (int number = 1; item.placed.empty(); ++number) {
                const std::string candidate =
                    number == 1 ? item.entryName : NumberedEntryName(item.entryName, number);
                // RENAME_NOREPLACE fails with EEXIST instead of replacing a file that already
                // holds the name.
                if (::renameat2(directory.fd, item.temporary.c_str(), directory.fd, candidate.c_str(),
                                RENAME_NOREPLACE) == 0) {
                    item.placed = candidate;
                    break;
                }
                int cause = errno;
                if (cause == EINVAL || cause == ENOSYS) { // a file system without it
                    // Without renameat2, a hard link also fails with EEXIST on an existing name;
                    // the temporary name is removed only after the link succeeds.
                    if (::linkat(directory.fd, item.temporary.c_str(), directory.fd, candidate.c_str(), 0) ==
                        0) {
                        ::unlinkat(directory.fd, item.temporary.c_str(), 0);
                        item.placed = candidate;
                        break;
                    }
                    cause = errno;
                }
                if (cause != EEXIST) {
                    throw PackageError("Can't write " + (folder / candidate).string() + ": " +
                                       std::strerror(cause) + ".");
                }
                // O_NOFOLLOW makes a symlink fail to open and O_NONBLOCK keeps a FIFO from
                // blocking. Either way the candidate counts as different and the next number is
                // tried.
                const Descriptor existing(::openat(directory.fd, candidate.c_str(),
                                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                if (existing.fd >= 0 && SameBytes(existing.fd, item.file->fd)) {
                    ::unlinkat(directory.fd, item.temporary.c_str(), 0);
                    item.placed = candidate;
                }
            }
        }
    } catch (...) {
        // Only unplaced temporaries are removed. Files placed before the failure stay in the
        // folder.
        removeTemporaries();
        throw;
    }
    std::vector<fs::path> files;
    // The paths follow track order, so tracks sharing an entry get the same path.
    for (const PackageTrack& track : contents_.tracks) {
        files.push_back(folder / pending[byEntry.at(track.entryName)].placed);
    }
    return files;
}

std::vector<TrackRequest> PackageTrackRequests(const PackageContents& contents,
                                               const std::vector<fs::path>& files) {
    std::vector<TrackRequest> requests;
    // Pairs tracks and files by position and stops at the shorter of the two lists.
    for (std::size_t k = 0; k < contents.tracks.size() && k < files.size(); ++k) {
        const PackageTrack& track = contents.tracks[k];
        requests.emplace_back(files[k].string(), track.name, track.condition, track.duration, track.volume);
    }
    return requests;
}
