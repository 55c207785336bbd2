// The real korvex against the simulated Kiv: a controller-log or trace-log
// line the parser cannot split is passed over (the count, -s and -c follow
// what is listed), and an event record without a time stamp shows the
// decoder's text in every form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

// Each test loads a log through the fixture, then compares korvex's output with exact text, so a
// changed blank breaks it.
class LogLines : public testsupport::LocalKivTest {
protected:
    // The name serves twice, as the file's base name in the state directory and as the Kivctl
    // command word, so it must be a log that command knows.
    void SetLog(const char* which, const std::string& text)
    {
        const std::string path = state.file(std::string(which) + ".txt");
        testsupport::WriteFile(path, text);
        Kivctl({which, "set", "--file", path});
    }
};

const std::string kRule(79, '-');

TEST_F(LogLines, AnUnsplitLineBetweenTwoGoodOnesIsPassedOver)
{
    for (const char* log : {"kivlog", "tracelog"}) {
        const std::string command = std::string("get") + log;
        const bool kiv = std::string(log) == "kivlog";
        // The first line has no text after the year, the second no colon after its source, and the
        // third is only blanks and tabs.
        for (const std::string bad : {"Jan 15 10:20:31 kivhost kernel: 2009 ", "Jan 15 10:20:31 kivhost kernel 2009 x",
                                      "   \t "}) {
            if (!kiv && bad.find(": 2009") != std::string::npos) continue;   // the trace log keeps the year
            // The good lines differ in their seconds, 30 and 32, so the output shows which line
            // became record 2.
            SetLog(log, "Jan 15 10:20:30 kivhost app: 2009 first\n" + bad + "\nJan 15 10:20:32 kivhost app: 2009 second\n");
            // The kivlog listing drops the year from the description, while the trace log shows it
            // as text.
            const std::string first = kiv ? "first" : "2009 first", second = kiv ? "second" : "2009 second";
            RunResult r = Korvex({command});
            EXPECT_EQ(r.status, 0) << command << " [" << bad << "] " << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, "Record:      1\nDate/Time:   Jan 15 10:20:30\nSource:      app\nDescription: " + first +
                                 "\n" + kRule + "\nRecord:      2\nDate/Time:   Jan 15 10:20:32\nSource:      app\n"
                                 "Description: " + second + "\n" + kRule + "\n");
            r = Korvex({command, "-i"});
            EXPECT_EQ(r.out, "Total Records: 2\n");
            // Record 2 is the third line of the file, because the start counts listed records
            // only.
            r = Korvex({command, "-s", "2", "-c", "1", "-o"});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "Jan 15 10:20:32 app " + second + "\n");
            // The file has three lines, so a start checked against raw lines would be accepted
            // here.
            r = Korvex({command, "-s", "3"});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "ERROR: Starting record specified exceeds number of records available.\n");
        }
    }
    // Nothing listable is an empty log.
    SetLog("kivlog", "Jan 15 10:20:31 kivhost kernel: 2009 \n");
    RunResult r = Korvex({"getkivlog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "There are no records available to display.\n");
}

TEST_F(LogLines, ARecordWithoutTimeStampShowsNotApplicable)
{
    // The layout is that of SelRecord in the other log test: id 1 with its low byte first, then e0
    // where that one has 02. The bytes 11 22 33 44 stand where a time would be and must not turn
    // into a date.
    Kivctl({"sel", "add", "0100e0112233445566778899aabbccdd"});
    RunResult r = Korvex({"getsel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Record:      1\nDate/Time:   Not Applicable\nSource:      system\nSeverity:    Ok\n"
                     "Description: This is an OEM record.\n" + kRule + "\n");
    r = Korvex({"getsel", "-o"});
    EXPECT_EQ(r.out, "Not Applicable system Ok This is an OEM record.\n");
    r = Korvex({"getsel", "-E", "-A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "Not Applicable\nsystem\n")) << r.out;
    // This piece would appear if the fixed text were cut up like a date and joined with slashes.
    EXPECT_FALSE(Has(r.out, "Ap/pl")) << r.out;
    r = Korvex({"getsel", "-o", "-E"});
    EXPECT_TRUE(Has(r.out, "Not Applicable system Ok This is an OEM record.\n0x01 0x00 0xe0 0x11")) << r.out;
    // One line holds the text and one the raw bytes.
    EXPECT_EQ(Count(r.out, "\n"), 2u);
}

}  // namespace
