#include "InputFiles.h"

#include "Messages.h"

#include <sys/stat.h>

namespace wavelore_pack {

std::optional<std::string> SpecialFileProblem(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const char* kind = nullptr;
    if (S_ISFIFO(status.st_mode)) {
        kind = "a named pipe";
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        kind = "a device";
    } else if (S_ISSOCK(status.st_mode)) {
        kind = "a socket";
    } else {
        return std::nullopt;
    }
    return AboutFile(path, std::string("is ") + kind + ", not a regular file; it was not opened");
}

} // namespace wavelore_pack
