#include "fileio/SafeReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <unistd.h>
#include <utility>

TemporaryBeside CreateTemporaryBeside(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    TemporaryBeside temporary;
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

TemporaryFile::TemporaryFile(std::filesystem::path target) : target_(std::move(target)) {
    TemporaryBeside created = CreateTemporaryBeside(target_);
    fd_ = created.fd;
    path_ = std::move(created.path);
    error_ = created.error;
}

TemporaryFile::~TemporaryFile() {
    Close();
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

int TemporaryFile::Close() {
    if (fd_ < 0) {
        return 0;
    }
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

int TemporaryFile::Replace() {
    if (path_.empty()) {
        return error_ != 0 ? error_ : ENOENT;
    }
    if (const int closeError = Close(); closeError != 0) {
        return closeError;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    path_.clear();
    SyncFolderOf(target_);
    return 0;
}
