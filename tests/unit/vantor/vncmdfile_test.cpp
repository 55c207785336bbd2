// The one open of the Vantor tools: what it keeps, what it refuses at once
// and why, and the rule for links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "proc.hpp"
#include "vncmdfile.h"

using vncmdfile::Use;

namespace {

// Runs vncmdfile::Open and the calls beside it against real files, FIFOs, links and folders made
// in a temporary directory. A table pairs a path and a use with the refusal text expected, and
// later tests write through OpenStream, judge links with LinkRefused and CheckByName, and load a
// library by path. Steps within a test share files, so their order counts: an open with Use::Write
// empties what an earlier step left. The link test gives links to another user with lchown, which
// needs the privilege to change owners.
constexpr uid_t kOtherUser = 65534;

// The exact mode comes from chmod, because mkdir's mode is cut by the umask: with 022, a folder
// asked for as 0777 would end up 0755 and no longer be writable to others.
std::string Mkdir(const std::string& path, mode_t mode) {
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
}

class VNCmdFileTest : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so its own directory, which lets several tests use
    // the name "fifo".
    testsupport::TempDir dir_;
};

TEST_F(VNCmdFileTest, EachKindOfFileForEachUse) {
    const std::string file = dir_.file("f.txt");
    testsupport::WriteFile(file, "text\n");
    const std::string fifo = dir_.file("fifo");
    // Nothing opens the other end of this FIFO during the test, so a plain blocking open of it
    // would wait without end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir_.file("missing");
    const struct {
        std::string path;
        Use use;
        const char* reason;  // "" when kept
    } cases[] = {
        {file, Use::Read, ""},
        {file, Use::Library, ""},
        {file, Use::AppendExisting, ""},
        {fifo, Use::Read, "not a regular file"},
        {fifo, Use::Library, "not a regular file"},
        {fifo, Use::Write, "no process has it open for reading"},
        {fifo, Use::Append, "no process has it open for reading"},
        {"/dev/null", Use::Read, "not a regular file"},
        {"/dev/null", Use::Write, ""},
        {"/dev/null", Use::WriteRegular, "not a regular file"},
        {dir_.path(), Use::Read, "Is a directory"},
        {dir_.path(), Use::Write, "Is a directory"},
        {missing, Use::Read, "No such file or directory"},
        {missing, Use::AppendExisting, "No such file or directory"},
        {"", Use::Read, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const vncmdfile::UserFile f = vncmdfile::Open(c.path.c_str(), c.use);
        // An open that blocked for good would hang above and not reach this check; the limit
        // catches one that waits for a while and then gives up.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
        EXPECT_EQ(f.Opened(), c.reason[0] == '\0') << c.path << " " << static_cast<int>(c.use);
        EXPECT_EQ(f.Reason(), c.reason) << c.path << " " << static_cast<int>(c.use);
        if (f.Opened()) {
            // The descriptor waits again once judged.
            EXPECT_EQ(fcntl(f.Fd(), F_GETFL) & O_NONBLOCK, 0);
        }
    }
    struct stat st {};
    // Refusing the FIFO must leave it in place, neither removed nor replaced by a regular file.
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    // The table opens this file for Read, Library and AppendExisting, none of which may truncate
    // it.
    EXPECT_EQ(testsupport::ReadFile(file), "text\n");
    // A missing file has a status of its own, while the wrong kind of file is reported as an I/O
    // error.
    EXPECT_EQ(vncmdfile::StatusOf(vncmdfile::Open(missing.c_str(), Use::Read)), SM_STATUS_INI_FILE_NOT_FOUND);
    EXPECT_EQ(vncmdfile::StatusOf(vncmdfile::Open(fifo.c_str(), Use::Read)), SM_STATUS_FILE_IO_ERROR);
}

TEST_F(VNCmdFileTest, WriteEmptiesARegularFileAndCreatesAMissingOne) {
    const std::string file = dir_.file("out.txt");
    testsupport::WriteFile(file, "old text\n");
    std::FILE* f = vncmdfile::OpenStream(file.c_str(), Use::Write);
    ASSERT_NE(f, nullptr);
    std::fputs("new\n", f);
    std::fclose(f);
    // The old text has nine bytes and the new one four, so a file that was not emptied would still
    // show the old tail.
    EXPECT_EQ(testsupport::ReadFile(file), "new\n");
    f = vncmdfile::OpenStream(file.c_str(), Use::Append);
    ASSERT_NE(f, nullptr);
    std::fputs("more\n", f);
    std::fclose(f);
    EXPECT_EQ(testsupport::ReadFile(file), "new\nmore\n");
    const std::string created = dir_.file("created.txt");
    f = vncmdfile::OpenStream(created.c_str(), Use::WriteRegular);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(testsupport::ReadFile(created), "");
    std::string why;
    // The parent folders are missing, and creating a file does not extend to creating them.
    EXPECT_EQ(vncmdfile::OpenStream(dir_.file("no/such/dir").c_str(), Use::Write, &why), nullptr);
    EXPECT_EQ(why, "No such file or directory");
}

// A FIFO named as an output is written while a reader holds it.
TEST_F(VNCmdFileTest, AFifoWithAReaderIsWritten) {
    const std::string fifo = dir_.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The read end has to be open first, or the write is refused as in the table above. O_NONBLOCK
    // lets this open return although there is no writer yet.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::FILE* f = vncmdfile::OpenStream(fifo.c_str(), Use::Write);
    ASSERT_NE(f, nullptr);
    std::fputs("through\n", f);
    std::fclose(f);
    char buf[16] = {};
    // The eight bytes fit in the pipe's buffer, so the writer can finish and close before anything
    // is read.
    EXPECT_EQ(read(reader, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "through\n");
    close(reader);
}

TEST_F(VNCmdFileTest, LinksWhoseOwnFolderAnyoneMayWriteToAreRefused) {
    const std::string target = dir_.file("target.txt");
    testsupport::WriteFile(target, "keep\n");
    const std::string sticky = Mkdir(dir_.file("sticky"), 01777);
    const std::string open = Mkdir(dir_.file("open"), 0777);
    const std::string own = Mkdir(dir_.file("own"), 0755);
    const auto plant = [&](const std::string& link, const std::string& to) {
        EXPECT_EQ(symlink(to.c_str(), link.c_str()), 0) << link;
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // target.
        EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0) << link;
        return link;
    };
    const std::string inSticky = plant(sticky + "/l", target);
    const std::string inOpen = plant(open + "/l", target);
    const std::string inOwn = plant(own + "/l", target);
    // A link of the user's own that leads to one someone else planted.
    const std::string chained = plant(own + "/chain", inSticky);
    // A folder link in a shared folder, and a relative path through it.
    const std::string folderLink = plant(sticky + "/d", own);
    // A path is judged by where its links really lie, not by its text. The link l in own is
    // accepted directly but refused through folderLink, since that route passes a link in the
    // sticky folder. A path that does not exist is no link refusal.
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {inSticky, true},          {inOpen, true},         {inOwn, false},
        {chained, true},           {folderLink + "/l", true}, {own + "/../sticky/l", true},
        {own + "/../own/l", false}, {target, false},        {dir_.file("absent/x"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vncmdfile::LinkRefused(c.path.c_str()), c.refused) << c.path;
        // Accepted paths are opened too, but the result is not checked, because absent/x passes
        // the link rule and still cannot be created without its folder.
        const vncmdfile::UserFile f = vncmdfile::Open(c.path.c_str(), Use::Write);
        if (c.refused) {
            EXPECT_FALSE(f.Opened()) << c.path;
            EXPECT_EQ(f.Reason(), vncmdfile::kLinkReason) << c.path;
            EXPECT_EQ(vncmdfile::StatusOf(f), SM_STATUS_ACCESS_DENIED) << c.path;
        }
    }
    EXPECT_EQ(testsupport::ReadFile(target), "");  // emptied once, through inOwn
    std::string why;
    EXPECT_EQ(vncmdfile::CheckByName(inOpen.c_str(), true, &why), SM_STATUS_ACCESS_DENIED);
    EXPECT_EQ(why, vncmdfile::kLinkReason);
    // The flag settles what a missing file means: the same absent name passes with true and is
    // reported as not found with false.
    EXPECT_EQ(vncmdfile::CheckByName(dir_.file("new.ini").c_str(), true, &why), SM_STATUS_SUCCESS);
    EXPECT_EQ(vncmdfile::CheckByName(dir_.file("new.ini").c_str(), false, &why), SM_STATUS_INI_FILE_NOT_FOUND);
}

// A library path is handed to the loader by its descriptor's name; a name
// without '/' is the loader's to find.
TEST_F(VNCmdFileTest, LibrariesAreHandedOverByDescriptor) {
    const vncmdfile::LibraryFile byName("libplatsvc.so");
    EXPECT_TRUE(byName.Usable());
    EXPECT_STREQ(byName.LoaderName(), "libplatsvc.so");
    const std::string lib = testsupport::LibDir() + "/libplatsvc.so";
    const vncmdfile::LibraryFile byPath(lib.c_str());
    ASSERT_TRUE(byPath.Usable());
    // Searching backwards from position 0 makes this a prefix test. Such a name resolves only
    // while the descriptor stays open, so the LibraryFile has to outlive the load.
    EXPECT_EQ(std::string(byPath.LoaderName()).rfind("/proc/self/fd/", 0), 0u);
    void* h = vncmdfile::LibLoad(lib.c_str());
    ASSERT_NE(h, nullptr);
    // The handle from LibLoad works with the ordinary link and unload calls.
    EXPECT_NE(SMLibLinkToExportFN(h, "SMLibLoad"), nullptr);
    SMLibUnLoad(h);
    const std::string fifo = dir_.file("libfifo.so");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const vncmdfile::LibraryFile refused(fifo.c_str());
    EXPECT_FALSE(refused.Usable());
    EXPECT_EQ(refused.Reason(), "not a regular file");
    EXPECT_EQ(vncmdfile::LibLoad(fifo.c_str()), nullptr);
    EXPECT_EQ(vncmdfile::FLibLinkToExportFN("vncmdfile-test", fifo.c_str(), "x"), nullptr);
}

}  // namespace
