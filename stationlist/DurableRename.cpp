/*
 * Makes an exclusive temporary file beside a target and flushes a file's folder after a rename,
 * the two ends of replacing a file in place. Between them the caller fills the temporary file and
 * renames it over the target.
 */
#include "stationlist/DurableRename.h"

#include <cerrno>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

TemporaryBeside CreateTemporaryBeside(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    TemporaryBeside temporary;
    // O_EXCL makes a taken name fail with EEXIST. Only that error retries, with a fresh random
    // part, up to 100 times. Any other errno ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << '.' << target.filename().string().substr(0, 128) << '.' << std::hex
             << (random() & 0xFFFFFFFFFFull) << ".part";
        temporary.path = folder / name.str();
        temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.fd >= 0) {
            temporary.error = 0;
            return temporary;
        }
        temporary.error = errno;
        if (temporary.error != EEXIST) {
            break;
        }
    }
    // On failure the path is emptied, and fd keeps the -1 that the last open returned.
    temporary.path.clear();
    return temporary;
}

void SyncFolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
