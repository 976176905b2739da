/*
 * Holds the table of wavelore-pack commands and the texts the program prints about them. Each
 * Command pairs a name with a one-line summary, its usage text and the function that runs it.
 * FindCommand looks names up in that table, and RunHelp prints a command's usage or the overview.
 * Overview builds its command list from the same table, so a command added to kCommands appears in
 * help with no other change. VersionLine joins the program name and the version number.
 */
#include "Commands.h"

#include "AudioCommands.h"
#include "CacheCommand.h"
#include "ConvertCommand.h"
#include "Messages.h"
#include "UnpackCommand.h"

#include <algorithm>

namespace wavelore_pack {

namespace {

// Printed as it stands by RunHelp for 'help build'; like every usage text here, it ends with a
// line feed, so nothing has to be added after it.
constexpr std::string_view kBuildUsage =
    R"(Usage: wavelore-pack build --game GAME --type TYPE --out FILE.qpk [OPTION]...
                           (FILE... | --list FILE.xml)

Writes a radio station package. The tracks come from a station list file (the
format the window keeps) or from the files named, which get the defaults of a
picked file: their file name as name, -8 dB, their own length, every hour of
the day. Every track is checked as the window checks it; if one is refused,
nothing is written. Audio files (.wav .flac .mp3 .ogg .opus .aif .aiff) are
converted to WEM first, into the folder of converted music the window uses,
where a song converted before is found again; they are named from their tags
and get a volume that makes them play as loud as each other (-8 dB for a track
of -14 LUFS). An earlier file at --out is replaced only once the new package is
complete; the input files are never written.

Options:
  --game GAME       fc5 (Far Cry 5), fcnd (Far Cry New Dawn) or fc6 (Far Cry 6)
  --type TYPE       new: up to 900 tracks, 30 stations, not for co-op; legacy:
                    up to 90 tracks, 10 stations, co-op when both players pick
                    the same station
  --out FILE.qpk    the package to write
  --list FILE.xml   take the tracks from a station list file; - reads it from
                    standard input (relative paths in it are then taken from
                    the current folder)
  --threads N       compress and convert on N threads (default: one per core);
                    the package is the same for every N
  --no-level        give converted audio files -8 dB instead of a levelled
                    volume
  -q, --quiet       show no progress and no warnings; errors are still shown
  -h, --help        show this text

When it is done, standard output gets one line: the package, its number of
tracks and its size in bytes.

Example:
  wavelore-pack build --game fc5 --type new --out MyStation.qpk music/*.flac
)";

// Usage of convert, printed by 'help convert'.
constexpr std::string_view kConvertUsage = R"(Usage: wavelore-pack convert [OPTION]... FILE...

Converts audio files (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus) to WEM files of
the same names beside them, or in --out-dir. Stereo stays stereo and more
channels are mixed down to it; 44.1 and 48 kHz are kept, other rates become 48
kHz. Two inputs that would get the same output name are refused before anything
is converted.

Options:
  --out-dir DIR     write the WEM files into DIR (made if missing)
  --quality Q       Vorbis quality, 0.0 to 1.0 (default 0.6 for stereo, 0.9 for
                    mono)
  --mono            mix down to one channel
  --threads N       convert on N threads (default: one per core)
  --force           replace existing WEM files
  --skip-existing   keep an existing WEM file that this program converted from
                    the same file with the same settings (and that is unchanged
                    since), convert the rest
  -q, --quiet       show no progress and no warnings; errors are still shown
  -h, --help        show this text

Standard output gets one line per converted file.

Example:
  wavelore-pack convert --skip-existing --out-dir wem/ music/*.flac
)";

// Usage of info, printed by 'help info'.
constexpr std::string_view kInfoUsage = R"(Usage: wavelore-pack info [OPTION]... FILE.wem|FILE.qpk...

Prints what the window's tooltip says about each WEM file, or why it is
refused, then whether the file can be decoded and its loudness (EBU R128),
measured on every core. For a package (.qpk) it prints the game, the type and
each track's volume, length, play hours and name.

Options:
  --no-loudness     read the headers only: no decoding, no loudness
  --json            print one JSON object whose keys are the files' full paths;
                    each value holds the fields above (numbers as JSON
                    numbers), or "error" with the reason for a file that is
                    refused; WEM files only, a package is refused
  -q, --quiet       show no warnings; errors are still shown
  -h, --help        show this text

Example:
  wavelore-pack info --json wem/*.wem > loudness.json
)";

// Usage of unpack, printed by 'help unpack'.
constexpr std::string_view kUnpackUsage = R"(Usage: wavelore-pack unpack [OPTION]... FILE.qpk

Takes a package Wavelore wrote apart again: its music files and a station list
file Wavelore.xml with each track's name, volume, length and play hours, in the
package's order. Build it again with build --list DIR/Wavelore.xml, for the
same game or another one. A music file already there with the same bytes is
used as it is; a different one is never replaced (the track's file gets a
number instead, "track01 (2).wem"). A file that is no Wavelore package, or one
whose entries would land outside DIR, is refused and nothing is written.

Options:
  --out-dir DIR     write into DIR (default: a folder named after the package
                    in the current folder)
  --force           replace an existing Wavelore.xml
  -q, --quiet       show no warnings; errors are still shown
  -h, --help        show this text

Example:
  wavelore-pack unpack MyStation.qpk --out-dir MyStation
)";

// Usage of decode; -o/--out, --float and --force are the options ParseDecodeOptions reads.
constexpr std::string_view kDecodeUsage = R"(Usage: wavelore-pack decode [OPTION]... FILE.wem

Writes the audio of a WEM file as a WAV file: 16-bit, or 32-bit float with
--float.

Options:
  -o, --out FILE    the WAV file to write (default: the WEM's name with .wav);
                    - writes it to standard output
  --float           write 32-bit float samples
  --force           replace an existing file
  -q, --quiet       show no warnings; errors are still shown
  -h, --help        show this text

Example:
  wavelore-pack decode track1.wem -o track1.wav
)";

// Usage of help itself, so 'help help' works like any other command.
constexpr std::string_view kHelpUsage = R"(Usage: wavelore-pack help [COMMAND]

Shows the usage of a command, or without one the list of commands.

Example:
  wavelore-pack help build
)";

// Declared ahead of kCommands, which refers to it, and defined after the table.
int RunHelp(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
            const Environment& environment);

// The order of this table is the order of the command list in Overview; each entry gives a name, a
// summary, a usage text and the function run for it.
const Command kCommands[] = {
    {"build", "write a radio station package", kBuildUsage, Build},
    {"convert", "convert audio files to WEM files", kConvertUsage, Convert},
    {"info", "describe WEM files (header, decoding, loudness) or packages", kInfoUsage, Info},
    {"decode", "write the audio of a WEM file as a WAV file", kDecodeUsage, Decode},
    {"unpack", "take a package apart into music files and a list file", kUnpackUsage, Unpack},
    {"cache", "list or clean the folder of converted music", kCacheUsage, Cache},
    {"help", "show the usage of a command", kHelpUsage, RunHelp},
};

int RunHelp(std::span<const std::string> arguments, std::ostream& out, std::ostream& /*err*/,
            const Environment& /*environment*/) {
    // With no argument the full overview is printed instead of one command's usage.
    if (arguments.empty()) {
        out << Overview();
        return kExitSuccess;
    }
    // Only one name is looked up, so 'help build convert' is a usage error.
    if (arguments.size() > 1) {
        throw UsageError{"help takes one command."};
    }
    // Names must match exactly, so 'help Build' is an unknown command.
    const Command* command = FindCommand(arguments[0]);
    if (command == nullptr) {
        throw UsageError{"Unknown command " + arguments[0] + "."};
    }
    out << command->usage;
    return kExitSuccess;
}

} // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const Command> Commands() {
    return kCommands;
}

// A linear search by exact name over the seven entries; returns nullptr when no entry matches.
const Command* FindCommand(std::string_view name) {
    const auto* const found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                           [&](const Command& c) { return c.name == name; });
    return found == std::end(kCommands) ? nullptr : found;
}

std::string VersionLine() {
    // WAVELORE_VERSION is the window's "v4.01".
    std::string_view version = WAVELORE_VERSION;
    // Only a leading v is dropped, so the line shows the bare version number after the program
    // name.
    if (version.starts_with('v')) {
        version.remove_prefix(1);
    }
    return std::string(kProgramName) + " " + std::string(version);
}

std::string Overview() {
    std::string text = R"(Usage: wavelore-pack COMMAND [OPTION]... [FILE]...
       wavelore-pack help COMMAND | --help | --version

Builds radio station packages (.qpk) for Far Cry 5, Far Cry New Dawn and Far
Cry 6 from WEM and audio files, with the same checks as the Wavelore window.

Commands:
)";
    // Each name is padded to at least 10 characters and always followed by at least 2 spaces, so
    // the summaries line up: "build" gets 5 spaces and "convert" 3. A 9-letter name would get 2
    // spaces and push its summary one column to the right.
    for (const Command& command : kCommands) {
        std::string name(command.name);
        name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
        text += "  " + name + std::string(command.summary) + "\n";
    }
    // The options and exit-status text are common to all commands and follow the command list.
    text += R"(
Options:
  -q, --quiet       show no progress and no warnings; errors are still shown
  -h, --help        show this text, or after a command its usage
  -V, --version     print the version

Audio files are converted into the folder of converted music that the window
uses too: $XDG_DATA_HOME/Wavelore/converted, by default
~/.local/share/Wavelore/converted. Numbers in list files and in the package are
read and written in the locale of the environment (LC_ALL, LC_NUMERIC, LANG),
as the window does. Progress and messages go to standard error, results to
standard output.

Exit status: 0 on success, 1 when a check or the work fails, 2 for a wrong
command line, 130 when interrupted (Ctrl+C), 143 when terminated (SIGTERM); an
interrupted build leaves no file behind.

Run 'wavelore-pack help COMMAND' for a command's options; 'man wavelore-pack'
has more.
)";
    return text;
}

} // namespace wavelore_pack
