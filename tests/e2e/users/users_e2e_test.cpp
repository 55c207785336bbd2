// Directory logins, smart-card logon and closessn through the real korvex
// against the simulated Kiv, with the bytes that reach the Kiv read from the
// request log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "proc.hpp"

using testsupport::RunResult;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each byte becomes two lower-case digits, high half first, so "B" (0x42) gives "42". The loop
// variable is unsigned because a plain char above 0x7f could be negative and index before the
// table.
std::string Hex(const std::string& s)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Every test gets its own three temporary folders. Korvex and Kivctl pass the same KIVSIM_STATE,
// which is how one process sees what an earlier one wrote and how the log of a korvex run can be
// read afterwards.
class UsersE2E : public ::testing::Test {
protected:
    testsupport::TempDir state, run, vartmp;
    // Members are initialised in declaration order, so this must stay below state, whose path it
    // takes.
    std::string statePath = state.path();

    // A skip raised in SetUp keeps the test body from running at all, so no test has to check for
    // the superuser itself.
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "local korvex and mount namespaces need the superuser";
    }

    // korvex is started through front_nsrun, which takes the run and vartmp folders ahead of the
    // program and its words. The result comes back unchecked, because many tests expect a failure.
    RunResult Korvex(std::vector<std::string> words)
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(),
                                      vartmp.path(), testsupport::BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
        o.timeout = std::chrono::seconds(120);
        return testsupport::Run(argv, o);
    }

    // A failing kivctl marks the test as failed but still returns its output, so an empty log
    // caused by a broken call does not pass unnoticed.
    std::string Kivctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = statePath;
        RunResult r = testsupport::Run(args, o);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    std::string Log() { return Kivctl({"log"}); }
    void ClearLog() { Kivctl({"log", "--clear"}); }
    // The frames of the extended-configuration writes of a token.
    std::vector<std::string> Frames(const std::string& token)
    {
        std::vector<std::string> out;
        std::string log = Log();
        // The closing quote belongs to the key: without it a search for token "2" would also
        // accept "25" and "2d".
        const std::string key = "\"token\":\"" + token + "\"";
        for (size_t at = log.find("HBRIDGESetKIVExtendedConfigParameter"); at != std::string::npos;
             at = log.find("HBRIDGESetKIVExtendedConfigParameter", at + 1)) {
            // On a last record without a newline, end is npos and the substr below simply runs to
            // the end of the log. The cut starts at the operation name, so only fields that follow
            // the name are searched.
            size_t end = log.find('\n', at);
            std::string line = log.substr(at, end - at);
            size_t f = line.find("\"frame\":\"");
            // Nine is the length of the text "frame":" with its quotes, so the result is the bare
            // hex up to the next quote. Records without a frame are passed over.
            if (Has(line, key) && f != std::string::npos) out.push_back(line.substr(f + 9, line.find('"', f + 9) - f - 9));
        }
        return out;
    }
    size_t HeaderReads(const std::string& token)
    {
        // The match needs index 00 and offset 0000 right after the token, in the log's own field
        // order. Reads at another offset are not counted, so one value fetched in several pieces
        // still counts once.
        return Count(Log(), "\"token\":\"" + token + "\",\"index\":\"00\",\"offset\":\"0000\",\"count\"");
    }
};

TEST_F(UsersE2E, SmartCardLogonIsWrittenByItsByteAndSeenByTheNextProcess)
{
    RunResult r = Korvex({"config", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Object value modified successfully\n");
    // Comparing the whole vector also demands exactly one write. The first byte of the frame
    // equals its length: 07 for seven bytes.
    EXPECT_EQ(Frames("25"), (std::vector<std::string>{"07000101000200"}));
    r = Korvex({"getconfig", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable"});
    EXPECT_EQ(r.out, "2\n");
    // A value outside the class's map: nothing sent. The class check alone (-c) answers 5.
    ClearLog();
    r = Korvex({"config", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable", "3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n");
    r = Korvex({"config", "-c", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable", "3"});
    EXPECT_EQ(r.status, 5);
    // The log was cleared before both refused commands, so this one check covers the plain run and
    // the -c run.
    EXPECT_TRUE(Frames("25").empty());
}

TEST_F(UsersE2E, DirectoryObjectsTravelInTheirWireForms)
{
    RunResult r = Korvex({"config", "-g", "cfgActiveDirectory", "-o", "cfgADDcSRVLookupDomainName", "corp"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The frame is 14 bytes (0e) long, and 636f7270 is "corp" in hex, with its length 04 just
    // before it.
    EXPECT_EQ(Frames("2d"), (std::vector<std::string>{"0e00010400000004636f72700000"}));
    ClearLog();
    r = Korvex({"config", "-g", "cfgActiveDirectory", "-o", "cfgADSSOEnable", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Mask 0x0100; bytes 8 to 11 of the 19-byte payload carry type, two zeros and the flag.
    EXPECT_EQ(Frames("07"), (std::vector<std::string>{"1800010001" "0000000000000000" "00000001" "00000000000000"}));
    ClearLog();
    r = Korvex({"config", "-g", "cfgActiveDirectory", "-o", "cfgADAuthTimeout", "14"});
    EXPECT_NE(r.status, 0);
    r = Korvex({"config", "-c", "-g", "cfgActiveDirectory", "-o", "cfgADAuthTimeout", "14"});
    EXPECT_EQ(r.status, 5);
    r = Korvex({"config", "-c", "-g", "cfgActiveDirectory", "-o", "cfgADAuthTimeout", "300"});
    EXPECT_EQ(r.status, 0) << r.err;
    // This covers the accepted 300 as well: with -c even a good value is checked and not sent.
    EXPECT_TRUE(Frames("07").empty());

    // The group display reads each of its two tokens once.
    ClearLog();
    r = Korvex({"getconfig", "-g", "cfgActiveDirectory"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "cfgADSSOEnable=1\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "cfgADDcSRVLookupDomainName=corp\n"));
    // Still 120, since 14 was refused and 300 was only checked; the two values shown above were
    // really written.
    EXPECT_TRUE(Has(r.out, "cfgADAuthTimeout=120\n"));
    EXPECT_EQ(HeaderReads("07"), 1u);
    EXPECT_EQ(HeaderReads("2d"), 1u);
}

TEST_F(UsersE2E, LdapListsItsElevenObjectsAndKeepsTheBindPasswordSecret)
{
    const std::string secret = "Bind-Pw.77";
    RunResult r = Korvex({"-d", "config", "-g", "cfgLDAP", "-o", "cfgLdapBindPassword", secret});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out + r.err, secret));
    // Frames are logged as hex, so a leak could appear in either form. Both are searched, in the
    // two output streams joined and then in the request log.
    EXPECT_FALSE(Has(r.out + r.err, Hex(secret)));
    std::string log = Log();
    EXPECT_FALSE(Has(log, secret));
    EXPECT_FALSE(Has(log, Hex(secret)));
    // Without proof that one write took place, the absence checks above would also pass if nothing
    // had been sent.
    EXPECT_EQ(Frames("29").size(), 1u);

    ClearLog();
    r = Korvex({"getconfig", "-g", "cfgLDAP"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole text is compared, which fixes the order of the objects and the default values. The
    // password keeps its place as a line starting with "#".
    EXPECT_EQ(r.out, "cfgLdapEnable=0\ncfgLdapServer=\ncfgLdapPort=636\ncfgLdapBaseDN=\ncfgLdapUserAttribute=uid\n"
                     "cfgLdapGroupAttribute=member\ncfgLdapGroupAttributeIsDN=1\ncfgLdapBindDN=\n"
                     "# cfgLdapBindPassword=******** (Write-Only)\ncfgLdapSearchFilter=\n"
                     "cfgLdapCertValidationEnable=1\n");
    EXPECT_EQ(HeaderReads("29"), 1u);
    EXPECT_FALSE(Has(r.out, secret));
}

TEST_F(UsersE2E, AFreshConfigurationSavesAndLoadsBack)
{
    const std::string file = state.path() + "/saved.cfg";
    RunResult r = Korvex({"getconfig", "-f", file});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string saved = testsupport::ReadFile(file);
    EXPECT_TRUE(Has(saved, "[cfgActiveDirectory]")) << saved;
    EXPECT_TRUE(Has(saved, "[cfgLDAP]"));
    EXPECT_TRUE(Has(saved, "[cfgSmartCard]"));
    EXPECT_TRUE(Has(saved, "# cfgLdapBindPassword=******** (Write-Only)"));
    // The saved file must load as it stands, including its commented-out password line.
    r = Korvex({"config", "-f", file});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Korvex({"config", "-g", "cfgActiveDirectory", "-o", "cfgADKivName", "kiv-east"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Korvex({"getconfig", "-f", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // After one value is changed, the second save must carry it, and that file must load too.
    EXPECT_TRUE(Has(testsupport::ReadFile(file), "cfgADKivName=kiv-east\n"));
    r = Korvex({"config", "-f", file});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(UsersE2E, ClosessnRefusesBadCommandLinesWithoutSendingAnything)
{
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"closessn", "-i", "0"}, "ERROR: Invalid Session ID.\n"},
        {{"closessn", "-i", "65535"}, "ERROR: Invalid Session ID.\n"},
        {{"closessn", "-i", "70000"}, "ERROR: Invalid Session ID.\n"},
        {{"closessn", "-i", "abc"}, "ERROR: Invalid Session ID.\n"},
        {{"closessn", "-i", "3", "-a"}, "ERROR: More than one option is not allowed with this command.\n"},
        {{"closessn", "-u", std::string(27, 'u')}, "ERROR: Specified user name is too long.\n"},
        {{"closessn", "-u", "x,All=1"}, syntax},
        {{"closessn"}, syntax},
        {{"getssninfo", "-x"}, syntax},
    };
    for (const Case& c : cases) {
        // Clearing in each round ties the token check below to this one command line.
        ClearLog();
        RunResult r = Korvex(c.words);
        EXPECT_EQ(r.status, 1) << c.words.back();
        EXPECT_EQ(r.err, c.err) << c.words.back();
        EXPECT_FALSE(Has(Log(), "\"token\":\"2e\"")) << c.words.back();
    }
    // The usage text goes to standard output while the error line goes to standard error, so the
    // table above, which compares only the latter, does not cover it.
    RunResult r = Korvex({"closessn"});
    EXPECT_EQ(r.out, "\nUsage:\n\nkorvex closessn -i <session ID>\nkorvex closessn -a\nkorvex closessn -u <username>\n");
}

}  // namespace
