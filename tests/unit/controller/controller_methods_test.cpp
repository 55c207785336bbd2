// OEM_QARN_KIV and OEM_QARN_System methods, the controller's clock, the
// firmware update's progress and the Kiv's logs through the client table
// (operations 8 and 10) of a started object manager, over the host library
// stand-in; what reached the Kiv is read from the request log.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "family_fixture.h"
#include "fwupdate.h"
#include "kivext.h"
#include "logs.h"
#include "map.h"
#include "methods.h"
#include "registration.h"
#include "mempool.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "proc.hpp"
#include "syscore.h"
#include "system.h"

namespace {

using families::Call;

// Names under which the request log files reads and writes of extended configuration. Calls,
// Values and Fault all select by them, so a spelling that differs would make an "is empty" check
// pass for nothing.
constexpr const char* kGet = "HBRIDGEGetKIVExtendedConfigParameter";
constexpr const char* kSet = "HBRIDGESetKIVExtendedConfigParameter";

// Joins two halves: FamilyTest supplies the controller handle T(), the seeds, faults and request
// log, and ObjMgrClient supplies the client table through which the methods are invoked. A test
// calls through the table and then checks the log or the stored values.
class Methods : public families::FamilyTest, protected testsupport::ObjMgrClient {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        // The methods reach the controller through this global, so it is set before the object
        // manager starts and cleared only after it has stopped.
        g_pKivIpmi = T();
        // Update progress and the service tag outlive a single test in the process. Without these
        // two resets, SystemInformationProperties could find an express service code before it has
        // read any tag.
        KivFwUpdateResetProgress();
        SystemForgetServiceTag();
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(AUTH_ADMINISTRATOR));
    }
    void TearDown() override
    {
        StopObjMgr();
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }

    CIM_STATUS Invoke(const char* cls, const char* method, const char* input = nullptr, uint32_t outSize = 0)
    {
        // The buffer is zeroed and at least one byte long, so Out() yields an empty string even
        // when no output was asked for.
        output.assign(outSize ? outSize : 1, '\0');
        // 99 is a marker: a call that never writes the method status cannot be mistaken for one
        // that answered 0.
        status = 99;
        return client->invokeMethod(handle, cls, method, input, outSize, outSize ? output.data() : nullptr, &status,
                                    nullptr);
    }
    CIM_STATUS Kiv(const char* method, const char* input = nullptr, uint32_t outSize = 0)
    {
        return Invoke("OEM_QARN_KIV", method, input, outSize);
    }
    // Stops at the first NUL, so it relies on the method leaving one within outSize.
    std::string Out() const { return output.data(); }

    // "token/index/frame" of every extended-configuration write.
    std::vector<std::string> Writes() const { return Values(kSet, {"token", "index", "frame"}); }
    // Reads of a token's header (offset 0).
    size_t HeaderReads(const std::string& token, const std::string& index = "00") const
    {
        size_t n = 0;
        // A record read in several pieces has later offsets too; counting offset 0000 alone gives
        // one per record read. Token and index are compared as the log's hex text, not as numbers.
        for (const Call& c : Calls(kGet))
            if (c["token"] == token && c["index"] == index && c["offset"] == "0000") ++n;
        return n;
    }

    std::vector<char> output;
    uint32_t status = 0;
};

// ---- Actions -----------------------------------------------------------------------

TEST_F(Methods, ResetWritesItsActionOnceAndOnlyWithTheRight)
{
    EXPECT_EQ(Kiv("Reset"), CIM_OK);
    EXPECT_EQ(status, 0u);
    // The last byte of the frame is the action code, here 01, the same value the controller then
    // holds as action.last.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"14/00/060001010001"}));
    EXPECT_EQ(Stored("action.last"), "01");

    ClearLog();
    // Takes away the write right alone, so the refusal can come from nothing else.
    Rights(AUTH_ADMINISTRATOR & ~AUTH_WRITE);
    EXPECT_EQ(Kiv("Reset"), CIM_ACCESS_DENIED);
    // A record without authority is refused, never served with every right.
    ProviderRecord bare = *MeGetRegistration(0);
    // Only the local copy loses its authority; registered record 0 keeps its own for the calls
    // that follow.
    bare.authContext = nullptr;
    uint32_t word = 99;
    EXPECT_EQ(MeKivInvokeMethod(&bare, "OEM_QARN_KIV", "Reset", nullptr, 0, nullptr, &word, nullptr),
              CIM_ACCESS_DENIED);
    EXPECT_TRUE(Writes().empty());

    Rights(AUTH_ADMINISTRATOR);
    // The controller's refusal comes back in the method status while the invocation itself stays
    // CIM_OK. A retry would show up as a second logged write.
    Fault(kSet, "cc=CB", 1, {"token=14"});
    EXPECT_EQ(Kiv("Reset"), CIM_OK);
    EXPECT_EQ(status, SYSCORE_FAILED);
    EXPECT_EQ(Writes().size(), 1u) << "an action is never sent again";
}

TEST_F(Methods, ActionsByCode)
{
    EXPECT_EQ(Kiv("ResetConfiguration"), CIM_OK);
    EXPECT_EQ(status, 0u);
    // Puts a non-empty file in place as the core dump; otherwise the check below that it was
    // emptied would prove nothing.
    Kivctl({"coredump", "set", "--file", "/proc/self/cmdline"});
    EXPECT_EQ(Kiv("DeleteCoredump"), CIM_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"14/00/060001010004", "14/00/060001010006"}));
    EXPECT_EQ(Stored("extcfg/group.21.2"), "\"\"") << "the core dump emptied";

    ClearLog();
    // The method takes no input, so even a well-formed Name=value pair is refused, and before any
    // write.
    EXPECT_EQ(Kiv("DeleteCoredump", "Now=1"), CIM_INVALID_PARAMETER);
    // Three refusals that differ: 5 is out of range and fails in the method status, a missing
    // Index is not supported, and 260 is an invalid parameter. 260 is 256 + 4, so storing it in
    // one byte would quietly send a mail for alert 4.
    EXPECT_EQ(Kiv("TestEmail", "Index=5"), CIM_OK);
    EXPECT_EQ(status, SYSCORE_FAILED);
    EXPECT_EQ(Kiv("TestEmail"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(Kiv("TestEmail", "Index=260"), CIM_INVALID_PARAMETER) << "never cut to alert 4";
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Kiv("TestEmail", "Index=4"), CIM_OK);
    // The alert number travels as the index of the write (04), not inside the frame, whose last
    // byte is action code 09.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"14/04/060001010009"}));
    EXPECT_EQ(Kiv("NoSuchMethod"), CIM_NOT_SUPPORTED);
}

// ---- The controller's clock ----------------------------------------------------------

TEST_F(Methods, KivTimeAsADate)
{
    // Clock value 0 is the Unix epoch, so every expected text is known. The default form and
    // Format=UTC must agree.
    Kivctl({"sel", "time", "0"});
    EXPECT_EQ(Kiv("GetKivTime", nullptr, 255), CIM_OK);
    EXPECT_EQ(Out(), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(Kiv("GetKivTime", "Format=UTC", 255), CIM_OK);
    EXPECT_EQ(Out(), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(Kiv("GetKivTime", "Format=YYYYMMDDHHMMSS", 255), CIM_OK);
    EXPECT_EQ(Out(), "19700101000000.000000");
    // 255 bytes is the smallest output size accepted; one less is refused however short the text
    // would be.
    EXPECT_EQ(Kiv("GetKivTime", nullptr, 254), CIM_NOT_SUPPORTED);
    EXPECT_EQ(Kiv("GetKivTime", "Format=x", 255), CIM_NOT_SUPPORTED);

    char out[26];
    // The text has 24 characters and would fit in 25 bytes with its NUL, yet the property wants
    // 26, the size of the C library's date text, which also has a newline. The value itself comes
    // without that newline.
    EXPECT_EQ(client->getProperty(handle, "OEM_QARN_KIV", "KivTime", 25, out), CIM_INVALID_PARAMETER);
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_KIV", "KivTime", 26, out), CIM_OK);
    EXPECT_STREQ(out, "Thu Jan  1 00:00:00 1970");

    // 1797407740 is 20803 days and 28540 seconds: 16 December 2026, and 7 h 55 min 40 s into that
    // day.
    Kivctl({"sel", "time", "1797407740"});
    ASSERT_EQ(Kiv("GetKivTime", "Format=YYYYMMDDHHMMSS", 255), CIM_OK);
    EXPECT_EQ(Out(), "20261216075540.000000");
}

// ---- Firmware update -------------------------------------------------------------------

struct Progress {
    // Entries have the form state:done:total, and GetFirmwareUpdateStatus turns them into the
    // Status and PercentComplete of text. The method status is checked separately, as it does not
    // follow from the text.
    std::vector<std::string> script;
    std::string text;
    uint32_t status;
};

TEST_F(Methods, ProgressOfAnUpdateFromTftp)
{
    // 50 of 200 gives 25 percent. In the second case 3000000000 fits in 32 bits but a hundred
    // times that does not, so the percentage needs wider arithmetic to give 75. A finished update
    // reports 100 although its total is 0, which must not be divided by; the last case reports 0
    // despite 1 of 2.
    const Progress cases[] = {
        {{"0x40060004:50:200"}, "Status=4,PercentComplete=25", 1},
        {{"0x40060004:3000000000:4000000000"}, "Status=4,PercentComplete=75", 1},
        {{"0x40060006:0:0"}, "Status=5,PercentComplete=100", 1},
        {{"0x40060010:1:2"}, "Status=8,PercentComplete=0", 0},
    };
    for (const Progress& p : cases) {
        std::vector<std::string> args{"fwupdate", "script"};
        args.insert(args.end(), p.script.begin(), p.script.end());
        Kivctl(args);
        // The script begins to play only once an update has been started, so each case starts one
        // before reading.
        ASSERT_EQ(Kiv("UpdateFirmwareFromTFTP", "IpAddress=192.0.2.9,SourcePath=/fw,SID=0"), CIM_OK);
        ASSERT_EQ(status, 0u);
        EXPECT_EQ(Kiv("GetFirmwareUpdateStatus", nullptr, 256), CIM_OK);
        EXPECT_EQ(Out(), p.text) << p.script[0];
        EXPECT_EQ(status, p.status) << p.script[0];
    }
    // The status needs an output size of at least 256, although its text is far shorter.
    EXPECT_EQ(Kiv("GetFirmwareUpdateStatus", nullptr, 255), CIM_NOT_SUPPORTED);

    // After a failed read the text still says Status=0, which is also a genuine state (see the
    // next test). Only the method status tells the two apart, so callers must look at it.
    Fault(kGet, "cc=c1", 1, {"token=f1"});
    EXPECT_EQ(Kiv("GetFirmwareUpdateStatus", nullptr, 256), CIM_OK);
    EXPECT_EQ(status, SYSCORE_FAILED) << "a failed read is not a state";
    EXPECT_EQ(Out(), "Status=0,PercentComplete=0");
}

TEST_F(Methods, ScriptStepsOnePerReadAndStartsWithTheUpdate)
{
    Kivctl({"fwupdate", "script", "0x40060001:0:0", "0x40060004:1:4", "0x40060006:4:4"});
    // Reading before the start answers state 7 and uses up no entry: the first entry still appears
    // in the loop below.
    ASSERT_EQ(Kiv("GetFirmwareUpdateStatus", nullptr, 256), CIM_OK);
    EXPECT_EQ(Out(), "Status=7,PercentComplete=0") << "no update before action 14";
    ASSERT_EQ(Kiv("UpdateFirmwareFromTFTP", "IpAddress=192.0.2.9,SourcePath=/fw"), CIM_OK);
    std::vector<std::string> seen;
    // Four reads over three entries: the last entry repeats, so polling after the end keeps
    // reporting a finished update. 1 of 4 is the 25 percent in the middle.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Kiv("GetFirmwareUpdateStatus", nullptr, 256), CIM_OK);
        seen.push_back(Out());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Status=0,PercentComplete=0", "Status=4,PercentComplete=25",
                                              "Status=5,PercentComplete=100", "Status=5,PercentComplete=100"}));
}

TEST_F(Methods, RollbackIsWrittenOnce)
{
    // Despite its name the method changes the controller: it sends one write of token f1 and
    // leaves the output empty.
    EXPECT_EQ(Kiv("GetFirmwareUpdateRollback", nullptr, 256), CIM_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Out(), "");
    auto writes = Calls(kSet);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["token"], "f1");
    EXPECT_EQ(writes[0]["length"], "0006");
    EXPECT_EQ(Stored("fwupdate.rollback"), "01");

    ClearLog();
    // After a timeout nobody knows whether the write arrived, so repeating it could roll back
    // twice. The failure is reported instead.
    Fault(kSet, "timeout", 1, {"token=f1"});
    EXPECT_EQ(Kiv("GetFirmwareUpdateRollback", nullptr, 256), CIM_OK);
    EXPECT_EQ(status, SYSCORE_FAILED);
    EXPECT_EQ(Calls(kSet).size(), 1u) << "a rollback that may have reached the Kiv is not repeated";
}

TEST_F(Methods, UpdateFromTftpStoresAddressAndPathThenActs)
{
    ASSERT_EQ(Kiv("UpdateFirmwareFromTFTP", "IpAddress=192.0.2.9,SourcePath=/fw,SID=0"), CIM_OK);
    EXPECT_EQ(status, 0u);
    auto writes = Calls(kSet);
    // The order matters: address, then path, then the action that starts the update, which has to
    // find both already stored.
    ASSERT_EQ(writes.size(), 3u);
    // Every field position travels; only the masked one carries its text.
    EXPECT_EQ(writes[0]["token"], "10");
    EXPECT_EQ(writes[0]["frame"], "1800014000" "00" "00" "00" "00000000" "00" "00" "093139322e302e322e39");
    EXPECT_EQ(writes[1]["frame"], "1200011000" "00" "00" "00" "00000000" "032f6677" "00" "00");
    EXPECT_EQ(writes[2]["token"], "14");
    EXPECT_EQ(writes[2]["frame"], "06000101000e");

    ClearLog();
    // The all-zero address means that no server is set, so it is refused before either setting is
    // written.
    EXPECT_EQ(Kiv("UpdateFirmwareFromTFTP", "IpAddress=0.0.0.0,SourcePath=/fw"), CIM_INVALID_PARAMETER);
    EXPECT_TRUE(Calls(kSet).empty());
    // Only what the address object takes is stored: a text too long for
    // it, or a host name, is refused before anything is written.
    for (const std::string& address : {std::string(40, '1'), std::string("tftp.example.com")}) {
        const std::string input = "IpAddress=" + address + ",SourcePath=/fw";
        EXPECT_EQ(Kiv("UpdateFirmwareFromTFTP", input.c_str()), CIM_INVALID_PARAMETER) << address;
        EXPECT_TRUE(Calls(kSet).empty()) << "no path stored, no action";
    }

    // Without input: the stored settings.
    ClearLog();
    // Depends on the first call of this test having stored an address and a path. The refused
    // calls in between left them alone, and the same three writes follow.
    EXPECT_EQ(Kiv("UpdateFirmwareFromTFTP"), CIM_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Calls(kSet).size(), 3u);
}

// ---- The server's power ------------------------------------------------------------------

TEST_F(Methods, ServerPowerActions)
{
    struct Case {
        const char* method;
        const char* input;
        CIM_STATUS answer;
        const char* control;
    } cases[] = {
        {"Reset", nullptr, CIM_OK, "03"},
        {"Reset", "Mode=PowerCycle", CIM_OK, "02"},
        {"Stop", nullptr, CIM_OK, "00"},
        {"Start", nullptr, CIM_OK, "01"},
    };
    for (const Case& c : cases) {
        // Removes the value left by the previous case, so that each check sees the control code
        // sent by its own call.
        Unseed("chassis.control");
        EXPECT_EQ(Invoke("OEM_QARN_System", c.method, c.input), c.answer) << c.method;
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(Stored("chassis.control"), c.control) << c.method;
    }
    Unseed("chassis.control");
    // Input that is not a Name=value pair is invalid, while an unknown method name is not
    // supported.
    EXPECT_EQ(Invoke("OEM_QARN_System", "Reset", "Foo"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Invoke("OEM_QARN_System", "Reboot"), CIM_NOT_SUPPORTED);
    // Power actions need a right of their own; every other administrator right together is not
    // enough.
    Rights(AUTH_ADMINISTRATOR & ~AUTH_POWER);
    EXPECT_EQ(Invoke("OEM_QARN_System", "Start"), CIM_ACCESS_DENIED);
    EXPECT_EQ(Stored("chassis.control"), "<absent>") << "nothing sent";
}

TEST_F(Methods, SystemInformationProperties)
{
    // A length byte of 7 followed by the ASCII codes of "ABC1234".
    Seed("sysinfo.197.0.0", "07" "41424331323334");
    char out[300];
    // The code is worked out from the remembered service tag and does not fetch it, so the order
    // of these three reads matters: empty, then the tag, then the code.
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "ExpressSvcCode", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "") << "no service tag read yet";
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "ServiceTag", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "ABC1234");
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "ExpressSvcCode", sizeof out, out), CIM_OK);
    // The tag read as a base 36 number, with A = 10, B = 11 and C = 12: 10 * 36^6 + 11 * 36^5 + 12
    // * 36^4 + 1 * 36^3 + 2 * 36^2 + 3 * 36 + 4 = 22453156048. It does not fit in 32 bits.
    EXPECT_STREQ(out, "22453156048");
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "HostName", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "kivhost");
    // The stand-in's list: LAN port index 1, iSCSI port index 2.
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "Eth2Mac", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "02:4B:49:56:10:01");
    // Property names count from 1 and port indexes from 0: Eth2 is index 1, iSCSI3 is index 2, and
    // Eth1 asks for index 0, which the list lacks. A missing port reads as "N/A", not as an error.
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "Eth1Mac", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "N/A");
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_System", "iSCSI3", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "02:4B:49:56:10:02");
}

TEST_F(Methods, SnmpAndGenericMethods)
{
    EXPECT_EQ(Invoke("OEM_QARN_SNMP", "Start"), CIM_OK);
    // Method names are matched with regard to case.
    EXPECT_EQ(Invoke("OEM_QARN_SNMP", "start"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(Invoke("OEM_QARN_ConsoleRedirection", "Other"), CIM_NOT_SUPPORTED);
    Rights(AUTH_ADMINISTRATOR & ~AUTH_READ);
    EXPECT_EQ(Invoke("OEM_QARN_ConsoleRedirection", "Post_vKVM_disable", "1"), CIM_ACCESS_DENIED);
}

// ---- Controller records ----------------------------------------------------------------

TEST_F(Methods, ControllerInformationIsReadOncePerProcess)
{
    KivInfo first{}, second{};
    ASSERT_EQ(getKivInfo(T(), &first), 0u);
    EXPECT_EQ(std::string(first.name, first.nameLen), "KIV");
    // Taken after the first call, so it does not matter whether an earlier test had already filled
    // the cache.
    size_t reads = HeaderReads("0f");
    // A write to another group falls between the two reads, to show that it does not make the
    // information be read again.
    KivTimeZoneGroup zone{-60, 0};
    ASSERT_EQ(setKivTimeZoneGroup(T(), 1, &zone), 0u);
    ASSERT_EQ(getKivInfo(T(), &second), 0u);
    EXPECT_EQ(HeaderReads("0f"), reads);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);

    KivFwUpdate update{};
    update.tftpAddressLen = 41;
    // Fills the whole buffer so that the length alone decides: 41 is refused before anything is
    // sent, 40 is accepted. This call does not judge whether the text is an address; the TFTP
    // method does that itself.
    std::memset(update.tftpAddress, '1', sizeof update.tftpAddress);
    ClearLog();
    EXPECT_EQ(setKivFwUpdate(T(), 64, &update), KIVIPMI_INVALID_LENGTH);
    EXPECT_TRUE(Calls(kSet).empty());
    update.tftpAddressLen = 40;
    EXPECT_EQ(setKivFwUpdate(T(), 64, &update), 0u);
    EXPECT_EQ(Calls(kSet).size(), 1u);
}

// ---- Logs ----------------------------------------------------------------------------

class Logs : public Methods {
protected:
    testsupport::TempDir files;
    void Load(const std::string& text)
    {
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of its statement, so the file is complete when Kivctl reads it.
        std::string path = files.file("kivlog.txt");
        std::ofstream(path, std::ios::binary) << text;
        Kivctl({"kivlog", "set", "--file", path});
    }
    uint16_t Count()
    {
        uint16_t n = 0;
        EXPECT_EQ(getKivlogRecordCount(T(), &n), 0u);
        return n;
    }
    std::string Record(uint16_t number)
    {
        // Zeroed so that the record ends in a NUL; a refused number becomes "<refused>" and cannot
        // be confused with an empty record.
        uint8_t r[kKivLogRecordSize] = {};
        if (getKivlogRecord(T(), number, r) != 0) return "<refused>";
        return reinterpret_cast<char*>(r);
    }
};

TEST_F(Logs, AnEmptyLineEndsTheLog)
{
    // The third line is empty, so "c" is never reached. Records are numbered from 1 and keep their
    // newline, which makes 0 and 3 the nearest numbers outside the log.
    Load("a\nb\n\nc\n");
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(Record(1), "a\n");
    EXPECT_EQ(Record(2), "b\n");
    EXPECT_EQ(Record(0), "<refused>");
    EXPECT_EQ(Record(3), "<refused>");
}

TEST_F(Logs, LongLinesAndLongLogs)
{
    // The first line is cut to 255 characters and its other 45 are dropped, not turned into a
    // further record. The last line counts although it has no newline.
    Load(std::string(300, 'x') + "\nnext");
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(Record(1), std::string(255, 'x'));
    EXPECT_EQ(Record(2), "next");
}

TEST_F(Logs, MoreLinesThanTheCacheHoldsAreTracedAsLeftOut)
{
    std::string text;
    // One line more than the 2730 that are kept, so exactly one is left out and named in the
    // trace.
    for (int i = 0; i < 2731; ++i) text += "l\n";
    Load(text);
    std::string trace = Trace([&] { EXPECT_EQ(Count(), 2730u); });
    EXPECT_NE(trace.find("1 left out"), std::string::npos) << trace;
}

TEST_F(Logs, RecordsAskedBeyondTheLog)
{
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "Mar  3 10:00:0" + std::to_string(i % 10) + " kiv app: 2009 line " + std::to_string(i) + "\n";
    Load(text);
    SyscoreLogRecord records[10] = {};
    // In and out: the room in records on entry, the number filled on return. Starting at 8 of 10
    // leaves records 8, 9 and 10, hence 3; it is set again before the second call because the
    // first overwrote it.
    uint16_t count = 10;
    EXPECT_EQ(KivlogGetRecords(8, &count, records), SYSCORE_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(records[0].description, "line 8");
    EXPECT_STREQ(records[0].source, "app");
    EXPECT_STREQ(records[0].severity, "255");
    count = 10;
    EXPECT_EQ(KivlogGetRecords(11, &count, records), SYSCORE_NOT_SUPPORTED);
}

TEST_F(Logs, ClearingTheControllerLogReadsItAgain)
{
    Load("a\nb\n");
    EXPECT_EQ(Count(), 2u);
    uint16_t traced = 0;
    // Fills the trace log's cache as well, so that the end of the test can show that clearing one
    // log leaves the other's cache alone.
    ASSERT_EQ(getKivTracelogRecordCount(T(), &traced), 0u);
    size_t kivlogReads = HeaderReads("15", "01");
    size_t tracelogReads = HeaderReads("15", "03");
    ClearLog();
    EXPECT_EQ(KivlogClear(), SYSCORE_OK);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"14/00/060001010005"}));
    EXPECT_EQ(Count(), 0u);
    ASSERT_EQ(getKivTracelogRecordCount(T(), &traced), 0u);
    // The request log was emptied before the clear, so these count later reads only: one fresh
    // read for the cleared log and none for the trace log.
    EXPECT_EQ(HeaderReads("15", "01"), 1u);
    EXPECT_EQ(HeaderReads("15", "03"), 0u);
    EXPECT_GE(kivlogReads, 1u);
    EXPECT_GE(tracelogReads, 1u);
    EXPECT_EQ(LogClear(SYSCORE_LOG_TRACELOG), SYSCORE_BAD_ARGUMENT);
}

}  // namespace
