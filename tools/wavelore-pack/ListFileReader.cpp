/*
 * Reads the station list to pack, from a named file or from standard input. Standard input is
 * copied to a temporary file, since the list reader only takes a path. Neither way ever changes
 * the list's own file.
 */
#include "ListFileReader.h"

#include "fileio/SafeReplace.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace wavelore_pack {

StationListContents ReadListFile(const std::filesystem::path& path, const NumberSymbols& symbols) {
    std::error_code error;
    // An error while checking counts as missing.
    if (!std::filesystem::exists(path, error)) {
        StationListContents contents;
        contents.problems.push_back(path.string() + ": no such station list file");
        return contents;
    }
    return ReadStationList(path, symbols, UnusableListFile::LeaveInPlace);
}

StationListContents ReadListFromStream(std::istream* in, const NumberSymbols& symbols) {
    // The list reader takes a file: the text goes to a private temporary file first.
    StationListContents contents;
    const TemporaryBeside temporary =
        CreateTemporaryBeside(std::filesystem::temp_directory_path() / "wavelore-pack-list.xml");
    if (temporary.fd < 0) {
        contents.problems.push_back(std::string("The list on standard input can't be kept: ") +
                                    std::strerror(temporary.error) + ".");
        return contents;
    }
    ::close(temporary.fd);
    {
        std::ofstream copy(temporary.path, std::ios::binary);
        // A null stream leaves the temporary file empty, which the list reader then reads.
        if (in != nullptr) {
            copy << in->rdbuf();
        }
    }
    contents = ReadStationList(temporary.path, symbols, UnusableListFile::LeaveInPlace);
    std::error_code error;
    // The temporary file is removed whatever the read found; a failing removal is ignored.
    std::filesystem::remove(temporary.path, error);
    return contents;
}

} // namespace wavelore_pack
