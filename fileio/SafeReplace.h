#pragma once

#include <filesystem>

// Replacing a file safely: the new content grows in a temporary file beside the target
// and is renamed over it only once complete, then the folder is flushed. A crash or a
// full disk leaves either the old file or the new one, never a half-written one.

// A new, empty file next to `target` that nobody else uses: hidden, with the process id,
// a random part and ".part" at the end; the target's name is cut so that a long name
// still leaves room. Created with mode 0666 under the user's umask, so the result gets
// the permissions a new file would. On failure `fd` is -1 and `error` holds the errno.
struct TemporaryBeside {
    int fd = -1;
    std::filesystem::path path;
    int error = 0;
};
TemporaryBeside CreateTemporaryBeside(const std::filesystem::path& target);

// Removes the named temporary files that CreateTemporaryBeside left in `folder` for
// processes that no longer run (killed, or the machine lost power). Files of running
// processes, and anything not named like ours, stay. Best effort.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// After a file was renamed into place: flushes the folder that holds it, so that the
// rename itself survives a power cut and not only the file's bytes. Best effort: a folder
// that cannot be opened or flushed changes nothing for the caller.
void SyncFolderOf(const std::filesystem::path& file);

// The replacement of one target from creation to rename. Whatever way the owner leaves,
// the temporary file is closed and removed unless it replaced the target; where the file
// system allows it the file has no name at all until Replace() (O_TMPFILE), so even a
// process killed with SIGKILL leaves nothing behind.
class TemporaryFile {
public:
    // Creates the file beside `target`; Error() tells whether that worked.
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The errno of a failed creation; 0 when the file exists.
    int Error() const { return error_; }
    // Open for writing until Close() or Replace(); -1 after.
    int Descriptor() const { return fd_; }
    // A name that opens the file (again) while this object lives; for a file without a
    // name of its own it is the descriptor's entry under /proc/self/fd.
    const std::filesystem::path& Path() const { return path_; }

    // Ends writing: a named file is closed (and stays); a nameless one keeps its
    // descriptor, which is all that keeps it. 0 or the errno of a failed close.
    int Close();
    // Closes the file if still open, renames it over the target and flushes the folder.
    // 0 on success, otherwise the errno, and the temporary file is still there to remove.
    int Replace();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool anonymous_ = false;
};
