// SEL and SDR access through the controller interface table against the host
// library stand-in: counts, records in order with their next indexes, the
// caches loaded once and dropped by a clear, the SEL time under the retry
// rule, and the listing's texts with the decoder walking the repository.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "proc.hpp"
#include "sdr_fixture.h"

using testsupport::RunResult;
using namespace selfixture;

namespace {

// Takes the record by value, so the caller's copy keeps its id. The id is stored low byte first:
// 0x0104 puts 04 in byte 0 and 01 in byte 1. The record must already hold at least two bytes.
Bytes WithId(Bytes record, uint16_t id) {
    record[0] = static_cast<uint8_t>(id);
    record[1] = static_cast<uint8_t>(id >> 8);
    return record;
}

// gtest builds a new fixture for each test, so seeds and faults stay within one test. Inside a
// test, kivctl and the driver run as separate processes that meet only through the files in `dir`.
class SdrSel : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Both tools need these same options: with another KIVSIM_STATE the driver would not see what
    // kivctl seeded.
    testsupport::RunOptions Opts() const {
        testsupport::RunOptions o;
        o.env["KIVSIM_STATE"] = dir.path();
        o.env["LD_LIBRARY_PATH"] = testsupport::LibDir();
        return o;
    }

    // Each call is a new process, which is why the outputs start with init and end with uninit and
    // why no cache carries over from one call to the next. Steps that report a non-zero rc still
    // leave the exit status at 0, so refusals have to be checked in the text returned. The status
    // check is an EXPECT so that the output is still returned and compared.
    std::string Driver(std::vector<std::string> steps) {
        steps.insert(steps.begin(), std::string(KORVEX_BUILD_DIR) + "/tests/sdr_sel_driver");
        RunResult r = testsupport::Run(steps, Opts());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // ASSERT_EQ needs a function returning void, and it leaves just this helper: after a failed
    // kivctl the test goes on and may report further mismatches that follow from the first.
    void Kivctl(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::BinPath("kivctl"));
        RunResult r = testsupport::Run(args, Opts());
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // The records go in with one command, in the order given, so a record's place in the vector is
    // the index the tests read it back by.
    void SeedSel(const std::vector<Bytes>& records) {
        std::vector<std::string> args = {"sel", "add"};
        for (const Bytes& r : records) args.push_back(HexText(r));
        Kivctl(args);
    }

    void SeedSdr(const std::vector<Bytes>& records) {
        std::vector<std::string> args = {"sdr", "add"};
        for (const Bytes& r : records) args.push_back(HexText(r));
        Kivctl(args);
    }

    // The entry points the library was called with, in order, keeping those
    // whose name contains `part`.
    std::vector<std::string> Calls(const std::string& part) const {
        std::vector<std::string> ops;
        std::istringstream log(testsupport::ReadFile(dir.file("requests.log")));
        // The name runs from the end of this key to the next quote, so the length taken below is
        // the quote's position less the start of the name.
        const std::string key = "\"op\":\"";
        for (std::string line; std::getline(log, line);) {
            size_t at = line.find(key);
            if (at == std::string::npos) continue;
            std::string op = line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
            // A substring match, so "SEL" picks up the cache calls as well as the reads, while
            // "SELCache" narrows the list to attach and detach.
            if (op.find(part) != std::string::npos) ops.push_back(op);
        }
        return ops;
    }

    // Runs after each test, so a leaked reply buffer fails a test whose own expectations all held.
    void TearDown() override {
        // Every reply buffer the library handed out was released.
        std::istringstream replies(testsupport::ReadFile(dir.file("hostbridge.replies")));
        for (std::string line; std::getline(replies, line);) {
            EXPECT_NE(line.find(" outstanding=0 "), std::string::npos) << line;
        }
    }
};

// Ids 0x100 to 0x104, times one second apart and sensor numbers 0 to 4 make the records differ, so
// a read at a wrong index shows up in the hex text. Each call builds the same five, which lets a
// test seed one copy and compare with another.
std::vector<Bytes> FiveSelRecords() {
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < 5; ++i) {
        records.push_back(WithId(Sel({.time = 0x4BED2C1Du + i, .sensorType = 0x05, .sensorNumber = i}), 0x100 + i));
    }
    return records;
}

TEST_F(SdrSel, SelRecordsInOrderWithTheirNextIndexes) {
    const std::vector<Bytes> records = FiveSelRecords();
    SeedSel(records);
    const std::string out = Driver({"selcount", "selfirst", "sel:0", "sel:1", "sel:4", "sel:5", "flags"});
    // Index 4 is the last of five, and its next index is 65535, the end mark, not 5. Asking for 5
    // gives rc=4.
    EXPECT_EQ(out, "init rc=0\n"
                   "selcount rc=0 count=5\n"
                   "selfirst rc=0 first=0\n"
                   "sel rc=0 next=1 record=" + HexText(records[0]) + "\n"
                   "sel rc=0 next=2 record=" + HexText(records[1]) + "\n"
                   "sel rc=0 next=65535 record=" + HexText(records[4]) + "\n"
                   "sel rc=4\n"
                   "flags sel=1 sdr=0\n"
                   "uninit rc=0\n");
    // The cache is loaded once; index 5 is refused without a fetch.
    EXPECT_EQ(Calls("SEL"), (std::vector<std::string>{
                                "HBRIDGESELCacheAttach", "HBRIDGEGetNumSELEntries", "HBRIDGEGetNumSELEntries",
                                "HBRIDGEGetSELEntryByIndex", "HBRIDGEGetNumSELEntries", "HBRIDGEGetSELEntryByIndex",
                                "HBRIDGEGetNumSELEntries", "HBRIDGEGetSELEntryByIndex", "HBRIDGEGetNumSELEntries",
                                "HBRIDGESELCacheDetach"}));
}

// The SDR side has no end mark: reading the last record, index 2, gives next=3, which is the
// count, and reading index 3 is then refused with rc=4. Record ids start at 1 here and indexes at
// 0, so mixing them up would return the wrong record.
TEST_F(SdrSel, SdrRecordsWithTheirNextIndexes) {
    const std::vector<Bytes> records = {
        WithId(Full({.number = 0x30, .sensorType = 0x01, .id = "Inlet Temp"}), 1),
        WithId(Compact({.number = 0x40, .sensorType = 0x0D, .id = "Drive", .shareCount = 4}), 2),
        WithId(FruLocator(0x0B, 1, "NIC"), 3),
    };
    SeedSdr(records);
    const std::string out = Driver({"sdrcount", "sdrfirst", "sdr:0", "sdr:2", "sdr:3", "flags"});
    EXPECT_EQ(out, "init rc=0\n"
                   "sdrcount rc=0 count=3\n"
                   "sdrfirst rc=0 first=0\n"
                   "sdr rc=0 next=1 record=" + HexText(records[0]) + "\n"
                   "sdr rc=0 next=3 record=" + HexText(records[2]) + "\n"
                   "sdr rc=4\n"
                   "flags sel=0 sdr=1\n"
                   "uninit rc=0\n");
    // One attach serves all five reading steps, and the detach comes with uninit.
    EXPECT_EQ(Calls("SDRCache"), (std::vector<std::string>{"HBRIDGESDRCacheAttach", "HBRIDGESDRCacheDetach"}));
}

// With nothing stored, index 0 is already out of range and gives rc=4, while the listing succeeds
// with a count of 0 and no entry lines.
TEST_F(SdrSel, EmptyLogs) {
    EXPECT_EQ(Driver({"selcount", "sel:0", "sdrcount", "sdr:0", "list"}),
              "init rc=0\nselcount rc=0 count=0\nsel rc=4\nsdrcount rc=0 count=0\nsdr rc=4\n"
              "list rc=0 count=0\nuninit rc=0\n");
    // The refusals come from the count alone; no record was asked for by index.
    EXPECT_EQ(Calls("ByIndex").size(), 0u);
}

TEST_F(SdrSel, ClearEmptiesTheLogAndTheNextReadReloadsIt) {
    SeedSel(FiveSelRecords());
    // The flags step stands between the clear and the next read because that read attaches the
    // cache again and would hide that it had been dropped.
    EXPECT_EQ(Driver({"selcount", "clear", "flags", "selcount", "sel:0"}),
              "init rc=0\nselcount rc=0 count=5\nclear rc=0\nflags sel=0 sdr=0\nselcount rc=0 count=0\n"
              "sel rc=4\nuninit rc=0\n");
    // The first detach must follow the clear and the second attach must precede the next count, or
    // the old five records could still be counted. The last detach belongs to uninit.
    EXPECT_EQ(Calls("SEL"), (std::vector<std::string>{
                                "HBRIDGESELCacheAttach", "HBRIDGEGetNumSELEntries", "HBRIDGEClearSEL",
                                "HBRIDGESELCacheDetach", "HBRIDGESELCacheAttach", "HBRIDGEGetNumSELEntries",
                                "HBRIDGEGetNumSELEntries", "HBRIDGESELCacheDetach"}));
    const std::string log = testsupport::ReadFile(dir.file("requests.log"));
    // Calls() keeps just the names, so the argument of the clear is checked in the raw log.
    EXPECT_NE(log.find("\"op\":\"HBRIDGEClearSEL\",\"args\":{\"operation\":\"aa\"}"), std::string::npos) << log;
    // The log stays empty for the next process too.
    EXPECT_EQ(Driver({"selcount"}), "init rc=0\nselcount rc=0 count=0\nuninit rc=0\n");
}

TEST_F(SdrSel, ARefusedClearKeepsTheLogAndItsCache) {
    SeedSel(FiveSelRecords());
    // Each fault is used up by one call, so two of them cover the two clear steps: one answered
    // with a completion code, one not answered at all.
    Kivctl({"fault", "add", "HBRIDGEClearSEL", "cc=c5"});
    Kivctl({"fault", "add", "HBRIDGEClearSEL", "noreply"});
    // Both kinds of refusal give rc=11, and the count of 5 afterwards shows that the records are
    // still there.
    EXPECT_EQ(Driver({"selcount", "clear", "clear", "flags", "selcount"}),
              "init rc=0\nselcount rc=0 count=5\nclear rc=11\nclear rc=11\nflags sel=1 sdr=0\n"
              "selcount rc=0 count=5\nuninit rc=0\n");
    // A single attach means the second count used the cache loaded before the clears; dropping it
    // on failure would show as a second pair.
    EXPECT_EQ(Calls("SELCache"), (std::vector<std::string>{"HBRIDGESELCacheAttach", "HBRIDGESELCacheDetach"}));

    // The trace names the Kiv's answer, or the library's when nothing was carried.
    Kivctl({"fault", "add", "HBRIDGEClearSEL", "cc=c5"});
    // The first run used up both faults, so they are set again for the traced one.
    Kivctl({"fault", "add", "HBRIDGEClearSEL", "noreply"});
    // The -d step comes first because it turns on the trace that the checks below search. A
    // completion code appears there as 0x1000 plus the code, so c5 reads 0x10C5, while a call
    // without a reply shows 0x01.
    const std::string out = Driver({"-d", "clear", "clear"});
    EXPECT_NE(out.find("\nHBRIDGEClearSEL Return Status: 0x10C5\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nHBRIDGEClearSEL Return Status: 0x01\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nKivIpmi::clearSel Return Code: 11 -- Command failed\n\n"), std::string::npos);
}

TEST_F(SdrSel, ARecordTheLibraryCannotFetchFails) {
    SeedSel(FiveSelRecords());
    SeedSdr({WithId(FruLocator(0x0B, 1, "NIC"), 1)});
    // The index argument ties this fault to record 2.
    Kivctl({"fault", "add", "HBRIDGEGetSELEntryByIndex", "noreply", "index=0002"});
    Kivctl({"fault", "add", "HBRIDGEGetSDRByIndex", "noreply"});
    // Reading the same index twice shows that a failed fetch is not remembered: the fault is gone
    // after the first read and the second returns the record. The failure is rc=11, which keeps it
    // apart from rc=4 for an index out of range.
    EXPECT_EQ(Driver({"sel:2", "sel:2", "sdr:0", "sdr:0"}),
              "init rc=0\nsel rc=11\nsel rc=0 next=3 record=" + HexText(FiveSelRecords()[2]) +
                  "\nsdr rc=11\nsdr rc=0 next=1 record=" + HexText(WithId(FruLocator(0x0B, 1, "NIC"), 1)) +
                  "\nuninit rc=0\n");
}

TEST_F(SdrSel, SelTime) {
    Kivctl({"sel", "time", "1273834525"});
    EXPECT_EQ(Driver({"seltime"}), "init rc=0\nseltime rc=0 time=1273834525\nuninit rc=0\n");
    // Reading the clock also attaches the SEL cache first, although the time comes from a call of
    // its own.
    EXPECT_EQ(Calls("SEL"), (std::vector<std::string>{"HBRIDGESELCacheAttach", "HBRIDGEGetSELTime",
                                                      "HBRIDGESELCacheDetach"}));
}

TEST_F(SdrSel, SelTimeRetriesATimeOutAndFailsOnACompletionCode) {
    // The same moment as 1273834525 in the test above, written in hex.
    Kivctl({"sel", "time", "0x4BED2C1D"});
    Kivctl({"fault", "add", "HBRIDGEGetSELTime", "timeout"});
    Kivctl({"fault", "add", "HBRIDGEGetSELTime", "cc=c1"});
    Kivctl({"fault", "add", "HBRIDGEGetSELTime", "noreply"});
    const std::string out = Driver({"-d", "seltime", "seltime", "seltime"});
    // A time-out, then the completion code ends the attempts of the first
    // read; the second gets no reply; the third reads the clock.
    EXPECT_NE(out.find("IPMI Timeout occured. Retry count: 3\n"), std::string::npos) << out;
    // The retry count runs down from 3, so a 2 would mean that the completion code had been
    // retried like a time-out.
    EXPECT_EQ(out.find("Retry count: 2"), std::string::npos);
    EXPECT_NE(out.find("\nHBRIDGEGetSELTime IPMI Completion Code: 0x10C1 -- Invalid Command\n\n"),
              std::string::npos);
    EXPECT_NE(out.find("\nHBRIDGEGetSELTime IPMI Completion Code: 0x00 -- Command Completed Normally\n\n"),
              std::string::npos);
    // 4008636142 is 0xEEEEEEEE, not the clock value set above, so the result of a failed read
    // cannot pass for the real time.
    EXPECT_NE(out.find("seltime rc=11 time=4008636142\n"), std::string::npos);
    EXPECT_NE(out.find("seltime rc=0 time=1273834525\n"), std::string::npos);
    // Two calls for the first read and one each for the second and third.
    EXPECT_EQ(Calls("GetSELTime").size(), 4u);
}

// Each null argument gives rc=4. The check has to come before the cache is loaded, since the empty
// call lists below rule out even an attach.
TEST_F(SdrSel, NullArgumentsAreRefusedWithoutALibraryCall) {
    EXPECT_EQ(Driver({"nulls"}),
              "init rc=0\n"
              "nulls sdrcount=4 sdrfirst=4 sdr=4,4 seltime=4 selcount=4 selfirst=4 sel=4,4 convert=4,4,4,4 clear=4\n"
              "nulls caches=4,4,4,4\n"
              "uninit rc=0\n");
    EXPECT_EQ(Calls("SEL").size(), 0u);
    EXPECT_EQ(Calls("SDR").size(), 0u);
}

// The listing: each entry read through slot 12 and turned into its texts
// through slot 13, the decoder naming sensors from the library's SDRs.
TEST_F(SdrSel, ListingTexts) {
    // The Drive record covers four sensors from 0x40, that is 0x40 to 0x43, so the event from
    // sensor 0x42 is worded as Drive 2. The event from 0xD0 is worded with the FRU locator's name,
    // which shares 0x0B with it, and not with its own id "NIC Status".
    SeedSdr({
        WithId(Full({.number = 0x30, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01, .id = "Inlet Temp",
                     .readableMask = 0x3F}),
               0x0001),
        WithId(Compact({.number = 0x40, .entityId = 0x1A, .sensorType = 0x0D, .id = "Drive", .shareCount = 4}),
               0x0002),
        WithId(FruLocator(0x0B, 1, "Mezz NIC Card"), 0x0003),
        WithId(Full({.number = 0xD0, .entityId = 0x0B, .sensorType = 0x17, .eventType = 0x0A, .id = "NIC Status"}),
               0x0004),
    });
    // The times pick the three forms of the time text: 0x20000000 prints as System Boot, the 0xE5
    // record as Not Applicable, and 0x4F4E1340 as noon on 29 February 2012, which checks the leap
    // day.
    SeedSel({
        Sel({.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x01, .ed1 = 0x59}),
        Sel({.time = 0x20000000, .sensorType = 0x0D, .sensorNumber = 0x42, .ed1 = 0x01}),
        Sel({.time = 0x4BED2C1E, .sensorType = 0x17, .sensorNumber = 0xD0, .dirType = 0x0A, .ed1 = 0x02}),
        Sel({.recordType = 0xE5}),
        Sel({.time = 0x4F4E1340, .sensorType = 0x20, .sensorNumber = 0x01, .ed1 = 0xA0, .ed3 = 0x01}),
        Sel({.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0x80}),
    });
    // The registered sign in entry 4 is the single byte AE, not its two-byte UTF-8 form. The blank
    // after it also ends the hex escape.
    EXPECT_EQ(Driver({"list"}),
              "init rc=0\n"
              "list rc=0 count=6\n"
              "entry 0 rc=0 time=20100514105525.000000 severity=4 message=The system board Inlet temperature is "
              "greater than the upper critical threshold.\n"
              "entry 1 rc=0 time=System Boot severity=4 message=Fault detected on Drive 2.\n"
              "entry 2 rc=0 time=20100514105526.000000 severity=4 message=The mezzanine card NIC Card is powered off.\n"
              "entry 3 rc=0 time=Not Applicable severity=2 message=This is an OEM record.\n"
              "entry 4 rc=0 time=20120229120000.000000 severity=4 message=BIOS detected an error configuring the "
              "Intel\xAE Trusted Execution Technology (TXT).\n"
              "entry 5 rc=0 time=20100514105525.000000 severity=4 message=No memory is detected.\n"
              "uninit rc=0\n");
    // One walk of the repository for the whole listing: the handle list once
    // per position and once past the end.
    EXPECT_EQ(Calls("SDRHandleList").size(), 5u);
    EXPECT_EQ(Calls("SDRCacheAttach").size(), 1u);
}

TEST_F(SdrSel, DecoderWalkEndsAfterTheLastHandle) {
    SeedSdr({WithId(FruLocator(0x0B, 1, "A"), 0x0101), WithId(FruLocator(0x0B, 2, "B"), 0x0202),
             WithId(FruLocator(0x0B, 3, "C"), 0x0303)});
    // The second walk must start again at the first record and not go on from position 3, where
    // the first one ended.
    EXPECT_EQ(Driver({"walk", "walk"}),
              "init rc=0\nwalk records=3 ids= 0101 0202 0303 position=3\n"
              "walk records=3 ids= 0101 0202 0303 position=3\nuninit rc=0\n");
    Kivctl({"fault", "add", "HBRIDGEGetSDRHandleList", "noreply"});
    // A failed handle list looks like an empty repository to the caller, with 0 records at
    // position 0; the trace is where the failure can be seen.
    const std::string out = Driver({"-d", "walk"});
    EXPECT_NE(out.find("walk records=0 ids= position=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nKivIpmi::getFirstSDR failed to get SDR list\n\n"), std::string::npos);
}

TEST_F(SdrSel, ConversionFailures) {
    // The convert steps take the record, the room for the message and the room for the time, in
    // that order.
    const std::string record = HexText(Sel({.sensorType = 0x05, .sensorNumber = 0x01}));
    // "The chassis is open." needs 21 bytes; the time stamp needs 32.
    EXPECT_EQ(Driver({"convert:" + record + ":21:32", "convert:" + record + ":20:32", "convert:" + record + ":64:31"}),
              "init rc=0\n"
              "convert rc=0 time=20100514105525.000000 severity=4 message=The chassis is open.\n"
              "convert rc=14\nconvert rc=14\nuninit rc=0\n");
    // Repeats the case that is one byte short of the message, now traced, to check that the reason
    // is logged along with code 14.
    const std::string traced = Driver({"-d", "convert:" + record + ":20:32"});
    EXPECT_NE(traced.find("CSLFSELEntryToStr failed\n"), std::string::npos);
    EXPECT_NE(traced.find("\nKivIpmi::convertSelToString Return Code: 14 -- Raw SEL data to text conversion failed\n\n"),
              std::string::npos);
}

}  // namespace
