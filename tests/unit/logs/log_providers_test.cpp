// The event-log accessors, the message-log, log-record and sensor providers
// through the client table of a started object manager over the host
// library stand-in, and the listing's severity texts over a fake client table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commonlog.h"
#include "family_fixture.h"
#include "../objmgr/instance.h"
#include "log_providers.h"
#include "map.h"
#include "mempool.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "proc.hpp"
#include "sel.h"
#include "syscore.h"

namespace {

// A critical event (upper critical temperature) of entry `id`, stamped `time`.
std::string SelRecord(unsigned id, uint32_t time)
{
    // The record is 16 bytes written as 32 hex digits, and the last place holds the terminator.
    char text[33];
    // Id and time go in low byte first, so id 1 at 0x4B4B2C1D starts as 0100021d2c4b4b; the casts
    // by mask keep each byte to two digits.
    std::snprintf(text, sizeof text, "%02x%02x02%02x%02x%02x%02x330004013001090000", id & 0xFF, (id >> 8) & 0xFF,
                  time & 0xFF, (time >> 8) & 0xFF, (time >> 16) & 0xFF, time >> 24);
    return text;
}

// Property, Clear and Record leave their results in value, status and buffer, so a test has to
// look at them before its next call overwrites them. The helpers return the client's status
// unchecked, which lets the tests expect refusals as well as successes.
class LogProviders : public families::FamilyTest, protected testsupport::ObjMgrClient {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
        // A fatal failure inside a helper returns only from that helper; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(AUTH_ADMINISTRATOR));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the object manager stops while g_pKivIpmi
        // still points at a table, and only then is the pointer cleared.
        StopObjMgr();
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }
    void SeedSel(unsigned count, uint32_t time = 0x4B4B2C1D)
    {
        // One command adds the whole batch, with ids counted from 1 again on each call, so two
        // calls of SeedSel(1) both send a record of id 1.
        std::vector<std::string> args{"sel", "add"};
        for (unsigned i = 1; i <= count; ++i) args.push_back(SelRecord(i, time));
        Kivctl(args);
    }
    CIM_STATUS Property(const char* path, const char* name, uint16_t size = 64)
    {
        // The buffer is exactly as long as the size passed on, and zeroed so that text from an
        // earlier read cannot satisfy a later check.
        value.assign(size, '\0');
        return client->getProperty(handle, path, name, size, value.data());
    }
    CIM_STATUS Clear(const char* path)
    {
        // A value no test expects, so a status word the method never wrote is not mistaken for 0,
        // success.
        status = 99;
        return client->invokeMethod(handle, path, "Clear", nullptr, 0, nullptr, &status, nullptr);
    }
    CIM_STATUS Record(const std::string& path)
    {
        // The instance is set up anew in the shared buffer before each read, and Field then looks
        // up properties in those same bytes.
        ObjMgrInstance* i = client->initInstance(buffer, sizeof buffer);
        return client->getInstance(handle, path.c_str(), nullptr, i);
    }
    std::string Field(const char* name)
    {
        // Building a std::string from a null pointer is undefined, so an absent property becomes a
        // text that tests can compare with.
        const char* v = client->instanceGetPropertyValue(reinterpret_cast<ObjMgrInstance*>(buffer), name);
        return v != nullptr ? v : "<none>";
    }

    std::vector<char> value;
    uint32_t status = 0;
    // Used as an ObjMgrInstance through casts, hence the alignment that a plain byte array would
    // not promise.
    alignas(4) unsigned char buffer[1024];
};

TEST_F(LogProviders, SelAccessorsNumberFromOne)
{
    SeedSel(3);
    // The count starts at 9 so that the 0 expected after the clear must have been written by the
    // accessor.
    uint16_t next = 0, count = 9;
    char description[SEL_DESCRIPTION_SIZE], stamp[SEL_TIMESTAMP_SIZE];
    uint8_t severity = 0, raw[SEL_RECORD_SIZE];
    ASSERT_EQ(SelGet(1, &next, description, sizeof description, stamp, sizeof stamp, &severity, raw), SYSCORE_OK);
    // Entry 1 is asked of the host library as index 0, and the next value of 1 is the following
    // entry in that zero-based count.
    EXPECT_EQ(next, 1);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(severity, 4);
    EXPECT_EQ(Values("HBRIDGEGetSELEntryByIndex", {"index"}), (std::vector<std::string>{"0000"}));
    ASSERT_EQ(SelGet(3, &next, description, sizeof description, stamp, sizeof stamp, &severity, raw), SYSCORE_OK);
    // Entry 3 is the last of the three, so next carries the end mark 0xFFFF instead of an index.
    EXPECT_EQ(next, 0xFFFF);
    // Just outside the range 1 to 3 on both sides: there is no entry 0, and 4 is one past the end.
    EXPECT_EQ(SelGet(0, &next, description, sizeof description, stamp, sizeof stamp, &severity, raw), SYSCORE_FAILED);
    EXPECT_EQ(SelGet(4, &next, description, sizeof description, stamp, sizeof stamp, &severity, raw), SYSCORE_FAILED);
    // Emptied so that the check below sees only what the call with a null severity caused: the
    // argument is refused before the host library is reached.
    ClearLog();
    EXPECT_EQ(SelGet(1, &next, description, sizeof description, stamp, sizeof stamp, nullptr, raw),
              SYSCORE_BAD_ARGUMENT);
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(SelGetData(2, raw, &next), SYSCORE_OK);
    EXPECT_EQ(raw[0], 2);
    ASSERT_EQ(SelClear(), SYSCORE_OK);
    ASSERT_EQ(SelGetNumberOfEntries(&count), SYSCORE_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(LogProviders, MessageLogCountsAndClears)
{
    SeedSel(5);
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "NumRecords"), CIM_OK);
    EXPECT_STREQ(value.data(), "5");
    // The text "5" needs two bytes with its terminator, so a size of 1 is one short.
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "NumRecords", 1), CIM_BUFFER_TOO_SMALL);
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "Other"), CIM_NO_SUCH_PROPERTY);
    // An unknown log name fails a property read but is an invalid parameter to Clear. A wrong key
    // name or a surplus key is an invalid parameter even when the log name is known.
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=FOO", "NumRecords"), CIM_FAILED);
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Label=SEL", "NumRecords"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL,Extra=1", "NumRecords"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Clear("OEM_QARN_MessageLog.Name=FOO"), CIM_INVALID_PARAMETER);

    // The trace log cannot be cleared here: the accessor's 2 in the status word.
    EXPECT_EQ(Clear("OEM_QARN_MessageLog.Name=TRACELOG"), CIM_OK);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(client->invokeMethod(handle, "OEM_QARN_MessageLog.Name=SEL", "Wipe", nullptr, 0, nullptr, &status,
                                   nullptr),
              CIM_INVALID_PARAMETER);

    // Every administrator right except the one to clear logs, which shows that this single bit
    // decides. The empty call list below proves the refusal came before the host library was
    // asked.
    Rights(AUTH_ADMINISTRATOR & ~AUTH_CLEAR_LOGS);
    ClearLog();
    EXPECT_EQ(Clear("OEM_QARN_MessageLog.Name=SEL"), CIM_ACCESS_DENIED);
    EXPECT_TRUE(Calls("HBRIDGEClearSEL").empty());
    Rights(AUTH_ADMINISTRATOR);
    EXPECT_EQ(Clear("OEM_QARN_MessageLog.Name=SEL"), CIM_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "NumRecords"), CIM_OK);
    EXPECT_STREQ(value.data(), "0");

    // A refused clear is reported once, never sent again.
    SeedSel(1);
    // Without this, the successful clear above would be counted along with the refused one.
    ClearLog();
    Fault("HBRIDGEClearSEL", "cc=c1");
    EXPECT_EQ(Clear("OEM_QARN_MessageLog.Name=SEL"), CIM_OK);
    // The method call itself succeeds; the failure travels in the status word, so a caller has to
    // check both.
    EXPECT_EQ(status, static_cast<uint32_t>(SYSCORE_FAILED));
    EXPECT_EQ(Calls("HBRIDGEClearSEL").size(), 1u);
}

TEST_F(LogProviders, RefusedCountIsAFailureNotZero)
{
    SeedSel(2);
    // The fault hits one attach only, which is why the second read succeeds. Two entries are
    // seeded so that a count of 0 would be plainly wrong.
    Fault("HBRIDGESELCacheAttach", "status=1");
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "NumRecords"), CIM_FAILED);
    // The next operation attaches again.
    EXPECT_EQ(Property("OEM_QARN_MessageLog.Name=SEL", "NumRecords"), CIM_OK);
    EXPECT_STREQ(value.data(), "2");
}

TEST_F(LogProviders, LogRecordKeysAndStamps)
{
    // A time of 12 is shown as a boot text instead of a date, while the second entry has the
    // default time and gets a real date. In LogData the 12 appears as 0x0c 0x00 0x00 0x00 after
    // the type byte 0x02.
    SeedSel(1, 12);
    SeedSel(1);
    ASSERT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=1"), CIM_OK);
    EXPECT_EQ(Field("Timestamp"), "<System Boot>");
    EXPECT_EQ(Field("Severity"), "4");
    EXPECT_EQ(Field("Source"), "system");
    EXPECT_EQ(Field("LogData"),
              "0x01 0x00 0x02 0x0c 0x00 0x00 0x00 0x33 0x00 0x04 0x01 0x30 0x01 0x09 0x00 0x00");
    ASSERT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=1,TimestampFormat=YYYYMMDDHHMMSS"), CIM_OK);
    EXPECT_EQ(Field("Timestamp"), "System Boot");
    ASSERT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=2"), CIM_OK);
    EXPECT_EQ(Field("Timestamp"), "01/11/2010 13:48:13");
    ASSERT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=2,TimestampFormat=YYYYMMDDHHMMSS"), CIM_OK);
    // The same 0x4B4B2C1D, or 1263217693 seconds, that reads 01/11/2010 13:48:13 without the
    // format key.
    EXPECT_EQ(Field("Timestamp"), "20100111134813.000000");

    // RecordNum is required and TimestampFormat may be left out, but a fourth key is refused.
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=1,TimestampFormat=YYYYMMDDHHMMSS,X=1"),
              CIM_INVALID_PARAMETER);
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=3"), CIM_INVALID_PARAMETER);
    // Read in 16 bits, 65537 would have served record 1.
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=SEL,RecordNum=65537"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=FOO,RecordNum=1"), CIM_FAILED);
    // The class installs no other operation.
    EXPECT_EQ(Property("OEM_QARN_LogRecord.LogName=SEL,RecordNum=1", "Timestamp"), CIM_NOT_SUPPORTED);
}

TEST_F(LogProviders, KivlogRecordTakesTheLineFields)
{
    testsupport::TempDir files;
    const std::string path = files.file("kivlog.txt");
    // The 2009 after the source is dropped: it shows up in neither the timestamp nor the
    // description.
    std::ofstream(path, std::ios::binary) << "Jan 15 10:20:30 kivhost kernel: 2009 eth0 link up\n";
    Kivctl({"kivlog", "set", "--file", path});
    ASSERT_EQ(Record("OEM_QARN_LogRecord.LogName=KIVLOG,RecordNum=1"), CIM_OK);
    EXPECT_EQ(Field("Timestamp"), "Jan 15 10:20:30");
    EXPECT_EQ(Field("Source"), "kernel");
    // A text line carries no severity, so 255 stands in, the value for which the listing prints no
    // severity at all. There are no raw bytes either, hence the missing LogData.
    EXPECT_EQ(Field("Severity"), "255");
    EXPECT_EQ(Field("Description"), "eth0 link up");
    EXPECT_EQ(Field("LogData"), "<none>");
    EXPECT_EQ(Record("OEM_QARN_LogRecord.LogName=KIVLOG,RecordNum=2"), CIM_INVALID_PARAMETER);
}

TEST_F(LogProviders, SensorsAreNeverReported)
{
    // A well-formed key gets as far as the answer that there is nothing to report, while a
    // malformed one is rejected as a parameter.
    EXPECT_EQ(Record("OEM_QARN_Sensor.Index=1"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(Property("OEM_QARN_Sensor.Index=1", "Name"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(Record("OEM_QARN_Sensor.Index=x"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Record("OEM_QARN_Sensor.Number=1"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Record("OEM_QARN_Sensor.Index=1,Other=2"), CIM_INVALID_PARAMETER);
    // The same path that gave no such property above is now denied, so the rights are checked
    // before that answer is given.
    Rights(0);
    EXPECT_EQ(Record("OEM_QARN_Sensor.Index=1"), CIM_ACCESS_DENIED);
}

// ---- The listing's texts over a fake client table -----------------------------------

const char* g_severity = "7";

CIM_STATUS FakeGetProperty(ObjMgrHandle*, const char*, const char*, uint16_t size, char* out)
{
    // Any property reads as "1", which makes the listing see a log of one record.
    std::snprintf(out, size, "1");
    return CIM_OK;
}
CIM_STATUS FakeGetInstance(ObjMgrHandle*, const char*, const char*, ObjMgrInstance* instance)
{
    ObjMgrInstanceAddProperty(instance, "RecordNum", "1");
    ObjMgrInstanceAddProperty(instance, "Severity", g_severity);
    ObjMgrInstanceAddProperty(instance, "Description", "event");
    return CIM_OK;
}

std::string List(const char* severity, std::vector<const char*> words)
{
    g_severity = severity;
    // Slots not set here stay null, so a listing that starts using another client call needs it
    // added. The two instance functions are the real ones, matching the real
    // ObjMgrInstanceAddProperty in the fake.
    ClientInterfaceTable fake{};
    fake.getProperty = FakeGetProperty;
    fake.getInstance = FakeGetInstance;
    fake.initInstance = ObjMgrInitInstance;
    fake.instanceGetPropertyValue = ObjMgrInstanceGetPropertyValue;
    KorvexExecutionContext context{};
    context.clientInterface = &fake;
    context.interfaceId = 1;
    // The command's own name takes the first place, as in argv; the vector is a copy, so the
    // caller's words are untouched.
    words.insert(words.begin(), "getsel");
    testing::internal::CaptureStdout();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(KorvexGetlog(&context, static_cast<int>(words.size()), const_cast<char**>(words.data()), "SEL"), 0);
    return testing::internal::GetCapturedStdout();
}

TEST(LogListing, SeverityTexts)
{
    const struct {
        const char* severity;
        const char* line;
    } cases[] = {{"7", "Severity:    Unknown\n"}, {"0", "Severity:    Unknown\n"},
                 {"1", "Severity:    Informational\n"}, {"3", "Severity:    Non-Critical\n"},
                 {"5", "Severity:    Non-Recoverable\n"}, {"44", "Severity:    Unknown\n"}};
    for (const auto& c : cases) {
        EXPECT_NE(List(c.severity, {}).find(c.line), std::string::npos) << c.severity;
    }
    // 255 drops the whole severity line, and in the one-line form the leading word, whereas 7
    // still prints Unknown in both.
    EXPECT_EQ(List("255", {}).find("Severity"), std::string::npos);
    EXPECT_EQ(List("7", {"-o"}), "Unknown event\n");
    EXPECT_EQ(List("255", {"-o"}), "event\n");
}

}  // namespace
