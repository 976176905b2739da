#pragma once

// Locales for the tests that must behave the same under any of them. Machines often have
// only C and C.UTF-8 installed; the others are made with localedef into a folder of the
// test user's own, once per machine, and found through LOCPATH.

#include <string>

namespace testsupport {

// Makes `name` (such as "tr_TR.UTF-8") available and sets it for the whole process
// (setlocale LC_ALL). False when it cannot be made here; the caller skips its test.
bool UseLocale(const std::string& name);

// Sets LC_ALL back to "C" when the test is done.
class LocaleScope {
public:
    LocaleScope() = default;
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

} // namespace testsupport
