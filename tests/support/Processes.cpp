/*
 * Runs test work in a forked child and collects its exit status, plus a text report sent back
 * through a pipe. It also offers two setups for such a child: a file size limit and giving up
 * root.
 */
#include "tests/support/Processes.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace testsupport {

ChildOutcome RunInChild(const std::function<int(std::string& report)>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    // The pipe exists before fork so that both processes share its ends; each process closes the
    // end it does not use.
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report;
        // The child ends with _exit after writing, which skips destructors and atexit handlers, so
        // it does not flush or tear down the test process's state a second time.
        const int code = work(report);
        (void)!::write(pipeEnds[1], report.data(), report.size());
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    ChildOutcome outcome;
    char buffer[512];
    // The parent closed its write end, so read returns 0 once the child has exited; reading to the
    // end before waiting keeps the child from blocking on a full pipe.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        outcome.report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    // waitpid is retried only when a signal interrupted it; status is left raw for WIFEXITED and
    // the like.
    while (::waitpid(child, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

void LimitFileSize(rlim_t bytes) {
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool BecomeNobody() {
    constexpr uid_t kNobody = 65534;
    // The supplementary groups and the group id are dropped before the user id, since after setuid
    // the process may no longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

} // namespace testsupport
