// Stopping a conversion that is under way.
#include "AudioTestFiles.h"
#include "audio/AudioConverter.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A source at a very low rate becomes millions of output frames per chunk it is read in
// (one second at 1 Hz is 48 000 frames at 48 kHz, a chunk of 4096 frames over an hour of
// stereo to encode): the stop must not wait for the next input chunk. Run in a child that an
// alarm ends after a few seconds (a generous watchdog, not a measure of speed), so a stop
// that waits for the chunk fails the test instead of slowing it down.
TEST(ConversionStop, EndsSoonAtAVeryLowInputRate) {
    testsupport::TemporaryFolder temporary{"wavelore-stop"};
    const fs::path source = temporary.Path() / "slow.wav";
    const fs::path target = temporary.Path() / "slow.wem";
    ASSERT_TRUE(audiotest::WriteAudio(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1, 8192,
                                      audiotest::Sine(-12.0, 0.1, 1)));
    const testsupport::ChildOutcome child = testsupport::RunInChild([&](std::string& report) {
        ::alarm(5);
        std::atomic<bool> stop{false};
        std::thread asker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
        ConversionControl control;
        control.cancel = &stop;
        const ConversionResult result = ConvertToWem(source, target, {}, control);
        asker.join();
        report =
            result.outcome == ConversionOutcome::Cancelled ? "stopped" : "not stopped: " + result.message;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << "the conversion did not stop (status " << child.status << ")";
    EXPECT_EQ(child.report, "stopped");
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
