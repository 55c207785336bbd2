// The console-redirection switch, the virtual-media subcommands and their
// configuration objects through the real korvex against the simulated Kiv,
// with the frames read from the request log.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

// Adds two views of the simulated Kiv: the bytes it keeps on disk and the configuration frames it
// was sent. The tests hold these against what korvex prints, so a command that reports success
// without the right write is noticed.
class VmediaE2E : public testsupport::LocalKivTest {
protected:
    // Every file of the state directory, concatenated.
    std::string StateFiles()
    {
        std::string all;
        // A directory that cannot be opened gives an empty text, in which nothing is ever found. A
        // check that something is absent therefore needs one beside it that something is present.
        DIR* d = opendir(statePath.c_str());
        if (d == nullptr) return all;
        // The entries "." and ".." and any subdirectory pass through here too and add no bytes;
        // the search does not descend into them.
        while (dirent* e = readdir(d)) {
            std::ifstream in(statePath + "/" + e->d_name, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        closedir(d);
        return all;
    }
    // Returns the log lines that set the given token, each ended by a newline, so counting
    // newlines counts writes. The token must be spelled as in the log, in lowercase hex without a
    // prefix: 0x1E is "1e".
    std::string Writes(const std::string& token)
    {
        std::string out;
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);)
            if (Has(line, "HBRIDGESetKIVExtendedConfigParameter") && Has(line, "\"token\":\"" + token + "\""))
                out += line + "\n";
        return out;
    }
};

TEST_F(VmediaE2E, LocalConsoleRedirectionSwitch)
{
    RunResult r = Korvex({"localconredirdisable", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Remote console redirection is disabled\n\n");
    // Token 0x1E, payload 01 01, mask 1.
    EXPECT_TRUE(Has(Writes("1e"), "\"frame\":\"0700010100" "0101\"")) << Log();
    // Read back through the simulator's own tool, so the check does not rest on korvex. The second
    // field must stay 0.
    EXPECT_EQ(Kivctl({"extcfg", "0x1E", "0"}), "localConsoleDisable=1\npostConsoleDisable=0\n");
    r = Korvex({"localconredirdisable", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Remote console redirection is enabled\n\n");
    EXPECT_EQ(Kivctl({"extcfg", "0x1E", "0"}), "localConsoleDisable=0\npostConsoleDisable=0\n");

    // Drops the two good writes above, so the empty result at the end speaks for the rejected
    // calls alone.
    ClearLog();
    // 256 would become 0 if it were cut to a byte, "0x1" shows that hex is not taken, and "0x" and
    // the empty word hold no number at all.
    for (const char* bad : {"2", "256", "-1", "0x1", "0x", ""}) {
        r = Korvex({"localconredirdisable", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "ERROR: The specified object value is not valid.\n") << bad;
    }
    // No value and one value too many are syntax errors: the same status 2 as a bad value, but
    // another message.
    for (std::vector<std::string> words : {std::vector<std::string>{"localconredirdisable"},
                                           std::vector<std::string>{"localconredirdisable", "1", "0"}}) {
        r = Korvex(words);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
    }
    EXPECT_EQ(Writes("1e"), "");
}

TEST_F(VmediaE2E, VmdisconnectSendsTheActionOnce)
{
    RunResult r = Korvex({"vmdisconnect"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Virtual Media disconnect operation successful\n");
    EXPECT_EQ(Kivctl({"state", "get", "action.last"}), "0c\n");

    // The successful disconnect above also wrote this token, so the log is emptied before writes
    // are counted.
    ClearLog();
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=C0", "1", "token=14"});
    r = Korvex({"vmdisconnect"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Unable to disconnect Virtual Media devices.\n");
    EXPECT_EQ(testsupport::Count(Writes("14"), "\n"), 1u) << "an action is never sent again";

    r = Korvex({"vmdisconnect", "-x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
}

TEST_F(VmediaE2E, RemoteImageConnectShowsNoPassword)
{
    RunResult r = Korvex({"remoteimage", "-l", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The -l option requires -c to also be specifed.\n");
    r = Korvex({"remoteimage", "-c", "-l", "x", "-p", "y"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The -c option requires -u to also be specifed.\n");
    // Both option errors must be found before anything is sent; a partly configured share would
    // show up here.
    EXPECT_EQ(Writes("27"), "");

    const std::vector<std::string> connect{"remoteimage", "-c", "-u", "bob", "-p", "secret", "-l", "//h/s/x.iso", "-s"};
    r = Korvex(connect);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Remote Image is now Configured\nRemote File Share is Enabled\nUserName bob\nShareName //h/s/x.iso\n");
    // User name, password, share name, then the flag: four writes.
    EXPECT_EQ(testsupport::Count(Writes("27"), "\n"), 4u);
    // Again with every trace on: the password is in none of them.
    std::vector<std::string> traced{"-d"};
    traced.insert(traced.end(), connect.begin(), connect.end());
    r = Korvex(traced);
    ASSERT_EQ(r.status, 0) << r.err;
    // Shows that tracing really was on; otherwise the missing password below would prove nothing.
    EXPECT_TRUE(Has(r.out, "getKivVMediaSharingGroup"));
    EXPECT_FALSE(Has(r.out + r.err, "secret"));
    EXPECT_FALSE(Has(Log(), "secret"));
    // Frames are logged in hex, so a search for the plain word alone would miss a password sent
    // inside one.
    const std::string hexSecret = "736563726574", hexDigestTag = "7368613235363a";
    EXPECT_FALSE(Has(Log(), hexSecret)) << "the password's bytes in hex";
    EXPECT_FALSE(Has(StateFiles(), hexSecret)) << "the Kiv keeps a digest";
    EXPECT_TRUE(Has(StateFiles(), hexDigestTag));
    EXPECT_TRUE(Has(Kivctl({"extcfg", "0x27", "0"}), "password=***\n"));

    // Disconnect: the flag is cleared once; on a disabled share nothing is written.
    const std::string kDisabling =
        "Disable Remote File Started.Please check status using -s option to know Remote File Share is ENABLED or "
        "DISABLED.\n";
    // The two connects left their own writes under this token; without clearing, the single write
    // could not be counted.
    ClearLog();
    r = Korvex({"remoteimage", "-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kDisabling);
    EXPECT_EQ(testsupport::Count(Writes("27"), "\n"), 1u);
    ClearLog();
    r = Korvex({"remoteimage", "-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kDisabling);
    // The output is the same as for the first disconnect, so only the log tells that nothing was
    // sent.
    EXPECT_EQ(Writes("27"), "");
    r = Korvex({"remoteimage", "-s"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Disconnecting clears just the flag: user name and share name are still there.
    EXPECT_EQ(r.out, "Remote File Share is Disabled\nUserName bob\nShareName //h/s/x.iso\n");
}

TEST_F(VmediaE2E, VmkeyResetsOnlyAnEnabledCard)
{
    Kivctl({"sd", "card", "present=1", "enabled=1"});
    RunResult r = Korvex({"vmkey", "reset"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Norbal operation successful\n");
    // The word is matched with its case, so RESET is a syntax error even while the card is
    // enabled. It ends with 2 like the disabled card below; the messages tell them apart.
    r = Korvex({"vmkey", "RESET"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The syntax of the command specified is not correct.\n");
    Kivctl({"sd", "card", "enabled=0"});
    r = Korvex({"vmkey", "reset"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: Norbal not enabled.\n");
}

TEST_F(VmediaE2E, KeyEnableRefusedByTheCard)
{
    Kivctl({"sd", "card", "present=1", "enabled=1"});
    // Makes the card answer its 01 command with a failure, so the error comes from the card and
    // not from a check in korvex.
    Kivctl({"sd", "status", "01", "1"});
    RunResult r = Korvex({"config", "-g", "cfgKivVirtual", "-o", "cfgVirMediaKeyEnable", "1"});
    EXPECT_EQ(r.status, 8);
    EXPECT_EQ(r.err, "ERROR: Unable to perform the requested operation. Make sure SD card is inserted.\n");
    // An action outside 0 to 2 never reaches the card ("258" would erase it).
    Kivctl({"sd", "status", "01", "0"});
    // The first attempt did reach the card, so its entry must go before the log can show that 258
    // did not. 258 is 0x102 and would be 2 if cut to one byte.
    Kivctl({"log", "--clear"});
    r = Korvex({"config", "-g", "cfgKivVirtual", "-o", "cfgVirMediaKeyEnable", "258"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(Log(), "\"data\":\"01")) << Log();
}

TEST_F(VmediaE2E, ConsoleAndVirtualMediaObjects)
{
    RunResult r = Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneConRedirPort"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "5900\n");
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneConRedirVideoPort", "5902"});
    ASSERT_EQ(r.status, 0) << r.err;
    // All 12 bytes of the record, only the video port named by the mask.
    EXPECT_TRUE(Has(Writes("0d"), "\"frame\":\"1100014000000000000000000e17000000\"")) << Log();
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneConRedirVideoPort"}).out, "5902\n");
    // The crash-screen capture lives in the same record: its byte alone, by mask 0x20.
    for (const char* value : {"0", "1"}) {
        ClearLog();
        r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneAsrEnable", value});
        ASSERT_EQ(r.status, 0) << r.err;
        // Only the start of the frame is compared, up to the mask; the value itself is checked by
        // reading it back. Going through both 0 and 1 means at least one pass has to change the
        // stored value.
        EXPECT_TRUE(Has(Writes("0d"), "\"frame\":\"11000120")) << Log();
        EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneAsrEnable"}).out, std::string(value) + "\n");
    }
    EXPECT_NE(Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneAsrEnable", "2"}).status, 0);
    // 258 does not fit in a byte and must be refused rather than cut down to 2.
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneVirtualConsoleAuthorizeMultipleSessions", "258"});
    EXPECT_NE(r.status, 0);
    r = Korvex({"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneLocalConfigDisable", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Length 7 is the 5 header bytes and 2 of payload. The mask is 2 here, where the switch under
    // token 1e uses 1.
    EXPECT_TRUE(Has(Writes("1d"), "\"frame\":\"07000102000101\"")) << Log();
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivTuning", "-o", "cfgKivTuneLocalConfigDisable"}).out, "1\n");

    r = Korvex({"config", "-g", "cfgKivVirtual", "-o", "cfgVirtualBootOnce", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 14 payload bytes: nine zeros, two empty texts, boot once 1, two zeros.
    EXPECT_TRUE(Has(Writes("0e"), "\"frame\":\"13000100020000000000000000000000010000\"")) << Log();
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivVirtual", "-o", "cfgVirtualBootOnce"}).out, "1\n");
    // Still the value of a fresh state, although the frame above was mostly zeros.
    EXPECT_EQ(Korvex({"getconfig", "-g", "cfgKivVirtual", "-o", "cfgVirMediaAttached"}).out, "1\n");
}

// Besides the round trip, two known defaults are looked for in the saved text, so an empty save
// cannot pass.
TEST_F(VmediaE2E, FreshStateSavesAndLoadsBack)
{
    const std::string text = SaveLoadSave();
    EXPECT_TRUE(Has(text, "cfgKivTuneConRedirPort=5900\n")) << text;
    EXPECT_TRUE(Has(text, "cfgVirMediaAttached=1\n")) << text;
}

}  // namespace
