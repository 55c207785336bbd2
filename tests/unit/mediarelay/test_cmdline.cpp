// Address and media arguments, option parsing and the error reporter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "cmdline.hpp"
#include "proc.hpp"

// Without a port the result is 443. One colon separates a port, but the several colons of fe80::1
// belong to the address, so an IPv6 address needs brackets to be given a port. Host names are
// refused: only numeric addresses pass.
TEST(MediarelayAddress, Forms) {
    struct Case {
        const char* arg;
        const char* address;
        int port;
        const char* error;
    } cases[] = {
        {"10.0.0.5", "10.0.0.5", 443, ""},
        {"10.0.0.5:444", "10.0.0.5", 444, ""},
        {"[fe80::1]:444", "fe80::1", 444, ""},
        {"[fe80::1]", "fe80::1", 443, ""},
        {"fe80::1", "fe80::1", 443, ""},
        {"10.0.0.5:444x", "10.0.0.5", 444, ""},     // the port's leading digits
        {"10.0.0.5:", "", 0, " Invalid IP address and port No"},
        {"10.0.0.5:x", "", 0, " Invalid IP address and port No"},
        {"10.0.0.5:0", "", 0, " Invalid IP address and port No"},
        {"10.0.0.5:65535", "10.0.0.5", 65535, ""},
        {"10.0.0.5:65536", "", 0, " Invalid IP address and port No"},
        {"10.0.0.5:4294967740", "", 0, " Invalid IP address and port No"},   // no wrapping to 444
        {"[fe80::1]:", "", 0, " Invalid IP address and port No"},
        {"[fe80::x]:1", "", 0, " Invalid IPv6 address and port No"},
        {"fe80::1]", "", 0, " Invalid IP address"},
        {"10.0.0.256", "", 0, " Invalid IP address"},
        {"kiv:443", "", 0, " Invalid IP address"},
    };
    for (const auto& c : cases) {
        std::string address;
        int port = 0;
        std::string err = ParseAddressArg(c.arg, address, port);
        EXPECT_EQ(err, c.error) << c.arg;
        // On an error only the text is compared; the empty address and port 0 in those rows are
        // fillers and promise nothing about the outputs.
        if (err.empty()) {
            EXPECT_EQ(address, c.address) << c.arg;
            EXPECT_EQ(port, c.port) << c.arg;
        }
    }
}

TEST(MediarelayMedia, Classification) {
    struct Case {
        const char* arg;
        bool floppy;
        const char* path;
        int image;
    } cases[] = {
        {"A:\\", true, "A", 0},
        {"d:\\", false, "D", 0},
        {"/dev/sdb", true, "/dev/sdb", 1},
        {"/dev/sr0", false, "/dev/sr0", 0},
        {"image.ISO", false, "image.ISO", 1},
        {"a.iso.d/x.iso", false, "a.iso.d/x.iso", 0},
        {"boot.IMG", true, "boot.IMG", 1},
        {"boot.iso", true, "boot.iso", 0},
        {"/images/fd.img", true, "/images/fd.img", 1},
    };
    for (const auto& c : cases) {
        std::string path;
        // Neither 0 nor 1, so a call that leaves the output unset fails the comparison.
        int image = -1;
        ClassifyMedia(c.arg, c.floppy, path, image);
        EXPECT_EQ(path, c.path) << c.arg;
        EXPECT_EQ(image, c.image) << c.arg;
    }
}

namespace {

// Owns writable copies of the arguments, since the parser overwrites the password in place and
// string literals must not be modified. The pointers refer into store, so a copied Argv would
// still point at the original's text. Unlike main's argv there is no null pointer at the end, so
// readers have to go by argc.
struct Argv {
    std::vector<std::vector<char>> store;
    std::vector<char*> ptrs;
    explicit Argv(std::initializer_list<const char*> args) {
        // The extra 1 takes the terminator along, so each copy is a complete C string.
        for (const char* a : args) store.emplace_back(a, a + std::strlen(a) + 1);
        for (auto& s : store) ptrs.push_back(s.data());
    }
    int argc() const { return int(ptrs.size()); }
    char** argv() { return ptrs.data(); }
};

}  // namespace

TEST(MediarelayOptions, PasswordIsWipedFromTheArguments) {
    Argv a{"mediarelay", "-r", "10.0.0.5:444", "-u", "root", "-p", "calvin", "-c", "x.iso", "-e"};
    RelaySettings s;
    CmdOutcome o = ParseCommandLine(a.argc(), a.argv(), s);
    EXPECT_EQ(o.action, CmdAction::Run);
    EXPECT_EQ(s.g_passwd, "calvin");
    // Element 6 is the word after -p. All six of its characters are now zero, while the settings
    // keep their own copy of the password.
    EXPECT_EQ(std::string(a.store[6].data(), 6), std::string(6, '\0'));
    EXPECT_EQ(s.m_ipaddr, "10.0.0.5");
    EXPECT_EQ(s.m_sslPortNum, 444);
    EXPECT_TRUE(s.sslFlag);
    EXPECT_TRUE(s.m_redirectCd);
    // The media options are independent: -c alone leaves the floppy off.
    EXPECT_FALSE(s.m_redirectFloppy);
    EXPECT_EQ(s.IsCDImg, 1);
}

TEST(MediarelayOptions, LimitsAndSpecialArguments) {
    {
        Argv a{"mediarelay", "-i"};
        RelaySettings s;
        // Interactive mode needs no address, user or media on the command line.
        EXPECT_EQ(ParseCommandLine(a.argc(), a.argv(), s).action, CmdAction::Interactive);
    }
    {
        // 31 characters fit, 32 do not; 19 and 20 for the password.
        std::string name31(31, 'n'), pw19(19, 'p');
        Argv a{"mediarelay", "-r", "10.0.0.5", "-u", name31.c_str(), "-p", pw19.c_str(), "-f", "A:\\"};
        RelaySettings s;
        EXPECT_EQ(ParseCommandLine(a.argc(), a.argv(), s).action, CmdAction::Run);
        // The drive argument is stored in its classified form, not as typed.
        EXPECT_EQ(s.FdImgIso, "A");
    }
    {
        std::string pw20(20, 'p');
        Argv a{"mediarelay", "-r", "10.0.0.5", "-u", "u", "-p", pw20.c_str(), "-f", "A:\\"};
        RelaySettings s;
        CmdOutcome o = ParseCommandLine(a.argc(), a.argv(), s);
        EXPECT_EQ(o.errText, " Invalid Password Length..");
        // A password that is too long is not stored, yet it is still wiped from the arguments, so
        // the error path leaves no readable start of it behind.
        EXPECT_TRUE(s.g_passwd.empty());
        EXPECT_EQ(a.store[6][0], '\0');
    }
}

// The layout depends on the type: 7 ignores the text given, 9 prints it without any error number,
// and 4 takes the form for unknown types with status 133. Spacing is compared exactly, including
// blanks before line ends.
TEST(MediarelayErrors, TextsAndStatuses) {
    struct Case {
        int type;
        const char* text;
        std::string printed;
        int status;
    } cases[] = {
        {1, "10.0.0.5", "Error (1): Unable to connect to the Server : 10.0.0.5\nPlease check your network/proxy settings \n", 111},
        {3, "x", "Error (3): Command line Error : x \n", 2},
        {5, "Buffer over flow", "Error (5): Buffer over flow\n", 122},
        {7, "ignored", "Error (7):Could not connect to Server or  Insufficient privilege to create temporary files in the current folder.You might not have administrator privileges or the current folder is Read-only.\n", 1},
        {8, " Invalid IP address", "Error (8): Command line Error :  Invalid IP address \n", 2},
        {9, "Quiting", "Quiting \n", 113},
        {4, "odd", " 4 Error Unknown: odd\n", 133},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatErr(c.type, c.text), c.printed);
        EXPECT_EQ(ErrExitStatus(c.type), c.status);
    }
}

// -m: the page beside the program, and man started from the helper directory
// with that page's path; PATH plays no part.
TEST(MediarelayManual, PageBesideTheProgramAndManByPath) {
    testsupport::TempDir tree;
    ASSERT_EQ(mkdir(tree.file("bin").c_str(), 0755), 0);
    const std::string program = tree.file("bin/mediarelay");
    // The program file itself is never created; the lookup works from its path, going from bin to
    // share/man/man1 next to it.
    EXPECT_EQ(ManualPageBeside(program), "");
    // mkdir makes one level at a time, so parents come before their children.
    for (const char* d : {"share", "share/man", "share/man/man1"}) ASSERT_EQ(mkdir(tree.file(d).c_str(), 0755), 0);
    const std::string page = tree.file("share/man/man1/mediarelay.1");
    ASSERT_EQ(mkdir(page.c_str(), 0755), 0);   // a directory is no page
    EXPECT_EQ(ManualPageBeside(program), "");
    // The directory has to go before a regular file can take the same name.
    ASSERT_EQ(rmdir(page.c_str()), 0);
    testsupport::WriteFile(page, ".TH MEDIARELAY 1\n");
    EXPECT_EQ(ManualPageBeside(program), page);
    // A bare name has no directory to search beside, so no page is found.
    EXPECT_EQ(ManualPageBeside("mediarelay"), "");

    testsupport::TempDir helpers;
    const std::string log = helpers.file("args");
    testsupport::WriteFile(helpers.file("man"),
                           "#!/bin/sh\necho \"$0 $*\" > " + log + "\nexit ${MAN_STATUS:-0}\n");
    chmod(helpers.file("man").c_str(), 0755);
    EXPECT_EQ(RunManual(helpers.path(), page), 0);
    // The script's $0 is the full path in the helper directory, which shows that this man was run
    // and not one from PATH.
    EXPECT_EQ(testsupport::ReadFile(log), helpers.file("man") + " -l " + page + "\n");
    // No page beside the program: by name, as before.
    EXPECT_EQ(RunManual(helpers.path(), ""), 0);
    EXPECT_EQ(testsupport::ReadFile(log), helpers.file("man") + " mediarelay\n");
    // man's failure, or no man at all, is no success.
    setenv("MAN_STATUS", "16", 1);
    // The script exits with 16, but RunManual reduces any such failure to 1.
    EXPECT_EQ(RunManual(helpers.path(), page), 1);
    // Cleared so that it does not leak into later tests. The next call fails for a different
    // reason: the bin directory holds no man.
    unsetenv("MAN_STATUS");
    EXPECT_EQ(RunManual(tree.file("bin"), page), 1);
}
