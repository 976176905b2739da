/*
 * Starts the wavelore-pack executable in a forked child: stdin comes from /dev/null, stdout goes
 * to a file or /dev/null, and stderr goes to a file or to a pipe the parent keeps. Ended polls and
 * Wait blocks on waitpid, and both store the status once through Reaped. ExitStatus is only
 * meaningful after one of them has returned with the child ended; before that the zero status
 * reads as exit 0. Err reads the pipe to end-of-file, so it blocks until the child exits. The
 * destructor kills and reaps a child that is still running and closes the pipe.
 */
#include "PackerChild.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// In the child: `path` opened on `target` (a file created afresh, or /dev/null).
void Redirect(const std::filesystem::path& path, int flags, int target) {
    // An empty path means /dev/null. Failing to open ends the child with 127, the same code an
    // exec failure gives.
    const int fd = ::open(path.empty() ? "/dev/null" : path.c_str(), flags, 0644);
    if (fd < 0) {
        ::_exit(127);
    }
    ::dup2(fd, target);
    ::close(fd);
}

// In the child: replaces it with wavelore-pack and `arguments`; ends it with 127 if the
// program cannot be started.
[[noreturn]] void ExecPacker(const std::vector<std::string>& arguments) {
    // execv takes non-const char pointers; the strings stay alive in the caller's vector until
    // exec replaces the process, and the list ends with nullptr.
    std::vector<char*> argv{const_cast<char*>("wavelore-pack")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(WAVELORE_PACK_EXECUTABLE, argv.data());
    ::_exit(127);
}

} // namespace

PackerChild::PackerChild(const std::vector<std::string>& arguments, const Setup& setup) {
    int lines[2] = {-1, -1};
    // A pipe is made only when stderr has no file. If making it fails, pid_ stays -1, so Ended,
    // Wait and the destructor do nothing.
    if (setup.errFile.empty() && ::pipe(lines) != 0) {
        return;
    }
    // Everything the child needs is made before the fork: it only calls what is safe then.
    std::vector<std::string> variables = setup.variables;
    pid_ = ::fork();
    if (pid_ == 0) {
        Redirect({}, O_RDONLY, STDIN_FILENO);
        Redirect(setup.outFile, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        if (setup.errFile.empty()) {
            ::dup2(lines[1], STDERR_FILENO);
            ::close(lines[0]);
            ::close(lines[1]);
        } else {
            Redirect(setup.errFile, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        }
        for (std::string& variable : variables) {
            ::putenv(variable.data());
        }
        ExecPacker(arguments);
    }
    // The parent drops its write end, so reading err_ sees end-of-file once the child exits.
    if (lines[1] >= 0) {
        ::close(lines[1]);
    }
    err_ = lines[0];
}

PackerChild::~PackerChild() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) {
        ::close(err_);
    }
}

bool PackerChild::Catches(int signal) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        // SigCgt holds a hex mask of the caught signals, with signal s at bit s-1; SIGTERM (15) is
        // bit 14. When the file or the line is missing, the result is false.
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1u;
        }
    }
    return false;
}

bool PackerChild::Ended(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !ended_ && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child runs; the loop sleeps 5 ms between checks until the
        // deadline.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            Reaped(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ended_;
}

void PackerChild::Wait() {
    int status = 0;
    if (pid_ > 0 && !ended_ && ::waitpid(pid_, &status, 0) == pid_) {
        Reaped(status);
    }
}

void PackerChild::Reaped(int status) {
    status_ = status;
    ended_ = true;
}

int PackerChild::ExitStatus() const {
    // A normal exit gives its code; death by a signal gives minus the signal number, so SIGKILL
    // gives -9.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
}

std::string PackerChild::Err() const {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (err_ >= 0 && (got = ::read(err_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}
