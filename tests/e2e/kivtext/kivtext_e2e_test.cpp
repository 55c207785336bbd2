// Every listing of the Kiv's text, with an ESC (and a BEL) seeded into what
// the Kiv holds, shows them as \x1b and \x07, never as the bytes: redirected
// and on a terminal, locally with and without the middleware, on the remote
// path and on the older Kivs'.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "legacy_fixture.hpp"
#include "localkiv.hpp"
#include "proc.hpp"
#include "pty.hpp"
#include "remote_cli_fixture.hpp"

using testsupport::Has;
using testsupport::RunResult;

namespace {

const std::string kEsc = "\x1b[2J";

struct Listing {
    std::vector<std::string> words;
    std::function<void()> seed;   // puts an ESC into what the listing shows
};

std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// The run's whole output shows the seeded ESC as text and holds no control
// byte but the line ends and tabs of the listing (and a pty's CR LF).
void ExpectShown(const std::string& how, const std::vector<std::string>& words, int status, const std::string& text)
{
    const std::string what = how + ": korvex " + Joined(words);
    EXPECT_EQ(status, 0) << what << "\n" << text;
    EXPECT_TRUE(Has(text, "\\x1b[2J")) << what << "\n" << text;
    EXPECT_FALSE(Has(text, "\x1b")) << what << "\n" << text;
    EXPECT_FALSE(Has(text, "\x07")) << what << "\n" << text;
}

// ---- local, with and without the middleware --------------------------------------------

class KivTextLocal : public testsupport::LocalKivTest {
protected:
    std::vector<Listing> Listings();

    std::string SeedFile(const std::string& name, const std::string& text)
    {
        const std::string path = state.file(name);
        testsupport::WriteFile(path, text);
        return path;
    }

    void Check(const Listing& l)
    {
        l.seed();
        RunResult r = Korvex(l.words);
        ExpectShown("redirected", l.words, r.status, r.out + r.err);
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(), vartmp.path(),
                                      testsupport::BinPath("korvex")};
        argv.insert(argv.end(), l.words.begin(), l.words.end());
        testsupport::PtyResult p = testsupport::RunOnPty(
            argv, {{"KIVSIM_STATE", statePath}, {"LD_LIBRARY_PATH", testsupport::LibDir()}}, "", ' ',
            std::chrono::seconds(60));
        EXPECT_FALSE(p.timedOut) << Joined(l.words);
        ExpectShown("on a terminal", l.words, p.status, p.out);
    }
};

// The listings of local korvex with what seeds each.
std::vector<Listing> KivTextLocal::Listings()
{
    const std::string logLine = "Jan 15 10:20:30 kivhost app" + kEsc + ": 2009 first" + kEsc + "\a line\n";
    return {
        // Session 7: user "ev\x1b%sil", address "1\x1b[2J".
        {{"getssninfo"},
         [this] { Kivctl({"extcfg", "0x17", "0", "--raw", "02000000600a00000a010765761b2573696c05311b5b324a0700"}); }},
        {{"getssninfo", "-A"}, [] {}},
        {{"getkivlog"}, [this, logLine] { Kivctl({"kivlog", "set", "--file", SeedFile("kivlog.txt", logLine)}); }},
        {{"getkivlog", "-o"}, [] {}},
        {{"gettracelog"}, [this, logLine] { Kivctl({"tracelog", "set", "--file", SeedFile("tracelog.txt", logLine)}); }},
        {{"getsvctag"}, [this] { Kivctl({"state", "set", "ipmi/sysinfo.197.0.0", "0753491b5b324a3031"}); }},
        {{"coredump"},
         [this] { Kivctl({"coredump", "set", "--file", SeedFile("core.txt", "panic" + kEsc + "\a at\r\n")}); }},
        {{"sshpkauth", "-v", "-i", "2", "-k", "1"},
         [this] { Kivctl({"extcfg", "0x2B", "2", "key1=ssh-rsa " + kEsc + "\a k"}); }},
        {{"norbalpartition", "list"}, [this] { Kivctl({"sd", "part", "1", "label=A" + kEsc, "size=10", "emu=1"}); }},
    };
}

TEST_F(KivTextLocal, EveryListingShowsASeededEscAsText)
{
    Kivctl({"preset", "populated"});
    const std::vector<Listing> listings = Listings();
    for (const auto& l : listings) Check(l);
    // A CR LF line end of the Kiv's stays one, on the redirected output.
    RunResult r = Korvex({"coredump"});
    EXPECT_TRUE(Has(r.out, " at\r\n")) << r.out;

    // Saved, loaded and saved again, the Kiv in use lists the same way. The
    // save keeps its own rule: the partition label with the ESC is named and
    // left out, the rest loads back.
    const std::string saved = state.file("saved.cfg"), again = state.file("again.cfg");
    const std::string leftOut =
        "ERROR: The value of object cfgNorbalPartitionFlashOSVolLabel in group cfgNorbalPartition cannot be saved "
        "unchanged; it is left out of the file.\n";
    r = Korvex({"getconfig", "-f", saved});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with(leftOut)) << r.err;
    EXPECT_FALSE(Has(testsupport::ReadFile(saved), "\x1b")) << testsupport::ReadFile(saved);
    r = Korvex({"config", "-f", saved});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = Korvex({"getconfig", "-f", again});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testsupport::ReadFile(again), testsupport::ReadFile(saved));
    for (const auto& l : listings) Check({l.words, [] {}});
}

// With the middleware on, the same listings, and the rows that hand the whole
// command line to the firmware and print its answer.
TEST_F(KivTextLocal, EveryListingThroughTheMiddlewareShowsASeededEscAsText)
{
    Type("0x8F");
    Kivctl({"mw", "on"});
    for (const auto& l : Listings()) Check(l);
    const std::string answer = "Kiv text " + kEsc + "\a end\r\n";
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"getversion"}, {"getled", "-m", "server-1"}, {"sslcertview", "-t", "1"}, {"getzelversion"}})
        Check({words, [&] { Kivctl({"mw", "script", "korvex " + Joined(words), answer}); }});
}

// ---- remote -----------------------------------------------------------------------------

class KivTextRemote : public remotetest::RemoteCli {
protected:
    void Check(const std::vector<std::string>& words)
    {
        RunResult r = Run(words);
        ExpectShown("redirected", words, r.status, r.out + r.err);
        testsupport::PtyResult p = testsupport::RunOnPty(
            Args(words), {{"SSL_CERT_FILE", remotetest::Certificates::Get().caPem}}, "", ' ', std::chrono::seconds(60));
        EXPECT_FALSE(p.timedOut) << Joined(words);
        ExpectShown("on a terminal", words, p.status, p.out);
    }
};

TEST_F(KivTextRemote, EveryListingShowsASeededEscAsText)
{
    const std::string answer = "Kiv text " + kEsc + "\a end\n";
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"getssninfo"},
             {"getsvctag"},
             {"coredump"},
             {"sshpkauth", "-v", "-i", "2", "-k", "1"},
             {"norbalpartition", "list"},
             {"getsysinfo"},
         }) {
        Script("korvex " + Joined(words), 0, answer);
        Check(words);
    }
    // The logs are read a page at a time on the client side.
    for (const std::string log : {"getkivlog", "gettracelog"}) {
        Script("korvex " + log + " -i", 0, "Records:1");
        sim_->Ctl({"mw", "script", "korvex " + log + " -c*", "entry " + kEsc + "\a\\n"});
        Check({log});
    }
}

// ---- the older Kivs -----------------------------------------------------------------------

class KivTextLegacy : public ::testing::Test {
protected:
    std::string addr_ = "127.59.1.1";
    legacytest::KivSim sim_{std::vector<std::string>{"--legacy-tcp", addr_}};

    void SetUp() override { sim_.Ctl({"legacy", "user", "add", "root", "-"}, "pw\n"); }

    std::vector<std::string> Args(const std::vector<std::string>& words) const
    {
        std::vector<std::string> argv{testsupport::BinPath("korvex"), "-r", addr_, "-u", "root", "-p", "pw"};
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    }

    void Check(const std::vector<std::string>& words)
    {
        testsupport::RunOptions o;
        o.timeout = std::chrono::milliseconds(60000);
        RunResult r = testsupport::Run(Args(words), o);
        ExpectShown("redirected", words, r.status, r.out + r.err);
        testsupport::PtyResult p = testsupport::RunOnPty(Args(words), {}, "", ' ', std::chrono::seconds(60));
        EXPECT_FALSE(p.timedOut) << Joined(words);
        ExpectShown("on a terminal", words, p.status, p.out);
    }
};

TEST_F(KivTextLegacy, EveryListingShowsASeededEscAsText)
{
    const std::string text = "Kiv text " + kEsc + "\a end\n";
    sim_.Ctl({"legacy", "log", "set", "kiv", "-"}, text);
    sim_.Ctl({"legacy", "log", "set", "trace", "-"}, text);
    Check({"getkivlog"});
    Check({"gettracelog"});
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"getssninfo"},
             {"getsvctag"},
             {"getsysinfo"},
             {"getniccfg"},
         }) {
        sim_.Ctl({"legacy", "cmd", words[0] + " ", text});
        Check(words);
    }
}

}  // namespace
