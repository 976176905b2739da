#pragma once

#include <filesystem>

// After a file was renamed into place: flushes the folder that holds it, so that the
// rename itself survives a power cut and not only the file's bytes. Best effort: a folder
// that cannot be opened or flushed changes nothing for the caller.
void SyncFolderOf(const std::filesystem::path& file);
