// wavelore-pack: builds radio station packages from the command line, with the same
// checks and messages as the window.
#include "WavelorePack.h"

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> interruptingSignal{0};

extern "C" void OnInterrupt(int signal) {
    interruptingSignal = signal;
    interrupted = true; // the build stops at its next chunk and removes its temporary file
}

NumberSymbols SymbolsOfTheEnvironment() {
    std::setlocale(LC_ALL, "");
    const std::lconv* conventions = std::localeconv();
    NumberSymbols symbols;
    if (conventions->decimal_point != nullptr && *conventions->decimal_point != '\0') {
        symbols.decimalPoint = conventions->decimal_point;
    }
    symbols.groupSeparator = conventions->thousands_sep != nullptr ? conventions->thousands_sep : "";
    // The C locale has no non-monetary sign symbols; ASCII signs are what it prints.
    symbols.minusSign = "-";
    symbols.plusSign = "+";
    return symbols;
}

} // namespace

int main(int argc, char** argv) {
    wavelore_pack::Environment environment;
    environment.symbols = SymbolsOfTheEnvironment();
    // Progress goes to stderr, so it is stderr's terminal (if any) that it is drawn on.
    environment.progress = wavelore_pack::ProgressStyleFor(::isatty(STDERR_FILENO) == 1, std::getenv("TERM"));
    if (environment.progress == wavelore_pack::ProgressStyle::Bar) {
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            environment.terminalColumns = size.ws_col;
        }
    }
    environment.cancel = &interrupted;
    environment.in = &std::cin;
    environment.convertedFolder =
        wavelore_pack::ConvertedFolderOf(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // Without SA_RESTART: a call that waits (an open() or read() that never returns, on a
    // network share that stopped answering) ends with EINTR, and the command with it.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = wavelore_pack::Run(arguments, std::cout, std::cerr, environment);
    // As a shell reports a program that a signal ended, once the temporary file is gone.
    if (interrupted && status != wavelore_pack::kExitSuccess) {
        return interruptingSignal == SIGTERM ? wavelore_pack::kExitTerminated : wavelore_pack::kExitCancelled;
    }
    return status;
}
