// Output and error printing on the standard streams and into an output
// buffer: separators, text printed as it stands, lines without a line end.
#include <gtest/gtest.h>

#include <string>

#include "output.h"

namespace {

struct Streams {
    std::string out, err;
};

template <class F>
Streams Capture(F print)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    print();
    return {::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
}

}  // namespace

TEST(OutputStreams, SeparatorsPrefixAndLiteralText)
{
    Streams s = Capture([] {
        EXPECT_EQ(KorvexPrint("%s", ""), 1);
        KorvexPrint(" ");
        KorvexPrint("\n");
        KorvexPrint("%s", "50% done %s");
        KorvexPrintNoNewline("no end");
        KorvexPrintRule('-');
        EXPECT_EQ(KorvexError("Invalid subcommand specified."), 1);
        KorvexError("%s", "%d");
    });
    EXPECT_EQ(s.out, "\n \n\n\n50% done %s\nno end" + std::string(79, '-') + "\n");
    EXPECT_EQ(s.err, "ERROR: Invalid subcommand specified.\nERROR: %d\n");
}

// What the Kiv sent reaches the terminal as \xNN on every printer; our own
// format keeps its controls (the progress wipe) and a line's CR LF end.
TEST(OutputStreams, ArgumentsShowControlsFormatKeepsItsOwn)
{
    const char* hostile = "user\x1b[2J\a\x7f\tname\xc3\xa9";
    Streams s = Capture([&] {
        KorvexPrint("%s", hostile);
        KorvexPrint("%-10s = %s", "Label", "\x1b]0;x\x07");
        KorvexPrint("%s", "crlf line\r");
        KorvexPrintNoNewline("\r%5s\r%s", "", hostile);
        KorvexPrintNoNewline("%s", "cr\r");
        KorvexPrint("%c", '\x1b');
        KorvexError("%s", hostile);
    });
    EXPECT_EQ(s.out,
              "user\\x1b[2J\\x07\\x7f\tname\xc3\xa9\n"
              "Label      = \\x1b]0;x\\x07\n"
              "crlf line\r\n"
              "\r     \ruser\\x1b[2J\\x07\\x7f\tname\xc3\xa9"
              "cr\\x0d"
              "\\x1b\n");
    EXPECT_EQ(s.err, "ERROR: user\\x1b[2J\\x07\\x7f\tname\xc3\xa9\n");
}

TEST(OutputStreams, TextLongerThanTheFormatBufferIsDroppedWhole)
{
    std::string big(KORVEX_PRINT_BUFFER_SIZE, 'x');
    Streams s = Capture([&] {
        KorvexPrint("%s", big.c_str());
        KorvexPrint("%s", big.substr(1).c_str());
    });
    EXPECT_EQ(s.out, big.substr(1) + "\n");
}

TEST(OutputBuffer, LineWithoutEndIsFlushedOutsideModeTwo)
{
    char buf[32];
    KorvexSetOutputBuffer(buf, sizeof buf);
    KorvexSetOutputContext(1);
    Streams s = Capture([] {
        KorvexPrint("ab");
        KorvexPrintNoNewline("cd");   // appended, then the buffer is written out and cleared
    });
    EXPECT_EQ(s.out, "ab\ncd");
    EXPECT_STREQ(buf, "");

    KorvexSetOutputContext(2);
    s = Capture([] { KorvexPrintNoNewline("cd"); });
    EXPECT_EQ(s.out, "");
    EXPECT_STREQ(buf, "cd");
    // 2 + 29 + 1 is not less than 32: dropped, nothing flushed.
    KorvexPrintNoNewline("%s", std::string(29, 'y').c_str());
    EXPECT_STREQ(buf, "cd");
    KorvexSetOutputBuffer(nullptr, 0);
}
