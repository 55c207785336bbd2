// The legacy fwupdate through a fake access library table: the command text
// it builds, the image it sends, and how the status polls end (the pause
// between polls is faked and counted).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "proc.hpp"
#include "pty.hpp"
#include "vaviz.h"
#include "vavizfwupd.h"

namespace {

struct Reply {
    int rc = 0, status = 0;
    std::string text;
};

struct Fake {
    std::map<std::string, Reply> replies;   // by command
    std::deque<Reply> polls;                // "d_fwupdate -s", in turn; the last one stays
    std::map<std::string, std::string> objects;
    std::vector<std::string> sent, puts;
    std::vector<int> pauses;
    int putRc = 0;
} g_fake;

int FakeObjectName(int, const char* command, char* out, int outSize, int* status)
{
    g_fake.sent.push_back(command);
    // The start commands are accepted unless a reply says otherwise.
    Reply r{0, 0, ""};
    if (std::string(command) == "d_fwupdate -s" && !g_fake.polls.empty()) {
        r = g_fake.polls.front();
        if (g_fake.polls.size() > 1) g_fake.polls.pop_front();
    } else if (auto it = g_fake.replies.find(command); it != g_fake.replies.end()) {
        r = it->second;
    }
    std::snprintf(out, static_cast<size_t>(outSize), "%s", r.text.c_str());
    *status = r.status;
    return r.rc;
}

int FakeObjectIdGet(int, int g, int o, int i, char* out, int outSize, int* status)
{
    auto it = g_fake.objects.find(std::to_string(g) + "." + std::to_string(o) + "." + std::to_string(i));
    *status = it == g_fake.objects.end() ? 0xF6 : 0;
    std::snprintf(out, static_cast<size_t>(outSize), "%s", it == g_fake.objects.end() ? "" : it->second.c_str());
    return 0;
}

int FakePutFile(int, const char* local, const char* remote)
{
    // What the transfer would read: the content behind the name it was given.
    g_fake.puts.push_back(testsupport::ReadFile(local) + ">" + remote);
    return g_fake.putRc;
}

int FakeErrorMessage(int code, char* out, unsigned size)
{
    std::snprintf(out, size, "transport error %d", code);
    return 0;
}

void FakePause(int seconds) { g_fake.pauses.push_back(seconds); }

libkivInterface g_table{};

class Fwupdate : public testing::Test {
protected:
    void SetUp() override
    {
        g_fake = Fake{};
        g_fake.objects["17.7.0"] = "5";
        g_table = libkivInterface{};
        g_table.spcmpObjectName = FakeObjectName;
        g_table.spcmpObjectIdGet = FakeObjectIdGet;
        g_table.tambPutFile = FakePutFile;
        g_table.tambGetErrorMessage = FakeErrorMessage;
        pLibkiv = &g_table;
        g_verbo = 3;
        g_bRemote = 1;
        g_vavizTransportType = 3;
        card_type = CARD_TAMB4;
        vavizFwupdSetPause(FakePause);
    }
    void TearDown() override
    {
        vavizFwupdSetPause(nullptr);
        pLibkiv = nullptr;
        g_hdr[0] = '\0';
    }
    int Run(std::vector<std::string> words)
    {
        words.insert(words.begin(), "fwupdate");
        std::snprintf(g_hdr, sizeof g_hdr, "korvex fwupdate:");
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        // On a terminal by default: the progress texts and wipes show.
        int rc = 0;
        if (onTerminal) {
            testsupport::PtyStdoutCapture terminal;
            rc = vaviz_cmd_fwupdate(static_cast<int>(argv.size()), argv.data());
            out = terminal.Take();
        } else {
            testing::internal::CaptureStdout();
            rc = vaviz_cmd_fwupdate(static_cast<int>(argv.size()), argv.data());
            out = testing::internal::GetCapturedStdout();
        }
        return rc;
    }
    std::vector<std::string> Started() const
    {
        std::vector<std::string> s;
        for (const auto& c : g_fake.sent)
            if (c != "d_fwupdate -s") s.push_back(c);
        return s;
    }
    size_t Polls() const { return g_fake.sent.size() - Started().size(); }
    std::string out;
    bool onTerminal = true;
};

const std::string kClear = "\r" + std::string(75, ' ') + "\r";

TEST_F(Fwupdate, CommandLineRefusals)
{
    struct Case {
        std::vector<std::string> words;
        std::string out;
        int rc;
    } const cases[] = {
        {{}, "korvex fwupdate: ERROR: invalid command line, no options/arguments entered.\n", 255},
        {{"-w", "30", "-u"}, "korvex fwupdate: ERROR: invalid command line, unexpected argument \"30\".\n", 255},
        {{"-M"}, "korvex fwupdate: ERROR: -M option not supported for this OS.\n", 255},
        {{"-S"}, "korvex fwupdate:  fwupdStatusPoll is not implimited for this OS\n", 255},
        {{"-t", "zz"}, "korvex fwupdate: ERROR: -t opt argument.\n", 255},
        {{"-g", "-p"}, "korvex fwupdate: ERROR: only one of the three is allowed, -g | -M | -p\n", 255},
        {{"-f", "x", "-d", "y"}, "korvex fwupdate: ERROR: only one of the two is allowed, -f | -d\n", 255},
        {{"-p", "-a", "1.2.3.4"}, "korvex fwupdate: ERROR: cannot specify \"-a <IP>\" along with the -p option.\n", 255},
        {{"-g", "-f", "x"},
         "korvex fwupdate: ERROR: please replace the \"-f <filename>\" with the \"-d /path/from/tftp/root/\" option.\n",
         255},
        {{"-d", std::string(236, 'd')}, "korvex fwupdate: ERROR: dirname too long\n", 255},
        {{"-f", std::string(236, 'f')}, "korvex fwupdate: ERROR: filename too long\n", 255},
        {{"-p", "-f", "/d/fw.bin"}, "korvex fwupdate: ERROR: This platform requires \"firmimg.dm1\" filename.\n", 255},
        {{"-g", "-a", std::string(100, '1'), "-d", std::string(235, '\\')},
         "korvex fwupdate: ERROR: Command line too long\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.words), c.rc) << c.out;
        EXPECT_EQ(out, c.out);
    }
    EXPECT_TRUE(g_fake.sent.empty());
    EXPECT_TRUE(g_fake.puts.empty());
    // A hexadecimal -t ends the command with nothing done.
    EXPECT_EQ(Run({"-t", "1f", "-u"}), 0);
    EXPECT_TRUE(g_fake.sent.empty());

    // -p on the remote path needs a TAMB 4 or the XML transport.
    card_type = CARD_TAMB3;
    EXPECT_EQ(Run({"-p", "-u"}), 255);
    EXPECT_EQ(out, "ERROR: The -p option is not supported remotely with the target \nKIV configuration\n");
    g_vavizTransportType = 4;
    g_fake.objects["17.7.0"] = "1";
    EXPECT_EQ(Run({"-p", "-f", "/nowhere/firmimg.bin"}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: cannot open FW update image file \"/nowhere/firmimg.bin\"\n");
}

TEST_F(Fwupdate, ImageNameByPlatform)
{
    testsupport::TempDir dir;
    std::string image = dir.file("firmimg.bin");
    testsupport::WriteFile(image, "image");
    // Without the platform object, a controller type of exactly "3" is a TAMB 3.
    g_fake.objects.erase("17.7.0");
    g_fake.objects["1.2.0"] = "3";
    EXPECT_EQ(Run({"-p", "-f", image}), 0);
    EXPECT_EQ(out, "Transferring file \"" + image + "\" to the KIV, please wait..." + kClear +
                       "Firmware image file transferred successfully\n");
    ASSERT_EQ(g_fake.puts.size(), 1u);
    EXPECT_EQ(g_fake.puts[0], "image>firmimg.bin");
    EXPECT_TRUE(g_fake.sent.empty());   // an upload alone sends no command
    g_fake.objects["1.2.0"] = "30";
    EXPECT_EQ(Run({"-p", "-f", image}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: idstring platform type check. RC = 0\n");
    g_fake.objects["17.7.0"] = "0x9";
    EXPECT_EQ(Run({"-p", "-f", image}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: can't find this platform image filename\n");
    EXPECT_EQ(Run({"-p", "-d", dir.path()}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: can't find this platform image filename\n");
    g_fake.objects.erase("17.7.0");
    EXPECT_EQ(Run({"-p", "-d", dir.path()}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: objectIdGet failure RC = 246\n");
}

TEST_F(Fwupdate, UploadFailureIsReturned)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("firmimg.dm1"), "image");
    g_fake.putRc = 554;
    EXPECT_EQ(Run({"-p", "-u", "-d", dir.path() + "/"}), 554);
    EXPECT_EQ(g_fake.puts[0], "image>firmimg.bin");
    EXPECT_TRUE(g_fake.sent.empty());
    EXPECT_NE(out.find("korvex fwupdate: ERROR - transport error 554\n"), std::string::npos) << out;
}

TEST_F(Fwupdate, CommandTexts)
{
    g_fake.polls = {{0, 0, "3 loaded"}, {0, 0, "0 done"}};
    EXPECT_EQ(Run({"-g", "-u", "-a", "127.0.0.1", "-d", "a\\b"}), 0);
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0], "d_fwupdate  -g  -u  -a 127.0.0.1 -i korvex_LINUX -d a\\\\b");
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "3 File loaded"}};
    EXPECT_EQ(Run({"-g"}), 0);
    EXPECT_EQ(Started()[0], "d_fwupdate  -g  -d \"\"");
    EXPECT_EQ(out, "Loading file from TFTP server. Please wait..." + kClear + "File transferred successfully\n");
    // The session owner text keeps 19 characters.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "0 done"}};
    EXPECT_EQ(Run({"-u", "-i", "abcdefghijkl"}), 0);
    EXPECT_EQ(Started()[0], "d_fwupdate  -u  -i korvex_LINUX_abcdef");
    // A word with a blank goes as one word: a directory quoted with its
    // backslashes doubled once, an owner text quoted.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "3 loaded"}, {0, 0, "0 done"}};
    EXPECT_EQ(Run({"-g", "-u", "-i", "a b", "-a", "127.0.0.1", "-d", "tftp root\\x"}), 0);
    EXPECT_EQ(Started()[0], "d_fwupdate  -g  -u  -a 127.0.0.1 -i \"korvex_LINUX_a b\" -d \"tftp root\\\\x\"");
    // Without -u a command is sent once and its refusal is the result.
    g_fake.sent.clear();
    g_fake.replies["d_fwupdate  -c "] = {0, 7, "bad image\n"};
    EXPECT_EQ(Run({"-c"}), 7);
    EXPECT_EQ(out, "korvex fwupdate: Firmware: bad image\n");
    EXPECT_EQ(Polls(), 0u);
    // -s answers once.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "2 loading\n"}};
    EXPECT_EQ(Run({"-s"}), 0);
    EXPECT_EQ(out, "2 loading\n");
}

TEST_F(Fwupdate, UpdateRoadOutcomes)
{
    struct Case {
        std::deque<Reply> polls;
        bool remote;
        int rc;
        std::string tail;
    } const cases[] = {
        // Remote: state 4 is the reset notice.
        {{{0, 0, "4 updating"}},
         true,
         0,
         "\nFirmware was updated successfully.  The KIV will now be reset to\nactivate the new firmware.  As a "
         "result, the KIV will appear\noffline temporarily and will then be available for use.\n"},
        // Local: state 4, then the Kiv goes away (-1): success after the 90-second wait.
        {{{0, 0, "4 updating"}, {0, -1, ""}}, false, 0, "Firmware was updated successfully\n"},
        {{{530, 0, ""}, {0, 0, "0 done"}}, true, 0, "Firmware was updated successfully\n"},
        // The Kiv still loading the image it was sent: polling goes on.
        {{{0, 0, "2 loading"}, {0, 0, "2 loading"}, {0, 0, "0 done"}}, true, 0, "Firmware was updated successfully\n"},
        {{{0, 0, "2 loading"}, {0, 0, "4 updating"}, {0, -1, ""}}, false, 0, "Firmware was updated successfully\n"},
        // A refusal while polling is its status; an unknown state and an answer without a blank are 255.
        {{{0, 3, "flash error\n"}}, true, 3, "korvex fwupdate: Firmware: flash error\n"},
        {{{0, 0, "7 strange\n"}}, true, 255, "7 strange\n"},
        {{{0, 0, "busy\n"}}, true, 255, "busy\n"},
        {{{0, 0, "zz top\n"}}, true, 255, "zz top\n"},
    };
    for (const auto& c : cases) {
        g_fake.sent.clear();
        g_fake.pauses.clear();
        g_fake.polls = c.polls;
        g_bRemote = c.remote;
        EXPECT_EQ(Run({"-u"}), c.rc) << c.tail;
        EXPECT_EQ(out, kClear + "Updating firmware, please wait..." + kClear + c.tail);
        EXPECT_EQ(Started(), std::vector<std::string>{"d_fwupdate  -u  -i korvex_LINUX"});
    }
    // Loading for the whole budget ends as the time-out, not as a failed update.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "2 loading"}};
    EXPECT_EQ(Run({"-u"}), 255);
    EXPECT_EQ(Polls(), 61u);
    EXPECT_EQ(out, kClear + "Updating firmware, please wait..." + kClear +
                       "korvex fwupdate: ERROR: firmware update did not finish in time\n");
    // The local reset wait: 5, then 90 more, then 5.
    g_fake.sent.clear();
    g_fake.pauses.clear();
    g_fake.polls = {{0, 0, "4 updating"}, {0, -1, ""}};
    g_bRemote = 0;
    Run({"-u"});
    EXPECT_EQ(g_fake.pauses, (std::vector<int>{5, 90, 5}));
    // The start command refused: its status, no poll.
    g_fake.sent.clear();
    g_fake.replies["d_fwupdate  -u  -i korvex_LINUX"] = {0, 9, "no image\n"};
    EXPECT_EQ(Run({"-u"}), 9);
    EXPECT_EQ(out, kClear + "Updating firmware, please wait..." + kClear + "korvex fwupdate: Firmware: no image\n");
    EXPECT_EQ(Polls(), 0u);
}

TEST_F(Fwupdate, InAPipeOnlyTheClosingLinesShow)
{
    testsupport::TempDir dir;
    const std::string image = dir.file("firmimg.bin");
    testsupport::WriteFile(image, "image");
    g_fake.objects.erase("17.7.0");
    g_fake.objects["1.2.0"] = "3";   // a TAMB 3: firmimg.bin
    onTerminal = false;
    struct Case {
        std::vector<std::string> words;
        std::deque<Reply> polls;
        int rc;
        std::string out;
    } const cases[] = {
        {{"-p", "-f", image}, {}, 0, "Firmware image file transferred successfully\n"},
        // The upload's line before an update is progress, wiped on a terminal.
        {{"-p", "-u", "-f", image}, {{0, 0, "0 done"}}, 0, "Firmware was updated successfully\n"},
        {{"-u"}, {{0, 0, "7 strange\n"}}, 255, "7 strange\n"},
        {{"-g", "-u"}, {{0, 0, "3 loaded"}, {0, 0, "0 done"}}, 0, "Firmware update completed successfully\n"},
        {{"-g", "-u"}, {{0, 0, "2 loading"}}, 255, "korvex fwupdate: ERROR: firmware update did not finish in time\n"},
    };
    for (const auto& c : cases) {
        g_fake.sent.clear();
        g_fake.polls = c.polls;
        EXPECT_EQ(Run(c.words), c.rc) << c.out;
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(Fwupdate, TftpRoadAndBudget)
{
    // Loading, loaded, updating, done.
    g_fake.polls = {{0, 0, "2 loading"}, {0, 0, "nothing"}, {0, 0, "3 loaded"}, {0, 0, "4 updating"}, {0, 0, "0 done"}};
    EXPECT_EQ(Run({"-g", "-u", "-d", "/tftp"}), 0);
    EXPECT_EQ(out, "Loading file from TFTP server. Please wait..." + kClear + "Updating firmware, please wait..." +
                       kClear + "Firmware update completed successfully\n");
    EXPECT_EQ(Polls(), 5u);
    // -1 after state 4 is success; other states while updating are 255.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "4 updating"}, {0, 0xFF, ""}};
    EXPECT_EQ(Run({"-g", "-u"}), 0);
    EXPECT_EQ(out.substr(out.size() - 34), "Firmware was updated successfully\n");
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "4 updating"}, {0, 0, "2 again\n"}};
    EXPECT_EQ(Run({"-g", "-u"}), 255);
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "5 what\n"}};
    EXPECT_EQ(Run({"-g"}), 255);
    EXPECT_EQ(out, "Loading file from TFTP server. Please wait..." + kClear + "5 what\n");

    // 61 polls in state 2: the budget is spent.
    g_fake.sent.clear();
    g_fake.pauses.clear();
    g_fake.polls = {{0, 0, "2 loading"}};
    EXPECT_EQ(Run({"-g", "-u"}), 255);
    EXPECT_EQ(Polls(), 61u);
    EXPECT_EQ(g_fake.pauses, std::vector<int>(61, 5));
    EXPECT_EQ(out, "Loading file from TFTP server. Please wait..." + kClear +
                       "korvex fwupdate: ERROR: firmware update did not finish in time\n");
    // A controller that stays updating, or stops answering, ends the same way.
    g_fake.sent.clear();
    g_fake.polls = {{0, 0, "4 updating"}};
    EXPECT_EQ(Run({"-g", "-u"}), 255);
    EXPECT_EQ(Polls(), 61u);
    g_fake.sent.clear();
    g_fake.polls = {{521, 0, ""}};
    EXPECT_EQ(Run({"-u"}), 255);
    EXPECT_EQ(Polls(), 61u);
}

// The image is opened once: a FIFO or device in its place is refused at
// once with the open failure, and nothing is transferred.
TEST_F(Fwupdate, AnImageThatIsNoFileIsRefusedUnread)
{
    testsupport::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("firmimg.dm1").c_str(), 0600), 0);
    EXPECT_EQ(Run({"-p", "-u", "-d", dir.path() + "/"}), 255);
    EXPECT_EQ(out, "korvex fwupdate: ERROR: cannot open FW update image file \"" + dir.path() +
                       "/firmimg.dm1\"\n");
    EXPECT_TRUE(g_fake.puts.empty());
    EXPECT_TRUE(g_fake.sent.empty());
}

}  // namespace
