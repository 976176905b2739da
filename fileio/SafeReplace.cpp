#include "fileio/SafeReplace.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// ".<target name>.wl<pid>-<random>.part": the process id tells a stale file from one
// that another running build is still writing.
std::string TemporaryName(const fs::path& target, std::uint64_t random) {
    std::ostringstream name;
    name << '.' << target.filename().string().substr(0, 128) << ".wl" << ::getpid() << '-' << std::hex
         << (random & 0xFFFFFFFFFFull) << ".part";
    return name.str();
}

// The process id of one of our temporary names, or 0.
pid_t OwnerOf(const std::string& name) {
    if (name.size() < 8 || name[0] != '.' || !name.ends_with(".part")) {
        return 0;
    }
    const std::size_t mark = name.rfind(".wl");
    const std::size_t dash = name.find('-', mark == std::string::npos ? name.size() : mark);
    if (mark == std::string::npos || dash == std::string::npos || dash == mark + 3) {
        return 0;
    }
    pid_t pid = 0;
    for (std::size_t k = mark + 3; k < dash; ++k) {
        if (name[k] < '0' || name[k] > '9' || pid > 100000000) {
            return 0;
        }
        pid = pid * 10 + (name[k] - '0');
    }
    const std::string random = name.substr(dash + 1, name.size() - 5 - dash - 1);
    if (random.empty() || random.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return 0;
    }
    return pid;
}

// A file without a name in the target's folder, if the file system offers that and the
// file can later be given a name through /proc (linkat needs no privilege that way).
int CreateNameless(const fs::path& folder, fs::path& path) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    path = "/proc/self/fd/" + std::to_string(fd);
    struct stat viaProc {};
    struct stat direct {};
    if (::stat(path.c_str(), &viaProc) != 0 || ::fstat(fd, &direct) != 0 || viaProc.st_ino != direct.st_ino) {
        ::close(fd);
        path.clear();
        return -1;
    }
    return fd;
#else
    (void)folder;
    (void)path;
    return -1;
#endif
}

} // namespace

TemporaryBeside CreateTemporaryBeside(const fs::path& target) {
    const fs::path folder = FolderOf(target);
    std::random_device seed;
    std::mt19937_64 random(seed());
    TemporaryBeside temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.path = folder / TemporaryName(target, random());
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

void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = OwnerOf(name);
        if (owner <= 0 || owner == ::getpid()) {
            continue;
        }
        // EPERM means the process runs under another user: not stale.
        if (::kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        if (it->is_regular_file(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

void SyncFolderOf(const fs::path& file) {
    const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

TemporaryFile::TemporaryFile(fs::path target) : target_(std::move(target)) {
    fd_ = CreateNameless(FolderOf(target_), path_);
    if (fd_ >= 0) {
        anonymous_ = true;
        return;
    }
    // Named instead: whatever an earlier killed process left is cleared first.
    RemoveStaleTemporaries(FolderOf(target_));
    TemporaryBeside created = CreateTemporaryBeside(target_);
    fd_ = created.fd;
    path_ = std::move(created.path);
    error_ = created.error;
}

TemporaryFile::~TemporaryFile() {
    if (anonymous_) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        return;
    }
    Close();
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

int TemporaryFile::Close() {
    if (fd_ < 0 || anonymous_) {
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
    if (anonymous_) {
        // A link cannot replace a file, so the content gets a hidden name first and is
        // renamed from there; only a kill between the two steps could leave that name,
        // and the next replacement in this folder clears it then.
        std::random_device seed;
        std::mt19937_64 random(seed());
        const fs::path named = FolderOf(target_) / TemporaryName(target_, random());
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            return errno;
        }
        if (std::rename(named.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            ::unlink(named.c_str());
            return error;
        }
        ::close(fd_);
        fd_ = -1;
        path_.clear();
        SyncFolderOf(target_);
        return 0;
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
