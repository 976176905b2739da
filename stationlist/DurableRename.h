#pragma once

#include <filesystem>

// Helpers for replacing a file safely: the new content grows in a temporary file beside
// the target and is renamed over it only once complete.

// A new, empty file next to `target` that nobody else uses: hidden, with a random part
// and ".part" at the end; the target's name is cut so that a long name still leaves room.
// Created with mode 0666 under the user's umask, so the result gets the permissions a new
// file would. On failure `fd` is -1 and `error` holds the errno.
struct TemporaryBeside {
    int fd = -1;
    std::filesystem::path path;
    int error = 0;
};
TemporaryBeside CreateTemporaryBeside(const std::filesystem::path& target);

// After a file was renamed into place: flushes the folder that holds it, so that the
// rename itself survives a power cut and not only the file's bytes. Best effort: a folder
// that cannot be opened or flushed changes nothing for the caller.
void SyncFolderOf(const std::filesystem::path& file);
