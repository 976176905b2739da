#include "app/Program.h"

#include "app/App.h"
#include "app/CrashLog.h"
#include "app/Fonts.h"
#include "app/MainWindow.h"

#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <optional>

namespace {

QString g_crashDirectory;

// Last line of defence: an exception that meets a noexcept frame, or one thrown while
// another unwinds, ends in std::terminate. The stack is still whole here, so the call
// trace shows where the failure came from.
[[noreturn]] void OnTerminate() {
    QString text;
    if (std::current_exception()) {
        text = CrashLog::DescribeCurrentException();
    } else {
        text = QStringLiteral("std::terminate called without an active exception\n") + CrashLog::CallTrace();
    }
    CrashLog::Write(g_crashDirectory, text);
    std::_Exit(1);
}

} // namespace

namespace Program {

QString ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return QStringLiteral(".");
    }
    return QString::fromStdString(exe.parent_path().string());
}

int Main(int argc, char** argv, const Options& options) {
    g_crashDirectory = options.baseDirectory.isEmpty() ? ExecutableDirectory() : options.baseDirectory;
    std::set_terminate(OnTerminate);
    char fallbackName[] = "wavelore";
    char* programName = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;

    std::optional<QString> failure;
    try {
        App app(programName);
        RegisterFonts();
        MainWindow window(options.baseDirectory);
        window.Show();
        if (options.afterShow) {
            options.afterShow(window);
        }
        app.exec();
        failure = app.Failure();
        // Written before the window is torn down: tearing down after a failure may fail too.
        if (failure) {
            CrashLog::Write(g_crashDirectory, *failure);
        }
    } catch (...) {
        failure = CrashLog::DescribeCurrentException();
        CrashLog::Write(g_crashDirectory, *failure);
    }
    return failure ? 1 : 0;
}

} // namespace Program
