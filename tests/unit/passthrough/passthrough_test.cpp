// The pass-through handlers over fake middleware slots: what reaches the
// middleware, what is written and printed, and the exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "inifile.h"
#include "kcspt.h"
#include "mempool.h"
#include "omapi.h"
#include "kivext.h"
#include "kivipmi.h"
#include "proc.hpp"
#include "strlib.h"
#include "subcommands.h"
#include "syscore.h"

namespace {

// A scripted answer for the fake command slot. Rules are tried in order and the first match wins,
// so a specific line has to stand before a catch-all "*". The status is the slot's return value (0
// means the exchange worked) and is separate from the reply text: a firmware refusal is status 0
// with a reply starting "ERROR:", a failed exchange is a nonzero status.
struct Rule {
    std::string match;   // the whole line, or a prefix when it ends in '*'
    std::string reply;
    uint32_t status = 0;
};

// Script and record in one: tests fill in the rules, the download and the two statuses, the fakes
// append to commands and sent. It is one global because the slots are plain function pointers with
// nowhere to carry a test's own state, so SetUp has to reset it before each test.
struct FakeMiddleware {
    std::vector<Rule> rules;
    std::vector<std::string> commands;
    std::vector<std::pair<uint8_t, std::string>> sent;   // files: type, bytes
    std::string download;
    uint32_t sendStatus = 0, receiveStatus = 0;
};
FakeMiddleware g_mw;

bool Matches(const std::string& match, const std::string& line)
{
    // With "*" alone the compared length is 0 and every line matches. A line shorter than the
    // prefix compares unequal, so "korvex config -f -g cfgSerial*" matches that line with its keys
    // behind it but not "korvex config -f".
    if (!match.empty() && match.back() == '*') return line.compare(0, match.size() - 1, match, 0, match.size() - 1) == 0;
    return match == line;
}

// Records the line before looking for a rule, so lines that are answered with a failure are
// counted too. The size must be at least 1: the reply is zeroed whole and at most size - 1 bytes
// are copied, which cuts a long reply but leaves it terminated. With no matching rule the reply is
// a single blank and the status 0.
uint32_t FakeProcessCmd(KivIpmi*, const char* command, char* reply, uint32_t size)
{
    g_mw.commands.push_back(command);
    std::memset(reply, 0, size);
    for (const Rule& r : g_mw.rules) {
        if (!Matches(r.match, command)) continue;
        std::memcpy(reply, r.reply.data(), std::min<size_t>(r.reply.size(), size - 1));
        return r.status;
    }
    reply[0] = ' ';
    return 0;
}

// Keeps a file only when the transfer is scripted to succeed, so sent lists accepted files and
// stays empty under a nonzero sendStatus. The bytes are taken by length, not up to a NUL.
uint32_t FakeTransfer(KivIpmi*, const uint8_t* data, uint8_t type, uint32_t length)
{
    if (g_mw.sendStatus == 0) g_mw.sent.emplace_back(type, std::string(reinterpret_cast<const char*>(data), length));
    return g_mw.sendStatus;
}

// Refuses a download that would fill the buffer exactly, so a successful one leaves at least one
// byte behind it. That byte is not written here; any terminator has to come from the caller's own
// buffer.
uint32_t FakeReceive(KivIpmi*, uint8_t* buffer, uint8_t, uint32_t size)
{
    if (g_mw.receiveStatus != 0) return g_mw.receiveStatus;
    if (g_mw.download.size() >= size) return KIVIPMI_BUFFER_TOO_SMALL;
    std::memcpy(buffer, g_mw.download.data(), g_mw.download.size());
    return 0;
}

struct Output {
    int status;
    std::string out, err;
};

// Puts a slot table of fakes behind g_pKivIpmi, so a handler runs its real code up to the
// middleware call. A test scripts g_mw, calls Run, then compares the returned output with what
// g_mw recorded. The records pile up over several Run calls in one test, hence the explicit clears
// between steps.
class Passthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mw = FakeMiddleware{};
        // Slots that are not set below stay null, so a handler under test may use only these
        // three.
        std::memset(&table, 0, sizeof table);
        // The cast drops the signature, so the compiler no longer checks it. Each fake has to keep
        // the exact parameter list that the callers use for its slot, or the call is undefined.
        table.slot[KIVIPMI_SLOT_KcsPtKivProcessCmd].op = reinterpret_cast<KivIpmiSlotFn>(&FakeProcessCmd);
        table.slot[KIVIPMI_SLOT_KcsPtKivTransferFile].op = reinterpret_cast<KivIpmiSlotFn>(&FakeTransfer);
        table.slot[KIVIPMI_SLOT_KcsPtKivReceiveFile].op = reinterpret_cast<KivIpmiSlotFn>(&FakeReceive);
        g_pKivIpmi = &table;
        // A global like g_pKivIpmi, set back so that no test depends on what ran before it.
        kivTypeCode = 0;
    }
    // The table is a member of the fixture and dies with it, so the global must not go on pointing
    // at it.
    void TearDown() override { g_pKivIpmi = nullptr; }

    // Runs the handler on a writable copy of the words (handlers edit argv).
    template <typename Handler>
    Output Run(Handler handler, std::vector<std::string> words)
    {
        words_ = std::move(words);
        storage_.clear();
        // The terminator is appended here, before any pointer is taken, because push_back may move
        // a word's characters. The pointers are therefore collected in a second loop. The storage
        // is a member, not a local, so that the words can still be inspected after the handler
        // returns.
        for (const std::string& w : words_) storage_.emplace_back(w.begin(), w.end()), storage_.back().push_back('\0');
        argv_.clear();
        for (auto& s : storage_) argv_.push_back(s.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = handler(&context, static_cast<int>(argv_.size()), argv_.data());
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
    // Reads the copy the handler worked on, not the words passed in, so edits made in place show
    // up. It ends at the first NUL and throws when there is no such word.
    std::string Word(size_t i) const { return storage_.at(i).data(); }

    KivIpmi table;
    KorvexExecutionContext context{};
    testsupport::TempDir dir;
    std::vector<std::string> words_;
    std::vector<std::vector<char>> storage_;
    std::vector<char*> argv_;
};

using Lines = std::vector<std::string>;

TEST_F(Passthrough, ConfigSendsTheValueQuotedAfterTheValueRule)
{
    g_mw.rules = {{"*", "Object value modified successfully\r\n"}};
    Output o = Run(KcsPtConfig, {"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600"});
    EXPECT_EQ(o.status, 0);
    // The handler prints the reply as it came and adds one newline, which is why the expected text
    // ends in "\r\n\n".
    EXPECT_EQ(o.out, "Object value modified successfully\r\n\n");
    // A leading minus does not by itself make a value an option: "-300" goes through here, while
    // "-x" is refused as a syntax error in the cases below.
    o = Run(KcsPtConfig, {"config", "-g", "cfgKivTuning", "-o", "cfgKivTuneTimezoneOffset", "-300"});
    EXPECT_EQ(o.status, 0) << o.err;
    o = Run(KcsPtConfig, {"config", "-c", "-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "a b"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Only the value is quoted. Group and object names travel bare, which is why a name containing
    // a blank has to be refused rather than sent.
    EXPECT_EQ(g_mw.commands, (Lines{"korvex config -g cfgSerial -o cfgSerialBaudRate \"57600\"",
                                    "korvex config -g cfgKivTuning -o cfgKivTuneTimezoneOffset \"-300\"",
                                    "korvex config -c -g cfgUserAdmin -i 3 -o cfgUserAdminUserName \"a b\""}));

    // Refused before anything is sent: values that cannot stay one quoted
    // argument, names that would split, a line over the buffer.
    g_mw.commands.clear();
    // Status 2 marks a syntax error, 1 a line that was well formed but did not fit. The last value
    // alone has 32,768 characters, one more than the longest whole line the generic handler's test
    // lets through.
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    } cases[] = {
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", "a\"b"}, 2,
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", "-x"}, 2,
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"config", "-g", "cfg Serial", "-o", "cfgSerialBaudRate", "1"}, 2,
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", std::string(32768, 'v')}, 1,
         "ERROR: Command line too long\n"},
    };
    for (const Case& c : cases) {
        o = Run(KcsPtConfig, c.words);
        EXPECT_EQ(o.status, c.status) << c.words.back().substr(0, 8);
        EXPECT_EQ(o.err, c.err);
    }
    EXPECT_TRUE(g_mw.commands.empty());

    // The firmware's refusal is printed and fails; a failed exchange ends
    // with its status.
    g_mw.rules = {{"*", "ERROR: The specified object value is not valid.\r\n"}};
    o = Run(KcsPtConfig, {"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "7"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "ERROR: The specified object value is not valid.\r\n\n");
    g_mw.rules = {{"*", "", 193}};
    o = Run(KcsPtConfig, {"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "7"});
    EXPECT_EQ(o.status, 1);   // the front end's failure, never the middleware's status
    EXPECT_EQ(o.err, "ERROR: The specified subcommand is not supported in the interface that is \ncurrently being "
                     "used\n");
}

TEST_F(Passthrough, IniReaderKeepsIndexAndPasswordCommentsOnly)
{
    const std::string path = dir.file("kiv.cfg");
    // CRLF and LF endings are mixed on purpose. Commented index and password lines count as live
    // keys, except the password whose value is the "********" placeholder; the commented address
    // and netmask are dropped. Blanks around names and values and the trailing "; note" are
    // dropped as well.
    testsupport::WriteFile(path, "[cfgUserAdmin]\r\n"
                                 "# cfgUserAdminIndex=3\r\n"
                                 "  cfgUserAdminUserName=  root \r\n"
                                 "#cfgUserAdminPassword=secret\n"
                                 "# cfgUserAdminPassword=******** (Write-Only)\n"
                                 "[cfgLanNetworking]\n"
                                 "# cfgNicIpAddress=1.2.3.4\n"
                                 "cfgNicEnable=1 ; note\n"
                                 "; cfgNicNetmask=255.0.0.0\n");
    IniFile* tree = nullptr;
    ASSERT_EQ(KcsPtIniFileOpen(path.c_str(), &tree), 0u);
    ASSERT_NE(tree, nullptr);
    std::string seen;
    // Flattening both linked lists into one string checks order, names, values and the absence of
    // extra keys in a single comparison. It copies the text, so the tree can be closed before the
    // check.
    for (IniSection* s = tree->firstSection; s != nullptr; s = s->next) {
        seen += std::string("[") + s->name + "]";
        for (IniKey* k = s->firstKey; k != nullptr; k = k->next) seen += std::string(" ") + k->name + "=" + k->value;
    }
    inifileClose(tree);
    EXPECT_EQ(seen, "[cfgUserAdmin] cfgUserAdminIndex=3 cfgUserAdminUserName=root cfgUserAdminPassword=secret"
                    "[cfgLanNetworking] cfgNicEnable=1");

    // A line the reader cannot take whole refuses the file.
    testsupport::WriteFile(path, "[cfgSerial]\ncfgSerialBaudRate=1\x01\n");
    EXPECT_EQ(KcsPtIniFileOpen(path.c_str(), &tree), 1u);
    // A refused open has to hand back a null tree along with its status, so a caller cannot walk
    // or close a leftover pointer.
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(KcsPtIniFileOpen(dir.path().c_str(), &tree), 1u);   // a directory
}

TEST_F(Passthrough, ConfigFileVerifiesEverySectionThenSetsThem)
{
    const std::string path = dir.file("kiv.cfg");
    testsupport::WriteFile(path, "[cfgSerial]\ncfgSerialBaudRate=57600\n[cfgUserAdmin]\n# cfgUserAdminIndex=3\n"
                                 "cfgUserAdminPassword=hunter2\n");
    g_mw.rules = {{"*", "\r\n"}};
    Output o = Run(KcsPtConfig, {"config", "-f", path, "-p"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The check lines carry "-c", the setting lines do not, and all checks come before the first
    // set. Each section travels as one command, its keys on the lines after the first. The
    // commented index is sent as a key, and -p concerns only the local file, so it does not
    // appear.
    EXPECT_EQ(g_mw.commands,
              (Lines{"korvex config -f -c -g cfgSerial\ncfgSerialBaudRate=57600\n",
                     "korvex config -f -c -g cfgUserAdmin\ncfgUserAdminIndex=3\ncfgUserAdminPassword=hunter2\n",
                     "korvex config -f -g cfgSerial\ncfgSerialBaudRate=57600\n",
                     "korvex config -f -g cfgUserAdmin\ncfgUserAdminIndex=3\ncfgUserAdminPassword=hunter2\n"}));
    EXPECT_NE(o.out.find("KIV configuration from file completed successfully\n"), std::string::npos);
    // -p took the password out of the file.
    EXPECT_EQ(testsupport::ReadFile(path).find("hunter2"), std::string::npos);

    // A refusal in the first section fails the check; nothing is set.
    g_mw.commands.clear();
    g_mw.rules = {{"korvex config -f -c -g cfgSerial*", "ERROR: The specified object value is not valid.\r\n"},
                  {"*", "\r\n"}};
    o = Run(KcsPtConfig, {"config", "-f", path});
    EXPECT_EQ(o.status, 1);
    // Both commands are check lines: checking goes on to the second section after the first is
    // refused, and the setting pass is not entered.
    EXPECT_EQ(g_mw.commands.size(), 2u);
    EXPECT_NE(o.err.find("ERROR: Error parsing the KIV configuration file\n"), std::string::npos);
    EXPECT_NE(o.out.find("ERROR: The specified object value is not valid."), std::string::npos);

    // A section larger than its buffer is refused, never sent cut.
    std::string big = "[cfgSerial]\n";
    // A key line has 126 characters with a one-digit number and 127 with two digits, so the
    // section comes to 10 * 126 + 30 * 127 = 5,070 characters of keys.
    for (int i = 0; i < 40; ++i) big += "cfgSerialConsoleCommand" + std::to_string(i) + "=" + std::string(100, 'c') + "\n";
    testsupport::WriteFile(path, big);
    g_mw.commands.clear();
    o = Run(KcsPtConfig, {"config", "-f", path, "-c"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ERROR: Command line too long\n"), std::string::npos);
    EXPECT_TRUE(g_mw.commands.empty());

    o = Run(KcsPtConfig, {"config", "-f", dir.file("missing.cfg")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Unable to open file " + dir.file("missing.cfg") + " \n\n");
}

// What the objects of this side refuse (config -o) is never sent to be
// stored; a line the reader cannot apply refuses the file, naming it; a
// byte-order mark is skipped; a refused section does not stop the rest.
TEST_F(Passthrough, ConfigRefusesWhatTheObjectRefusesAndLinesItCannotApply)
{
    ASSERT_EQ(MemMgrInit(), 0u);
    ASSERT_EQ(ObjMgrInit(), CIM_OK);
    // Declared after both managers are up, so a failed ASSERT, which returns from the test, still
    // shuts them down from here on. The order is the reverse of the start: the object manager goes
    // before the memory manager.
    struct Uninit {
        ~Uninit()
        {
            ObjMgrUninit();
            MemMgrUninit();
        }
    } uninit;
    // The fixture's context starts zeroed, so the other tests run without an object manager.
    // Setting the interface here is what lets the handler ask the local object about a value.
    context.clientInterface = ObjMgrGetInterface();
    g_mw.rules = {{"*", "Object value modified successfully\r\n"}};
    // 70000 lies above 65535, the highest port number. The same refusal exits with 2 when setting
    // and with 5 when only checking with -c.
    Output o = Run(KcsPtConfig, {"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", "70000"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ERROR: The specified object value is not valid.\n");
    o = Run(KcsPtConfig, {"config", "-c", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", "70000"});
    EXPECT_EQ(o.status, 5);
    const std::string path = dir.file("kiv.cfg");
    testsupport::WriteFile(path, "[cfgOobSnmp]\ncfgOobSnmpAgentCommunity=x\n[cfgRemoteHosts]\ncfgRhostsSyslogPort=70000\n");
    o = Run(KcsPtConfig, {"config", "-f", path});
    EXPECT_EQ(o.status, 5);
    EXPECT_NE(o.err.find("Object: cfgRhostsSyslogPort, Value: \"70000\", Line [4]"), std::string::npos) << o.err;
    // The list has not been cleared since the start of the test, so this count also shows that
    // neither of the two -o runs above sent anything.
    EXPECT_EQ(g_mw.commands.size(), 1u);   // the first section's check alone
    for (const auto& [text, line] : {std::pair<std::string, std::string>{"cfgA=1\n[cfgSerial]\n", "Line 1 "},
                                     {"[cfgSerial]\ncfgSerialBaudRate 57600\n", "Line 2 "}}) {
        testsupport::WriteFile(path, text);
        g_mw.commands.clear();
        o = Run(KcsPtConfig, {"config", "-f", path});
        EXPECT_EQ(o.status, KORVEX_BAD_CONFIG_FILE);
        EXPECT_NE(o.err.find(line + "of file " + path), std::string::npos) << o.err;
        EXPECT_TRUE(g_mw.commands.empty());
    }
    testsupport::WriteFile(path, "\xEF\xBB\xBF" "[cfgSerial]\ncfgSerialBaudRate=57600\n[cfgOobSnmp]\ncfgOobSnmpAgentEnable=1\n");
    g_mw.commands.clear();
    // This prefix hits only the setting line, because the check line has "-f -c -g" where this one
    // has "-f -g". So verification passes and the refusal comes during the second pass.
    g_mw.rules = {{"korvex config -f -g cfgSerial*", "ERROR: refused\r\n"}, {"*", "\r\n"}};
    o = Run(KcsPtConfig, {"config", "-f", path});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(g_mw.commands.size(), 4u);   // both sections set after both were verified
    // Had the byte-order mark been kept, the first line would not have been read as the section
    // cfgSerial and this command would differ.
    EXPECT_EQ(g_mw.commands.front(), "korvex config -f -c -g cfgSerial\ncfgSerialBaudRate=57600\n");
    EXPECT_NE(o.err.find("One or more objects in the configuration file could not be configured."), std::string::npos);
    EXPECT_EQ(o.out.find("successfully"), std::string::npos);
}

TEST_F(Passthrough, GetlogPagesTenRecordsAtATime)
{
    g_mw.rules = {{"korvex getsel -i", "Total Records: 30\r\n"}, {"*", "record\r\n"}};
    // Fifteen records from 11 are records 11 to 25: a page of 10 from 11, then the remaining 5
    // from 21. The count is asked first, since it bounds the listing.
    Output o = Run(KcsPtGetsel, {"getsel", "-s", "11", "-c", "15", "-A"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(g_mw.commands,
              (Lines{"korvex getsel -i", "korvex getsel -c 10 -s 11 -A", "korvex getsel -c 5 -s 21 -A"}));

    g_mw.commands.clear();
    // These go in front because the "*" rule would otherwise answer the count questions with
    // "record". With 28 records and a start of 26, only 28 - 26 + 1 = 3 are left, so the requested
    // 5 is cut to 3.
    g_mw.rules.insert(g_mw.rules.begin(), {{"korvex getkivlog -i", "28"}, {"korvex gettracelog -i", "30"}});
    o = Run(KcsPtGetkivlog, {"getkivlog", "-s", "26", "-c", "5"});   // to the last record
    EXPECT_EQ(g_mw.commands, (Lines{"korvex getkivlog -i", "korvex getkivlog -c 3 -s 26"}));
    o = Run(KcsPtGettracelog, {"gettracelog", "-i"});
    EXPECT_EQ(o.out, "Record Count = 30\n");

    // An empty log is a success, a start beyond the last record a failure. When the count answer
    // holds no usable number, the answer itself is printed and the run ends with 1. The last two
    // rows are refused for their options alone.
    struct Case {
        std::vector<std::string> words;
        std::string countAnswer;
        int status;
        std::string out, err;
    } cases[] = {
        {{"getsel", "-s", "31"}, "Total Records: 30\r\n", 1, "",
         "ERROR: Number of records specified exceeds number of records available.\n"},
        {{"getsel"}, "Total Records: 0\r\n", 0, "There are no records available to display.\n", ""},
        {{"getsel"}, "Total Records: 99999999999\r\n", 1, "Total Records: 99999999999\r\n\n", ""},
        {{"getsel"}, "ERROR: The log is not available.\r\n", 1, "ERROR: The log is not available.\r\n\n", ""},
        {{"getsel", "-c", "0"}, "", 2, "", "ERROR: The number of records to display must be greater than zero.\n"},
        {{"getsel", "-i", "-c", "2"}, "", 2, "", "ERROR: The syntax of the command specified is not correct.\n"},
    };
    for (const Case& c : cases) {
        g_mw.rules = {{"korvex getsel -i", c.countAnswer}, {"*", "record\r\n"}};
        o = Run(KcsPtGetsel, c.words);
        EXPECT_EQ(o.status, c.status) << c.countAnswer;
        EXPECT_EQ(o.out, c.out) << c.countAnswer;
        EXPECT_EQ(o.err, c.err) << c.countAnswer;
    }
    // A page the firmware refuses ends the listing with 1; a failed
    // exchange with its status.
    g_mw.rules = {{"korvex getsel -i", "Total Records: 30\r\n"}, {"korvex getsel -c 10 -s 11", "ERROR: busy\r\n"},
                  {"*", "record\r\n"}};
    o = Run(KcsPtGetsel, {"getsel"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "record\r\n\nERROR: busy\r\n\n");
    g_mw.rules = {{"*", "", 255}};
    o = Run(KcsPtGetsel, {"getsel"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Failed to perform the requested operation\n");
}

TEST(PassthroughLogCount, ReadsABoundedDecimalAfterTheFirstColon)
{
    // The limit is 2147483647, the largest signed 32-bit value; one more is refused. Without a
    // colon the whole text is the number. After the first colon only blanks and line ends may
    // surround the digits, so "a:b:3" fails on "b:3". The eleven digits of "00000000001" are
    // refused although the value is 1, so length is bounded as well as value.
    struct Case {
        const char* answer;
        bool ok;
        uint32_t count;
    } cases[] = {
        {"Total Records: 25\r\n", true, 25}, {"7", true, 7}, {"Record Count : 2147483647 \r\n", true, 2147483647},
        {"Total Records: 2147483648", false, 0}, {"Total: 12 records", false, 0}, {"Total:", false, 0},
        {"a:b:3", false, 0}, {"", false, 0}, {"Total: -3", false, 0}, {"Total: 00000000001", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t count = 0;
        EXPECT_EQ(KcsPtLogCount(c.answer, &count), c.ok) << c.answer;
        // The count is compared only after a success; what a refusal leaves in it is not part of
        // the contract tested here.
        if (c.ok) {
            EXPECT_EQ(count, c.count) << c.answer;
        }
    }
}

TEST_F(Passthrough, GetconfigWritesEveryGroupIntoAPrivateFile)
{
    const std::string path = dir.file("saved.cfg");
    // The help answer supplies the group names, and its heading line must not be taken for one.
    // Each group is then fetched with the literal word "config" after -f, not with the user's
    // path.
    g_mw.rules = {{"korvex getconfig -h", "Available Configuration Groups:\r\ncfgSerial\r\ncfgUserAdmin\r\n"},
                  {"korvex getconfig -f config -g cfgSerial", "[cfgSerial]\r\ncfgSerialBaudRate=57600\r\n"},
                  {"korvex getconfig -f config -g cfgUserAdmin", "[cfgUserAdmin]\r\ncfgUserAdminIndex=1\r\n"}};
    Output o = Run(KcsPtGetconfig, {"getconfig", "-f", path});
    EXPECT_EQ(o.status, 0) << o.err;
    // Each reply already ends in one line break, and two more are written behind it, so the groups
    // stand apart by two empty lines.
    EXPECT_EQ(testsupport::ReadFile(path), "[cfgSerial]\r\ncfgSerialBaudRate=57600\r\n\r\n\r\n"
                                           "[cfgUserAdmin]\r\ncfgUserAdminIndex=1\r\n\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. What remains must be read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(o.out.find("KIV configuration saved to file successfully\n"), std::string::npos);

    // One group's failed exchange fails the save; the earlier file stays.
    g_mw.rules.insert(g_mw.rules.begin(), Rule{"korvex getconfig -f config -g cfgUserAdmin", "", 11});
    const std::string before = testsupport::ReadFile(path);
    o = Run(KcsPtGetconfig, {"getconfig", "-f", path});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_NE(o.err.find("ERROR: Unable to perform requested operation\n"), std::string::npos);

    // A group the firmware refuses is left out, named, and the run fails.
    g_mw.rules.front() = Rule{"korvex getconfig -f config -g cfgUserAdmin", "ERROR: Invalid group.\r\n"};
    o = Run(KcsPtGetconfig, {"getconfig", "-f", path});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(testsupport::ReadFile(path), "[cfgSerial]\r\ncfgSerialBaudRate=57600\r\n\r\n\r\n");
    EXPECT_NE(o.err.find("cfgUserAdmin"), std::string::npos);
    EXPECT_EQ(o.out.find("saved to file successfully"), std::string::npos);

    o = Run(KcsPtGetconfig, {"getconfig"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ERROR: The syntax of the command specified is not correct.\n");
    // A group list longer than its buffer is refused.
    g_mw.rules = {{"korvex getconfig -h", std::string(5000, 'g')}};
    o = Run(KcsPtGetconfig, {"getconfig", "-f", path});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Command line too long\n");
}

TEST_F(Passthrough, SshKeyLineQuotesWordsAndIsNeverSentCut)
{
    g_mw.rules = {{"*", "Key uploaded successfully\r\n"}};
    Output o = Run(KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-k", "1", "-t", "ssh-rsa AAAA u@h", "-p", ""});
    EXPECT_EQ(o.status, 0) << o.err;
    // A word with blanks is quoted, and the empty word after -p is sent as a pair of quotes; sent
    // bare it would vanish and leave -p without an argument.
    EXPECT_EQ(g_mw.commands, (Lines{"korvex sshpkauth -i 2 -k 1 -t \"ssh-rsa AAAA u@h\" -p \"\""}));

    const std::string key = dir.file("id.pub");
    testsupport::WriteFile(key, "ssh-rsa AAAA u@h\n");
    g_mw.commands.clear();
    o = Run(KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-k", "1", "-f", key});
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(g_mw.sent.size(), 1u);
    // A key given as a file goes through the transfer slot as type 5, with its bytes unchanged
    // down to the final newline.
    EXPECT_EQ(g_mw.sent[0], (std::pair<uint8_t, std::string>{5, "ssh-rsa AAAA u@h\n"}));

    testsupport::WriteFile(key, std::string(1025, 'k'));
    g_mw.commands.clear();
    o = Run(KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-k", "1", "-f", key});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: SSH PK auth key file is too big.\n");
    // The words before the key take 30 characters ("korvex sshpkauth -i 2 -k 1 -t "), so the line
    // would have at least 32,790.
    o = Run(KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-k", "1", "-t", std::string(32760, 'k')});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Command line too long\n");
    o = Run(KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-t", "a\"b"});
    EXPECT_EQ(o.status, 2);
    // Covers all three refused runs since the last clear: the oversized file, the overlong line
    // and the key with a quote in it.
    EXPECT_TRUE(g_mw.commands.empty());
}

TEST_F(Passthrough, GenericLineFitsItsBufferOrIsRefused)
{
    // The reply contains "%s" so that printing it as a format string, instead of as plain data,
    // would show up in the output.
    g_mw.rules = {{"*", "100%s done\r\n"}};
    // "korvex " and the words with their blanks: 32,767 characters fit.
    Output o = Run(KcsPtGenericHandler, {"getled", std::string(32767 - 14, 'x')});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "100%s done\r\n\n");
    o = Run(KcsPtGenericHandler, {"getled", std::string(32767 - 13, 'x')});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Command line too long\n");
    EXPECT_EQ(g_mw.commands.size(), 1u);

    o = Run(KcsPtGenHandler, {"testkmsconnectivity", "-p", "1"});
    EXPECT_EQ(o.out, "korvex testkmsconnectivity -p 1\n");
    EXPECT_EQ(g_mw.commands.size(), 1u);   // it sends nothing

    // The middleware's status picks the message but does not become the exit code, which is 1 for
    // each of them. 11 and 192 share a message, and 7 stands for a status without one of its own.
    struct Case {
        uint32_t status;
        std::string err;
    } cases[] = {{11, "ERROR: Unable to perform requested operation\n"},
                 {192, "ERROR: Unable to perform requested operation\n"},
                 {193, "ERROR: The specified subcommand is not supported in the interface that is \ncurrently being "
                       "used\n"},
                 {255, "ERROR: Failed to perform the requested operation\n"},
                 {7, "ERROR: Unknown error occurred\n"}};
    for (const Case& c : cases) {
        g_mw.rules = {{"*", "", c.status}};
        o = Run(KcsPtGenericHandler, {"getversion"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        // The help function takes no argument words, so it cannot go through Run and its output is
        // captured by hand. It must report a failed exchange just as the handler does.
        testing::internal::CaptureStderr();
        EXPECT_EQ(KcsPtGetVersionHelp(&context), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
}

TEST_F(Passthrough, CertificateUploadTakesThePinOutOfTheArguments)
{
    const std::string cert = dir.file("c.p12");
    testsupport::WriteFile(cert, "PKCS12");
    Output o = Run(KcsPtSslcertupload, {"sslcertupload", "-f", cert, "-t", "3", "-e", "2", "-p", "1234"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The command names the transferred file by the fixed word "sslcertfile", not by the user's
    // path, and puts the options in an order of its own: -e before -t, whatever was typed.
    EXPECT_EQ(g_mw.commands, (Lines{"korvex sslcertupload -f sslcertfile -e 2 -t 3 -p 1234"}));
    // Word 8 is the pin itself. It is overwritten in place in argv with as many asterisks as it
    // had characters, while the line already sent still carries the real digits.
    EXPECT_EQ(Word(8), "****");
    o = Run(KcsPtSslcertupload, {"sslcertupload", "-f", cert, "-t", "4", "-e", "2", "-p4321"});
    // The pin may also be attached to its option; then only the part behind "-p" is masked.
    EXPECT_EQ(Word(7), "-p****");

    // Refusals come before any file is sent.
    g_mw = FakeMiddleware{};
    // 258 and 257 would turn into 2 and 1 if cut to one byte, so the range has to be checked
    // before any narrowing. The overlong pin shows that the line's length is settled before the
    // file goes out.
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"sslcertupload", "-f", cert, "-t", "3", "-e", "2"}, "ERROR: Pin not specified for PKCS12 certificate\n"},
        {{"sslcertupload", "-f", cert, "-t", "3", "-e", "258", "-p", "1"},
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sslcertupload", "-f", cert, "-t", "257"}, "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"sslcertupload", "-f", cert, "-t", "0"}, "ERROR: Invalid certificate type specified with -t option.\n"},
        {{"sslcertupload", "-f", cert}, "ERROR: Invalid syntax. Certificate type (-t) must be specified.\n"},
        {{"sslcertupload", "-t", "1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sslkeyupload", "-t", "1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"sslcertupload", "-f", cert, "-t", "3", "-e", "2", "-p", std::string(32760, '9')},
         "ERROR: Command line too long\n"},
    };
    for (const Case& c : cases) {
        o = Run(c.words[0] == "sslkeyupload" ? KcsPtSslkeyupload : KcsPtSslcertupload, c.words);
        EXPECT_EQ(o.err, c.err) << c.words.size();
        EXPECT_EQ(o.status, c.err == "ERROR: Command line too long\n" ? 1 : 2) << c.err;
    }
    EXPECT_TRUE(g_mw.sent.empty());
    EXPECT_TRUE(g_mw.commands.empty());

    // A failed transfer is a failure with its message and sends no command line.
    g_mw.sendStatus = 11;
    o = Run(KcsPtSslcertupload, {"sslcertupload", "-f", cert, "-t", "1"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ERROR: Unable to perform requested operation\n");
    EXPECT_TRUE(g_mw.commands.empty());
}

TEST_F(Passthrough, DownloadsAreWrittenUpToTheirNulAndNeverTooLong)
{
    const std::string out = dir.file("out.csr");
    g_mw.rules = {{"*", " "}};
    // The length 20 covers the whole CSR line with its newline. A NUL and some junk follow, and
    // only the bytes before the NUL may reach the file.
    g_mw.download = std::string("-----BEGIN CSR-----\n", 20) + std::string(1, '\0') + "junk";
    Output o = Run(KcsPtSslcsrgen, {"sslcsrgen", "-f", out});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(testsupport::ReadFile(out), "-----BEGIN CSR-----\n");
    EXPECT_EQ(o.out, "CSR file downloaded from KIV successfully\n");

    // The fake answers KIVIPMI_BUFFER_TOO_SMALL for a buffer of up to 65,536 bytes. The file from
    // the successful run must survive that failure unchanged.
    g_mw.download = std::string(65536, 'c');
    o = Run(KcsPtSslcsrgen, {"sslcsrgen", "-f", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(testsupport::ReadFile(out), "-----BEGIN CSR-----\n");
    o = Run(KcsPtSslcsrgen, {"sslcsrgen", "-t", "256", "-g"});
    EXPECT_EQ(o.status, 2);
    o = Run(KcsPtSslcsrgen, {"sslcsrgen", "-s", "-g"});
    EXPECT_EQ(o.status, 2);
}

}  // namespace

namespace {

// The firmware parser's words: blanks and tabs separate, "..." is one word.
std::vector<std::string> ParsedWords(std::string_view line)
{
    std::vector<std::string> words;
    // Only the first line is split into words: config -f puts a section's keys behind a newline.
    // Without a newline, find gives npos and the whole line is kept.
    line = line.substr(0, line.find('\n'));
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string w;
        // A quote opens a quoted word only at the start of a word; further in it is an ordinary
        // character. An unclosed quote takes the rest of the line, and a pair of quotes gives an
        // empty word. So `-m "x -y z"` yields two words, -m and x -y z.
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) end = line.size();
            w = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

// True for a word that quoting cannot carry: one with a double quote, a control character other
// than tab, or DEL. Reading the bytes as unsigned keeps UTF-8 bytes such as 0xC3 from being
// negative and passing for control characters.
bool Unquotable(const std::string& word)
{
    for (unsigned char c : word)
        if (c == '"' || (c != '\t' && (c < 0x20 || c == 0x7F))) return true;
    return false;
}

}  // namespace

// Every row of the pass-through table that hands its line to the firmware,
// and every pass-through handler no row reaches, with a word of the user's
// where the handler takes one: the word arrives as one word of the
// firmware's parser, or the line is refused (exit 2) and nothing is sent.
TEST_F(Passthrough, EveryRowAndHandlerSendsAUserWordWholeOrNothing)
{
    const std::string cert = dir.file("c.pem");
    testsupport::WriteFile(cert, "PEM");
    const std::string W = "\x01W\x01";   // stands for the word under test
    // A sample command line for one handler. A null handler is filled in from the table row of the
    // same name; a handler given here is tested directly and does not count as the shape of a row.
    struct Shape {
        std::string name;
        KorvexHandler handler;
        std::vector<std::string> words;
    };
    std::vector<Shape> shapes = {
        {"getled", nullptr, {"getled", "-m", W}},
        {"setled", nullptr, {"setled", "-m", W, "-l", "1"}},
        {"getversion", nullptr, {"getversion", W}},
        {"getzelversion", nullptr, {"getzelversion", "-m", W}},
        {"sslcertview", nullptr, {"sslcertview", "-t", "1", W}},
        {"sslencryptionstrength", nullptr, {"sslencryptionstrength", W}},
        {"sslresetcfg", nullptr, {"sslresetcfg", W}},
        {"sslcertdownload", nullptr, {"sslcertdownload", "-f", dir.file("d.pem"), "-t", W}},
        {"sslcertupload", nullptr, {"sslcertupload", "-f", cert, "-t", "3", "-e", "2", "-p", W}},
        {"sslcsrgen", nullptr, {"sslcsrgen", "-s", "-t", W}},
        {"sslkeyupload", nullptr, {"sslkeyupload", "-f", cert, "-t", W}},
        {"testkmsconnectivity", KcsPtTestKmsConnectivity, {"testkmsconnectivity", "-p", W}},
        {"sshpkauth", KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", "2", "-k", "1", "-t", W}},
        {"sshpkauth", KcsPtPKSSHAuthKeyFileUpload, {"sshpkauth", "-i", W, "-k", "1", "-v"}},
        {"krbkeytabupload", KcsPtKrbkeytabupload, {"krbkeytabupload", "-f", cert, W}},
        {"usercertupload", KcsPtUsercertupload, {"usercertupload", "-f", cert, "-t", "1", "-i", W}},
        {"config", KcsPtConfig, {"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", W}},
        {"config", KcsPtConfig, {"config", "-g", W, "-o", "cfgSerialBaudRate", "1"}},
        {"config", KcsPtConfig, {"config", "-c", "-g", "cfgSerial", "-i", W, "-o", "cfgSerialBaudRate", "1"}},
    };
    // The table's own rows: each one whose handler is not the local row's
    // must have its shape above.
    for (const KorvexCommandEntry* row = Kcs_Pt_CommandTable; row->name != nullptr; ++row) {
        bool local = false;
        for (const KorvexCommandEntry* l = korvexCommandTable; l->name != nullptr; ++l)
            local = local || (std::strcmp(l->name, row->name) == 0 && l->handler == row->handler);
        // A row with the same name and handler in korvexCommandTable is served locally, so it
        // needs no shape.
        if (local) continue;
        bool shaped = false;
        for (Shape& s : shapes) {
            if (s.name != row->name || s.handler != nullptr) continue;
            s.handler = row->handler;
            shaped = true;
        }
        // Makes the table and the list above grow together: a new pass-through row fails here
        // until it has a shape.
        EXPECT_TRUE(shaped) << "pass-through row without a shape: " << row->name;
    }

    g_mw.rules = {{"*", "done\r\n"}};
    // A mix of words that would split, vanish or carry other bytes if sent bare, and words that
    // must be refused. "a\x01" and "b" are separate literals because b is a hex digit and would
    // otherwise be read as part of the escape.
    for (const std::string word : {"x -y z", " 1", "a\tb", "", "caf\xc3\xa9", "a\"b", "\"", "a\x01" "b", "x\x1b[2J", "a\nb",
                                   "\x7f"}) {
        for (const Shape& s : shapes) {
            // A shape whose name has no row left in the table keeps its null handler and stops the
            // test here instead of being called.
            ASSERT_NE(s.handler, nullptr) << s.name;
            std::vector<std::string> words = s.words;
            for (std::string& w : words)
                if (w == W) w = word;
            g_mw.commands.clear();
            Output o = Run(s.handler, words);
            const std::string what = s.name + " with word [" + StrShowControls(word) + "]";
            if (Unquotable(word)) {
                EXPECT_EQ(o.status, 2) << what;
                // The text after << is evaluated only when the check fails, so front() is not
                // called on an empty list.
                EXPECT_TRUE(g_mw.commands.empty()) << what << ": " << StrShowControls(g_mw.commands.front());
                continue;
            }
            // The exit code is not checked for words that can be quoted: a handler may refuse such
            // a word for its own reasons, but a line it does send must carry the word whole.
            for (const std::string& line : g_mw.commands) {
                // Only where the word stands as typed (a number option
                // sends " 1" as the number 1).
                bool typed = false;
                // An empty word is left out because find would report it at every position. A hit
                // counts only behind a blank or a quote, so a "1" inside some longer word is not
                // taken for the user's.
                for (size_t at = line.find(word); !word.empty() && at != std::string::npos; at = line.find(word, at + 1))
                    typed = typed || (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '"'));
                if (!typed) continue;
                std::vector<std::string> parsed = ParsedWords(line);
                EXPECT_NE(std::find(parsed.begin(), parsed.end(), word), parsed.end()) << what << ": " << line;
            }
        }
    }
    // The words that must travel did: once quoted, once as they stand.
    g_mw.commands.clear();
    // The loop above would also pass if nothing were ever sent, so these two runs pin the exact
    // lines. A word with blanks is quoted, while one with only UTF-8 letters goes bare.
    Run(KcsPtGenericHandler, {"getled", "-m", "x -y z", "caf\xc3\xa9"});
    Run(KcsPtTestKmsConnectivity, {"testkmsconnectivity", "-p", "1"});
    EXPECT_EQ(g_mw.commands, (Lines{"korvex getled -m \"x -y z\" caf\xc3\xa9", "korvex testkmsconnectivity -p 1"}));
}
