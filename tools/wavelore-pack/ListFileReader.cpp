#include "ListFileReader.h"

#include <system_error>

namespace wavelore_pack {

StationListContents ReadListFile(const std::filesystem::path& path, const NumberSymbols& symbols) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        StationListContents contents;
        contents.problems.push_back("List file " + path.string() + " doesn't exist.");
        return contents;
    }
    return ReadStationList(path, symbols, UnusableListFile::LeaveInPlace);
}

} // namespace wavelore_pack
