// The remote front end's option parser, word joining and legacy hand-off,
// the XML helpers of the transport, and the output buffer of the printers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "getopt2.h"
#include "korvexxt.h"
#include "output.h"
#include "remote.h"
#include "transport/xmlhttp.h"

namespace {

// The legacy hand-off seen by these tests: a type to answer, and whether
// Execute ran.
unsigned g_legacyType = KORVEXXT_TRANSPORT_NONE;
// Never reset, so the counts expected below are running totals.
int g_executeCalls = 0;
// Ignores the words it is given. Whether a command line counts as legacy is decided by
// g_legacyType alone.
int FakeGetTransportType(int, char**, unsigned* type)
{
    *type = g_legacyType;
    return 0;
}
int g_legacyResult = 42;
// The comma operator counts the call first and then yields the result.
int FakeExecute(int, char**) { return ++g_executeCalls, g_legacyResult; }
const korvexxtInterface kFakeXt{4, 0, 20, FakeGetTransportType, FakeExecute};

// Gives the parser a writable argv like main's, with a closing null that argc leaves out. The
// pointers refer to the strings in words, so they are taken once all words are in place, and words
// must not change afterwards. A copy would still point at the source's strings.
struct Argv {
    std::vector<std::string> words;
    std::vector<char*> ptrs;
    explicit Argv(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto& s : words) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    char** argv() { return ptrs.data(); }
};

// "c" for a flag, "c=arg" for an option with its argument, "!c" for a missing argument.
std::vector<std::string> Parse(std::vector<std::string> words, int* stop = nullptr)
{
    Argv a(std::move(words));
    // The scan position is global and survives from one parse to the next, so each parse has to
    // start with a reset.
    getopt2Reset();
    std::vector<std::string> got;
    for (int c; (c = getopt2(a.argc(), a.argv(), "v:iSu:p:r:d")) != -1;) {
        // Three outcomes are told apart: for a missing argument the letter is in the global
        // optopt, and for a flag optarg must be null. An argument left over from an earlier option
        // would show up here as "i=root".
        if (c == GETOPT2_MISSING_ARGUMENT) got.push_back(std::string("!") + static_cast<char>(::optopt));
        else if (korvexopt::optarg) got.push_back(std::string(1, static_cast<char>(c)) + "=" + korvexopt::optarg);
        else got.push_back(std::string(1, static_cast<char>(c)));
    }
    if (stop) *stop = korvexopt::optind;
    return got;
}

}  // namespace

// Outside the unnamed namespace so that the code under test links to it.
const korvexxtInterface* korvexxtGetInterface(int signature)
{
    return signature == KORVEXXT_SIGNATURE ? &kFakeXt : nullptr;
}

TEST(Getopt2, Forms)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> options;
        int stop;
    };
    // stop is the index of the first word not taken as an option. Scanning ends at the first plain
    // word, so the "-d" after "getsysinfo" is left alone. "--" is consumed and gives 2, while a
    // lone "-" is an ordinary word and gives 1.
    const Case cases[] = {
        {{"k", "-r", "h", "-u", "root", "getsysinfo", "-d"}, {"r=h", "u=root"}, 5},
        {{"k", "-rh:444", "-iS", "x"}, {"r=h:444", "i", "S"}, 3},
        {{"k", "-iSd"}, {"i", "S", "d"}, 2},
        {{"k", "-iu", "root"}, {"i", "u=root"}, 3},
        {{"k", "-x", "-t"}, {"x", "t"}, 3},            // unknown letters come back as they are
        {{"k", "-:"}, {":"}, 2},
        {{"k", "--", "-r", "h"}, {}, 2},
        {{"k", "-", "-r", "h"}, {}, 1},
        {{"k", "getconfig", "-g", "x"}, {}, 1},
        {{"k", "-r"}, {"!r"}, 2},                      // never the previous option's argument
        {{"k", "-u", "x", "-p"}, {"u=x", "!p"}, 4},
    };
    for (const auto& c : cases) {
        int stop = 0;
        EXPECT_EQ(Parse(c.words, &stop), c.options) << c.words[1];
        EXPECT_EQ(stop, c.stop) << c.words[1];
    }
}

TEST(JoinWords, QuotesBlanksTabsAndEmptyWordsAndRefusesOverflow)
{
    // Bytes above 0x7f pass through unquoted. A check for control characters has to treat them as
    // unsigned, because with a signed char they would compare below a blank.
    Argv a({"config", "-o", "a b", "", "t\tab", "\xc3\xa9t\xc3\xa9"});
    char out[64];
    ASSERT_EQ(RemoteKorvexJoinWords(a.argc(), a.argv(), out, sizeof out), REMOTE_JOIN_OK);
    EXPECT_STREQ(out, "config -o \"a b\" \"\" \"t\tab\" \xc3\xa9t\xc3\xa9");
    // Length plus 4 must stay within the buffer for every word.
    Argv b({std::string(10, 'a'), std::string(10, 'b')});
    char small[25];
    EXPECT_EQ(RemoteKorvexJoinWords(b.argc(), b.argv(), small, 24), REMOTE_JOIN_OK);
    // The joined text would take just 22 bytes, but the check before the second word asks for 10 +
    // 10 + 4 = 24.
    EXPECT_EQ(RemoteKorvexJoinWords(b.argc(), b.argv(), small, 23), REMOTE_JOIN_TOO_LONG);
}

TEST(JoinWords, RefusesQuotesAndControlCharacters)
{
    // The firmware's parser has no escape: a '"' would end the quoting and
    // let the rest of the value be read as further options.
    const std::string words[] = {"x\" -o cfgSerialTelnetEnable \"1", "\"", "a\nb", "a\rb", "a\x01", "\x7f", "\x1b[2J"};
    for (const std::string& word : words) {
        // The bad word comes last, after three that could already have been joined, so an empty
        // result means that partial output was wiped too.
        Argv a({"config", "-o", "cfgX", word});
        char out[128] = "untouched";
        EXPECT_EQ(RemoteKorvexJoinWords(a.argc(), a.argv(), out, sizeof out), REMOTE_JOIN_REFUSED) << word;
        EXPECT_STREQ(out, "") << word;
        EXPECT_TRUE(RemoteKorvexWordsRefused(a.argc(), a.argv())) << word;
    }
    Argv fine({"a b", "t\tb", ""});
    EXPECT_FALSE(RemoteKorvexWordsRefused(fine.argc(), fine.argv()));
}

TEST(LegacyHandOff, OlderKivRunsTheLegacyPath)
{
    Argv a({"korvex", "-r", "127.0.0.1", "-u", "root", "-p", "x", "getsysinfo"});
    g_legacyType = 1;
    EXPECT_TRUE(RemoteKorvexLegacyKIV(a.argc(), a.argv()));
    // Starts as true so that the false expected below must have been written by the call.
    bool runLocal = true;
    EXPECT_EQ(RemoteKorvexMain(a.argc(), a.argv(), &runLocal), 42);
    EXPECT_FALSE(runLocal);
    EXPECT_EQ(g_executeCalls, 1);
    // A legacy result of 20 is a result like any other, never "no -r".
    g_legacyResult = 20;
    EXPECT_EQ(RemoteKorvexMain(a.argc(), a.argv(), &runLocal), 20);
    EXPECT_FALSE(runLocal);
    g_legacyResult = 42;
    g_legacyType = KORVEXXT_TRANSPORT_NONE;
    EXPECT_FALSE(RemoteKorvexLegacyKIV(a.argc(), a.argv()));
    Argv local({"korvex", "getconfig", "-g", "cfgSerial"});
    // The return value is not examined: without -r, runLocal carries the answer and the legacy
    // Execute is not called.
    RemoteKorvexMain(local.argc(), local.argv(), &runLocal);
    EXPECT_TRUE(runLocal);
    EXPECT_EQ(g_executeCalls, 2);
}

TEST(XmlHelpers, ExtractEscapeUnescape)
{
    char out[64];
    EXPECT_EQ(xmlHttpExtractXmlData("<A><RC>0x0</RC>", out, sizeof out, "<RC>", "</RC>"), 0);
    EXPECT_STREQ(out, "0x0");
    // The data is 3 characters long and needs a fourth byte for the terminator.
    EXPECT_EQ(xmlHttpExtractXmlData("<RC>0x0</RC>", out, 3, "<RC>", "</RC>"), 1);
    EXPECT_EQ(xmlHttpExtractXmlData("<RC>0x0</RC>", out, 4, "<RC>", "</RC>"), 0);
    // Both tags are present but in the wrong order, so the end tag must be looked for after the
    // start tag.
    EXPECT_EQ(xmlHttpExtractXmlData("</RC><RC>", out, sizeof out, "<RC>", "</RC>"), 1);
    EXPECT_EQ(xmlHttpExtractXmlData(nullptr, out, sizeof out, "<RC>", "</RC>"), 1);

    EXPECT_EQ(xmlHttpConvertSpecialCharacters("a<b&c\"'>", out, sizeof out), 0);
    EXPECT_STREQ(out, "a&lt;b&amp;c&quot;&apos;&gt;");
    // Fewer than 7 free bytes before a character: refused, nothing kept.
    EXPECT_EQ(xmlHttpConvertSpecialCharacters("abcde", out, 10), 1);
    EXPECT_STREQ(out, "");
    // With 3 bytes used, 7 of the 10 are free before the 'd', which is enough for the longest
    // replacement, 6 characters, and its terminator.
    EXPECT_EQ(xmlHttpConvertSpecialCharacters("abcd", out, 10), 0);

    // Replacement is a single pass: "&amp;lt;" becomes "&lt;" and is not reduced further to '<'.
    // Unknown sequences such as "&x" stay as they are.
    xmlHttpCleanupSpecialCharacters("&amp;lt; &x &lt;&gt;&quot;&apos;&amp;", out, sizeof out);
    EXPECT_STREQ(out, "&lt; &x <>\"'&");
    // Unlike the escaping direction, text that does not fit is cut to size and not refused.
    xmlHttpCleanupSpecialCharacters("abcdef", out, 4);
    EXPECT_STREQ(out, "abc");
}

TEST(Output, BufferModesAndDroppedLines)
{
    char buf[16];
    KorvexSetOutputBuffer(buf, sizeof buf);
    KorvexSetOutputContext(2);
    KorvexPrint("abc");
    EXPECT_STREQ(buf, "abc\r\n");
    KorvexFlushOutputBuffer();   // mode 2 keeps the buffer
    EXPECT_STREQ(buf, "abc\r\n");
    KorvexError("%s", "12");     // "ERROR: 12\r\n" needs 11 + 1 more: 5 + 11 + 1 > 16
    EXPECT_STREQ(buf, "abc\r\n");
    KorvexError("%s", "1");      // exactly fits: 5 + 10 + 1 = 16
    EXPECT_STREQ(buf, "abc\r\nERROR: 1\r\n");

    // Setting the buffer again starts the text afresh at its beginning.
    KorvexSetOutputBuffer(buf, sizeof buf);
    KorvexSetOutputContext(1);
    // The inserted "%s" must come out literally, which would fail if the finished text were used
    // as a format again.
    KorvexPrint("%s", "100%s");
    EXPECT_STREQ(buf, "100%s\n");
    // buf is local, so the printers must let go of it before the test returns. Mode 2 is put back
    // because the next test expects "\r\n" without choosing a mode itself.
    KorvexSetOutputBuffer(nullptr, 0);
    KorvexSetOutputContext(2);
}

TEST(Output, CimStatusMessages)
{
    char buf[512];
    KorvexSetOutputBuffer(buf, sizeof buf);
    EXPECT_EQ(KorvexCIMStatus(0), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(KorvexCIMStatus(2), 9u);
    EXPECT_STREQ(buf, "ERROR: Insufficient user privileges to perform operation.\r\n");
    // Without this the second message would follow the first, and the starts_with check would see
    // the old text.
    KorvexSetOutputBuffer(buf, sizeof buf);
    EXPECT_EQ(KorvexCIMStatus(7), 1u);
    EXPECT_TRUE(std::string(buf).starts_with("ERROR: Unable to perform requested operation. \nIf"));
    KorvexSetOutputBuffer(nullptr, 0);
}
