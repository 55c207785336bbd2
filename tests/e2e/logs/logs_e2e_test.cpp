// The Kiv's three logs listed by the real korvex against the simulated Kiv:
// counts, ranges, the record forms, paging on a terminal and the cache
// attach faults, with the library calls read from the request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "localkiv.hpp"
#include "pty.hpp"

using testsupport::Count;
using testsupport::Has;
using testsupport::RunResult;

namespace {

// A critical event (upper critical temperature) of entry `id`, stamped `time`.
std::string SelRecord(unsigned id, uint32_t time = 0x4B4B2C1D)
{
    // The record is 16 bytes written as 32 hex digits, plus the terminating null.
    char text[33];
    // Id and time go in low byte first: id 300 (0x012c) becomes 2c01 and the default time becomes
    // 1d2c4b4b. Masking keeps each field at two digits, so the text stays 32 long; the last shift
    // leaves only eight bits of the 32-bit time and needs no mask.
    std::snprintf(text, sizeof text, "%02x%02x02%02x%02x%02x%02x330004013001090000", id & 0xFF, (id >> 8) & 0xFF,
                  time & 0xFF, (time >> 8) & 0xFF, (time >> 16) & 0xFF, time >> 24);
    return text;
}

// Tests fill the simulated Kiv through Kivctl first and run korvex afterwards. Both work on the
// fixture's state, and faults and the request log carry over from one run to the next within a
// test, hence the ClearLog calls.
class LogsE2E : public testsupport::LocalKivTest {
protected:
    // Ids run from 1 to count and all records share one time, so a test tells them apart by
    // number. They are loaded from one file with a single command, which keeps a thousand records
    // off the command line.
    void SeedSel(unsigned count, uint32_t time = 0x4B4B2C1D)
    {
        std::string lines;
        for (unsigned i = 1; i <= count; ++i) lines += SelRecord(i, time) + "\n";
        const std::string path = state.file("sel.txt");
        testsupport::WriteFile(path, lines);
        Kivctl({"sel", "add", "--file", path});
    }
    void SetLog(const char* which, const std::string& text)
    {
        const std::string path = state.file(std::string(which) + ".txt");
        testsupport::WriteFile(path, text);
        Kivctl({which, "set", "--file", path});
    }
    // The launcher comes first with its two directories, then the program, then the caller's
    // words; this order is fixed by position. The keys are what gets typed at the terminal.
    testsupport::PtyResult Paged(std::vector<std::string> words, const std::string& keys)
    {
        std::vector<std::string> argv{std::string(KORVEX_BUILD_DIR) + "/tests/front_nsrun", run.path(), vartmp.path(),
                                      testsupport::BinPath("korvex")};
        argv.insert(argv.end(), words.begin(), words.end());
        // This run does not go through Korvex(), so the state path has to be handed over here for
        // the program to see the records seeded by the test.
        return testsupport::RunOnPty(argv, {{"KIVSIM_STATE", statePath}, {"LD_LIBRARY_PATH", testsupport::LibDir()}},
                                     keys);
    }
};

// The words must hold at least the command, since Expect reads the first one without a check.
struct Case {
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
};

// Output and error text are compared whole, so a refused command must also leave standard output
// empty. The second word is optional in the failure label, as a case may consist of the command
// alone.
void Expect(const RunResult& r, const Case& c)
{
    EXPECT_EQ(r.status, c.status) << c.words[0] << " " << (c.words.size() > 1 ? c.words[1] : "");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

TEST_F(LogsE2E, CountsOfTwelveRecords)
{
    SeedSel(12);
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    // The temporary vector lives until the loop ends, so the reference to each case stays valid.
    // Every refusal in the table gives status 2; -i is accepted with -A, which drops the label,
    // but not with -o or -s.
    for (const Case& c : std::vector<Case>{
             {{"getsel", "-i"}, 0, "Total Records: 12\n", ""},
             {{"getsel", "-i", "-A"}, 0, "12\n", ""},
             {{"getsel", "-i", "-o"}, 2, "", syntax},
             {{"getsel", "-i", "-s", "1"}, 2, "", syntax},
             {{"getsel", "-x"}, 2, "", syntax},
             {{"gettracelog", "-E"}, 2, "", "ERROR: The -E option is not valid for the specified log.\n"},
             {{"getkivlog", "-R"}, 2, "", "ERROR: The -R option is not valid for the specified log.\n"},
             {{"getsel", "-s", "0"}, 2, "", "ERROR: The starting record must be greater than zero.\n"},
         }) {
        Expect(Korvex(c.words), c);
    }
}

TEST_F(LogsE2E, RangesOfSixRecords)
{
    SeedSel(6);
    // Records 5 to 7 are asked for and only 6 exist: the listing stops at the last one and still
    // succeeds.
    RunResult r = Korvex({"getsel", "-s", "5", "-c", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Record:      5\n") && Has(r.out, "Record:      6\n")) << r.out;
    EXPECT_EQ(Count(r.out, "Record: "), 2u);
    // A start beyond the log depends on its contents and gives status 1, unlike the zero count
    // below, which is wrong for any log and gives 2.
    r = Korvex({"getsel", "-s", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Starting record specified exceeds number of records available.\n");
    EXPECT_EQ(r.out, "");
    r = Korvex({"getsel", "-c", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: The number of records to display must be greater than zero.\n");
    // first + count - 1 does not wrap: the listing runs to the end.
    r = Korvex({"getsel", "-s", "2", "-c", "2147483647", "-o"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Records 2 to 6 make five lines. The sum 2 + 2147483647 - 1 is 2147483648, one more than a
    // signed 32-bit integer holds.
    EXPECT_EQ(Count(r.out, "\n"), 5u) << r.out;
    r = Korvex({"getsel", "-s", "2", "-c", "2147483647"});
    EXPECT_FALSE(Has(r.out, "Record:      1\n"));
    EXPECT_TRUE(Has(r.out, "Record:      2\n") && Has(r.out, "Record:      6\n"));

    // An emptied log is no error: the message goes to standard output with status 0.
    Kivctl({"sel", "clear"});
    r = Korvex({"getsel"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "There are no records available to display.\n");
}

TEST_F(LogsE2E, RecordForms)
{
    // A time of 12 is listed as a system boot instead of a date; the second record keeps the
    // default time and shows a real one.
    Kivctl({"sel", "add", SelRecord(1, 12), SelRecord(2)});
    const std::string rule(79, '-');
    RunResult r = Korvex({"getsel", "-s", "1", "-c", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Record:      1\nDate/Time:   <System Boot>\nSource:      system\nSeverity:    Critical\n"
                     "Description: The temperature is greater than the upper critical threshold.\n" +
                         rule + "\n");
    // The raw form gives the stored bytes, so the time 12 appears as 0x0c 0x00 0x00 0x00 and not
    // as the boot text.
    r = Korvex({"getsel", "-s", "1", "-c", "1", "-R"});
    EXPECT_EQ(r.out, "0x01 0x00 0x02 0x0c 0x00 0x00 0x00 0x33 0x00 0x04 0x01 0x30 0x01 0x09 0x00 0x00\n");
    r = Korvex({"getsel", "-s", "2", "-o", "-E"});
    EXPECT_EQ(r.out, "01/11/2010 13:48:13 system Critical The temperature is greater than the upper critical "
                     "threshold.\n0x02 0x00 0x02 0x1d 0x2c 0x4b 0x4b 0x33 0x00 0x04 0x01 0x30 0x01 0x09 0x00 0x00\n");
    // Without labels the fields keep their own lines and the closing rule stays.
    r = Korvex({"getsel", "-s", "2", "-A"});
    EXPECT_EQ(r.out, "01/11/2010 13:48:13\nsystem\nCritical\n"
                     "The temperature is greater than the upper critical threshold.\n" +
                         rule + "\n");
}

TEST_F(LogsE2E, KivLogLines)
{
    // The year is not shown in either record, but it decides the date: with 1970 the month and day
    // give way to "System Boot" and the clock time remains.
    SetLog("kivlog", "Jan 15 10:20:30 kivhost kernel: 2009 eth0 link up\n"
                     "Jan 15 10:20:30 kivhost kernel: 1970 eth1 link up\n");
    RunResult r = Korvex({"getkivlog", "-c", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Record:      1\nDate/Time:   Jan 15 10:20:30\nSource:      kernel\nDescription: eth0 link up\n" +
                         std::string(79, '-') + "\n");
    r = Korvex({"getkivlog", "-o"});
    EXPECT_EQ(r.out, "Jan 15 10:20:30 kernel eth0 link up\nSystem Boot 10:20:30 kernel eth1 link up\n");
}

TEST_F(LogsE2E, TraceLogOfThreeHundred)
{
    std::string text;
    // The step number equals the record number, so the text alone proves that a start of 300
    // reached the right line.
    for (int i = 1; i <= 300; ++i) text += "Jan 15 10:20:30 kivhost trace: step " + std::to_string(i) + "\n";
    SetLog("tracelog", text);
    RunResult r = Korvex({"gettracelog", "-i"});
    EXPECT_EQ(r.out, "Total Records: 300\n");
    r = Korvex({"gettracelog", "-s", "300", "-c", "1", "-o"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Jan 15 10:20:30 trace step 300\n");
}

TEST_F(LogsE2E, PagingOnATerminal)
{
    SeedSel(12);
    // Five counted lines a record: the prompt follows records 4, 8 and 12.
    testsupport::PtyResult p = Paged({"getsel", "--more"}, "q");
    EXPECT_FALSE(p.timedOut);
    EXPECT_EQ(p.status, 0);
    // The q answers the first prompt and ends the listing there, which counts as success.
    EXPECT_EQ(p.prompts, 1u);
    EXPECT_TRUE(Has(p.out, "Record:      4\n")) << p.out;
    EXPECT_FALSE(Has(p.out, "Record:      5\n")) << p.out;
    EXPECT_LT(p.out.find("Record:      4\n"), p.out.find("[more]"));

    // Neither the blank nor the x stops the listing: it reaches record 12, and a prompt follows
    // even that last record.
    p = Paged({"getsel", "--more"}, " x");
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.prompts, 3u);
    EXPECT_TRUE(Has(p.out, "Record:      12\n"));
    EXPECT_LT(p.out.find("[more]"), p.out.find("Record:      5\n"));

    // Without a terminal there is nobody to answer: no prompt.
    RunResult r = Korvex({"getsel", "--more"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Has(r.out, "[more]"));
}

TEST_F(LogsE2E, CacheAttachFaults)
{
    SeedSel(3);
    // Without the event cache there is nothing to list: korvex exits 1 and prints nothing on
    // either stream, so the request log is the only place that shows the cause.
    Kivctl({"fault", "add", "HBRIDGESELCacheAttach", "status=1"});
    RunResult r = Korvex({"getsel"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Has(Log(), "\"op\":\"HBRIDGESELCacheAttach\",\"args\":{\"records\":\"0\"},\"status\":1"));
    // The record count is still reported after the failed listing.
    r = Korvex({"getsel", "-i"});
    EXPECT_EQ(r.out, "Total Records: 3\n");

    ClearLog();
    Kivctl({"fault", "add", "HBRIDGESDRCacheAttach", "status=1"});
    r = Korvex({"getsel", "-o"});
    // A failed attach of this second cache is not fatal, unlike the first: all three records are
    // listed with status 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.out, "\n"), 3u);
    EXPECT_TRUE(Has(Log(), "\"op\":\"HBRIDGESDRCacheAttach\",\"args\":{\"records\":\"0\"},\"status\":1"));
    // Emptying the log again ties the next match to the next run. The fault strikes one call only,
    // so that run attaches with status 0.
    ClearLog();
    r = Korvex({"getsel", "-o"});
    EXPECT_TRUE(Has(Log(), "\"op\":\"HBRIDGESDRCacheAttach\",\"args\":{\"records\":\"0\"},\"status\":0"));
}

TEST_F(LogsE2E, ThousandRecordsAttachTheCacheOnce)
{
    SeedSel(1000);
    // The log is cleared after seeding so that the count below covers a single run.
    ClearLog();
    RunResult r = Korvex({"getsel", "-o"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.out, "\n"), 1000u);
    // One attach must serve the whole listing; an attach for each record would give 1000 entries.
    EXPECT_EQ(Count(Log(), "\"op\":\"HBRIDGESELCacheAttach\""), 1u);
}

}  // namespace
