// The one check of what a path names before it is read: a regular file is opened, anything
// that could make a reader wait (a named pipe nobody writes to, a device) or is no file at
// all is told apart by its kind, without waiting on it.

#include "fileio/RegularFile.h"

#include "tests/support/Files.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct KindCase {
    const char* name;
    std::optional<FileKind> kind; // none: it can't be looked at
    int error;                    // errno when it can't
    const char* text;             // FileKindText of the kind
};

TEST(RegularFile, TellsWhatAPathNamesWithoutWaitingOnIt) {
    testsupport::TemporaryFolder folder;
    testsupport::WriteFile(folder / "music.wav", std::string_view("RIFF"));
    testsupport::WriteFile(folder / "empty.wav", std::string_view());
    fs::create_directory(folder / "folder.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe.wav", folder / "link-to-pipe.wav");
    fs::create_symlink(folder / "gone.wav", folder / "dangling.wav");
    fs::create_symlink("/dev/null", folder / "device.wav");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket.wav").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const KindCase cases[] = {
        {"music.wav", FileKind::Regular, 0, ""},
        {"empty.wav", FileKind::Regular, 0, ""},
        {"folder.wav", FileKind::Folder, 0, "is a folder"},
        {"pipe.wav", FileKind::NamedPipe, 0, "is a named pipe (FIFO)"},
        {"link-to-pipe.wav", FileKind::NamedPipe, 0, "is a named pipe (FIFO)"},
        {"device.wav", FileKind::Device, 0, "is a device"},
        {"socket.wav", FileKind::Socket, 0, "is a socket"},
        {"missing.wav", std::nullopt, ENOENT, ""},
        {"dangling.wav", std::nullopt, ENOENT, ""},
        {"music.wav/inside.wav", std::nullopt, ENOTDIR, ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        int error = 0;
        EXPECT_EQ(KindOfPath(path, error), c.kind);
        EXPECT_EQ(error, c.error);
        if (c.kind) {
            EXPECT_EQ(FileKindText(*c.kind), c.text);
        }

        // Opening answers at once (a pipe without a writer included) and keeps only a
        // regular file open.
        const OpenedFile opened = OpenRegularFile(path);
        if (c.kind == FileKind::Regular) {
            ASSERT_GE(opened.fd, 0);
            EXPECT_EQ(opened.error, 0);
            EXPECT_TRUE(S_ISREG(opened.status.st_mode));
            char byte = 0;
            EXPECT_EQ(::read(opened.fd, &byte, 1), c.name == std::string("empty.wav") ? 0 : 1);
            ::close(opened.fd);
        } else if (c.kind == FileKind::Socket) {
            // A socket can't be opened as a file at all.
            EXPECT_EQ(opened.fd, -1);
            EXPECT_EQ(opened.error, ENXIO);
        } else {
            EXPECT_EQ(opened.fd, -1);
            EXPECT_EQ(opened.error, c.error);
            if (c.kind) {
                EXPECT_EQ(opened.kind, *c.kind);
            }
        }
    }
    ::close(listener);
}

} // namespace
