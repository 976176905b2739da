#include "app/shell/Program.h"

#include "app/list/ListAutosave.h"
#include "app/shell/App.h"
#include "app/shell/CrashLog.h"
#include "app/shell/Fonts.h"
#include "app/shell/MainWindow.h"
#include "stationlist/core/StationListFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QQuickWindow>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

// The folder of the crash log and the station list (UserFiles), chosen once at start-up.
QString g_userFilesDirectory;
// The crash log's path as bytes, ready before any fatal signal: a signal handler may not allocate.
char g_crashPath[4096];

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    default:
        return "fatal signal";
    }
}

void WriteAll(int fd, const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// A crash that is no exception (a bad pointer, an abort) still leaves its log. Only
// async-signal-safe calls here; then the signal takes its default course.
void OnFatalSignal(int signal) {
    int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = STDERR_FILENO;
    }
    WriteAll(fd, SignalName(signal));
    WriteAll(fd, "\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
    if (fd != STDERR_FILENO) {
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallSignalHandlers(const QString& directory) {
    const QByteArray path = QFile::encodeName(directory + u'/' + QLatin1String(CrashLog::kFileName));
    if (path.size() >= static_cast<qsizetype>(sizeof g_crashPath)) {
        return;
    }
    std::memcpy(g_crashPath, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    // backtrace() loads libgcc on first use, which is not safe inside a handler: do it now.
    void* warmUp[1];
    backtrace(warmUp, 1);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        std::signal(signal, OnFatalSignal);
    }
}

// Last line of defence: an exception that meets a noexcept frame, or one thrown while
// another unwinds, ends in std::terminate. The stack is still whole here, so the call
// trace shows where the failure came from.
// The crash log, or the terminal when there is no folder for it.
void WriteCrashLog(const QString& text) {
    if (g_userFilesDirectory.isEmpty()) {
        std::fprintf(stderr, "%s", text.toUtf8().constData());
        return;
    }
    CrashLog::Write(g_userFilesDirectory, text);
}

[[noreturn]] void OnTerminate() {
    QString text;
    if (std::current_exception()) {
        text = CrashLog::DescribeCurrentException();
    } else {
        text = QStringLiteral("std::terminate called without an active exception\n") + CrashLog::CallTrace();
    }
    WriteCrashLog(text);
    std::_Exit(1);
}

// Once the window is gone, what it owned gets a moment to wind down. A worker that cannot
// be stopped (one stuck in a system call on a file that never answers) must not keep the
// process alive: the list is saved and its lock released by then, so the process ends
// without waiting for it.
class ExitDeadline {
public:
    ExitDeadline(std::chrono::milliseconds wait, int exitCode)
        : thread_([this, wait, exitCode] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, wait, [this] { return finished_; })) {
                  std::fflush(nullptr);
                  std::_Exit(exitCode);
              }
          }) {}
    ~ExitDeadline() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_; // last: it uses the members above
};

// The window has disappeared by the time the event loop returns.
constexpr std::chrono::milliseconds kWindDownTime{500};
constexpr const char* kUsage =
    "Usage: wavelore [--help | --version]\n"
    "\n"
    "Opens the Wavelore window, which turns your music into an extra radio station for\n"
    "Far Cry 5, Far Cry New Dawn or Far Cry 6. Other arguments are ignored.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "For scripts, wavelore-pack builds the same packages from the command line.\n";

// What the command line asks for that needs no window: the exit status once it is done.
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            const std::string_view number = std::string_view(WAVELORE_VERSION).substr(1); // without the "v"
            std::printf("wavelore %.*s\n", static_cast<int>(number.size()), number.data());
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

// While the application object is made, a fatal message can only mean that no window
// system could be reached (no display, or one that refused us): Qt's reason and what it
// means for Wavelore go to the terminal, and the program ends as a failed start, not as a
// crash (no crash log replaces a real one).
QtMessageHandler g_previousMessageHandler = nullptr;

void OnStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_previousMessageHandler != nullptr) {
            g_previousMessageHandler(type, context, text);
        } else {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
        return;
    }
    std::fprintf(stderr, "%s\n%s\n", text.toLocal8Bit().constData(), Program::kNoDisplayMessage);
    std::fflush(stderr);
    std::_Exit(1);
}

// Puts OnStartUpMessage in place for its lifetime.
class StartUpMessages {
public:
    StartUpMessages() { g_previousMessageHandler = qInstallMessageHandler(OnStartUpMessage); }
    ~StartUpMessages() { qInstallMessageHandler(g_previousMessageHandler); }
    StartUpMessages(const StartUpMessages&) = delete;
    StartUpMessages& operator=(const StartUpMessages&) = delete;
};

std::unique_ptr<App> MakeApp(char* programName) {
    const StartUpMessages duringStartUp;
    return std::make_unique<App>(programName);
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
    if (const auto answered = AnswerWithoutWindow(argc, argv)) {
        return *answered;
    }
    // The data folder is named after the application, and the crash log's place must be
    // known before the application object exists.
    QCoreApplication::setApplicationName(QLatin1String(App::kName));
    // An installed program without a home has nowhere to keep anything: it says so and
    // keeps nothing (not even a crash log).
    const bool noDataFolder =
        options.layout == UserFiles::Layout::Installed && UserFiles::DataDirectory().isEmpty();
    if (!noDataFolder) {
        g_userFilesDirectory = UserFiles::Directory(
            options.layout, options.baseDirectory.isEmpty() ? ExecutableDirectory() : options.baseDirectory);
        InstallSignalHandlers(g_userFilesDirectory);
    }
    std::set_terminate(OnTerminate);
    char fallbackName[] = "wavelore";
    char* programName = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;

    std::optional<QString> failure;
    try {
        // Declared first, so that it watches everything else being torn down.
        std::optional<ExitDeadline> deadline;
        const std::unique_ptr<App> made = MakeApp(programName);
        App& app = *made;
        if (noDataFolder) {
            const QString message = QString::fromLatin1(kNoDataFolderMessage);
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            if (options.noDataFolder) {
                options.noDataFolder(message);
            } else {
                QMessageBox::warning(nullptr, QStringLiteral("Wavelore"), message);
            }
            return 1;
        }
        // One window per station list: a second one would overwrite the first one's edits.
        QLockFile lock(g_userFilesDirectory + u'/' + QLatin1String(kStationListFileName.data()) +
                       QStringLiteral(".lock"));
        lock.setStaleLockTime(0); // a lock whose process is gone is taken over at once
        if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
            const QString message = QString::fromLatin1(kAlreadyRunningMessage);
            if (options.alreadyRunning) {
                options.alreadyRunning(message);
            } else {
                QMessageBox::information(nullptr, QStringLiteral("Wavelore"), message);
            }
            return 0;
        }
        RegisterFonts();
        MainWindow window(g_userFilesDirectory);
        window.SetListLockRelease([&lock] { lock.unlock(); });
        window.Show();
        // A logout or `kill` closes the window as the user would, so the list is saved; nobody
        // is left to answer a question.
        TerminationSignals terminate;
        QObject::connect(&terminate, &TerminationSignals::received, &window, [&window](int) {
            if (window.Window() && window.Window()->isVisible()) {
                window.CloseWithoutAsking();
            }
            QCoreApplication::quit();
        });
        if (options.afterShow) {
            options.afterShow(window);
        }
        app.exec();
        failure = app.Failure();
        // Written before the window is torn down: tearing down after a failure may fail too.
        if (failure) {
            WriteCrashLog(*failure);
        }
        deadline.emplace(kWindDownTime, failure ? 1 : 0);
    } catch (...) {
        failure = CrashLog::DescribeCurrentException();
        WriteCrashLog(*failure);
    }
    return failure ? 1 : 0;
}

} // namespace Program
