/*
 * Names the kinds of path, a named pipe, a device or a socket, that the commands refuse as input,
 * judged from the path's kind alone.
 */
#include "InputFiles.h"

#include "Messages.h"
#include "fileio/RegularFile.h"

namespace wavelore_pack {

std::optional<std::string> SpecialFileProblem(const std::string& path) {
    int error = 0;
    const std::optional<FileKind> kind = KindOfPath(path, error);
    // When no kind can be found, for example for a missing path, no problem is given here.
    if (!kind) {
        return std::nullopt;
    }
    const char* what = nullptr;
    switch (*kind) {
    case FileKind::NamedPipe:
        what = "a named pipe";
        break;
    case FileKind::Device:
        what = "a device";
        break;
    case FileKind::Socket:
        what = "a socket";
        break;
    // Only pipes, devices and sockets are refused; every other kind passes.
    case FileKind::Regular:
    case FileKind::Folder:
    case FileKind::Special:
        return std::nullopt;
    }
    return AboutFile(path, std::string("is ") + what + ", not a regular file; it was not opened");
}

} // namespace wavelore_pack
