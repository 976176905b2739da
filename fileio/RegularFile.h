#pragma once

#include <string>
#include <sys/types.h>

// Music and list files are read only when they are regular files: opening a named pipe waits
// for a writer that may never come, and a device may never end.

// What a file of this type is, for a message ("is a named pipe (FIFO)"); empty for a
// regular file.
std::string FileKindText(mode_t mode);

// Opens `path` for reading without waiting (a FIFO or a device that would block is refused
// before anything waits on it). Returns the descriptor, in blocking mode again, or -1 with
// `problem` set to a sentence part about the file ("is a named pipe (FIFO), not a regular
// file", "can't be opened: …") and errno kept.
int OpenRegularFile(const std::string& path, std::string& problem);
