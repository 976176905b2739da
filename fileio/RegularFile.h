#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Music and list files are read only when they are regular files: opening a named pipe waits
// for a writer that may never come, and a device may never end.

// What a path names, as far as reading it goes.
enum class FileKind { Regular, Folder, NamedPipe, Device, Socket, Special };

FileKind KindOfMode(mode_t mode);

// The kind of what `path` names, following symbolic links, without opening it (stat); none,
// with errno in `error`, when it can't be looked at.
std::optional<FileKind> KindOfPath(const std::string& path, int& error);

// What a file of this kind is, for a message ("is a named pipe (FIFO)"); empty for a
// regular file.
std::string FileKindText(FileKind kind);

// A file opened by OpenRegularFile: a descriptor for a regular file, or -1 with why not:
// `error` (errno) when it could not be opened or looked at, otherwise `kind` is what it is.
struct OpenedFile {
    int fd = -1;
    int error = 0;
    FileKind kind = FileKind::Regular;
    struct stat status {}; // what fstat said of the open file
};

// Opens `path` for reading without waiting (a FIFO or a device that would block is refused
// before anything waits on it), and keeps it open only when it is a regular file, in
// blocking mode again. The caller closes the descriptor.
OpenedFile OpenRegularFile(const std::string& path);
