// The legacy log readers' answer parsers and the firmware command handlers
// through a fake access library table: what is sent, what is printed, what
// is returned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "proc.hpp"
#include "strlib.h"
#include "vaviz.h"
#include "vavizlogs.h"

namespace {

// Two separate results: rc is what the library call returns, status is what the controller reports
// through the out parameter. Tests set them apart to reach different error paths.
struct Reply {
    int rc = 0, status = 0;
    std::string text;
};

// The fake controller: scripted replies by command (a key ending in '*'
// answers every command beginning so), objects by "G.O.I".
struct Fake {
    std::map<std::string, Reply> replies;
    std::map<std::string, std::string> objects;
    // sent keeps the commands in call order, and writes keeps object writes as "G.O.I=value".
    std::vector<std::string> sent, writes;
    // One result shared by the four fake set functions for time, host name, OS name and OS type.
    int setRc = 0;
} g_fake;

int FakeObjectName(int, const char* command, char* out, int outSize, int* status)
{
    // Recorded before the lookup, so a command with no scripted reply still shows up in sent.
    g_fake.sent.push_back(command);
    // The first matching key in map order wins, not the longest or most exact one. A lone "*"
    // matches everything and sorts before keys that begin with a letter.
    for (const auto& [key, r] : g_fake.replies) {
        bool hit = key.ends_with("*") ? std::string(command).starts_with(key.substr(0, key.size() - 1)) : key == command;
        if (!hit) continue;
        std::snprintf(out, static_cast<size_t>(outSize), "%s", r.text.c_str());
        *status = r.status;
        return r.rc;
    }
    // An unscripted command still returns 0 but carries status 1 and no text, so it looks like a
    // refusal by the controller, not a transport failure.
    out[0] = '\0';
    *status = 1;
    return 0;
}

int FakeObjectIdGet(int, int g, int o, int i, char* out, int outSize, int* status)
{
    // A missing object returns 0 with status 0xF6, which handlers print in decimal as 246.
    auto it = g_fake.objects.find(std::to_string(g) + "." + std::to_string(o) + "." + std::to_string(i));
    *status = it == g_fake.objects.end() ? 0xF6 : 0;
    std::snprintf(out, static_cast<size_t>(outSize), "%s", it == g_fake.objects.end() ? "" : it->second.c_str());
    return 0;
}

int FakeObjectIdSet(int, int g, int o, int i, const char* value, int* status)
{
    g_fake.writes.push_back(std::to_string(g) + "." + std::to_string(o) + "." + std::to_string(i) + "=" + value);
    *status = 0;
    return 0;
}

int FakeErrorMessage(int code, char* out, unsigned size)
{
    std::snprintf(out, size, "transport error %d", code);
    return 0;
}

int FakeOsTime(unsigned* t, int* offset)
{
    *t = 0x1234;
    *offset = 60;
    return 0;
}
// snprintf returns a length, so the comparison gives 0, the success value, unless formatting
// fails.
int FakeHostname(char* out) { return std::snprintf(out, 255, "host1") < 0; }
int FakeOsName(char* out) { return std::snprintf(out, 256, "Linux X") < 0; }
int FakeOsType(int* type)
{
    *type = 3;
    return 0;
}
int FakeSetTime(int, unsigned, int) { return g_fake.setRc; }
int FakeSetText(int, const char*) { return g_fake.setRc; }
int FakeSetType(int, int) { return g_fake.setRc; }

libkivInterface MakeFake()
{
    // Value-initialised, so entries not filled in below are null. A test whose handler needs
    // another entry must set it first.
    libkivInterface t{};
    t.spcmpObjectName = FakeObjectName;
    t.spcmpObjectIdGet = FakeObjectIdGet;
    t.spcmpObjectIdSet = FakeObjectIdSet;
    t.tambGetErrorMessage = FakeErrorMessage;
    t.tambGetOsTime = FakeOsTime;
    t.tambGetOsHostname = FakeHostname;
    t.tambGetOsName = FakeOsName;
    t.tambGetOsType = FakeOsType;
    t.tambSetTimeOnKiv = FakeSetTime;
    t.tambSetHostnameOnKiv = FakeSetText;
    t.tambSetOsNameOnKiv = FakeSetText;
    t.tambSetOsTypeOnKiv = FakeSetType;
    return t;
}

// Writable, because tests replace single entries; SetUp builds it afresh so a change cannot reach
// the next test.
libkivInterface g_table = MakeFake();

class Handlers : public testing::Test {
protected:
    void SetUp() override
    {
        g_fake = Fake{};
        // The controller type that handlers read before they act. Without it that read fails and
        // the command ends early.
        g_fake.objects["1.2.0"] = "3";
        g_table = MakeFake();
        pLibkiv = &g_table;
        g_verbo = 3;
        g_bRemote = 1;
        card_type = CARD_TAMB3;
    }
    void TearDown() override
    {
        pLibkiv = nullptr;
        // The header is global text that Run fills in, so it is emptied for tests outside this
        // fixture.
        g_hdr[0] = '\0';
    }
    // Runs a handler on words (the command word first); the output in out.
    int Run(int (*handler)(int, char**), std::vector<std::string> words)
    {
        // Error lines begin with this header, so the expected texts depend on the command word
        // passed first.
        std::snprintf(g_hdr, sizeof g_hdr, "korvex %s:", words[0].c_str());
        std::vector<char*> argv;
        // The pointers lead into words, which is this call's own copy, so a handler may alter its
        // arguments without touching the caller's strings.
        for (auto& w : words) argv.push_back(w.data());
        testing::internal::CaptureStdout();
        int rc = handler(static_cast<int>(argv.size()), argv.data());
        // Replaces the output of the previous run, so each check on out concerns the latest call
        // only.
        out = testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string out;
};

// ---- parsers ------------------------------------------------------------------------------

TEST(VavizLogParsers, LastNumber)
{
    // The last number is taken and cut from the text together with the blanks before it, but line
    // ends before it stay. A number too large is held at 2147483647, and text without digits
    // returns 1 unchanged.
    struct Case {
        const char* text;
        int rc;
        long number;
        const char* rest;
    } const cases[] = {
        {"rec 1\r\nrec 2\r\n 2", 0, 2, "rec 1\r\nrec 2\r\n"},
        {"Total SEL Records: 15\r\n", 0, 15, "Total SEL Records:"},
        {"42", 0, 42, ""},
        {"", 1, -1, ""},
        {"no digits", 1, -1, "no digits"},
        {"x 99999999999999999999", 0, 2147483647, "x"},
    };
    for (const Case& c : cases) {
        // The parser cuts the text in place, so it needs a writable copy of the literal.
        std::string t = c.text;
        long n = -1;
        EXPECT_EQ(vaviz_util_find_num(t.data(), &n), c.rc) << c.text;
        EXPECT_EQ(n, c.number) << c.text;
        EXPECT_STREQ(t.c_str(), c.rest) << c.text;
    }
}

TEST(VavizLogParsers, TraceSlices)
{
    // Expected offsets follow from the bytes kept. With marker 0x20 and the two bytes "bc" left
    // over, the next read starts at 0x1e. A page of two lines keeps four bytes from offset 16, so
    // it resumes at 20 even though the marker says 0.
    struct Case {
        const char* text;
        unsigned long current;
        // Lines wanted on this page; 0 sets no limit.
        int page;
        bool marker;
        const char* kept;
        int lines;
        // Where the next read starts; 0 when nothing is left. When the incomplete text is longer
        // than the marker's offset, as with six bytes against 3, it stays at the current offset.
        unsigned long next;
    } const cases[] = {
        {"a\nb\nNEXTRECORD=0x20\n", 16, 0, true, "a\nb\n", 2, 0x20},
        {"a\nbcNEXTRECORD=0x20\n", 16, 0, true, "a\n", 1, 0x1e},      // incomplete line: back by 2
        {"a\nb\nc\nNEXTRECORD=0x0\n", 16, 2, true, "a\nb\n", 2, 20},   // page end at the log's end
        {"a\nb\nNEXTRECORD=0x0\n", 16, 0, true, "a\nb\n", 2, 0},
        {"abcdefNEXTRECORD=0x3\n", 8, 0, true, "", 0, 8},             // cut beyond the marker
        {"a\nb\n", 0, 0, false, "a\nb\n", 0, 0},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        VavizTraceSlice s = vavizTraceSlice(t.data(), c.current, c.page);
        EXPECT_EQ(s.marker, c.marker) << c.text;
        EXPECT_STREQ(t.c_str(), c.kept) << c.text;
        EXPECT_EQ(s.lines, c.lines) << c.text;
        EXPECT_EQ(s.next, c.next) << c.text;
    }
}

TEST(VavizLogParsers, KivlogTrailerAndCoreMarker)
{
    std::string trailer = "NEXTRECORD=0x00000018, n=                          24\r\n";
    // The trailer is recognised by its fixed length, so the sample must match the constant before
    // the parsing checks mean anything.
    ASSERT_EQ(trailer.size(), VAVIZ_KIVLOG_TRAILER);
    std::string t = "records\n" + trailer;
    unsigned long next = 0;
    long records = 0;
    ASSERT_TRUE(vavizKivlogTrailer(t.data(), &next, &records));
    EXPECT_EQ(next, 0x18u);
    EXPECT_EQ(records, 24);
    // Compared through c_str() because the cut only places a terminator in the buffer; the
    // string's own size does not shrink.
    EXPECT_EQ(t.c_str(), std::string("records\n"));
    // One byte short of the fixed length, so it is no trailer.
    std::string shorter = trailer.substr(1);
    EXPECT_FALSE(vavizKivlogTrailer(shorter.data(), &next, &records));

    // A core dump's marker may follow the data directly, with no line end between them.
    std::string core = "dump bytesNEXTRECORD=0x40\n";
    ASSERT_TRUE(vavizNextRecord(core.data(), &next));
    EXPECT_EQ(next, 0x40u);
    EXPECT_EQ(core.c_str(), std::string("dump bytes"));
    std::string none = "all of it";
    EXPECT_FALSE(vavizNextRecord(none.data(), &next));
}

// ---- handlers -----------------------------------------------------------------------------

TEST_F(Handlers, ClrkivlogLineTooLongIsNotSent)
{
    // An overlong line is refused whole, not cut to fit, because a shortened command could mean
    // something else.
    EXPECT_EQ(Run(vaviz_cmd_clrkivlog, {"clrkivlog", std::string(300, 'x')}), 1);
    EXPECT_EQ(out, "korvex clrkivlog: ERROR: Command line too long\n");
    EXPECT_TRUE(g_fake.sent.empty());
    g_fake.replies["cleartamblog*"] = {0, 0, "cleared\n"};
    EXPECT_EQ(Run(vaviz_cmd_clrkivlog, {"clrkivlog", "-x"}), 0);
    // Comparing the whole list also shows that the refused call above left nothing behind.
    EXPECT_EQ(g_fake.sent, (std::vector<std::string>{"cleartamblog  -R -x "}));
    // The type read failing ends the command before anything is sent.
    g_fake.objects.erase("1.2.0");
    // The fake's 0xF6 for the missing object appears as RC = 246, while the command itself returns
    // 255.
    EXPECT_EQ(Run(vaviz_cmd_clrkivlog, {"clrkivlog"}), 255);
    EXPECT_EQ(out, "korvex clrkivlog: ERROR: objectIdGet failure for pfTypeStr RC = 246\n");
}

TEST_F(Handlers, VersionCheck)
{
    const char* rev = "t3debug propget FIRMWARE_REVISION";
    // Plain texts in the table: g++ 12 at -O3 takes the temporary strings of
    // such a table for uninitialised.
    struct Case {
        struct {
            int rc, status;
            const char* text;
        } reply;
        int rc;
        const char* out;
    } const cases[] = {
        {{0, 0, "FIRMWARE_REVISION=2.0\n"}, 0, ""},
        {{0, 0, "FIRMWARE_REVISION=3.5=x"}, 0, ""},
        {{0, 0, "FIRMWARE_REVISION=1.9\n"}, 255,
         "ERROR: This command is only supported on KIV firmware version 2.0 or later.\n"},
        {{0, 0, "2.5"}, 255, "ERROR: Could not return target firmware version.\n"},
        {{0, 7, ""}, 7, "korvex v: Firmware: ERROR: Could not return target firmware version.\n"},
        {{0, 7, "busy\n"}, 7, "korvex v: Firmware: busy\n"},
        {{521, 0, ""}, 521, "korvex v: ERROR - transport error 521\n"},
    };
    // A revision is read after the equals sign and text behind the number is ignored, so 3.5=x
    // passes. A nonzero status is returned as it is, with the controller's text if there is one
    // and a standard message if not. A nonzero rc is reported through the library's error text.
    for (const Case& c : cases) {
        g_fake.replies[rev] = Reply{c.reply.rc, c.reply.status, c.reply.text};
        // The lambda captures nothing, so it converts to a plain handler pointer and Run can
        // collect its output.
        EXPECT_EQ(Run([](int, char**) { return verifyKivFwVer("2.0"); }, {"v"}), c.rc) << c.reply.text;
        EXPECT_EQ(out, c.out) << c.reply.text;
    }
}

TEST_F(Handlers, SessionOwnerAndAsrScreen)
{
    char owner[20];
    EXPECT_EQ(vaviz_getuid(owner), 0);
    EXPECT_STREQ(owner, "korvex_LINUX");
    g_fake.replies["clearasr*"] = {0, 0, "ok\n"};
    EXPECT_EQ(Run(vaviz_cmd_clearasrscreen, {"clearasrscreen", "-i", "abcdefghij"}), 0);
    EXPECT_EQ(Run(vaviz_cmd_clearasrscreen, {"clearasrscreen"}), 0);
    // The given id is cut so that the whole name fits 20 bytes: "korvex_LINUX_" is 13 characters,
    // six more make 19, and the terminator fills the last.
    EXPECT_EQ(g_fake.sent, (std::vector<std::string>{"clearasr  -i korvex_LINUX_abcdef", "clearasr  -i korvex_LINUX"}));
    EXPECT_EQ(Run(vaviz_cmd_en_dis_rem, {"allowEnDisRem", "TRUE"}), 255);
    EXPECT_EQ(out, "korvex allowEnDisRem: ERROR: allowEnDisRem is NOT supported on this OS.\n");
}

TEST_F(Handlers, ServerActionByCard)
{
    g_fake.replies["serveraction*"] = {0, 0, "done\n"};
    card_type = CARD_TAMB4;
    // Refused by card type alone. The exact list checked after the next call shows that nothing
    // was sent here.
    EXPECT_EQ(Run(vaviz_cmd_serveraction, {"serveraction", "gracepowerdown"}), 255);
    EXPECT_EQ(out, "ERROR: 'gracepowerdown' is not valid on the target KIV configuration.\n");
    card_type = CARD_ZOV_MC;
    EXPECT_EQ(Run(vaviz_cmd_serveraction, {"serveraction", "gracepowerdown"}), 0);
    EXPECT_EQ(g_fake.sent, (std::vector<std::string>{"serveraction gracepowerdown "}));
    card_type = CARD_TAMB3;
    g_fake.replies["t3debug propget FIRMWARE_REVISION"] = {0, 0, "FIRMWARE_REVISION=2.1"};
    EXPECT_EQ(Run(vaviz_cmd_serveraction, {"serveraction", "powerup"}), 0);
    // Only the last command is compared, which leaves room for the firmware revision query before
    // it.
    EXPECT_EQ(g_fake.sent.back(), "serveraction powerup ");
}

TEST_F(Handlers, TraceLogOffsetsThatCycle)
{
    // The offsets run 0, 0x10, 0x20 and then back to 0x10. Each answer alone looks valid; only
    // remembering where the read has been reveals the loop.
    g_fake.replies["readsyslog -R 0x0 4000"] = {0, 0, "a\nNEXTRECORD=0x10\n"};
    g_fake.replies["readsyslog -R 0x10 4000"] = {0, 0, "b\nNEXTRECORD=0x20\n"};
    g_fake.replies["readsyslog -R 0x20 4000"] = {0, 0, "c\nNEXTRECORD=0x10\n"};
    EXPECT_EQ(Run(vaviz_cmd_gettracelog, {"gettracelog"}), 255);
    // The third slice is printed before the repeated offset is reported, so text already received
    // is not lost.
    EXPECT_EQ(out, "a\nb\nc\nkorvex gettracelog: ERROR: log read did not advance\n");
    EXPECT_EQ(g_fake.sent.size(), 3u);
}

TEST_F(Handlers, SetkivCopiesHostDataLocally)
{
    g_bRemote = 0;
    // With -d the host values are shown but not written. The fake offset of 60 prints as 0x3C.
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-d"}), 0);
    EXPECT_EQ(out, "\nReading Host parameters only:\nOS utc time=0x1234 offset=0x3C\nHost Name=host1\n"
                   "OS Name=Linux X\nOS Type=0x3\n");
    // Each option selects one value, so only the host name and the OS type are written and listed.
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-h", "-T"}), 0);
    EXPECT_EQ(out, "\nHost parameters written to KIV:\nHost Name=host1\nOS Type=0x3\n");
    card_type = CARD_TAMB4;
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-t"}), 255);
    EXPECT_EQ(out, "korvex setkiv: ERROR: -t is not a valid option for the target KIV\n");
    // This card takes no time from the host, so the listing leaves that line out instead of
    // failing.
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-d"}), 0);
    EXPECT_FALSE(out.find("OS utc time") != std::string::npos);
    g_fake.setRc = 600;
    // The library's 600 appears only in the message; the command returns 255.
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-o"}), 255);
    EXPECT_EQ(out, "korvex setkiv: ERROR: setting OS name to KIV RC=600\n");
    // A null table entry means the function does not exist on this system, so the handler must
    // test it before calling.
    g_table.tambGetOsName = nullptr;
    EXPECT_EQ(Run(vaviz_cmd_setkiv, {"setkiv", "-o"}), 255);
    EXPECT_EQ(out, "korvex setkiv: ERROR: GetOsName function invalid for current OS\n");
}

TEST_F(Handlers, DumpIntoAFile)
{
    for (const char* c : {"getsysinfo", "coredump", "memmap", "netstat", "getssninfo", "gett3sensors"})
        g_fake.replies[c] = {0, 0, std::string("answer of ") + c + "\n"};
    // Replaces the good answer for one section in the middle, to show that the dump carries on
    // after a failure.
    g_fake.replies["netstat"] = {521, 0, ""};
    testsupport::TempDir dir;
    std::string target = dir.file("dump.txt"), victim = dir.file("victim");
    { std::ofstream(victim) << "keep"; }
    ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
    // The failing section's code becomes the result even though later sections succeed.
    EXPECT_EQ(Run(vaviz_cmd_vreldump, {"kivdump", "-f", target}), 521);
    // The failing section's error shows; the answers go to the file only.
    EXPECT_EQ(out, "transport error 521\n");
    std::string dump = testsupport::ReadFile(target);
    EXPECT_EQ(dump.find("\n/" + std::string(67, '*') + "\n*   \n*   kivdump command\n*\n"), 0u) << dump;
    // The gett3sensors section is complete in the file despite the netstat failure.
    EXPECT_NE(dump.find("*   gett3sensors\n" + std::string(68, '*') + "/\nanswer of gett3sensors\n"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");   // the link was replaced, not followed
    struct stat st{};
    // lstat looks at the path itself; stat would follow a link and report a regular file either
    // way.
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Run(vaviz_cmd_vreldump, {"kivdump", "-f", dir.file("no/such/dir")}), 255);
    EXPECT_EQ(out, "korvex kivdump: ERROR: cannot open file \"" + dir.file("no/such/dir") + "\"\n");
}

}  // namespace

namespace {

// The older Kivs' parser: blanks separate, "..." is one word with backslash
// escapes inside.
std::vector<std::string> LegacyWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        // Blanks at the end of a line add no empty word; only a pair of quotes does.
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the word. A backslash at the very end stands for itself.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w.push_back(line[i]);
            }
            // Steps over the closing quote. If it is missing, the index passes the end and the
            // outer loop stops.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

bool HasControl(const std::string& text)
{
    // Read as unsigned, so UTF-8 bytes such as 0xC3 are not mistaken for negative values below
    // 0x20. A tab is allowed.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

}  // namespace

// Every row of the command table, with a word of the user's as its
// argument and after each of its options that takes one: the word reaches
// the Kiv as one word of its parser, or nothing that holds it is sent and
// no line carries a quote of the user's or a control character. ("-f"
// names a local file, never a word of a line.)
TEST_F(Handlers, EveryRowSendsAUserWordWholeOrNothing)
{
    // One call to try: the table row it came from, its handler, and the words with a placeholder
    // where the user's word goes.
    struct Shape {
        const char* row;
        VavizHandler handler;
        std::vector<std::string> words;
    };
    // A placeholder that cannot be confused with a command or option word; it is swapped for the
    // real word before each run.
    const std::string W = "\x01W\x01";
    std::vector<Shape> shapes;
    size_t rows = 0;
    for (const VAVIZ_CMD_ENTRY* e = vaviz_cmdtable; e->name; ++e, ++rows) {
        shapes.push_back({e->name, e->handler, {e->name, W}});
        for (const VAVIZ_CMD_OPTION* o = e->options; o->option; ++o) {
            std::string option = o->option;
            // Keeps what follows the last blank. With no blank, rfind gives npos, and adding 1
            // wraps to 0, so the whole text is kept.
            option = option.substr(option.rfind(' ') + 1);
            if (option.empty() || option == "-f" || !o->argument || !o->argument[0]) continue;
            shapes.push_back({e->name, e->handler, {e->name, option, W}});
        }
    }
    // Fails when a row is added or removed, a prompt to see whether the new command needs a shape
    // of its own below.
    EXPECT_EQ(rows, 47u);
    // Positions the loop above does not build: a word after a subcommand, and a value after both a
    // group and an object.
    shapes.push_back({"kivreset", vaviz_cmd_vrelreset, {"kivreset", "soft", W}});
    shapes.push_back({"config", vaviz_cmd_config, {"config", "-g", "cfgSerial", "-o", "cfgSerialConsoleCommand", W}});
    shapes.push_back({"clearasrscreen", vaviz_cmd_clearasrscreen, {"clearasrscreen", "-i", W}});

    // Blanks and tabs must survive, while quotes and control characters must be refused. Some
    // literals are split because a hex escape takes every hex digit after it: unsplit, "\x01b"
    // would be the single character 0x1b.
    const std::vector<std::string> words = {"x -y z", "a\tb", " 1", "", "caf\xc3\xa9", "a\"b", "a\x01" "b",
                                            "x\x1b[2J", "a\nb", "\x0b" "1", "\x7f"};
    // Files move without a byte (the certificate rows' transfers).
    g_table.tambGetFile = [](int, const char*, const char*) { return 0; };
    g_table.tambPutFile = [](int, const char*, const char*) { return 0; };
    for (uint32_t card : {CARD_TAMB3, CARD_TAMB4}) {
        card_type = card;
        for (const std::string& word : words) {
            for (const Shape& s : shapes) {
                // Cleared for each run, so the lines checked below come from this handler and this
                // word alone.
                g_fake = Fake{};
                g_fake.objects["1.2.0"] = "3";
                // A firmware revision of 9.99 to the version checks, a CSR
                // status of 0 (generated: no polls) to sslcsrgen.
                g_fake.replies["*"] = {0, 0, "0=9.99\r\n"};
                std::vector<std::string> argv = s.words;
                for (std::string& w : argv)
                    if (w == W) w = word;
                Run(s.handler, argv);
                const std::string what =
                    std::string(s.row) + " " + argv[argv.size() - 2] + " [" + StrShowControls(word) + "]";
                // Such a word may not appear in any sent line, not even escaped or inside quotes.
                const bool refusable = word.find('"') != std::string::npos || HasControl(word);
                for (const std::string& line : g_fake.sent) {
                    EXPECT_FALSE(HasControl(line)) << what << ": " << StrShowControls(line);
                    if (refusable) {
                        EXPECT_EQ(line.find(word), std::string::npos) << what << ": " << StrShowControls(line);
                        continue;
                    }
                    // Looks for the word at the start of an argument, after a blank or a quote. A
                    // match inside other text, such as an "x" within a command name, proves
                    // nothing, and an empty word is not searched for.
                    bool typed = false;
                    for (size_t at = line.find(word); !word.empty() && at != std::string::npos;
                         at = line.find(word, at + 1))
                        typed = typed || (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '"'));
                    if (!typed) continue;
                    std::vector<std::string> parsed = LegacyWords(line);
                    // Sent bare, "x -y z" would split into three words and not be found; inside
                    // quotes it comes back as one.
                    EXPECT_NE(std::find(parsed.begin(), parsed.end(), word), parsed.end()) << what << ": " << line;
                }
                // Object writes bypass the command line, so they are checked for control
                // characters separately.
                for (const std::string& write : g_fake.writes) EXPECT_FALSE(HasControl(write)) << what;
            }
        }
    }
}
