#pragma once

#include "package/PackageBuilder.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace wavelore_pack {

// The progress of a build on one terminal line, redrawn in place:
//   [12/900] Name of the track   [########------------]  41%
class ProgressLine {
public:
    ProgressLine(std::ostream& out, int columns) : out_(out), columns_(columns) {}

    void Show(const BuildProgress& progress) {
        const int permille = progress.bytesTotal == 0
                                 ? 1000
                                 : static_cast<int>(std::min<std::uint64_t>(
                                       1000, progress.bytesWritten * 1000 / progress.bytesTotal));
        // Redraw only when something visible changed: a terminal is slow to scroll text.
        if (progress.track == track_ && permille / 10 == permille_ / 10) {
            return;
        }
        track_ = progress.track;
        permille_ = permille;
        constexpr int kBarWidth = 20;
        const std::string counter =
            "[" + std::to_string(progress.track) + "/" + std::to_string(progress.trackCount) + "] ";
        const int filled = permille * kBarWidth / 1000;
        std::string tail = "  [" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
        const std::string percent = std::to_string(permille / 10);
        tail += std::string(3 - percent.size(), ' ') + percent + "%";
        // The name takes what is left of the line, cut at a whole character.
        const int room = std::max(8, columns_ - 1 - static_cast<int>(counter.size() + tail.size()));
        out_ << '\r' << counter << FitName(progress.trackName, static_cast<std::size_t>(room)) << tail
             << "\x1b[K";
        out_.flush();
        drawn_ = true;
    }

    // Ends the line, so that what is written next starts on its own.
    void Finish() {
        if (drawn_) {
            out_ << "\n";
            out_.flush();
            drawn_ = false;
        }
    }

private:
    // Up to `room` characters of UTF-8 text, padded with blanks so the bar stays put.
    static std::string FitName(std::string_view name, std::size_t room) {
        std::string fitted;
        std::size_t characters = 0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const bool starts = (static_cast<unsigned char>(name[k]) & 0xC0) != 0x80;
            if (starts && ++characters > room) {
                break;
            }
            fitted += name[k];
        }
        if (characters < room) {
            fitted.append(room - characters, ' ');
        }
        return fitted;
    }

    std::ostream& out_;
    int columns_;
    std::size_t track_ = 0;
    int permille_ = -1;
    bool drawn_ = false;
};

} // namespace wavelore_pack
