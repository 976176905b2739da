#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string_view>

// Where Wavelore keeps the user's own files: the station list "Wavelore.xml" and the crash
// log "Error.txt". Both always live in the same folder, chosen once at start-up.
namespace UserFiles {

// Fixed when the executable is built (see WAVELORE_INSTALLED_LAYOUT in app/CMakeLists.txt):
// an installed program's folder belongs to the system, not to the user; a copy run from its
// build folder or from an unpacked folder is the user's own and keeps its files beside itself.
enum class Layout { BesideProgram, Installed };

// The user's data folder, QStandardPaths::AppDataLocation (~/.local/share/Wavelore), or
// nothing when the environment names no home: neither an absolute XDG_DATA_HOME nor a
// HOME (Qt would then take the root of the file system, shared by every user).
// The application name must be set before, which Program::Main does.
QString DataDirectory();

// `name` in the user's data folder (DataDirectory), as a path for the core's file functions;
// empty when there is no data folder.
std::filesystem::path InDataDirectory(std::string_view name);

// Whether files can be created and renamed in the folder (a real check, so root on a
// read-only mount and a folder of another user both answer false).
bool IsWritableDirectory(const QString& directory);

// The folder for the user's files:
// - Installed: the data folder.
// - BesideProgram: the program's folder when files can be written there; otherwise the
//   data folder. A list found beside such a read-only program is copied there once, so
//   the user's tracks come along and the original stays as it was.
// The data folder is created when it is chosen and missing. When it cannot be created, a
// copy beside its program stays with the program's folder (its list can still be read);
// an installed one keeps the data folder, and saving reports the failure.
QString Directory(Layout layout, const QString& programDirectory);
QString Directory(Layout layout, const QString& programDirectory, const QString& dataDirectory,
                  const std::function<bool(const QString&)>& isWritable);

} // namespace UserFiles
