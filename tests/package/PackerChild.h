#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A wavelore-pack executable started for a test, as a script starts it: stdin on /dev/null,
// stdout and stderr where the test wants them, the test's environment with some variables
// added. Killed and reaped when the object goes while it still runs.
class PackerChild {
public:
    struct Setup {
        std::vector<std::string> variables; // "NAME=value", added to the environment
        std::filesystem::path outFile;      // stdout; empty: /dev/null
        std::filesystem::path errFile;      // stderr; empty: a pipe that Err() reads
    };

    PackerChild(const std::vector<std::string>& arguments, const Setup& setup);
    ~PackerChild();
    PackerChild(const PackerChild&) = delete;
    PackerChild& operator=(const PackerChild&) = delete;

    // The child's process id; not above 0 when it could not be started.
    pid_t Pid() const { return pid_; }

    // True once the process has set up its handler of `signal`: a signal sent from then on
    // reaches the program, not the default action.
    bool Catches(int signal) const;

    // Waits up to `limit` for the end; false when the process was still running then. A
    // generous watchdog, not a measure of speed.
    bool Ended(std::chrono::seconds limit);
    // Waits for the end, however long it takes.
    void Wait();

    // The exit status, or minus the signal that ended the process.
    int ExitStatus() const;

    // What the process wrote to stderr when it goes to a pipe, up to its end.
    std::string Err() const;

private:
    void Reaped(int status);

    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = 0;
    bool ended_ = false;
};
