// What the client-side subcommands read: the Kiv's answers (record counts,
// pages, group lists, controller type and version, putfile status words),
// configuration files through the variant reader, local file sizes; and
// the upload's own refusals before anything is sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inifile.h"
#include "kivsim_remote_fixture.hpp"
#include "proc.hpp"
#include "subcommands/remotesub.h"
#include "transport/xmlhttp.h"

namespace {

// Gives fixed texts to the parsers of the Kiv's answers and compares the results, mostly through
// tables of cases. The configuration reader and the file check work on files in a temporary
// directory, and only the upload test starts a simulator. Output variables are often preset to a
// value that no case expects, to show whether a call wrote them. The tests share no state.
TEST(RemoteReplies, RecordCount)
{
    // The count is compared only where ok is true; the zeros in the failing rows are filler.
    struct Case {
        const char* reply;
        bool ok;
        uint32_t count;
    };
    // The number is read after the first colon, or from the start if there is none, so "a: b: 5"
    // fails. Text after the digits is accepted. 4294967296 is one more than 32 bits hold and is
    // refused, not wrapped to 0.
    const Case cases[] = {
        {"Number of records: 30\r\n", true, 30},   {"30", true, 30},          {"Records:0", true, 0},
        {"Records: 4294967295", true, 4294967295u}, {"Records: 4294967296", false, 0},
        {"Records: 99999999999999999999", false, 0}, {"Records: -1", false, 0}, {"No log", false, 0},
        {"", false, 0},                              {"a: b: 5", false, 0},     {"x:\t7 more", true, 7},
    };
    for (const auto& c : cases) {
        uint32_t n = 12345;
        EXPECT_EQ(RemoteKorvexParseRecordCount(c.reply, &n), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(n, c.count) << c.reply;
        }
    }
    EXPECT_FALSE(RemoteKorvexParseRecordCount(nullptr, nullptr));
}

TEST(RemoteReplies, PageLinesKeepTheTextAfterTheLastLineFeed)
{
    // Lines end at the line feed alone, so a carriage return stays in its line.
    EXPECT_EQ(RemoteKorvexPageLines("a\r\nb\nc"), (std::vector<std::string_view>{"a\r", "b", "c"}));
    // The final line feed ends the second, empty line and does not open a third.
    EXPECT_EQ(RemoteKorvexPageLines("a\n\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_TRUE(RemoteKorvexPageLines("").empty());
    EXPECT_EQ(RemoteKorvexPageLineWeight(std::string(79, 'x') + "\r"), 1u);
    // Same length as the text above but twice the weight, as the carriage return there does not
    // count towards the width.
    EXPECT_EQ(RemoteKorvexPageLineWeight(std::string(80, 'x')), 2u);
}

TEST(RemoteReplies, GroupNames)
{
    const std::string longName(300, 'g');
    // The heading and the blank line are dropped, carriage returns are stripped, and the name of
    // 300 characters is cut to 254.
    EXPECT_EQ(RemoteKorvexGroupNames("Available Configuration Groups:\r\ncfgA\r\ncfgB\n\r\n" + longName),
              (std::vector<std::string>{"cfgA", "cfgB", std::string(254, 'g')}));
    EXPECT_TRUE(RemoteKorvexGroupNames("Available Configuration Groups:\r\n").empty());
}

TEST(RemoteReplies, ControllerTypeAndVersion)
{
    uint32_t type = 0;
    // Type= is also found at the end of peltaType=, so both spellings are read.
    EXPECT_TRUE(RemoteKorvexParseControllerType("peltaType=10\r\npeltaVersionInfo=1.45\r\n", &type));
    EXPECT_EQ(type, 10u);
    type = 7;
    EXPECT_FALSE(RemoteKorvexParseControllerType("peltaVersionInfo=1.45", &type));
    EXPECT_FALSE(RemoteKorvexParseControllerType("Type=x", &type));
    EXPECT_EQ(type, 7u);   // written only when found
    EXPECT_TRUE(RemoteKorvexParseControllerType("Type=123456", &type));
    EXPECT_EQ(type, 1234u);   // at most 4 characters
    EXPECT_DOUBLE_EQ(RemoteKorvexParseVersion("peltaType=10\r\npeltaVersionInfo=1.50\r\n"), 1.5);
    // A missing version and an empty one both give 0, so a caller cannot tell them apart.
    EXPECT_DOUBLE_EQ(RemoteKorvexParseVersion("peltaVersionInfo=\r\n"), 0);
    EXPECT_DOUBLE_EQ(RemoteKorvexParseVersion("nothing"), 0);
}

TEST(RemoteReplies, PutfileStatusWord)
{
    struct Case {
        std::string reply;
        int status;
    };
    // The first four bytes form a number with its lowest byte first: 0 is success, 1 is lack of
    // privilege and the other values are a refusal. Lengths are given because a plain literal
    // would end at its first zero byte.
    const Case cases[] = {
        {std::string("\0\0\0\0", 4), XMLHTTP_OK},
        {std::string("\1\0\0\0", 4), XMLHTTP_UPLOAD_NO_PRIVILEGE},
        {std::string("\0\1\0\0", 4), XMLHTTP_UPLOAD_REFUSED},   // 256, not 1
        {std::string("\7\0\0\0junk", 8), XMLHTTP_UPLOAD_REFUSED},
        {std::string("\0\0\0", 3), XMLHTTP_UPLOAD_REFUSED},      // too short to say yes
        {std::string(), XMLHTTP_UPLOAD_REFUSED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlHttpPutFileReplyStatus(c.reply.data(), static_cast<uint32_t>(c.reply.size())), c.status)
            << c.reply.size();
    }
}

// ---- the variant reader ---------------------------------------------------------

struct TreeCloser {
    // Lets a unique_ptr own a tree, so it is closed even when a failed ASSERT leaves the test
    // early.
    void operator()(IniFile* f) const { inifileClose(f); }
};

std::string Dump(IniFile* tree)
{
    std::string out;
    for (uint32_t s = 0; IniSection* sec = inifileGetSection(tree, s); ++s) {
        out.append(1, '[').append(inifileGetSectionName(sec)).append(1, ']');
        for (uint32_t k = 0; IniKey* key = inifileGetKey(sec, k); ++k)
            out += std::string(inifileGetKeyName(key)) + "=" + inifileGetKeyValue(key) + "@" +
                   std::to_string(inifileGetKeyLineNumber(key)) + ";";
    }
    return out;
}

TEST(RemoteIniReader, RevivesIndexAndPasswordCommentsAndDropsPlaceholders)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("f.ini");
    testsupport::WriteFile(path,
                           "[ cfgUserAdmin ]\r\n"
                           "# cfgUserAdminIndex=2\n"
                           "## cfgUserAdminPassword=secret\n"
                           "#cfgNicEnable=1\n"
                           "  cfgNicEnable = 1\n"
                           "cfgLdapBindPassword=******** (Write-Only)\n"
                           "\tcfgA\t= b ; note\n"
                           "; comment=1\n"
                           "cfgA=c\n");
    IniFile* raw = nullptr;
    ASSERT_EQ(RemoteKorvexIniFileOpen(path.c_str(), &raw), 0u);
    std::unique_ptr<IniFile, TreeCloser> tree(raw);
    // The commented index and password lines come back as keys, but #cfgNicEnable stays a comment.
    // The Write-Only placeholder is dropped, the text after the semicolon is cut from b, and both
    // cfgA lines are kept. The numbers are those of the lines in the file, counting skipped ones.
    EXPECT_EQ(Dump(tree.get()),
              "[cfgUserAdmin]cfgUserAdminIndex=2@2;cfgUserAdminPassword=secret@3;cfgNicEnable=1@5;cfgA=b@7;cfgA=c@9;");

    // The shared reader skips the commented lines.
    IniFile* shared = nullptr;
    ASSERT_EQ(inifileOpen(path.c_str(), &shared), 0u);
    std::unique_ptr<IniFile, TreeCloser> sharedTree(shared);
    EXPECT_EQ(inifileGetKeyByName(inifileGetSection(shared, 0), "cfgUserAdminPassword"), nullptr);

    // A line it would leave out refuses the file, named by its number.
    testsupport::WriteFile(path, "# Index=1\norphan=1\n[g]\n");
    uint32_t line = 0;
    EXPECT_EQ(RemoteKorvexIniFileOpen(path.c_str(), &raw, &line), static_cast<uint32_t>(INI_ERR_NO_SECTION));
    EXPECT_EQ(line, 1u);   // the revived comment, before any section
}

TEST(RemoteIniReader, RefusesLongLinesWhole)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("f.ini");
    // Two characters of k= and 253 of value make 255, the longest line accepted; the line ending
    // is not counted.
    const std::string ok = "[g]\nk=" + std::string(253, 'v') + "\r\n";   // 255 characters
    testsupport::WriteFile(path, ok);
    IniFile* raw = nullptr;
    ASSERT_EQ(RemoteKorvexIniFileOpen(path.c_str(), &raw), 0u);
    inifileClose(raw);
    // Lines of 256, 300 and 256 characters, the second without a line feed. The first text begins
    // with a valid section and key, which do not save it.
    for (const std::string& text : {ok + "k2=" + std::string(253, 'v') + "\n", "[g]\n" + std::string(300, 'x'),
                                    "[g]\n" + std::string(256, 'y') + "\n"}) {
        testsupport::WriteFile(path, text);
        // Any non-null value serves here, to show that a failed open resets the pointer; it is
        // never dereferenced.
        raw = reinterpret_cast<IniFile*>(&raw);
        EXPECT_EQ(RemoteKorvexIniFileOpen(path.c_str(), &raw), static_cast<uint32_t>(INI_ERR_LINE_TOO_LONG));
        EXPECT_EQ(raw, nullptr);
    }
    EXPECT_EQ(RemoteKorvexIniFileOpen(dir.file("missing").c_str(), &raw), 1u);
    EXPECT_EQ(RemoteKorvexIniFileOpen(dir.path().c_str(), &raw), 1u);   // a directory
    // A path of 301 characters is refused with the same 1 as a missing file.
    EXPECT_EQ(RemoteKorvexIniFileOpen(std::string(1, '/').append(300, 'p').c_str(), &raw), 1u);
    EXPECT_EQ(RemoteKorvexIniFileOpen(path.c_str(), nullptr), 1u);
}

// What a save keeps of one group's answer; stderr names the rest.
TEST(RemoteSaveLines, KeepsWhatLoadsBackUnchanged)
{
    // whole is false when the answer is not purely the requested group's; leftOut counts the lines
    // dropped from an answer that is.
    struct Case {
        std::string answer;
        bool whole;
        std::string kept;
        uint32_t leftOut;
    };
    const std::string wo = "******** (Write-Only)";
    // A line is kept only if loading it would give the same value. x;y would be cut at the
    // semicolon, outer spaces would be lost, and k= with 254 characters makes a line of 256, one
    // too many. A heading may repeat in another case, but another group's heading or a setting
    // before the first one rejects the whole answer.
    const Case cases[] = {
        {"[cfgA]\r\na=1\nb=\r\n", true, "[cfgA]\r\na=1\nb=\r\n", 0},
        {"[cfgA]\r\n# cfgAIndex=1\r\na=1\r\n[CFGA]\r\n# cfgAIndex=2\r\n", true,
         "[cfgA]\r\n# cfgAIndex=1\r\na=1\r\n[CFGA]\r\n# cfgAIndex=2\r\n", 0},
        {"[cfgA]\r\n# ro=a;b\r\n# cfgUserAdminPassword=" + wo + "\r\n", true,
         "[cfgA]\r\n# ro=a;b\r\n# cfgUserAdminPassword=" + wo + "\r\n", 0},
        // fuzz_remote_subcmds: a CR without its LF at the end came back in the value.
        {"[cfgA]\n\x05\x06x=10\r\npelo=0&\r", true, "[cfgA]\n", 2},
        {"[cfgA]\r\na=x;y\r\nb= x\r\nc=x \r\nd=#x\r\ne=" + wo + "\r\nf g=1\r\nno equals\r\n", true, "[cfgA]\r\n", 7},
        {"[cfgA]\r\n# aIndex=1;2\r\n# bIndex\r\nk=" + std::string(254, 'v') + "\r\n", true, "[cfgA]\r\n", 3},
        {"[cfgA]\r\na=1\r\n[cfgB]\r\nb=1\r\n", false, "", 0},
        {"a=1\r\n[cfgA]\r\n", false, "", 0},
        {"\r\n[cfgA] \r\n", false, "", 0},
        {"", true, "", 0},
    };
    for (const Case& c : cases) {
        // Must be replaced in each case, also by an empty string when the answer is rejected.
        std::string kept = "stale";
        uint32_t leftOut = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RemoteKorvexSaveableLines("cfgA", c.answer, &kept, &leftOut), c.whole) << c.answer;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, c.kept) << c.answer;
        EXPECT_EQ(leftOut, c.leftOut) << c.answer << err;
        EXPECT_EQ(err.find('\x05'), std::string::npos);   // names only, never the raw line
    }
}

// ---- local files and the upload's own refusals ------------------------------------

TEST(RemoteFiles, SizesAreCountedOnlyToTheLimit)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("a"), std::string(1024, 'a'));
    // Opening a FIFO for reading normally blocks until a writer appears, so a check that did this
    // would hang the test.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Also checks that a descriptor is handed out exactly when the result is Ok, and closes it.
    auto check = [](const std::string& path, uint64_t limit) {
        int fd = -1;
        RemoteFileCheck c = RemoteKorvexOpenFile(path.c_str(), limit, &fd);
        EXPECT_EQ(c == RemoteFileCheck::Ok, fd >= 0) << path;
        if (fd >= 0) {
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);   // the upload starts at the beginning
            close(fd);
        }
        return c;
    };
    EXPECT_EQ(check(dir.file("a"), 1024), RemoteFileCheck::Ok);
    // A limit of 0 means no limit: the 1,024 bytes pass.
    EXPECT_EQ(check(dir.file("a"), 0), RemoteFileCheck::Ok);
    EXPECT_EQ(check(dir.file("a"), 1023), RemoteFileCheck::TooBig);
    // Only a regular file is sent: a device or FIFO is refused at once.
    EXPECT_EQ(check("/dev/zero", 65536), RemoteFileCheck::Unreadable);
    EXPECT_EQ(check("/dev/zero", 0), RemoteFileCheck::Unreadable);
    EXPECT_EQ(check(dir.file("fifo"), 0), RemoteFileCheck::Unreadable);
    EXPECT_EQ(check(dir.file("none"), 10), RemoteFileCheck::Missing);
    EXPECT_EQ(check(dir.path(), 10), RemoteFileCheck::Unreadable);
}

TEST(RemoteUploadRefusals, NoSessionNoArgumentsNothingSent)
{
    setenv("SSL_CERT_FILE", remotetest::Certificates::Get().caPem.c_str(), 1);
    remotetest::KivSim sim;
    sslCertificateConfig(0, 0);
    XMLHTTP_CONTEXT* ctx = xmlHttpInit();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(xmlHttpConnect(ctx, "127.0.0.1", static_cast<uint16_t>(sim.port()), 1000), 0);
    // Before login: 11, and nothing of the file is read.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("edid"), "e");
    int fd = open(dir.file("edid").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(xmlHttpPutFile(ctx, fd, "KIVEDID"), XMLHTTP_NO_SESSION);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    // The bad descriptor is reported although there is no session either, so the arguments are
    // checked first.
    EXPECT_EQ(xmlHttpPutFile(ctx, -1, "KIVEDID"), XMLHTTP_FAILURE);
    EXPECT_EQ(xmlHttpPutFile(nullptr, fd, "KIVEDID"), XMLHTTP_FAILURE);
    close(fd);
    EXPECT_EQ(sim.Count("putfile"), 0);
    // Releases the context while the simulator is still running; the simulator goes at the end of
    // the scope.
    xmlHttpUninit(ctx);
}

}  // namespace
