// The controller extension layer through the interface table, against the
// host library stand-in: group records read once through their cache in
// chunks and written in one frame with their mask, the service records field
// by field, the middleware pass-through, the raw platform queries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver_fixture.hpp"
#include "kivext_hex.hpp"

namespace {

// Runs the extension layer through a driver program and compares the lines it prints with the
// requests in the log. The steps of one Driver call share a process and therefore its group cache,
// while a new call starts with an empty one; the number of logged reads shows which reads the
// cache answered. Reads, Frames and Middleware turn the log into ordered lists, so a test compares
// the whole exchange, order included. Records are given as hex of their fixed memory layout, which
// Rec builds, and on the wire their texts shrink to a length and the characters. Kivctl seeds
// records and faults before the driver starts.
class KivExtE2E : public DriverTest {
protected:
    // The extended-configuration reads as (offset, count) in hex.
    std::vector<std::string> Reads() const {
        // 0005/0b, for instance, asks for 11 bytes from byte 5, where the record begins after its
        // five-byte header.
        std::vector<std::string> out;
        for (const auto& l : Log("HBRIDGEGetKIVExtendedConfigParameter"))
            out.push_back(Arg(l, "offset") + "/" + Arg(l, "count"));
        return out;
    }
    // Hex of the whole write: total length and a header byte 01, then the mask, then the record.
    // Both numbers have their low byte first, so 1000011000 is 16 bytes with mask 16.
    std::vector<std::string> Frames() const {
        std::vector<std::string> out;
        for (const auto& l : Log("HBRIDGESetKIVExtendedConfigParameter")) out.push_back(Arg(l, "frame"));
        return out;
    }
    // Middleware messages: the header bytes of each request, as hex, in order.
    std::vector<std::string> Middleware() const {
        // Other platform commands use the same operation, so the list is narrowed to command d2.
        std::vector<std::string> out;
        for (const auto& l : Log("HBRIDGECommand"))
            if (Arg(l, "cmd") == "d2") {
                std::string d = Arg(l, "data");
                // The log puts stars where the text was. A message without text has none, and find
                // then returns npos, which keeps the whole string.
                out.push_back(d.substr(0, d.find('*')));
            }
        return out;
    }
    // Returns what kivctl prints. A non-zero exit is recorded as a failure, but the test goes on
    // with the output it got.
    std::string Sim(const std::vector<std::string>& args) {
        std::vector<std::string> argv{testsupport::BinPath("kivctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = testsupport::Run(argv, Opts(testsupport::LibDir()));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

// A record of `size` bytes, zero but for the given (offset, hex) fields.
std::string Rec(size_t size, std::vector<std::pair<size_t, std::string>> fields) {
    std::string hex(size * 2, '0');
    // A byte is two digits, so byte 7 begins at digit 14: Rec(11, {{7, "901f"}}) is 22 digits with
    // the port at 14 to 17. As many digits are replaced as are put in, which keeps the length as
    // long as the field lies inside the record.
    for (const auto& [off, h] : fields) hex.replace(off * 2, h.size(), h);
    return hex;
}

// ---- Groups: cache, chunks, frames -------------------------------------------------

TEST_F(KivExtE2E, AGroupIsReadOncePerProcessInChunksAndReadAgainAfterAWrite) {
    // Mask 16 is bit 4, the HTTP port, and 901f is 8080 with its low byte first. The other fields
    // of the record are zero, and the reading afterwards must show that they kept their values.
    RunResult r = Driver({"getgroup", "web", "getgroup", "web", "setgroup", "web", "16", Rec(11, {{7, "901f"}}),
                          "getgroup", "web", "getgroup", "web"});
    // Both readings before the write print port 80, 5000 in hex; the two after it print 8080. Each
    // pair costs a single read of the group.
    EXPECT_EQ(Count(r.out, "getgroup web rc=0 010400080700005000bb01\n"), 2u) << r.out;
    EXPECT_EQ(Count(r.out, "getgroup web rc=0 01040008070000901fbb01\n"), 2u) << r.out;
    // Header, then the 11 record bytes in one chunk; once before the write, once after.
    EXPECT_EQ(Reads(), (std::vector<std::string>{"0000/05", "0005/0b", "0000/05", "0005/0b"}));
    // The fixed record goes whole, with the mask, header byte 1, total length 16.
    EXPECT_EQ(Frames(), (std::vector<std::string>{"1000011000" + Rec(11, {{7, "901f"}})}));
    auto sets = Log("HBRIDGESetKIVExtendedConfigParameter");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(Arg(sets[0], "token"), "0c");
    EXPECT_EQ(Arg(sets[0], "rsSA"), "20");
    EXPECT_EQ(Arg(sets[0], "netfn"), "b8");
    EXPECT_EQ(Arg(sets[0], "offset"), "0000");
}

TEST_F(KivExtE2E, ARecordIsReadInChunksOfSixteen) {
    Kivctl({"extcfg", "8", "1", "address=abcdefghijklmn"});  // 3 + 14 = 17 bytes
    RunResult r = Driver({"getgroup", "email", "1"});
    // The address was set alone, so enabled is 00 and the length 0e stands before the 14
    // characters.
    EXPECT_NE(r.out.find("getgroup email rc=0 000e" + Text("abcdefghijklmn")), std::string::npos) << r.out;
    // The second chunk starts at 5 + 16 = 21, 0x15, and asks for the one byte that is left of 17.
    EXPECT_EQ(Reads(), (std::vector<std::string>{"0000/05", "0005/10", "0015/01"}));
}

TEST_F(KivExtE2E, TextRecordsArePackedWithOnlyTheMaskedFields) {
    // Mask 64 is bit 6, the escape key at byte 12 with its length first. The ff bytes of the
    // history size must not reach the frame.
    std::string shell = Rec(179, {{12, "02" + Text("ab")}, {45, "ffffffff"}});  // history outside the mask
    std::string misc1 = Rec(525, {{6, "08070000"}});
    // Mask 6 is bits 1 and 2, so the setting and the session limit go out and the idle time-out of
    // ff bytes does not.
    std::string misc2 = Rec(525, {{1, "44332211"}, {5, "05"}, {6, "ffffffff"}});
    Driver({"setgroup", "shell", "64", shell, "setgroup", "misc", "8", misc1, "setgroup", "misc", "6", misc2});
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    // Numbers outside the mask are sent as zeros and texts as a zero length: 12 zero bytes, 3 for
    // the key, 4 for the history and 1 for the login command are 20, and with the header 25, 0x19.
    EXPECT_EQ(frames[0], "1900014000" "000000000000000000000000" "02" + Text("ab") + "00000000" "00");
    EXPECT_EQ(frames[1], "1200010800" "00000000000008070000000000");
    EXPECT_EQ(frames[2], "1200010600" "00443322110500000000000000");
}

TEST_F(KivExtE2E, ServiceRecordsRoundTripFieldByField) {
    struct Field {
        // The place in the memory record, where a text keeps its full room whatever its length.
        // The message of an e-mail alert is thus at 66: one byte enabled, one length, 64 for the
        // address.
        size_t offset;
        std::string hex;    // memory form
        std::string sim;    // the simulation's view
    };
    struct Group {
        std::string name;
        std::vector<std::string> index;
        size_t size;
        // Decimal, as it is passed to kivctl; the log shows the same token in hex, web's 12 as 0c.
        std::string token;
        std::vector<Field> fields;   // field k carries mask bit k; empty hex: skipped (read only)
    };
    // Numbers have their low byte first: 58020000 is 0x258, 600. Texts carry a length in front,
    // one byte in most groups but two in syslog, whose 512 characters would not fit one.
    std::vector<Group> groups = {
        {"web", {}, 11, "12",
         {{0, "00", "enabled=0"}, {1, "03", "maxSessions=3"}, {2, "", ""}, {3, "58020000", "idleTimeout=600"},
          {7, "901f", "httpPort=8080"}, {9, "fb20", "httpsPort=8443"}}},
        {"telnet", {}, 10, "11",
         {{0, "01", "enabled=1"}, {1, "02", "maxSessions=2"}, {2, "", ""}, {3, "2c010000", "idleTimeout=300"},
          {7, "1309", "port=2323"}, {9, "01", "7fBackspaceEnabled=1"}}},
        {"ssh", {}, 9, "10",
         {{0, "00", "enabled=0"}, {1, "02", "maxSessions=2"}, {2, "", ""}, {3, "78000000", "idleTimeout=120"},
          {7, "ae08", "port=2222"}}},
        {"shell", {}, 179, "17",
         {{0, "01", "enabled=1"}, {1, "02", "shellType=2"}, {2, "01", "redirectionEnabled=1"},
          {3, "84030000", "idleTimeout=900"}, {7, "00e10000", "baudRate=57600"}, {11, "01", "authDisabled=1"},
          {12, "02" + Text("ab"), "escapeKey=ab"}, {45, "d0070000", "historySize=2000"},
          {49, "05" + Text("login"), "loginCommand=login"}}},
        {"syslog", {}, 1545, "40",
         {{0, "01", "enabled=1"}, {1, "0202", "port=514"}, {3, "0500" + Text("host1"), "server1=host1"},
          {517, "0500" + Text("host2"), "server2=host2"}, {1031, "0500" + Text("host3"), "server3=host3"}}},
        {"email", {"2"}, 99, "8",
         {{0, "01", "enabled=1"}, {1, "05" + Text("a@b.c"), "address=a@b.c"}, {66, "02" + Text("hi"), "message=hi"}}},
        {"misc", {}, 525, "18",
         {{0, "01", "cliEnabled=1"}, {1, "44332211", "setting=287454020"}, {5, "03", "cliMaxSessions=3"},
          {6, "08070000", "cliIdleTimeout=1800"}, {10, "04" + Text("mail"), "smtpServer=mail"},
          {267, "02" + Text("t2"), "text2=t2"}, {524, "01", "LCdriveEnable=1"}}},
    };
    for (const Group& g : groups) {
        std::vector<std::string> steps;
        std::vector<std::pair<size_t, std::string>> all;
        // The position in the list gives the mask bit, so the read-only entry has to stay in place
        // though it is skipped: without it web's idle time-out would be written with mask 4
        // instead of 8.
        for (size_t k = 0; k < g.fields.size(); ++k) {
            if (g.fields[k].hex.empty()) continue;
            steps.insert(steps.end(), {"setgroup", g.name});
            steps.insert(steps.end(), g.index.begin(), g.index.end());
            steps.push_back(std::to_string(1u << k));
            // Each write carries zeros for the other fields. If the mask were ignored, a later
            // write would wipe an earlier one, and the comparisons below would show it.
            steps.push_back(Rec(g.size, {{g.fields[k].offset, g.fields[k].hex}}));
            all.emplace_back(g.fields[k].offset, g.fields[k].hex);
        }
        RunResult w = Driver(steps);
        // The answers are counted, since one success would hide the refusal of another field.
        EXPECT_EQ(Count(w.out, "setgroup " + g.name + " rc=0\n"), all.size()) << w.out;
        // The simulation holds every field as written ...
        std::string sim = Sim({"extcfg", g.token, g.index.empty() ? "0" : g.index[0]});
        for (const Field& f : g.fields) {
            if (!f.sim.empty()) {
                EXPECT_NE(sim.find(f.sim + "\n"), std::string::npos) << g.name << ": " << f.sim << "\n" << sim;
            }
        }
        // ... and a new process reads the whole record back.
        std::vector<std::string> read{"getgroup", g.name};
        read.insert(read.end(), g.index.begin(), g.index.end());
        // The fields that were never written have to read as zeros, because the record expected
        // here is filled from the written ones alone.
        RunResult r = Driver(read);
        EXPECT_NE(r.out.find("getgroup " + g.name + " rc=0 " + Rec(g.size, all) + "\n"), std::string::npos)
            << g.name << "\n" << r.out;
    }
}

TEST_F(KivExtE2E, TextsLongerThanTheirFieldAreRefusedBeforeAnythingIsSent) {
    // 0002 is 512 with its low byte first, and 1024 digits are 512 characters. The other record
    // claims 513, one byte into the second server's field at 517.
    std::string exactly512 = Rec(1545, {{3, "0002" + std::string(1024, '6')}});
    std::string over = Rec(1545, {{3, "0102" + std::string(1026, '6')}});
    RunResult r = Driver({"getgroup", "syslog", "setgroup", "syslog", "4", over, "getgroup", "syslog", "setgroup",
                          "syslog", "4", exactly512});
    // The oversized text comes back as 10, and the process goes on to make the valid write.
    EXPECT_NE(r.out.find("setgroup syslog rc=10\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("setgroup syslog rc=0\n"), std::string::npos);
    EXPECT_EQ(Frames().size(), 1u);   // only the 512 characters went out
    EXPECT_EQ(Reads().size(), 2u);    // the refused write left the cache valid
}

TEST_F(KivExtE2E, AFailedWriteKeepsTheCacheAndAlertsAreCachedOneByOne) {
    // Refuses a single write, to token 0c, which is the web group.
    Kivctl({"fault", "add", "HBRIDGESetKIVExtendedConfigParameter", "cc=cc", "1", "token=0c"});
    RunResult r = Driver({"getgroup", "web", "setgroup", "web", "1", Rec(11, {}), "getgroup", "web",
                          "getgroup", "email", "1", "getgroup", "email", "2", "setgroup", "email", "2", "1",
                          Rec(99, {{0, "01"}}), "getgroup", "email", "1", "getgroup", "email", "2",
                          "getgroup", "email", "0", "getgroup", "email", "5", "setgroup", "email", "5", "1", ""});
    EXPECT_NE(r.out.find("setgroup web rc=11\n"), std::string::npos) << r.out;
    // Indexes 0 and 5 are outside 1 to 4 and answer 4 without a request. The write to index 5 is
    // refused in the same way, so its empty record does not matter.
    EXPECT_EQ(Count(r.out, "getgroup email rc=4\n"), 2u);
    EXPECT_NE(r.out.find("setgroup email rc=4\n"), std::string::npos);
    std::vector<std::string> indexes;
    // A read of a group begins with its header at offset 0, so counting those requests counts the
    // reads whatever the number of chunks.
    for (const auto& l : Log("HBRIDGEGetKIVExtendedConfigParameter"))
        if (Arg(l, "offset") == "0000") indexes.push_back(Arg(l, "token") + "." + Arg(l, "index"));
    // web once; alert 1 once; alert 2 before and after its write.
    EXPECT_EQ(indexes, (std::vector<std::string>{"0c.00", "08.01", "08.02", "08.02"}));
}

TEST_F(KivExtE2E, RecordLengthsAndChunkCountsFromTheKivAreBounded) {
    struct Case {
        // Arguments for kivctl that replace the web record; an empty list keeps the 11-byte record
        // that the loop stores first.
        std::vector<std::string> seed;
        // The rule without its leading words, which the loop adds. It applies once, so the second
        // reading meets an unharmed Kiv.
        std::vector<std::string> fault;
        std::string expect;
        // The requests of the first reading. In the short reply, 10 of 11 bytes arrive, so the
        // next request starts at 5 + 10, 000f, and asks for one.
        std::vector<std::string> reads;
    } cases[] = {
        // An empty record: valid, zero, cached.
        {{"extcfg", "12", "0", "--raw", ""}, {}, "getgroup web rc=0 0000000000000000000000", {"0000/05"}},
        // Longer than the record: refused before any chunk.
        {{"extcfg", "12", "0", "--raw", "000000000000000000000000"}, {}, "getgroup web rc=5", {"0000/05"}},
        // Shorter than the fixed record: malformed, not zeros.
        {{"extcfg", "12", "0", "--raw", "01"}, {}, "getgroup web rc=13", {"0000/05", "0005/01"}},
        {{"extcfg", "12", "0", "--raw", "01040008070000500000"}, {}, "getgroup web rc=13", {"0000/05", "0005/0a"}},
        // A chunk of no bytes ends the read instead of asking again.
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "reply=00", "1", "offset=0005"}, "getgroup web rc=13",
         {"0000/05", "0005/0b"}},
        // More bytes than asked: refused.
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "long", "1", "offset=0005"}, "getgroup web rc=13",
         {"0000/05", "0005/0b"}},
        // A zero-byte reply to the header or to a chunk: malformed.
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "reply=", "1", "offset=0000"}, "getgroup web rc=13",
         {"0000/05"}},
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "reply=", "1", "offset=0005"}, "getgroup web rc=13",
         {"0000/05", "0005/0b"}},
        // Fewer: the rest is asked for where the chunk ended.
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "short", "1", "offset=0005"},
         "getgroup web rc=0 010400080700005000bb01", {"0000/05", "0005/0b", "000f/01"}},
        // A header that does not carry its five bytes.
        {{}, {"HBRIDGEGetKIVExtendedConfigParameter", "reply=03100000", "1", "offset=0000"}, "getgroup web rc=13",
         {"0000/05"}},
    };
    for (const Case& c : cases) {
        // Restores the record for each case, as the one before may have replaced it with a broken
        // one.
        Kivctl({"state", "set", "extcfg/group.12.0", "010400080700005000bb01"});
        if (!c.seed.empty()) {
            Kivctl(c.seed);
        }
        if (!c.fault.empty()) {
            std::vector<std::string> f{"fault", "add"};
            f.insert(f.end(), c.fault.begin(), c.fault.end());
            Kivctl(f);
        }
        // Comes after the seeding, so that the log holds the driver's requests alone.
        Kivctl({"log", "--clear"});
        // Two readings in one process: a good record must be answered from the cache the second
        // time, while a failed one is asked for again.
        RunResult r = Driver({"getgroup", "web", "getgroup", "web"});
        // Either of the two readings may supply the line. In the failing fault cases the second
        // succeeds, and that is not held against the first.
        EXPECT_NE(r.out.find(c.expect + "\n"), std::string::npos) << c.expect << "\n" << r.out;
        // A rule still listed would mean that the faulty reply was never given and the case proved
        // nothing.
        EXPECT_EQ(Sim({"fault", "list"}), "") << c.expect;  // every rule used up
        if (c.expect.find("rc=0") != std::string::npos) {
            EXPECT_EQ(Reads(), c.reads) << c.expect;  // the second read came from the cache
        } else {
            auto reads = Reads();
            // The second reading adds its own requests after a failure, so the list is cut to the
            // first one's length. The minimum keeps a list that is too short from being filled up
            // with empty strings; it then fails the comparison.
            reads.resize(std::min(reads.size(), c.reads.size()));
            EXPECT_EQ(reads, c.reads) << c.expect;
        }
    }
}

TEST_F(KivExtE2E, ATextLengthBeyondItsFieldIsAMalformedRecordAnEmptyOneIsZero) {
    // 41 is a length of 65, one more than the address has room for, and the 130 digits really
    // supply 65 bytes. The record is complete on the wire, so it is the field's limit that fails
    // it and not a missing end.
    Kivctl({"extcfg", "8", "3", "--raw", "0141" + std::string(130, '6') + "00"});
    Kivctl({"extcfg", "8", "4", "--raw", ""});
    RunResult r = Driver({"getgroup", "email", "3", "getgroup", "email", "3", "getgroup", "email", "4", "getgroup",
                          "email", "4"});
    EXPECT_EQ(Count(r.out, "getgroup email rc=13\n"), 2u) << r.out;  // never cached
    // 198 digits are the 99 bytes of the memory record, all zero. This answer is cached, the
    // malformed one is not.
    EXPECT_EQ(Count(r.out, "getgroup email rc=0 " + std::string(198, '0') + "\n"), 2u);
    EXPECT_EQ(Reads().size(), 2u * 6u + 1u);  // alert 3 twice (header, five chunks), alert 4 once (header)
}

TEST_F(KivExtE2E, TextsEndAtTheirNulHoldNoControlCharactersAndNewerFieldsAreSkipped) {
    struct Case {
        // Lengths stand before the texts. In the case with a NUL, length 05 covers a, b, NUL, a
        // line feed and c; the text is cut to ab with length 02, and the line feed behind the NUL
        // is not judged.
        std::string wire;     // e-mail alert record: enabled, address, message
        // What follows the group's name: a return code alone for a refusal, or the code and the
        // full 99-byte record.
        std::string expect;   // the driver's answer
    } cases[] = {
        {"01" "03" + Text("a\nb") + "00", "rc=13"},
        {"01" "02" + Text("ab") + "04" + Text("\x1b[2J"), "rc=13"},
        {"01" "02" + Text("ab") + "01" "7f", "rc=13"},
        {"01" "02" + Text("ab") + "01" "09", "rc=13"},
        // A NUL ends the text; what follows it is not kept.
        {"01" "05" + Text(std::string("ab\0\ncd", 6)).substr(0, 10) + "00",
         "rc=0 " + Rec(99, {{0, "01"}, {1, "02" + Text("ab")}})},
        // Bytes from 0x80 on are the text's own.
        {"01" "04" "c3a4e282" "00", "rc=0 " + Rec(99, {{0, "01"}, {1, "04c3a4e282"}})},
        // Bytes after the last known field: newer firmware, ignored.
        {"01" "02" + Text("ab") + "02" + Text("hi") + "ffff00",
         "rc=0 " + Rec(99, {{0, "01"}, {1, "02" + Text("ab")}, {66, "02" + Text("hi")}})},
        // A record that ends inside a field, or before one.
        {"01" "05" + Text("ab"), "rc=13"},
        {"01" "02" + Text("ab"), "rc=13"},
    };
    for (const Case& c : cases) {
        Kivctl({"extcfg", "8", "1", "--raw", c.wire});
        // A new process for each case, so that no record cached for an earlier one can answer.
        RunResult r = Driver({"getgroup", "email", "1"});
        EXPECT_NE(r.out.find("getgroup email rc="), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("getgroup email " + c.expect + "\n"), std::string::npos) << c.wire << "\n" << r.out;
    }
}

TEST_F(KivExtE2E, AnExtendedConfigurationTimeOutIsRetriedFiveSecondsLater) {
    // Hits the chunk and not the header, which shows that a retry repeats the failed request
    // alone.
    Kivctl({"fault", "add", "HBRIDGEGetKIVExtendedConfigParameter", "timeout", "1", "offset=0005"});
    auto start = std::chrono::steady_clock::now();
    // The retry message is printed because of -d.
    RunResult r = Driver({"-d", "getgroup", "ssh"});
    // A lower limit only, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(r.out.find("getgroup ssh rc=0 010400080700001600\n"), std::string::npos);
    EXPECT_NE(r.out.find("IPMI Timeout occured. Retry count: 9\n"), std::string::npos);
    // The nine-byte chunk is requested twice, the header once: the retry does not begin the record
    // anew.
    EXPECT_EQ(Reads(), (std::vector<std::string>{"0000/05", "0005/09", "0005/09"}));
}

TEST_F(KivExtE2E, AGroupOperationStartsWithTheReadinessCheck) {
    // Two refusals are needed: start-up uses up the first, and the second is left for the first
    // getgroup.
    Kivctl({"fault", "add", "HBRIDGEGetSensorReading", "cc=c1", "2"});  // start-up's check and the operation's
    RunResult r = Driver({"getgroup", "web", "getgroup", "web"});
    // The refused check ends the operation with 11, yet the process can go on: the next getgroup
    // checks again and succeeds.
    EXPECT_NE(r.out.find("getgroup web rc=11\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("getgroup web rc=0 "), std::string::npos);
    EXPECT_EQ(Reads().size(), 2u);  // only the second operation reached the group
}

TEST_F(KivExtE2E, BeforeAReadinessCheckSucceedsTheTypeIsUnknownAndTheResponderIs0x26) {
    // Two not-ready readings, one for start-up and one for the first query, so the second query is
    // the first to succeed.
    Kivctl({"fault", "add", "HBRIDGEGetSensorReading", "status=10cb", "2"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Driver({"getKivStatus", "getKivStatus"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));  // no retry
    // The state is reported although the call fails, but type and specific stay 0 and the
    // responder is 0x26. After the successful check they are 1, 1 and 0x20.
    EXPECT_NE(r.out.find("getKivStatus rc=11 state=0x0F type=0 specific=0 rssa=0x26\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("getKivStatus rc=0 state=0x0F type=1 specific=1 rssa=0x20\n"), std::string::npos);
    // One reading at start-up and one for each query, so a not-ready answer was not asked for
    // again.
    EXPECT_EQ(Log("HBRIDGEGetSensorReading").size(), 3u);
}

// ---- Middleware pass-through ---------------------------------------------------------

TEST_F(KivExtE2E, TheMiddlewareProbeFollowsTheSwitch) {
    RunResult r = Driver({"mwcheck", "mwcmd", "korvex getconfig -g cfgLanNetworking -o cfgNicIpAddress"});
    // The absent middleware is a successful answer of the probe, with code 0, while a command sent
    // to it fails with 11.
    EXPECT_NE(r.out.find("mwcheck rc=0 absent=1\n"), std::string::npos);
    EXPECT_NE(r.out.find("mwcmd rc=11\n"), std::string::npos);  // nobody answers the open
    Kivctl({"mw", "on"});
    r = Driver({"mwcheck"});
    EXPECT_NE(r.out.find("mwcheck rc=0 absent=0\n"), std::string::npos);
    auto probe = Middleware();
    // Has to stop the test, because back() on an empty list is undefined.
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(probe.back(), "0302");
    // Firmware that does not know the query refuses it with a completion code
    // and no data: the query was answered, the middleware is absent.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=c1", "1", "op=03"});
    r = Driver({"mwcheck"});
    EXPECT_NE(r.out.find("mwcheck rc=0 absent=1\n"), std::string::npos) << r.out;
}

TEST_F(KivExtE2E, ACommandLineTravelsInChunksAndItsAnswerComesBackInPieces) {
    Kivctl({"mw", "on"});
    // The open announces the length, 0x46 for 70. The chunks have 32, 32 and 6 characters, 0x20,
    // 0x20 and 0x06, at offsets 0, 0x20 and 0x40.
    const std::string line = "korvex " + std::string(63, 'q');   // 70 characters
    // Longer than one fetch of 30 bytes, so a second is needed: 45 is 0x1e + 0x0f, and that one
    // starts at 0x1e.
    const std::string answer(45, 'a');
    Kivctl({"mw", "script", line, answer});
    RunResult r = Driver({"mwcmd", line});
    EXPECT_NE(r.out.find("mwcmd rc=0 [" + answer + "]\n"), std::string::npos) << r.out;
    // Open, chunks of 32, 32 and 6 at 0, 32 and 64, a poll, then 30 bytes at 0
    // and 15 at 30 (where the first fetch ended).
    EXPECT_EQ(Middleware(), (std::vector<std::string>{"004600000000", "002000000001", "002000200001",
                                                      "000600400001", "010000000001", "011e00000001",
                                                      "010f001e0001"}));
    // The messages carry the text and the answer, the log shows neither.
    for (const auto& l : Log("HBRIDGECommand")) {
        EXPECT_EQ(l.find("qqqq"), std::string::npos) << l;
        // 61 is the letter a in hex, so this finds the answer if it was logged as bytes instead of
        // text.
        EXPECT_EQ(l.find("6161616161"), std::string::npos) << l;
    }
}

TEST_F(KivExtE2E, CommandsAnswerFromTheModelAndTheirScripts) {
    Kivctl({"mw", "on"});
    Kivctl({"mw", "script", "korvex getled", ""});
    // A command reports twice that it is still running before it is done, which makes three polls
    // for each.
    Kivctl({"mw", "delay", "2"});
    // The order matters: port 80 is read first, then changed through the middleware, and getgroup
    // after it must see the new port in the same process.
    RunResult r = Driver({"mwcmd", "korvex getconfig -g cfgKivTuning -o cfgKivTuneHttpPort", "mwcmd",
                          "korvex config -g cfgKivTuning -o cfgKivTuneHttpPort 8080", "getgroup", "web", "mwcmd",
                          "korvex getled", "mwcmd", "korvex frobnicate"});
    EXPECT_NE(r.out.find("mwcmd rc=0 [80\\r\\n]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mwcmd rc=0 [Object value modified successfully\\r\\n]\n"), std::string::npos);
    EXPECT_NE(r.out.find("getgroup web rc=0 01040008070000901fbb01\n"), std::string::npos);  // the model changed
    EXPECT_NE(r.out.find("mwcmd rc=0 [ ]\n"), std::string::npos);  // an empty answer is one blank
    // An unknown subcommand is an answer like any other: the transfer succeeded, so the code is 0
    // and the error is in the text.
    EXPECT_NE(r.out.find("mwcmd rc=0 [ERROR: Invalid subcommand specified.\\r\\n]\n"), std::string::npos);
    // Each command was polled while it ran: two "in progress", then done.
    size_t polls = 0;
    // A poll has zero length and offset after its 01, whereas a fetch such as 011e00000001 carries
    // a length and is not counted. The comparison yields 0 or 1, which is added up.
    for (const auto& m : Middleware()) polls += m.rfind("0100000000", 0) == 0;
    EXPECT_EQ(polls, 4u * 3u);
}

TEST_F(KivExtE2E, BusyOpensAreTriedThreeTimesASecondApart) {
    Kivctl({"mw", "on"});
    // Op 00 with the reply c0 makes the open busy. Three such replies use up all the tries, so the
    // command itself is never sent.
    Kivctl({"fault", "add", "HBRIDGECommand", "reply=c00000000000", "3", "op=00"});
    auto start = std::chrono::steady_clock::now();
    RunResult r = Driver({"mwcmd", "korvex getled"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // 192 is the Kiv's own c0, passed on and not turned into the general 11.
    EXPECT_NE(r.out.find("mwcmd rc=192\n"), std::string::npos) << r.out;
    // Three opens and nothing else: no chunk and no poll may follow an open that failed.
    EXPECT_EQ(Middleware().size(), 3u);
}

TEST_F(KivExtE2E, AnswersAndTextsBeyondTheirBuffersAreRefused) {
    Kivctl({"mw", "on"});
    Kivctl({"mw", "script", "korvex getled", std::string(45, 'a')});
    // The number after a command is the size of the answer buffer: 45 characters need 46 bytes
    // with the NUL. 65536 is one more than a 16-bit length can hold, so both transfers of that
    // size must be refused at the start.
    RunResult r = Driver({"mwcmd", "korvex getled", "45", "mwcmd", "korvex getled", "46", "mwcmdlen", "65536",
                          "mwput", "0", "-65536"});
    EXPECT_NE(r.out.find("mwcmd rc=5\n"), std::string::npos) << r.out;  // 45 bytes and no room for the NUL
    EXPECT_NE(r.out.find("mwcmd rc=0 [" + std::string(45, 'a') + "]\n"), std::string::npos);
    EXPECT_NE(r.out.find("mwcmdlen rc=10\n"), std::string::npos);
    EXPECT_NE(r.out.find("mwput rc=10\n"), std::string::npos);
    // The two refused transfers sent nothing: the two commands made all the messages.
    EXPECT_EQ(Count(testsupport::ReadFile(dir.file("requests.log")), "\"op\":\"00\""), 2u * 2u);
}

TEST_F(KivExtE2E, FilesGoUpAndComeDownInChunks) {
    Kivctl({"mw", "on"});
    // A negative number asks for generated content of that many bytes, the first being 0, then 1
    // and so on.
    RunResult r = Driver({"mwput", "2", "-20", "mwput", "0", "-100"});
    // The short file fits the first message, which has 20 bytes; after it come two without data,
    // both at offset 20. The 100 bytes go as 31, 31, 31 and 7, at offsets 0, 0x1f, 0x3e and 0x5d.
    EXPECT_EQ(Count(r.out, "mwput rc=0\n"), 2u) << r.out;
    // Header: op, id, type << 3 | phase, length, offset.
    EXPECT_EQ(Middleware(), (std::vector<std::string>{
                                 "02001014000000", "02011400001400", "02011600001400",   // 20 bytes, type 2
                                 "0200001f000000", "0202041f001f00", "0202041f003e00",   // 100 bytes, type 0
                                 "02020407005d00", "02020607006400"}));
    std::string stored = Sim({"state", "get", "mw/file.0"});
    std::string expect;
    // The string is built with an explicit length, because byte 0 would otherwise give an empty
    // one.
    for (int i = 0; i < 100; ++i) expect += Text(std::string(1, static_cast<char>(i)));
    EXPECT_EQ(stored, expect + "\n");

    std::string csr(45, 'c');
    testsupport::WriteFile(dir.file("csr.pem"), csr);
    Kivctl({"mw", "file", "put", "6", dir.file("csr.pem")});
    // Removes what came before, so that the list below begins with the first message of the
    // download.
    Kivctl({"log", "--clear"});
    // Both downloads run in one process: the first has ample room, the second a buffer of exactly
    // the file's 45 bytes.
    r = Driver({"mwget", "6", "mwget", "6", "45"});
    EXPECT_NE(r.out.find("mwget rc=0 " + Text(csr) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mwget rc=5\n"), std::string::npos);  // no room for the NUL
    auto m = Middleware();
    // Guards the range below, which would run past the end of a shorter list. Further messages
    // belong to the second download and are not compared.
    ASSERT_GE(m.size(), 4u);
    // Type 6 shifted by 3 is 0x30, and the phase is added to it: 31 opens, 35 fetches, 37 ends.
    // The fetches take 29 and 16 bytes, 0x1d and 0x10, together 45.
    EXPECT_EQ(std::vector<std::string>(m.begin(), m.begin() + 4),
              (std::vector<std::string>{"02003100000000", "0201351d000000", "02013510001d00", "02013710001d00"}));
}

TEST_F(KivExtE2E, DebugDumpsShowHeadersNeverTheText) {
    Kivctl({"mw", "on"});
    // Gives user 3 a password in the model, so that the command has something to replace.
    Kivctl({"mw", "config", "cfgUserAdmin", "cfgUserAdminPassword", "old", "3"});
    // The password is the last word of the command, and both -d and mwdebug are on, so the dumps
    // are at their fullest.
    RunResult r = Driver({"-d", "mwdebug", "mwcmd", "korvex config -g cfgUserAdmin -o cfgUserAdminPassword -i 3 hunter2"});
    // The command has to succeed and, below, the dumps have to be present; otherwise the missing
    // password would prove nothing.
    EXPECT_NE(r.out.find("mwcmd rc=0 [Object value modified successfully\\r\\n]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Request data = "), std::string::npos);
    EXPECT_NE(r.out.find("Response data = "), std::string::npos);
    EXPECT_EQ(Count(r.out, "hunter2"), 0u);
    EXPECT_EQ(r.out.find(" 68\n 75\n 6e"), std::string::npos);  // "hun" dumped byte by byte
    std::string log = testsupport::ReadFile(dir.file("requests.log"));
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    // The words before the password stay readable in the log, so it can still be told which object
    // was set.
    EXPECT_NE(log.find("cfgUserAdminPassword -i 3 ***"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(dir.file("kiv_mw.state")).find("hunter2"), std::string::npos);
}

// ---- Raw platform queries ----------------------------------------------------------

TEST_F(KivExtE2E, PlatformQueriesAnswerFromTheModel) {
    // All steps share one process, and the boot flags and the policy are read before and after
    // their writes. The second reading has to show the new value, 8008000000 and 03.
    RunResult r = Driver({"getBootFlags", "setBootFlags", "8008000000", "getBootFlags", "setBootFlagsClearOverride",
                          "31", "getChassisAssignedMACAddress", "getKivSensorRedundancyStatus",
                          "getKivSensorRedundancyCap", "getKivSensorRedundancyPolicy", "setKivSensorRedundancyPolicy",
                          "3", "getKivSensorRedundancyPolicy", "getLOMStatus", "0", "getLOMStatus", "2",
                          "getNicSelection"});
    for (const char* line : {"getBootFlags rc=0 0000000000\n", "getBootFlags rc=0 8008000000\n",
                             "setBootFlagsClearOverride rc=0\n", "getChassisAssignedMACAddress rc=0 024b49562001\n",
                             "getKivSensorRedundancyStatus rc=0 01\n", "getKivSensorRedundancyCap rc=0 07\n",
                             "getKivSensorRedundancyPolicy rc=0 01\n", "setKivSensorRedundancyPolicy rc=0\n",
                             "getKivSensorRedundancyPolicy rc=0 03\n", "getLOMStatus rc=0 01\n",
                             "getLOMStatus rc=0 00\n", "getNicSelection rc=0 01\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    std::vector<std::string> sent;
    // Joined as netfn:cmd:data, so that one comparison fixes all three parts of a request.
    for (const auto& l : Log("HBRIDGECommand")) sent.push_back(Arg(l, "netfn") + ":" + Arg(l, "cmd") + ":" + Arg(l, "data"));
    // The five bytes given to the driver go out unchanged behind the selector 05.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "00:08:058008000000"), sent.end());
    // The argument 31 is decimal and is sent as 1f.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "00:08:031f"), sent.end());
    // The policy 3 is the third byte, behind fe and 00; the remaining bytes are zero.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "06:58:fe0003000000"), sent.end());
    // 0x74 is 116, the sensor that the redundancy status is read from.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "04:2d:74"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "30:c1:020000"), sent.end());
}

TEST_F(KivExtE2E, RedundancyRefusalsReadAsValues) {
    struct Case {
        std::vector<std::string> fault;
        // The same code can mean different things: 80 to command 59 reads as the value 80, but to
        // the write 58 or to the boot flags 09 it is a failure with 11. For the sensor it is cb
        // that becomes 80, and a reply with e0 in its second byte is handed on as e0.
        std::string step, out;
    } cases[] = {
        {{"fault", "add", "HBRIDGECommand", "cc=cb", "1", "cmd=2d"}, "getKivSensorRedundancyStatus", "rc=0 80"},
        {{"fault", "add", "HBRIDGECommand", "reply=00e000", "1", "cmd=2d"}, "getKivSensorRedundancyStatus", "rc=0 e0"},
        {{"fault", "add", "HBRIDGECommand", "cc=c1", "1", "cmd=2d"}, "getKivSensorRedundancyStatus", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "reply=00", "1", "cmd=2d"}, "getKivSensorRedundancyStatus", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "cc=80", "1", "cmd=59"}, "getKivSensorRedundancyCap", "rc=0 80"},
        {{"fault", "add", "HBRIDGECommand", "cc=c1", "1", "cmd=59"}, "getKivSensorRedundancyCap", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "reply=0001", "1", "cmd=59"}, "getKivSensorRedundancyCap", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "cc=80", "1", "cmd=59"}, "getKivSensorRedundancyPolicy", "rc=0 80"},
        {{"fault", "add", "HBRIDGECommand", "cc=c1", "1", "cmd=59"}, "getKivSensorRedundancyPolicy", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "reply=00011101", "1", "cmd=59"}, "getKivSensorRedundancyPolicy",
         "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "cc=80", "1", "cmd=58"}, "setKivSensorRedundancyPolicy", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "cc=c1", "1", "cmd=58"}, "setKivSensorRedundancyPolicy", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "noreply", "1", "cmd=2d"}, "getKivSensorRedundancyStatus", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "rspstatus=1", "1", "cmd=09"}, "getBootFlags", "rc=11"},
        {{"fault", "add", "HBRIDGECommand", "cc=80", "1", "cmd=09"}, "getBootFlags", "rc=11"},
    };
    for (const Case& c : cases) {
        // The rule applies once and is used up by its own case; nothing clears the faults between
        // the cases.
        Kivctl(c.fault);
        std::vector<std::string> steps{c.step};
        // The one step that writes needs a policy as its argument. Its value does not matter,
        // since the write is refused.
        if (c.step.rfind("set", 0) == 0) steps.push_back("2");
        // A new process for each case, so the result depends on its own rule and on nothing read
        // before.
        RunResult r = Driver(steps);
        EXPECT_NE(r.out.find(c.step + " " + c.out + "\n"), std::string::npos) << c.step << " " << c.fault[3] << "\n"
                                                                              << r.out;
    }
}

TEST_F(KivExtE2E, TheMacListIsReadInBlocksOfSixteen) {
    std::string list;
    // 40 different bytes, 0x40 to 0x67, so a block that was lost, repeated or swapped would show.
    for (int i = 0; i < 40; ++i) list += Text(std::string(1, static_cast<char>(0x40 + i)));
    Kivctl({"state", "set", "oem.maclist", list});
    RunResult r = Driver({"getMacAddress", "getMacAddress", "32"});
    // The list fills two blocks and half of a third. The output is whole blocks, 48 bytes, so 8
    // zero bytes, 16 digits, follow the 40.
    std::string out48 = list + std::string(16, '0');
    EXPECT_NE(r.out.find("getMacAddress rc=0 count=40 " + out48 + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("getMacAddress rc=5 count=238 \n"), std::string::npos);  // 48 bytes do not fit 32
    std::vector<std::string> blocks;
    for (const auto& l : Log("HBRIDGECommand")) blocks.push_back(Arg(l, "data"));
    // The first request asks for no data and learns the length; then come 16, 16 and 8 bytes at 0,
    // 0x10 and 0x20. The last entry belongs to the second call, which stops after the length
    // because its buffer is too small.
    EXPECT_EQ(blocks, (std::vector<std::string>{"00da00000000", "00da00000010", "00da00001010", "00da00002008",
                                                "00da00000000"}));

    // Refuses the second block alone, by its exact data bytes.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=c1", "1", "data=00da00001010"});
    r = Driver({"getMacAddress"});
    // The failure is reported with 11, but the count and the 16 bytes of the first block are
    // already filled in, so a caller must go by the code and not by the data.
    EXPECT_NE(r.out.find("getMacAddress rc=11 count=40 " + list.substr(0, 32) + "\n"), std::string::npos) << r.out;
    Kivctl({"state", "set", "oem.maclist", ""});
    r = Driver({"getMacAddress"});
    // An empty list is a success with count 0, not an error.
    EXPECT_NE(r.out.find("getMacAddress rc=0 count=0 \n"), std::string::npos) << r.out;
}

}  // namespace
