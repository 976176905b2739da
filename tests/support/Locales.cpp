#include "tests/support/Locales.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

fs::path LocaleFolder() {
    std::error_code error;
    return fs::temp_directory_path(error) / ("wavelore-test-locales-" + std::to_string(::getuid()));
}

// Runs localedef into a folder of its own, then renames it into place, so that test
// programs running at the same time never see a half-made locale.
bool MakeLocale(const std::string& name, const fs::path& folder) {
    const auto dot = name.find('.');
    const std::string input = name.substr(0, dot);
    const std::string charmap = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path building = folder / (name + ".making-" + std::to_string(::getpid()));
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("localedef", "localedef", "--no-archive", "-i", input.c_str(), "-f", charmap.c_str(),
                 building.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        fs::remove_all(building, error);
        return false;
    }
    fs::rename(building, folder / name, error);
    fs::remove_all(building, error); // another program made it first
    return fs::exists(folder / name / "LC_CTYPE", error);
}

} // namespace

bool UseLocale(const std::string& name) {
    // The C library remembers a locale it did not find under LOCPATH, so the folder must
    // hold the locale before LOCPATH leads there for it.
    const fs::path folder = LocaleFolder();
    std::error_code error;
    if (fs::exists(folder / name / "LC_CTYPE", error) || MakeLocale(name, folder)) {
        ::setenv("LOCPATH", folder.c_str(), 1);
        return std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    return std::getenv("LOCPATH") == nullptr && std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

LocaleScope::~LocaleScope() {
    std::setlocale(LC_ALL, "C");
}

} // namespace testsupport
