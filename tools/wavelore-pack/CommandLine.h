#pragma once

#include "WavelorePack.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wavelore_pack {

// One option as the command line gives it, "--name value" or "--name=value".
class Option {
public:
    Option(std::string name, std::optional<std::string> inlineValue, std::span<const std::string> arguments,
           std::size_t& position)
        : name_(std::move(name)), inlineValue_(std::move(inlineValue)), arguments_(arguments),
          position_(position) {}

    const std::string& Name() const { return name_; }

    // The option's value: after "=", or the next argument.
    std::string Value() {
        if (inlineValue_) {
            return *inlineValue_;
        }
        if (position_ + 1 >= arguments_.size()) {
            throw UsageError{name_ + " needs a value."};
        }
        return arguments_[++position_];
    }

    // For an option that takes no value.
    void Flag(bool& slot) const {
        if (inlineValue_) {
            throw UsageError{name_ + " takes no value."};
        }
        slot = true;
    }

    // Stores a value in a slot that may be filled once.
    template <typename Slot, typename Value> void Once(Slot& slot, Value&& value) const {
        if (slot) {
            throw UsageError{name_ + " is given twice."};
        }
        slot = std::forward<Value>(value);
    }

    [[noreturn]] void Unknown() const { throw UsageError{"Unknown option " + name_ + "."}; }

private:
    std::string name_;
    std::optional<std::string> inlineValue_;
    std::span<const std::string> arguments_;
    std::size_t& position_;
};

// Walks a command line: every argument that is not an option (and everything after "--")
// goes to `onFile`, every option to `onOption`.
inline void WalkArguments(std::span<const std::string> arguments,
                          const std::function<void(const std::string&)>& onFile,
                          const std::function<void(Option&)>& onOption) {
    bool onlyFiles = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            onFile(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> value;
        std::string name = argument;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            name.resize(equals);
        }
        Option option(std::move(name), std::move(value), arguments, k);
        onOption(option);
    }
}

// "-" names standard input to many programs; where a command needs a real file it is
// refused rather than read as a file named "-" (which "./-" still names).
inline void RefuseStandardInput(const std::vector<std::string>& files, const std::string& what) {
    for (const std::string& file : files) {
        if (file == "-") {
            throw UsageError{"- can't be " + what + ": name the file (./- for a file named -)."};
        }
    }
}

// The value of --threads.
inline unsigned Threads(const std::string& text) {
    constexpr unsigned long kMost = 1024;
    const bool digits =
        !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long value = digits ? std::stoul(text) : 0;
    if (value < 1 || value > kMost) {
        throw UsageError{"--threads takes a whole number from 1 to " + std::to_string(kMost) + ", not " +
                         text + "."};
    }
    return static_cast<unsigned>(value);
}

} // namespace wavelore_pack
