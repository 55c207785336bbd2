// The XML transport through its exchange hook: login with its polls, the
// command request and its answer, getoid values, and the file packets'
// send and fetch loops against scripted answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pty.hpp"
#include "xmlfile.h"
#include "xmltcp.h"

using namespace libkiv;

namespace {

// A directory of this test's own, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the six X's, so the template has to be a writable
        // array and not a string literal.
        char name[] = "/tmp/xmltcp_test.XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    size_t count() const
    {
        // Counts the direct entries only. The empty braces stand for a default-constructed
        // iterator, which is the end of any directory listing.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
    }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a test that expects content fails
    // on the comparison rather than here.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One request as the transport handed it over. A null session id is stored as an empty string, so
// the two look alike to a test, and the body keeps its NUL bytes because it is copied by length.
struct Sent {
    std::string method, uri, sid;
    std::string body;
};

// The scripted Kiv: each exchange records the request and takes the next
// answer (or asks `answer` for one).
struct Script {
    std::vector<Sent> sent;
    // Queued answers go first; the function below is asked only when the queue is empty. With
    // neither, the exchange succeeds with an empty reply.
    std::deque<std::string> answers;
    std::function<std::string(const Sent&)> answer;
    // A non-zero value is returned for each exchange in place of an answer. The request is still
    // recorded, and the queued answers stay where they are.
    int failWith = 0;
    std::vector<int> sleeps;
};
// The hooks are plain functions with no context argument, so they find the running test's script
// through this pointer. The fixture sets it before installing the hooks and clears it after
// removing them.
Script* g_script = nullptr;

int FakeSend(int, const char* method, const char* uri, const char* sid, const void* body, int bodyLength, void* reply,
             int* replySize)
{
    Sent s{method, uri, sid ? sid : "", std::string(static_cast<const char*>(body), body ? bodyLength : 0)};
    g_script->sent.push_back(s);
    if (g_script->failWith) return g_script->failWith;
    std::string a;
    if (!g_script->answers.empty()) {
        a = g_script->answers.front();
        g_script->answers.pop_front();
    } else if (g_script->answer) {
        a = g_script->answer(s);
    }
    // replySize carries the buffer's capacity in and the answer's length out. An answer larger
    // than the capacity fails as a framing error and leaves the buffer unwritten.
    if (static_cast<int>(a.size()) > *replySize) return XMLTCP_HTTP_FRAMING;
    // Clearing the whole buffer first leaves a NUL behind any answer shorter than it, so a text
    // answer can be read as a C string.
    std::memset(reply, 0, static_cast<size_t>(*replySize));
    std::memcpy(reply, a.data(), a.size());
    *replySize = static_cast<int>(a.size());
    return 0;
}

int FakeSleep(int ms)
{
    // Only the requested milliseconds are noted and no time passes, which lets the ten-minute
    // login case run at once.
    g_script->sleeps.push_back(ms);
    return 0;
}

class XmlTcp : public ::testing::Test {
protected:
    // A new script for each test. Tests that assign Script{} to it in mid-run replace the contents
    // but not the object, so g_script stays valid and the recorded requests and sleeps start again
    // from nothing.
    Script script;
    void SetUp() override
    {
        g_script = &script;
        XmlTcpHooks h;
        h.send = FakeSend;
        h.sleep = FakeSleep;
        xmlTcpSetHooks(&h);
    }
    void TearDown() override
    {
        xmlTcpSetHooks(nullptr);
        g_script = nullptr;
    }
};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string Data(unsigned block, const std::string& data)
{
    std::vector<uint8_t> p;
    // The block number is cut to 16 bits, the width it has in the packet, and the builder appends
    // the checksum.
    XmlFileBuildData(static_cast<uint16_t>(block), reinterpret_cast<const uint8_t*>(data.data()), data.size(), p);
    return Bytes(p);
}

std::string Ack(unsigned block) { return Bytes(XmlFileBuildAck(static_cast<uint16_t>(block))); }

// Builds the error packet by hand: opcode 5 and the code as two-byte words, low byte first, then
// the text, its NUL and the checksum.
std::string Error(unsigned code, const std::string& text)
{
    // The braces list four separate characters here; they are not a count and a fill character.
    std::string p{5, 0, static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
    p += text;
    p.push_back('\0');
    unsigned sum = 0;
    for (unsigned char c : p) sum += c;
    // The last byte brings the sum of all bytes to 0 modulo 256. Code 1 with an empty text gives 5
    // + 1 = 6, so the byte is 0xFA.
    p.push_back(static_cast<char>(-static_cast<int>(sum & 0xFF)));
    return p;
}

XmlFilePacket Parse(const std::string& s)
{
    // The parser's result is dropped, so callers judge a packet by its fields, checksumOk among
    // them.
    XmlFilePacket p;
    XmlFileParsePacket(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &p);
    return p;
}

// ---- answers and escaping ------------------------------------------------------

TEST(XmlTcpText, EscapeNeverCutsAndUnescapeReversesTheFive)
{
    EXPECT_EQ(xmlTcpEscape("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
    std::string worst(511, '"');
    // A quote becomes the six characters of &quot;, so 511 of them need 3,066. This is the longest
    // command the transport accepts, at its greatest growth.
    EXPECT_EQ(xmlTcpEscape(worst.c_str()).size(), 511u * 6);
    char out[64];
    // Unescaping is a single pass: &amp;amp; becomes &amp; and is not reduced again to a bare
    // ampersand. A lone ampersand and an unknown entity are copied as they are.
    xmlTcpUnescape("&lt;x&gt; &amp;amp; &quot;&apos; & &bogus;", out, sizeof out);
    EXPECT_STREQ(out, "<x> &amp; \"' & &bogus;");
    xmlTcpUnescape("&lt;&lt;&lt;", out, 3);   // at most outSize - 1 characters
    EXPECT_STREQ(out, "<<");
}

TEST(XmlTcpText, ExtractAndCodes)
{
    char out[8];
    // The code text has 8 characters and needs 9 bytes with its NUL, one more than out holds.
    EXPECT_EQ(xmlTcpExtractXmlData("<RC>0x14000c</RC>", out, sizeof out, "<RC>", "</RC>"), 512);   // no room for NUL
    char big[16];
    EXPECT_EQ(xmlTcpExtractXmlData("<RC>0x14000c</RC>", big, sizeof big, "<RC>", "</RC>"), 0);
    EXPECT_STREQ(big, "0x14000c");
    // A missing closing tag gives 512, and so do the two tags in reverse order on the next line.
    EXPECT_EQ(xmlTcpExtractXmlData("<RC>1", big, sizeof big, "<RC>", "</RC>"), 512);
    EXPECT_EQ(xmlTcpExtractXmlData("</RC>1<RC>", big, sizeof big, "<RC>", "</RC>"), 512);
    unsigned v = 0;
    EXPECT_TRUE(xmlTcpParseCode("14000c", &v));
    EXPECT_EQ(v, 0x14000cu);
    EXPECT_FALSE(xmlTcpParseCode("zz", &v));
    // Nine significant hex digits do not fit in 32 bits.
    EXPECT_FALSE(xmlTcpParseCode("123456789", &v));
    // The whole text or nothing: no number in front of garbage.
    for (const char* bad : {"0xZZZ", "0x", "", " ", "1 2", "7g", "-1", "0x-1"}) EXPECT_FALSE(xmlTcpParseCode(bad, &v)) << bad;
    // Twelve digits are accepted here because the leading zeros add nothing to the value: the
    // limit is on the number, not on the length of its text. Blanks and line ends around it are
    // allowed.
    EXPECT_TRUE(xmlTcpParseCode(" 0x000000140004\r\n", &v));
    EXPECT_EQ(v, 0x140004u);
}

TEST(XmlTcpText, GetoidValue)
{
    // The value is what follows the seven leading words, up to the line end, so it may contain
    // blanks. Nothing after the seventh word is an empty value, while too few words are 525. A
    // value of 8 characters in 8 bytes has no room for its NUL and is 526.
    struct Case {
        const char* answer;
        size_t size;
        int rc;
        const char* value;
    } const cases[] = {
        {"1 2 0 1 0 3 obj 5\r\n", 8, 0, "5"},
        {"1 2 0 1 0 3 obj name=TAMB 4\r\nmore", 40, 0, "name=TAMB 4"},
        {"1 2 0 1 0 3 obj ", 8, 0, ""},
        {"1 2 3 4 5 6", 8, 525, "untouched"},
        {"1 2 0 1 0 3 obj 12345678\r\n", 8, 526, "untouched"},
    };
    for (const auto& c : cases) {
        // The real buffer is larger than the size passed in, and it is refilled for each case so
        // that a failing call can be seen to leave it alone.
        char out[64] = "untouched";
        EXPECT_EQ(xmlTcpGetoidValue(c.answer, out, c.size), c.rc) << c.answer;
        EXPECT_STREQ(out, c.value) << c.answer;
    }
}

// ---- login ---------------------------------------------------------------------

TEST_F(XmlTcp, LoginDoublesPercentAndMapsCodes)
{
    char sid[64];
    script.answers = {"<RC>0</RC><SID>abc</SID>"};
    // The password's two percent signs go out as four. The body is sent with its closing NUL,
    // which the comparison below includes.
    ASSERT_EQ(xmlTcpLogin(3, "root", "a%b%", sid, sizeof sid), 0);
    EXPECT_STREQ(sid, "abc");
    ASSERT_EQ(script.sent.size(), 1u);
    EXPECT_EQ(script.sent[0].uri, "/cgi/login_rkorvex");
    EXPECT_EQ(script.sent[0].body, std::string("user=root&passwd=a%%b%%") + '\0');
    EXPECT_EQ(script.sent[0].sid, "");

    // Codes are read as hexadecimal with or without 0x. 140004 and 140005 both become 527 and
    // 14000c becomes 531, while 7 passes through unchanged. A zero code still needs the SID
    // element: without it the login is 549, yet an empty one is accepted.
    struct Case {
        const char* answer;
        int rc;
    } const cases[] = {
        {"<RC>0x140004</RC>", 527}, {"<RC>140005</RC>", 527}, {"<RC>14000c</RC>", 531}, {"<RC>7</RC>", 7},
        {"no code", 549},           {"<RC>0</RC>", 549},      {"<RC>0</RC><SID></SID>", 0},
    };
    for (const auto& c : cases) {
        script.answers = {c.answer};
        EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), c.rc) << c.answer;
    }
    // A session id that does not fit is unusable.
    script.answers = {"<RC>0</RC><SID>" + std::string(64, 'a') + "</SID>"};
    // The id of 64 characters needs 65 bytes with its NUL, and sid has 64.
    EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 549);
    // A body that does not fit with its doubled '%' is refused, nothing sent.
    script.sent.clear();
    EXPECT_EQ(xmlTcpLogin(3, "root", std::string(600, '%').c_str(), sid, sizeof sid), 549);
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(XmlTcp, LoginPollsAreBounded)
{
    char sid[64];
    // STATE 1, then 0: one poll after 15 s, its dot shown on a terminal only.
    script.answers = {"<RC>0</RC><SID>s1</SID><STATE>1</STATE>", "<STATE>0</STATE>"};
    std::string shown;
    {
        testsupport::PtyStdoutCapture terminal;
        EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 0);
        shown = terminal.Take();
    }
    // Only the first character is checked, which leaves open what the login writes after the dot.
    EXPECT_EQ(shown.substr(0, 1), ".");
    // The 15 seconds before the poll are made of two sleeps, 10 and then 5.
    EXPECT_EQ(script.sleeps, (std::vector<int>{10000, 5000}));
    script = Script{};
    script.answers = {"<RC>0</RC><SID>s1</SID><STATE>1</STATE>", "<STATE>0</STATE>"};
    // The same exchange with stdout captured in a file rather than on a terminal: the sleeps and
    // requests are unchanged, but no dot is printed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(script.sleeps, (std::vector<int>{10000, 5000}));
    EXPECT_EQ(script.sent.back().uri, "/cgi/postlogin_rr");
    EXPECT_EQ(script.sent.back().sid, "s1");

    // Never marked valid: 59 polls (ten minutes), then 0x140008.
    script = Script{};
    script.answers = {"<RC>0</RC><SID>s2</SID><STATE>140008</STATE>"};
    // The queue serves the login request alone; every poll after it gets this answer, so the state
    // never changes.
    script.answer = [](const Sent&) { return std::string("<STATE>0x140008</STATE>"); };
    std::string dots;
    {
        testsupport::PtyStdoutCapture terminal;
        // The state comes back as it was read, without the mapping to a 5xx code that the login's
        // RC goes through.
        EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 0x140008);
        dots = terminal.Take();
    }
    EXPECT_EQ(std::count(dots.begin(), dots.end(), '.'), 59);
    // The login request itself plus the 59 polls.
    EXPECT_EQ(script.sent.size(), 60u);
    long total = 0;
    for (int ms : script.sleeps) total += ms;
    // The waits together must stay between 590 and 600 seconds. 59 waits of 15 seconds would make
    // 885, so the later ones have to be shorter than the first wait of the case above.
    EXPECT_LE(total, 600000);
    EXPECT_GE(total, 590000);

    // Another state, or a poll that fails, ends the login with the state.
    script = Script{};
    script.answers = {"<RC>0</RC><SID>s3</SID><STATE>2</STATE>", "<STATE>9</STATE>"};
    testing::internal::CaptureStdout();
    // The poll's own state, 9, replaces the 2 from the login. In the next login the poll's answer
    // has no state to read, so the result is the last one known, 2.
    EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 9);
    script.answers = {"<RC>0</RC><SID>s3</SID><STATE>2</STATE>", "garbage"};
    EXPECT_EQ(xmlTcpLogin(3, "root", "pw", sid, sizeof sid), 2);
    testing::internal::GetCapturedStdout();
}

// ---- commands and objects --------------------------------------------------------

TEST_F(XmlTcp, CommandRequestAndAnswer)
{
    // Small on purpose: the 19-character answer among the cases below is cut to 15 characters and
    // a NUL, and this is not reported as a failure.
    char out[16];
    int status = 0;
    script.answers = {"<RC>0</RC><CMDOUTPUT>a &amp; &lt;b&gt;</CMDOUTPUT>"};
    EXPECT_EQ(xmlTcpObjectName(3, "say \"hi\" & <x>", out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "a & <b>");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.sent[0].uri, "/cgi/bin");
    EXPECT_EQ(script.sent[0].body,
              std::string("<?xml version='1.0'?><?RMCXML version='1.0'?><RMCSEQ><REQ CMD=\"xml2cli2\"><CMDINPUT>say "
                          "&quot;hi&quot; &amp; &lt;x&gt;</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN><PREPEND_RC>N"
                          "</PREPEND_RC></REQ></RMCSEQ>") +
                  '\0');

    // The result and the status are separate: status holds the decoded RC, or -1 when none could
    // be read. Code 5 without output is returned as the result, but with output the call succeeds
    // and the caller finds 5 in status. 14000c and 63 (99 in decimal) give 531 even when there is
    // output, which is then dropped.
    struct Case {
        const char* answer;
        int rc, status;
        const char* out;
    } const cases[] = {
        {"<RC>14000c</RC><CMDOUTPUT>x</CMDOUTPUT>", 531, 0x14000c, ""},
        {"<RC>63</RC>", 531, 99, ""},
        {"<RC>5</RC>", 5, 5, ""},
        {"<RC>5</RC><CMDOUTPUT>busy</CMDOUTPUT>", 0, 5, "busy"},
        {"<html>404</html>", 0, -1, ""},
        {"", 0, -1, ""},
        {"<RC>0</RC><CMDOUTPUT>0123456789abcdefXYZ</CMDOUTPUT>", 0, 0, "0123456789abcde"},
        {"<RC>0xZZZ</RC><CMDOUTPUT>ok</CMDOUTPUT>", 525, -1, ""},   // no number: a failure, not status 0
    };
    for (const auto& c : cases) {
        script.answers = {c.answer};
        // Old text in the buffer shows that a failing call empties it and does not leave the
        // previous answer behind.
        std::strcpy(out, "stale");
        EXPECT_EQ(xmlTcpObjectName(3, "cmd", out, sizeof out, &status), c.rc) << c.answer;
        EXPECT_EQ(status, c.status) << c.answer;
        EXPECT_STREQ(out, c.out) << c.answer;
    }
}

TEST_F(XmlTcp, CommandLengthsAndWorstCaseEscaping)
{
    char out[16];
    int status = 0;
    std::string quotes(511, '\'');
    script.answers = {"<RC>0</RC>"};
    EXPECT_EQ(xmlTcpObjectName(3, quotes.c_str(), out, sizeof out, &status), 0);
    ASSERT_EQ(script.sent.size(), 1u);
    std::string body = script.sent[0].body;
    size_t apos = 0;
    // Stepping one character past each hit is enough, since two entities cannot overlap.
    for (size_t at = body.find("&apos;"); at != std::string::npos; at = body.find("&apos;", at + 1)) ++apos;
    EXPECT_EQ(apos, 511u);
    script.sent.clear();
    // One character above the limit of 511. This and the empty command are refused with 514 before
    // any exchange.
    EXPECT_EQ(xmlTcpObjectName(3, std::string(512, 'a').c_str(), out, sizeof out, &status), 514);
    EXPECT_EQ(xmlTcpObjectName(3, "", out, sizeof out, &status), 514);
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(XmlTcp, ObjectReadsAndWrites)
{
    char out[32] = "untouched";
    int status = 0;
    script.answers = {"<RC>0</RC><CMDOUTPUT>17 7 0 1 0 3 obj 1\r\n</CMDOUTPUT>"};
    EXPECT_EQ(xmlTcpObjectIdGet(3, 17, 7, 0, out, sizeof out, &status), 0);
    EXPECT_STREQ(out, "1");
    // Instance 0 is left out of the command, which is why the closing tag follows -O7 directly.
    // The read of instance 4 below carries -i4.
    EXPECT_EQ(script.sent.back().body.find("<CMDINPUT>getoid -G17 -O7</CMDINPUT>") != std::string::npos, true);
    script.answers = {"<RC>0</RC><CMDOUTPUT>1 2 3</CMDOUTPUT>"};
    std::strcpy(out, "untouched");
    EXPECT_EQ(xmlTcpObjectIdGet(3, 1, 2, 4, out, sizeof out, &status), 525);
    EXPECT_STREQ(out, "untouched");
    EXPECT_NE(script.sent.back().body.find("getoid -G1 -O2 -i4"), std::string::npos);
    script.answers = {"<RC>0</RC><CMDOUTPUT>1 2 0 1 0 3 obj " + std::string(40, 'v') + "\r\n</CMDOUTPUT>"};
    // Forty characters do not fit in 32 bytes. Unlike command output, an object value is never
    // cut: the call fails and the buffer keeps its old text.
    EXPECT_EQ(xmlTcpObjectIdGet(3, 1, 2, 0, out, sizeof out, &status), 526);
    EXPECT_STREQ(out, "untouched");

    script.answers = {"<RC>0</RC>"};
    EXPECT_EQ(xmlTcpObjectIdSet(3, 2, 3, 1, "a b", &status), 0);
    EXPECT_NE(script.sent.back().body.find("setoid -G2 -O3 -i1 &quot;a b&quot;"), std::string::npos);
    // A value cannot end its quote early, nor end the line.
    EXPECT_EQ(xmlTcpObjectIdSet(3, 2, 3, 0, "x\" -O9 \"y", &status), 0);
    // Each inner quote gets a backslash before the XML escaping, so the other side sees one quoted
    // word and no second -O option. No answer is queued for this call; the empty reply still
    // counts as success.
    EXPECT_NE(script.sent.back().body.find("setoid -G2 -O3 &quot;x\\&quot; -O9 \\&quot;y&quot;"), std::string::npos)
        << script.sent.back().body;
    size_t sent = script.sent.size();
    // A line break would start a second command, so the value is refused with 514 and the request
    // count stays the same.
    EXPECT_EQ(xmlTcpObjectIdSet(3, 2, 3, 0, "a\nsetoid", &status), 514);
    EXPECT_EQ(script.sent.size(), sent);
}

// ---- file packets ---------------------------------------------------------------

TEST(XmlFilePackets, Layouts)
{
    std::vector<uint8_t> p;
    ASSERT_TRUE(XmlFileBuildRequest(XMLFILE_OP_READ, "sslcert", p));
    // The ten extra bytes are the two of the opcode, the NUL after the name, the word octet with
    // its NUL, and the checksum.
    EXPECT_EQ(p.size(), std::strlen("sslcert") + 10);
    // The explicit length of 16 is needed because the expected text has NUL bytes inside it. It
    // covers all but the checksum, which the sum below verifies.
    EXPECT_EQ(Bytes(p).substr(0, 16), std::string("\x01\x00sslcert\x00octet\x00", 16));
    unsigned sum = 0;
    for (uint8_t b : p) sum += b;
    EXPECT_EQ(sum & 0xFF, 0u);
    EXPECT_FALSE(XmlFileBuildRequest(XMLFILE_OP_READ, "", p));
    // The block number is stored low byte first. 4 + 2 + 1 = 7, and 0xF9 completes it to 256.
    EXPECT_EQ(XmlFileBuildAck(0x0102), (std::vector<uint8_t>{4, 0, 2, 1, 0xF9}));
    // The length is one byte over a full block and far more than p holds, so it has to be refused
    // before the source is read.
    EXPECT_FALSE(XmlFileBuildData(1, p.data(), XMLFILE_BLOCK_SIZE + 1, p));
    std::string data = Data(0x1234, "xyz");
    XmlFilePacket parsed = Parse(data);
    EXPECT_TRUE(parsed.checksumOk);
    EXPECT_EQ(parsed.opcode, 3);
    EXPECT_EQ(parsed.number, 0x1234);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.data), parsed.dataLength), "xyz");
    std::string bad = Ack(1);
    // One flipped bit in the checksum byte is enough to clear checksumOk.
    bad.back() ^= 1;
    EXPECT_FALSE(Parse(bad).checksumOk);
    XmlFilePacket none;
    // Three bytes are too few for any packet here; an acknowledgement, the shortest one built, has
    // five.
    EXPECT_FALSE(XmlFileParsePacket(reinterpret_cast<const uint8_t*>("\x04\x00\x01"), 3, &none));
}

class XmlFile : public XmlTcp {
protected:
    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::string target = dir.file("x");
    void SetUp() override
    {
        // The base class installs the hooks and has to run first. The file written next lets each
        // test tell an untouched target from a replaced one.
        XmlTcp::SetUp();
        WriteFile(target, "earlier");
    }
    std::string Target() const { return ReadFile(target); }
};

TEST_F(XmlFile, FetchWritesTheBlocksAndRenamesWhenComplete)
{
    std::string full(2048, 'a'), rest = "tail";
    // Block 2 is shorter than 2,048 bytes and is therefore the last. The packet that closes the
    // transfer is an error packet, told from a real failure by its code 0 together with its text.
    script.answers = {Data(1, full), Data(2, rest), Error(0, "ACK End of transfer")};
    ASSERT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), 0);
    EXPECT_EQ(Target(), full + rest);
    struct stat st {};
    stat(target.c_str(), &st);
    // The fetched file is readable by its owner only, whatever mode the earlier file had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(script.sent.size(), 3u);
    EXPECT_EQ(script.sent[0].body, Bytes([] {
                  std::vector<uint8_t> p;
                  XmlFileBuildRequest(XMLFILE_OP_READ, "sslcert", p);
                  return p;
              }()));
    EXPECT_EQ(script.sent[1].body, Ack(1));
    EXPECT_EQ(script.sent[2].body, Ack(2));
    EXPECT_EQ(script.sent[1].uri, "/cgi/tftp_process");

    // The word pair 0, 5 after the last block ends it too; so does an empty block.
    script = Script{};
    script.answers = {Data(1, "x"), std::string("\x00\x00\x05\x00\xfb", 5)};
    EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), 0);
    EXPECT_EQ(Target(), "x");
    // A file of exactly one full block needs an empty block 2 to mark its end. No closing packet
    // is queued after it, and the fetch still succeeds.
    script.answers = {Data(1, full), Data(2, "")};
    EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), 0);
    EXPECT_EQ(Target(), full);
}

TEST_F(XmlFile, ReadErrorsLeaveTheEarlierFile)
{
    std::string full(2048, 'b');
    std::string badsum = Data(2, "zz");
    // Changes the stored checksum and leaves the data as it was.
    badsum.back() ^= 0x55;
    // Each of these ends as 533, whether it comes as the first answer or after a good block. A
    // repeated block is tolerated only so far: block 1 arriving five times in all gives up the
    // transfer when more blocks were still due.
    struct Case {
        const char* what;
        std::deque<std::string> answers;
        int rc;
    } const cases[] = {
        {"error packet first", {Error(1, "File not found")}, 533},
        {"bad checksum first", {badsum}, 533},
        {"block 2 first", {Data(2, "q")}, 533},
        {"bad checksum later", {Data(1, full), badsum}, 533},
        {"error packet of a non-zero code later", {Data(1, full), Error(3, "ACK End of transfer")}, 533},
        {"error packet of code 0 without the end text", {Data(1, full), Error(0, "whatever")}, 533},
        {"a block skipped", {Data(1, full), Data(3, "q")}, 533},
        {"another block after the last", {Data(1, "short"), Data(4, "q")}, 533},
        {"an acknowledgement", {Data(1, full), Ack(1)}, 533},
        {"a middle block four times more", {Data(1, full), Data(1, full), Data(1, full), Data(1, full), Data(1, full)}, 533},
    };
    for (const auto& c : cases) {
        script = Script{};
        script.answers = c.answers;
        EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), c.rc) << c.what;
        EXPECT_EQ(Target(), "earlier") << c.what;
    }
    script = Script{};
    // A transport failure keeps its own code and is not turned into 533.
    script.failWith = 522;
    EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), 522);
    EXPECT_EQ(Target(), "earlier");
    EXPECT_EQ(dir.count(), 1u);   // no temporary file left
    // A link as the target is refused before anything is sent.
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    script = Script{};
    // The link points to a perfectly good file, so it is the link itself that is refused.
    EXPECT_EQ(xmlTcpGetFile(3, link.c_str(), "sslcert"), 538);
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(XmlFile, RepeatedLastBlockIsAcknowledgedThreeTimesThenDone)
{
    // Four bytes make block 1 the last block, and this answer repeats it forever. The data is
    // already complete, so running out of patience ends in success here, where a repeated middle
    // block is an error.
    script.answer = [](const Sent&) { return Data(1, "only"); };
    EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "sslcert"), 0);
    EXPECT_EQ(Target(), "only");
    // The read, its acknowledgement, then three acknowledgements again.
    EXPECT_EQ(script.sent.size(), 1u + 1u + 3u);
}

TEST_F(XmlFile, FetchNeverWrapsTheBlockNumber)
{
    std::string full(2048, 'w');
    script.answer = [&](const Sent& s) {
        XmlFilePacket p = Parse(s.body);
        // Asking to read is answered with block 1, and the acknowledgement of block n with block n
        // + 1.
        unsigned next = p.opcode == XMLFILE_OP_READ ? 1 : p.number + 1u;
        return Data(next & 0xFFFF, full);   // block 65,536 would be 0
    };
    EXPECT_EQ(xmlTcpGetFile(3, target.c_str(), "big"), 533);
    // The request and the acknowledgements of blocks 1 to 65,535. The next answer carries number
    // 0, which is refused, and the earlier file stays.
    EXPECT_EQ(script.sent.size(), 1u + 65535u);
    EXPECT_EQ(Target(), "earlier");
}

TEST_F(XmlFile, SendBlocksAndTheirAcknowledgements)
{
    // A block shorter than 2,048 bytes marks the end, so a file that is an exact multiple gets an
    // empty one added, and an empty file is sent as a single empty block. 5,000 bytes are 2,048 +
    // 2,048 + 904.
    struct Case {
        size_t size;
        std::vector<size_t> blocks;
    } const cases[] = {{2048, {2048, 0}}, {2047, {2047}}, {0, {0}}, {5000, {2048, 2048, 904}}};
    for (const auto& c : cases) {
        std::string path = dir.file("up");
        WriteFile(path, std::string(c.size, 'u'));
        script = Script{};
        script.answer = [](const Sent& s) {
            XmlFilePacket p = Parse(s.body);
            // The write request is acknowledged as block 0, which is the permission to send block
            // 1.
            return Ack(p.opcode == XMLFILE_OP_WRITE ? 0 : p.number);
        };
        ASSERT_EQ(xmlTcpPutFile(3, path.c_str(), "sslcert"), 0) << c.size;
        std::vector<size_t> sent;
        // Starts at 1 to pass over the write request, which is no data block.
        for (size_t i = 1; i < script.sent.size(); ++i) sent.push_back(Parse(script.sent[i].body).dataLength);
        EXPECT_EQ(sent, c.blocks) << c.size;
        EXPECT_EQ(Parse(script.sent[0].body).opcode, XMLFILE_OP_WRITE);
    }

    std::string path = dir.file("up");
    WriteFile(path, "abc");
    // An acknowledgement of the block before: the kept packet goes once more.
    script = Script{};
    script.answers = {Ack(0), Ack(0), Ack(1)};
    EXPECT_EQ(xmlTcpPutFile(3, path.c_str(), "sslcert"), 0);
    ASSERT_EQ(script.sent.size(), 3u);
    EXPECT_EQ(script.sent[1].body, script.sent[2].body);
    script = Script{};
    // The first Ack(0) accepts the request, the second causes the one repeat, and the third ends
    // the transfer with 532. Block 1 is therefore sent twice at most.
    script.answers = {Ack(0), Ack(0), Ack(0)};
    EXPECT_EQ(xmlTcpPutFile(3, path.c_str(), "sslcert"), 532);
    EXPECT_EQ(script.sent.size(), 3u);

    // In the last case the right checksum for block 1 would be 0xFB, because 4 + 1 = 5; the packet
    // ends in 0x01 instead.
    struct Refusal {
        const char* what;
        std::deque<std::string> answers;
    } const refusals[] = {
        {"request refused", {Error(2, "denied")}},
        {"request acknowledged as block 1", {Ack(1)}},
        {"block answered by an error", {Ack(0), Error(3, "disk full")}},
        {"bad checksum", {Ack(0), Ack(1).substr(0, 4) + "\x01"}},
    };
    for (const auto& r : refusals) {
        script = Script{};
        script.answers = r.answers;
        EXPECT_EQ(xmlTcpPutFile(3, path.c_str(), "sslcert"), 532) << r.what;
    }
    script = Script{};
    EXPECT_EQ(xmlTcpPutFile(3, dir.file("absent").c_str(), "sslcert"), 538);
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(XmlFile, SendRefusesMoreBlocksThanTheNumbersHold)
{
    std::string path = dir.file("huge");
    WriteFile(path, "");
    // 65,535 full blocks would need an empty 65,536th: a sparse file.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(XMLFILE_MAX_BLOCKS) * XMLFILE_BLOCK_SIZE), 0);
    // The number of blocks is worked out from the file's size before the write request, so nothing
    // has been sent when this fails.
    EXPECT_EQ(xmlTcpPutFile(3, path.c_str(), "fw"), 532);
    EXPECT_TRUE(script.sent.empty());
    // One byte less makes block 65,535 a short one of 2,047 bytes, so it ends the transfer itself
    // and no further number is needed.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(XMLFILE_MAX_BLOCKS) * XMLFILE_BLOCK_SIZE - 1), 0);
    script.answer = [](const Sent& s) {
        XmlFilePacket p = Parse(s.body);
        return Ack(p.opcode == XMLFILE_OP_WRITE ? 0 : p.number);
    };
    EXPECT_EQ(xmlTcpPutFile(3, path.c_str(), "fw"), 0);
    EXPECT_EQ(script.sent.size(), 1u + 65535u);
}

}  // namespace
