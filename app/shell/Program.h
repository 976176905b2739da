#pragma once

#include "app/shell/UserFiles.h"

#include <QString>
#include <functional>

class MainWindow;

// The process entry: runs the application until its window closes and turns any failure
// nobody else caught into the crash log, which lives with the station list (UserFiles).
namespace Program {

struct Options {
    // The program's folder, where a copy of the BesideProgram layout keeps the crash log and
    // the station list when it can; empty means the executable's folder.
    QString baseDirectory;
    // Set by the executable from how it was built.
    UserFiles::Layout layout = UserFiles::Layout::BesideProgram;
    // Runs once the window is shown (test helpers drive the window through it).
    std::function<void(MainWindow&)> afterShow;
    // Tells the user that another Wavelore already has this station list open; by default
    // a message box. The program then ends without a window.
    std::function<void(const QString& message)> alreadyRunning;
    // Tells the user that an installed Wavelore has no folder for the station list (no
    // home); by default a message box. The program then ends without a window.
    std::function<void(const QString& message)> noDataFolder;
};

inline constexpr const char* kAlreadyRunningMessage =
    "Wavelore is already running with this station list. Switch to its window, or close it before starting "
    "Wavelore again.";

inline constexpr const char* kNoDataFolderMessage =
    "Wavelore has no folder for your station list and converted music: neither HOME nor XDG_DATA_HOME is "
    "set. Set one of them and start Wavelore again.";

inline constexpr const char* kNoDisplayMessage = "Wavelore needs a graphical desktop (no display found).";

// `wavelore --version` and `wavelore --help` print their text and end at once, without a
// window (so without a display); every other argument is ignored.
int Main(int argc, char** argv, const Options& options = {});

// The executable's folder, found without an application object (a failure may come
// before there is one).
QString ExecutableDirectory();

} // namespace Program
