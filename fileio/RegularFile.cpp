/*
 * Sorts paths and open descriptors by the file-type bits of their mode, and opens a file for
 * reading only when it is regular. OpenRegularFile opens first and checks the kind through fstat
 * on that descriptor, so the file that is checked is the file that is read.
 */
#include "fileio/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::NamedPipe;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return FileKind::Device;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::Socket;
    }
    // Any mode that none of the tests above match falls here.
    return FileKind::Special;
}

std::optional<FileKind> KindOfPath(const std::string& path, int& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // errno is copied at once, before another call can overwrite it.
        error = errno;
        return std::nullopt;
    }
    return KindOfMode(status.st_mode);
}

std::string FileKindText(FileKind kind) {
    switch (kind) {
    case FileKind::Regular:
        return {};
    case FileKind::Folder:
        return "is a folder";
    case FileKind::NamedPipe:
        return "is a named pipe (FIFO)";
    case FileKind::Device:
        return "is a device";
    case FileKind::Socket:
        return "is a socket";
    case FileKind::Special:
        break;
    }
    return "is a special file";
}

OpenedFile OpenRegularFile(const std::string& path) {
    OpenedFile opened;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    if (::fstat(fd, &opened.status) != 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    opened.kind = KindOfMode(opened.status.st_mode);
    // error stays 0 here, so kind alone tells the caller why fd is -1.
    if (opened.kind != FileKind::Regular) {
        ::close(fd);
        return opened;
    }
    // Reads of a regular file never wait; the flag only mattered for opening.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    opened.fd = fd;
    return opened;
}
