/*
 * Runs the HTTP entity decoder, the encoder and the XML tag extractor on literal inputs and
 * compares both the result code and the text left in the output buffer. In these cases 1 stands
 * for success and 0 for refusal. Where the trace output matters too, the call sits inside
 * CaptureTrace and the returned text is searched.
 */
#include <gtest/gtest.h>

#include <string>

#include "textcodec.h"
#include "trace_capture.h"

namespace {

TEST(HttpDecode, EntitiesAndStrayAmpersands)
{
    char out[64];
    // "&x;" names no known entity, the lone & stands before a blank and the last "&amp" has no
    // semicolon, so all three come through unchanged.
    EXPECT_EQ(HttpDecodeSpecialCharacters("&lt;a&gt; &amp;&quot;&apos; &x; & &amp", out, sizeof out), 1u);
    EXPECT_STREQ(out, "<a> &\"' &x; & &amp");
    EXPECT_EQ(HttpDecodeSpecialCharacters("", out, sizeof out), 1u);
    EXPECT_STREQ(out, "");
    // The input must be shorter than the output.
    char four[4];
    EXPECT_EQ(HttpDecodeSpecialCharacters("abc", four, 4), 1u);
    std::string trace = CaptureTrace([&] { EXPECT_EQ(HttpDecodeSpecialCharacters("abcd", four, 4), 0u); });
    EXPECT_TRUE(HasAssertLine(trace, "textcodec.cpp"));
    EXPECT_EQ(HttpDecodeSpecialCharacters(nullptr, four, 4), 0u);
}

TEST(HttpEncode, EscapesAndRefusesWhatDoesNotFit)
{
    char out[64];
    EXPECT_EQ(HttpEncodeSpecialCharacters("<a href='x'>&\"", out, sizeof out), 1u);
    EXPECT_STREQ(out, "&lt;a href=&apos;x&apos;&gt;&amp;&quot;");
    char exact[8];
    // The < grows to four characters, so "<abc" becomes seven plus the NUL and fills the eight
    // bytes exactly. One more character is refused, and the buffer is then emptied instead of
    // keeping a partial text.
    EXPECT_EQ(HttpEncodeSpecialCharacters("<abc", exact, sizeof exact), 1u);
    EXPECT_STREQ(exact, "&lt;abc");
    std::string trace = CaptureTrace([&] { EXPECT_EQ(HttpEncodeSpecialCharacters("<abcd", exact, sizeof exact), 0u); });
    EXPECT_STREQ(exact, "");
    EXPECT_TRUE(HasAssertLine(trace, "textcodec.cpp"));
    EXPECT_EQ(HttpEncodeSpecialCharacters("x", nullptr, 8), 0u);
}

TEST(XmlParseTag, FirstTagPairContent)
{
    char out[16];
    EXPECT_EQ(XmlParseTag("ab", "<r><ab>xyz</ab><ab>2</ab></r>", out, sizeof out), 1u);
    EXPECT_STREQ(out, "xyz");
    EXPECT_EQ(XmlParseTag("ab", "<ab></ab>", out, sizeof out), 1u);
    EXPECT_STREQ(out, "");

    char three[3];
    // "xyz" and its NUL need four bytes, one more than given.
    std::string trace = CaptureTrace([&] { EXPECT_EQ(XmlParseTag("ab", "<ab>xyz</ab>", three, 3), 0u); });
    EXPECT_NE(trace.find("buffer for XML data is too small to hold XML data value!"), std::string::npos);

    // Missing tags are reported without the XML text itself.
    trace = CaptureTrace([&] {
        EXPECT_EQ(XmlParseTag("sid", "<x>secret</x>", out, sizeof out), 0u);
        EXPECT_EQ(XmlParseTag("sid", "<sid>secret", out, sizeof out), 0u);
        // Both tags are present here, but the end tag stands before the start tag and so does not
        // close it.
        EXPECT_EQ(XmlParseTag("sid", "</sid><sid>", out, sizeof out), 0u);
    });
    EXPECT_NE(trace.find("Failed to find XML start tag: <sid>"), std::string::npos);
    EXPECT_NE(trace.find("Failed to find XML end tag: </sid>"), std::string::npos);
    EXPECT_EQ(trace.find("secret"), std::string::npos);

    EXPECT_EQ(XmlParseTag(std::string(254, 't').c_str(), "<t>", out, sizeof out), 0u);
    EXPECT_EQ(XmlParseTag("ab", nullptr, out, sizeof out), 0u);
    EXPECT_EQ(XmlParseTag("ab", "<ab>1</ab>", out, 0), 0u);
}

}  // namespace
