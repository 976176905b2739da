#pragma once

// Work run in a child process, for what a test must not do to itself: fill the disk, give
// up root, be killed.

#include <functional>
#include <string>
#include <sys/resource.h>

namespace testsupport {

// How a child ended (as waitpid gives it) and what it reported.
struct ChildOutcome {
    int status = 0;
    std::string report;
};

// Runs `work` in a forked child, which ends with the exit code `work` returns; the text
// `work` leaves in its report comes back to the test. Throws std::system_error when no child
// can be started.
ChildOutcome RunInChild(const std::function<int(std::string& report)>& work);

// For a child: files may grow to `bytes` only, as if the disk were full beyond that; a
// write past it fails (File too large) instead of ending the process.
void LimitFileSize(rlim_t bytes);

// For a child running as root, which reads and writes everything: goes on as the
// unprivileged user nobody. False when that fails.
bool BecomeNobody();

} // namespace testsupport
