// Files the user names: one non-blocking open judged on its own descriptor.
// Nothing here may wait: a FIFO without a writer or reader, or an endless
// device, must be answered at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "inifile.h"
#include "oslib.h"
#include "proc.hpp"

namespace {

TEST(OSOpenUserFile, KeepsOnlyARegularFileAndClearsNonBlocking)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("f"), "abc");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(dir.file("f").c_str(), dir.file("link").c_str()), 0);

    // Starts with a failure value, so the check for None proves that success writes the reason
    // too.
    OSOpenFailure why = OSOpenFailure::CannotOpen;
    int fd = OSOpenUserFile(dir.file("f").c_str(), 0, &why);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(why, OSOpenFailure::None);
    // O_NONBLOCK serves only the open itself and must be gone afterwards, so later reads behave
    // normally. Close-on-exec keeps the descriptor out of programs started later.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char buf[8] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 3);
    close(fd);

    struct Case {
        std::string path;
        int extra;
        OSOpenFailure why;
    };
    // The FIFO, the device and the directory can be opened and are then turned down for their
    // type. The missing path and the link under O_NOFOLLOW already fail in the open, which gives
    // the other reason.
    for (const Case& c : {Case{dir.file("fifo"), 0, OSOpenFailure::NotRegular},
                          Case{"/dev/zero", 0, OSOpenFailure::NotRegular},
                          Case{dir.path(), 0, OSOpenFailure::NotRegular},
                          Case{dir.file("missing"), 0, OSOpenFailure::CannotOpen},
                          Case{dir.file("link"), O_NOFOLLOW, OSOpenFailure::CannotOpen}}) {
        // Reset in each round, so the answer of the row before cannot satisfy the check.
        why = OSOpenFailure::None;
        EXPECT_EQ(OSOpenUserFile(c.path.c_str(), c.extra, &why), -1) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    EXPECT_EQ(OSOpenUserFile(nullptr), -1);
    fd = OSOpenUserFile(dir.file("link").c_str());   // a link is followed unless asked
    EXPECT_GE(fd, 0);
    close(fd);

    std::FILE* stream = OSOpenUserFileStream(dir.file("f").c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fgetc(stream), 'a');
    std::fclose(stream);
    EXPECT_EQ(OSOpenUserFileStream(dir.file("fifo").c_str(), 0, &why), nullptr);
    EXPECT_EQ(why, OSOpenFailure::NotRegular);
}

TEST(OSOpenStreamTarget, AFifoIsWrittenOnlyWhileAReaderHoldsIt)
{
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OSOpenStreamTarget(fifo.c_str()), -1);   // no reader: refused, not waited for
    // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader; it must
    // still be in errno when the function returns.
    EXPECT_EQ(errno, ENXIO);

    // A non-blocking open of the reading end succeeds at once without a writer; a blocking one
    // would hang the test here.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int fd = OSOpenStreamTarget(fifo.c_str(), O_NOFOLLOW);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(write(fd, "x", 1), 1);
    char c = 0;
    EXPECT_EQ(read(reader, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    close(fd);
    close(reader);

    fd = OSOpenStreamTarget("/dev/null");
    EXPECT_GE(fd, 0);
    close(fd);
    testsupport::WriteFile(dir.file("f"), "keep");
    EXPECT_EQ(OSOpenStreamTarget(dir.file("f").c_str()), -1);   // a file is saved by replacing it
    // The refusal must come without truncating the file.
    EXPECT_EQ(testsupport::ReadFile(dir.file("f")), "keep");
}

TEST(OSDescriptorPath, NamesTheOpenFileNotThePath)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("a"), "first");
    int fd = OSOpenUserFile(dir.file("a").c_str());
    ASSERT_GE(fd, 0);
    char name[32];
    ASSERT_TRUE(OSDescriptorPath(fd, name, sizeof name));
    EXPECT_EQ(std::string(name), "/proc/self/fd/" + std::to_string(fd));
    // The path now names another file; the descriptor still the first.
    testsupport::WriteFile(dir.file("b"), "second");
    // The rename puts the second file at path a. The first has lost its name but lives on as long
    // as fd is open.
    ASSERT_EQ(rename(dir.file("b").c_str(), dir.file("a").c_str()), 0);
    // Opening the /proc name reaches the file behind fd and starts at its beginning. Five bytes
    // show it is "first", as "second" would give six.
    int again = OSOpenUserFile(name);
    ASSERT_GE(again, 0);
    char buf[16] = {};
    EXPECT_EQ(read(again, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf), "first");
    close(again);
    close(fd);
    // The prefix "/proc/self/fd/" alone has 14 characters, so no descriptor number fits in eight
    // bytes. The negative descriptor is refused although its buffer is large enough.
    char small[8];
    EXPECT_FALSE(OSDescriptorPath(fd, small, sizeof small));
    EXPECT_FALSE(OSDescriptorPath(-1, name, sizeof name));
}

TEST(OSUserFile, HoldsTheOpenFileUnderItsDescriptorName)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("a"), "first");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Declared outside the block, so the number can still be tested after the object is gone.
    int fd = -1;
    {
        OSUserFile in(dir.file("a").c_str());
        ASSERT_TRUE(in.Opened());
        fd = in.Fd();
        EXPECT_EQ(std::string(in.Name()), "/proc/self/fd/" + std::to_string(fd));
        EXPECT_EQ(testsupport::ReadFile(in.Name()), "first");
    }
    // fcntl fails on a closed descriptor. This has to come before the next open, which could be
    // given the same number again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);   // closed with the object
    OSUserFile fifo(dir.file("fifo").c_str());
    EXPECT_FALSE(fifo.Opened());
    EXPECT_EQ(fifo.Failure(), OSOpenFailure::NotRegular);
    // After a failed open the name is an empty string, not a null pointer.
    EXPECT_STREQ(fifo.Name(), "");
}

// The INI reader takes its file the same way: a FIFO nobody writes and an
// endless device are refused at once, not waited for or read forever.
TEST(OSOpenUserFile, TheIniReaderRefusesAFifoAndAnEndlessDevice)
{
    testsupport::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("fifo"), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const auto start = std::chrono::steady_clock::now();
        IniFile* out = nullptr;
        EXPECT_EQ(inifileOpen(path.c_str(), &out), static_cast<uint32_t>(INI_ERR_OPEN)) << path;
        EXPECT_EQ(out, nullptr);
        // One second is ample for an open and a look at the file type, but reading an endless
        // device would run past it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
    }
}

}  // namespace
