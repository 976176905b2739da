// The packer's executable against inputs that never end (a named pipe) and against
// SIGINT and SIGTERM in the middle of a long command.
#include "AudioTestFiles.h"
#include "PackerChild.h"
#include "ZipReading.h"
#include "audio/AudioConverter.h"
#include "tests/support/Files.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How the packer is started here: its data folder in `dataHome`, stderr collected.
PackerChild::Setup WithDataHome(const fs::path& dataHome) {
    return {{"XDG_DATA_HOME=" + dataHome.string()}, {}, {}};
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct PipeCase {
    const char* label;
    const char* pipeName;
    std::vector<std::string> arguments; // "@" stands for the pipe, "%" for the folder
    const char* said;                   // what follows the pipe's path in the error line
};

constexpr const char* kNamedPipe = ": is a named pipe, not a regular file; it was not opened\n";
// A WEM file goes through the window's track check, which says it its own way.
constexpr const char* kNotRegular = ": is a named pipe (FIFO), not a regular file\n";

class NamedPipeInput : public testing::TestWithParam<PipeCase> {};

// Opening a named pipe that no one writes to waits for ever: every command refuses one
// before opening it, says why, and writes nothing.
TEST_P(NamedPipeInput, IsRefusedWithoutWaiting) {
    const PipeCase& row = GetParam();
    const fs::path folder = FreshTestFolder();
    const fs::path pipe = folder / row.pipeName;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> arguments;
    for (std::string argument : row.arguments) {
        if (argument == "@") {
            argument = pipe.string();
        } else if (argument.front() == '%') {
            argument = (folder / argument.substr(1)).string();
        }
        arguments.push_back(argument);
    }
    PackerChild packer(arguments, WithDataHome(folder / "data"));
    ASSERT_GT(packer.Pid(), 0);
    ASSERT_TRUE(packer.Ended(std::chrono::seconds(20))) << "wavelore-pack waits on the named pipe";
    EXPECT_EQ(packer.ExitStatus(), 1);
    const std::string err = packer.Err();
    EXPECT_NE(err.find("wavelore-pack: error: " + pipe.string() + row.said), std::string::npos) << err;
    const std::vector<std::string> left = FolderNames(folder);
    EXPECT_TRUE(left == std::vector<std::string>{row.pipeName} ||
                left == (std::vector<std::string>{"data", row.pipeName}))
        << testing::PrintToString(left);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NamedPipeInput,
    testing::Values(PipeCase{"Convert", "pipe.wav", {"convert", "@"}, kNamedPipe},
                    PipeCase{"BuildFromAudio",
                             "pipe.flac",
                             {"build", "--game", "fc5", "--type", "new", "--out", "%p.qpk", "@"},
                             kNamedPipe},
                    PipeCase{"BuildFromWem",
                             "pipe.wem",
                             {"build", "--game", "fc5", "--type", "new", "--out", "%p.qpk", "@"},
                             kNotRegular},
                    PipeCase{"Decode", "pipe.wem", {"decode", "@", "-o", "%out.wav"}, kNamedPipe},
                    PipeCase{"Info", "pipe.wem", {"info", "@"}, kNotRegular}),
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.label); });

// A decode or an info that a signal reaches halfway ends at once with the shell's status
// for the signal, and a decode leaves no output file behind.
struct StopCase {
    const char* label;
    int signal;
    int status;
    bool decode; // else info
};

class StoppedLongCommand : public testing::TestWithParam<StopCase> {
protected:
    // Six minutes of mono audio, made once: its decoding takes a few tenths of a second.
    static void SetUpTestSuite() {
        made_ = new testsupport::TemporaryFolder("wavelore-long");
        longWem_ = new fs::path(made_->Path() / "long.wem");
        const fs::path wav = longWem_->parent_path() / "long.wav";
        ASSERT_TRUE(audiotest::WriteAudio(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100LL * 360,
                                          audiotest::Sine(-12.0, 440.0, 44100)));
        ConversionSettings settings;
        settings.quality = 0.0f;
        const ConversionResult made = ConvertToWem(wav, *longWem_, settings, {});
        ASSERT_EQ(made.outcome, ConversionOutcome::Converted) << made.message;
        fs::remove(wav);
    }
    static void TearDownTestSuite() {
        delete longWem_;
        longWem_ = nullptr;
        delete made_;
        made_ = nullptr;
    }
    static testsupport::TemporaryFolder* made_;
    static const fs::path* longWem_;
};

testsupport::TemporaryFolder* StoppedLongCommand::made_ = nullptr;
const fs::path* StoppedLongCommand::longWem_ = nullptr;

TEST_P(StoppedLongCommand, EndsWithTheSignalsStatusAndLeavesNothing) {
    const StopCase& row = GetParam();
    ASSERT_NE(longWem_, nullptr);
    const fs::path folder = FreshTestFolder();
    const fs::path input = folder / "long.wem";
    fs::copy_file(*longWem_, input);
    std::vector<std::string> arguments = {"info", input.string()};
    if (row.decode) {
        arguments = {"decode", input.string(), "-o", (folder / "long.wav").string()};
    }
    PackerChild packer(arguments, WithDataHome(folder / "data"));
    ASSERT_GT(packer.Pid(), 0);
    // The signal as soon as the handler is there, well before the decoding can end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!packer.Catches(row.signal) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(::kill(packer.Pid(), row.signal), 0);
    ASSERT_TRUE(packer.Ended(std::chrono::seconds(20)));
    EXPECT_EQ(packer.ExitStatus(), row.status) << packer.Err();
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"long.wem"});
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedLongCommand,
                         testing::Values(StopCase{"DecodeTerm", SIGTERM, 143, true},
                                         StopCase{"DecodeInt", SIGINT, 130, true},
                                         StopCase{"InfoTerm", SIGTERM, 143, false}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
