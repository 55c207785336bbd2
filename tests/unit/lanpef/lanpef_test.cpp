// The NIC method, IPMI LAN key, key-management profile and event filter
// providers through the client table, with the real accessors of a started
// controller interface table against the host library stand-in: what each
// answers, and what reached the Kiv.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "family_fixture.h"
#include "instance.h"
#include "lanpef.h"
#include "map.h"
#include "mempool.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "syscore.h"
#include "tracelog.h"

namespace families {
namespace {

// An event filter entry as the stand-in keeps it: number, configuration,
// action, policy, severity, ..., sensor type, sensor number, trigger, mask.
std::string Filter(unsigned number, unsigned action, unsigned severity, unsigned type, unsigned trigger)
{
    // The text comes to 42 hex digits, 21 bytes: 24 from the format and 18 zeros. Filter(1, 0x03,
    // 0x10, 0x01, 0x01) begins "018003", that is number 01, configuration 80, action 03, and the
    // tests compare just these six digits. An argument above 0xff would print more than two digits
    // and shift every field after it.
    char hex[64];
    snprintf(hex, sizeof hex, "%02x80%02x01%02xffff%02x01%02xffff", number, action, severity, type, trigger);
    return std::string(hex) + std::string(18, '0');
}

// TEST_F bodies run in classes derived from this one, so they can use the protected helpers here
// and the inherited client members.
class LanPef : public FamilyTest, protected testsupport::ObjMgrClient {
protected:
    // If StartObjMgr fails fatally, SetUp returns at once and the test body is skipped, but
    // TearDown still runs.
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(AUTH_ADMINISTRATOR));
        // The display mapping outlives a single test, so it is dropped here. Otherwise a test
        // could answer from the filters that an earlier one had seeded.
        MePefForgetMappingTable();
    }
    // Undoes SetUp. The stop is an EXPECT and not an ASSERT, so a failed stop still lets the
    // pointer be cleared and the base class clean up.
    void TearDown() override
    {
        MePefForgetMappingTable();
        EXPECT_EQ(StopObjMgr(), CIM_OK);
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }

    // Goes through the client table, as a caller would. Tests that need the provider's own answer
    // call the Me... functions directly instead.
    CIM_STATUS Set(const std::string& path, const char* property, const char* value)
    {
        return client->setProperty(handle, path.c_str(), property, value);
    }
    // Filters 1 and 3 shown, 2 not; the table ends after 3.
    void SeedOneAndThree(unsigned action1 = 0x03)
    {
        // Entry 2 stays hidden, so display index 2 stands for table entry 3. Tests rely on this
        // gap to tell the two numberings apart. The parameter changes the action word of entry 1
        // only.
        Seed("pef.6.1", Filter(1, action1, 0x10, 0x01, 0x01));
        Seed("pef.6.2", Filter(2, 0x01, 0x04, 0x04, 0x01));
        Seed("pef.6.3", Filter(3, 0x01, 0x08, 0x29, 0x6F));
        Unseed("pef.6.4");
    }
    // One string for each write, oldest first, so back() is the latest one. Each starts with the
    // filter number, the configuration byte and the action word.
    std::vector<std::string> PefWrites() { return Values("HBRIDGESetPEFConfiguration", {"data"}); }
};

// ---- Event filters ---------------------------------------------------------------

TEST_F(LanPef, DisplayIndexesCountOnlyTheFiltersUsersSee)
{
    SeedOneAndThree();
    // Display indexes start at 1 and map to entry numbers: 1 to 1, 2 to 3. Zero is the answer for
    // an index without a filter, both past the end and for 0 itself.
    EXPECT_EQ(MePefGetIpmiFilterIndex(1), 1u);
    EXPECT_EQ(MePefGetIpmiFilterIndex(2), 3u);
    EXPECT_EQ(MePefGetIpmiFilterIndex(3), 0u);
    EXPECT_EQ(MePefGetIpmiFilterIndex(0), 0u);
    EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=2", "FilterName"), "Battery Warning Assert Filter");
    // The property repeats the display index of the path, 2, and not the table entry behind it, 3.
    EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=2", "FilterIndex"), "2");
    // The mapping is built once: a filter that turns visible later stays out.
    ClearLog();
    Seed("pef.6.4", Filter(4, 0x01, 0x10, 0x02, 0x01));
    EXPECT_EQ(Get("OEM_QARN_PEF.FilterIndex=3", "FilterName"), CIM_NO_SUCH_PROPERTY);
    // The refusal comes from the mapping alone, with no new read of the table.
    EXPECT_TRUE(Calls("HBRIDGEGetPEFConfiguration").empty());
}

TEST_F(LanPef, FilterKeysAreReadInFull)
{
    SeedOneAndThree();
    // Keys must not be cut to eight bits: 257 would become 1 and 258 would become 2, both of them
    // valid display indexes. A hexadecimal form, another letter case in the key name or a repeated
    // key is refused too, while a leading zero is read as decimal.
    struct {
        const char* path;
        CIM_STATUS expected;
    } cases[] = {
        {"OEM_QARN_PEF.FilterIndex=3", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=257", CIM_NO_SUCH_PROPERTY},   // not filter 1
        {"OEM_QARN_PEF.FilterIndex=258", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=0x1", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=0", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=-1", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.filterindex=1", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=1,FilterIndex=2", CIM_NO_SUCH_PROPERTY},
        {"OEM_QARN_PEF.FilterIndex=01", CIM_OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.path, "FilterEnabled"), c.expected) << c.path;
        // The write is held only to agree with the read on whether the path names a filter. What
        // else it returns for a good path is left open.
        EXPECT_EQ(Set(c.path, "FilterEnabled", "0") == CIM_NO_SUCH_PROPERTY, c.expected != CIM_OK) << c.path;
    }
    // The 9 is a marker. A path with some other key returns CIM_OK without writing the index, so a
    // caller has to give it a value before the call.
    uint8_t index = 9;
    EXPECT_EQ(MePefGetIndexFromObjectPath("OEM_QARN_PEF.Other=1", &index), CIM_OK);
    EXPECT_EQ(index, 9u);   // untouched; the operations then refuse index 0... or 9 above the mapping
    EXPECT_EQ(MePefGetIndexFromObjectPath(nullptr, &index), CIM_INVALID_PARAMETER);
}

TEST_F(LanPef, ActionWordBitsReadAsAlertsAndOneAction)
{
    // Bit 0 is the alert switch and bits 1 to 3 stand for actions 1 to 3. So 0x05 is alerts plus
    // action 2. When several action bits are set the lowest one wins: 0x0E reads as 1 and 0x0C as
    // 2.
    struct {
        unsigned word;
        const char* alerts;
        const char* action;
    } cases[] = {{0x00, "0", "0"}, {0x01, "1", "0"}, {0x03, "1", "1"}, {0x05, "1", "2"},
                 {0x09, "1", "3"}, {0x0E, "0", "1"}, {0x0C, "0", "2"}};
    for (const auto& c : cases) {
        // The mapping dates from the first pass, but the action word is read anew each time, so
        // reseeding is enough to change the answers.
        SeedOneAndThree(c.word);
        EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts"), c.alerts) << c.word;
        EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=1", "FilterAction"), c.action) << c.word;
    }
}

TEST_F(LanPef, SettingTheActionKeepsTheAlertBitAndReplacesTheRest)
{
    SeedOneAndThree(0x03);
    ClearLog();
    // From 0x03 the alert bit 0x01 is kept, bit 0x02 is cleared and action 2 sets 0x04, which
    // gives 0x05.
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterAction", "2"), CIM_OK);
    ASSERT_EQ(PefWrites().size(), 1u);
    EXPECT_EQ(PefWrites()[0].substr(0, 6), "018005");   // alerts kept, reset added, power down dropped
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterAction", "0"), CIM_OK);
    // Action 0 sets no action bit, so just the alert bit is left of the 0x05 written before.
    EXPECT_EQ(PefWrites().back().substr(0, 6), "018001");
    // The key is not a setting.
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterIndex", "2"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(MePefSetProperty(nullptr, "OEM_QARN_PEF.FilterIndex=1", "FilterAction", "1"), CIM_INVALID_PARAMETER);
}

TEST_F(LanPef, AlertSwitchWritesOnlyAChange)
{
    SeedOneAndThree(0x03);
    ClearLog();
    // Word 0x03 already has the alert bit, so there is nothing to change and nothing is sent.
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts", "1"), CIM_OK);
    EXPECT_TRUE(PefWrites().empty());
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts", "0"), CIM_OK);
    ASSERT_EQ(PefWrites().size(), 1u);
    // Only bit 0 is cleared, 0x03 to 0x02, and the chosen action survives.
    EXPECT_EQ(PefWrites()[0].substr(0, 6), "018002");
    EXPECT_EQ(Stored("pef.6.1").substr(0, 6), "018002");
    // The stored word is now 0x02, so a second switch-off finds no change and the count of writes
    // stays at 1.
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts", "0"), CIM_OK);
    EXPECT_EQ(PefWrites().size(), 1u);
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts", "1"), CIM_OK);
    EXPECT_EQ(PefWrites().back().substr(0, 6), "018003");
}

TEST_F(LanPef, ReadingsTheKivRefusesAreFailures)
{
    SeedOneAndThree();
    // This read has to come before the fault. Otherwise the refusals would hit the building of the
    // mapping and not the property reads tested below.
    EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=1", "FilterEnabled"), "1");   // the mapping is built
    // The three refusals are for the two reads below and for the read that the alert switch makes
    // before it writes.
    Fault("HBRIDGEGetPEFConfiguration", "cc=c1", 3);
    EXPECT_EQ(Get("OEM_QARN_PEF.FilterIndex=1", "FilterName"), CIM_FAILED);
    EXPECT_EQ(Get("OEM_QARN_PEF.FilterIndex=1", "FilterAction"), CIM_FAILED);
    ClearLog();
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "EnableAlerts", "0"), CIM_FAILED);
    // Without the current word the switch cannot know the action bits to keep, so it must not
    // write at all.
    EXPECT_TRUE(PefWrites().empty());
    // Refused writes are reported, and sent once.
    Fault("HBRIDGESetPEFConfiguration", "cc=c1", 2);
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterAction", "3"), CIM_FAILED);
    // Two refusals are armed but one call is expected, so a second attempt would show up here.
    EXPECT_EQ(Calls("HBRIDGESetPEFConfiguration").size(), 1u);
    // No row: nothing to read or write.
    EXPECT_EQ(Get("OEM_QARN_PEF.FilterIndex=1", "NoSuchRow"), CIM_NO_SUCH_PROPERTY);
    // FilterName is a row that can be read but has no setter, which gives CIM_FAILED and not the
    // answer for an unknown name.
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterName", "x"), CIM_FAILED);
    // The key value is not provided here: an empty text, so that config can
    // learn from the read that the index names a filter.
    EXPECT_EQ(Value("OEM_QARN_PEF.FilterIndex=1", "FilterKeyValue"), "");
}

TEST_F(LanPef, RightsAreTestedBeforeTheKivIsAsked)
{
    SeedOneAndThree();
    ClearLog();
    // The write right does not include reading, and below the read right does not include writing.
    Rights(AUTH_WRITE);
    EXPECT_EQ(Get("OEM_QARN_PEF.FilterIndex=1", "FilterName"), CIM_ACCESS_DENIED);
    EXPECT_EQ(Instance("OEM_QARN_PEF.FilterIndex=1", nullptr, CIM_ACCESS_DENIED).size(), 0u);
    Rights(AUTH_READ);
    EXPECT_EQ(Set("OEM_QARN_PEF.FilterIndex=1", "FilterAction", "1"), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->modifyInstance(handle, "OEM_QARN_PEF.FilterIndex=1", "FilterAction=1"), CIM_ACCESS_DENIED);
    // No mapping exists yet in this test, so even a lookup of the index ahead of the rights test
    // would leave a call in the log.
    EXPECT_TRUE(Calls("HBRIDGEGetPEFConfiguration").empty());
}

TEST_F(LanPef, InstancesCarryTheDisplayIndexAndTheReadableRows)
{
    SeedOneAndThree();
    // The key comes first, then the rows in table order. Entry 3 has action word 0x01, alerts
    // only, hence FilterAction=0.
    EXPECT_EQ(Instance("OEM_QARN_PEF.FilterIndex=2", nullptr, CIM_OK),
              (std::vector<std::string>{"FilterIndex=2", "FilterAction=0", "FilterName=Battery Warning Assert Filter",
                                        "FilterEnabled=1", "FilterKeyValue=", "Displayable=1"}));
    // The second argument selects rows whose name contains it. "Filter" drops Displayable and
    // leaves four rows plus the key, and "Name" matches FilterName alone. The key is listed even
    // when the text does not match it.
    EXPECT_EQ(Instance("OEM_QARN_PEF.FilterIndex=1", "Filter", CIM_OK).size(), 5u);
    EXPECT_EQ(Instance("OEM_QARN_PEF.FilterIndex=1", "Name", CIM_OK),
              (std::vector<std::string>{"FilterIndex=1", "FilterName=Temperature Critical Assert Filter"}));
    EXPECT_EQ(Instance("OEM_QARN_PEF.FilterIndex=3", nullptr, CIM_NO_SUCH_PROPERTY).size(), 0u);
}

TEST_F(LanPef, ListsSelectRowsByTheirExactNames)
{
    SeedOneAndThree(0x03);
    const char* path = "OEM_QARN_PEF.FilterIndex=1";
    ClearLog();
    // EnableAlerts is no row of the table; a longer name is not the row's.
    EXPECT_EQ(client->modifyInstance(handle, path, "EnableAlerts=0"), CIM_INVALID_PARAMETER);
    // The next calls go straight to the provider, so its own matching of names is tested, and the
    // record is given the test's rights by hand.
    ProviderRecord* record = ObjMgrGetProviderObject("OEM_QARN_PEF", PROVIDER_CLIENT_MASK);
    ASSERT_NE(record, nullptr);
    record->authContext = &auth;
    // One name ends with the row's name and the other begins with it, so a substring match in
    // either direction would wrongly accept the list.
    EXPECT_EQ(MePefModifyInstance(record, path, "MyFilterAction=2,FilterActionX=2"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(MePefModifyInstance(record, path, nullptr), CIM_INVALID_PARAMETER);
    // A row without setter refuses the list before anything is written.
    EXPECT_EQ(client->modifyInstance(handle, path, "FilterAction=2,FilterName=x"), CIM_FAILED);
    // FilterAction stood first in the refused list and was valid, yet it was not sent: the whole
    // list is checked before the first write.
    EXPECT_TRUE(PefWrites().empty());
    // The list names FilterEnabled first, but the writes follow the table. The action turns 0x03
    // into 0x05, then FilterEnabled=0 clears bit 0 and gives 0x04. The second write builds on the
    // result of the first.
    EXPECT_EQ(client->modifyInstance(handle, path, "FilterEnabled=0,FilterAction=2"), CIM_OK);
    std::vector<std::string> writes = PefWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].substr(0, 6), "018005");   // table order: the action first
    EXPECT_EQ(writes[1].substr(0, 6), "018004");
}

// ---- IPMI LAN channel key ----------------------------------------------------------

TEST_F(LanPef, ChannelKeyIsHexTwoDigitsAByteZeroPadded)
{
    // These 38 digits are 19 bytes. The key holds 20, so a 00 byte is added at the end, and it
    // reads back as 40 digits in upper case.
    const std::string key38 = "00112233445566778899aabbccddeeff001122";
    std::string traces = Trace([&] {
        EXPECT_EQ(Set("OEM_QARN_IPMILan", "EncryptionKey", key38.c_str()), CIM_OK);
        EXPECT_EQ(Value("OEM_QARN_IPMILan", "EncryptionKey"), "00112233445566778899AABBCCDDEEFF00112200");
    });
    EXPECT_EQ(Stored("key.1.1"), "00112233445566778899aabbccddeeff00112200");
    // Pieces of the key in both letter cases, and with a space between bytes, so that a dump of
    // the key in the traces would be noticed too.
    for (const char* part : {"aabbcc", "AABBCC", "ccddee", "CCDDEE", "99 aa", "99 AA"}) {
        EXPECT_EQ(traces.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(RawLog().find("aabbcc"), std::string::npos);
    // A single last digit is a byte of its own (the client's validator
    // refuses an odd length before the provider sees it).
    EXPECT_EQ(MeIpmiLanSetProperty(ObjMgrGetProviderObject("OEM_QARN_IPMILan", PROVIDER_CLIENT_MASK),
                                   "OEM_QARN_IPMILan", "EncryptionKey", "abc"),
              CIM_OK);
    // "ab" is the first byte and the lone "c" becomes 0c. The other 18 bytes are zero, 36 digits.
    EXPECT_EQ(Stored("key.1.1"), "ab0c" + std::string(36, '0'));
}

TEST_F(LanPef, ChannelKeyBoundsAndRights)
{
    EXPECT_EQ(Value("OEM_QARN_IPMILan", "MinPrivilege"), "4");   // the class is there
    ProviderRecord* record = ObjMgrGetProviderObject("OEM_QARN_IPMILan", PROVIDER_CLIENT_MASK);
    ASSERT_NE(record, nullptr);
    record->authContext = &auth;
    char out[64] = {};
    // The text is 40 digits and a terminator, so a buffer of 40 is one short and 41 just fits.
    EXPECT_EQ(MeIpmiLanGetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", 40, out), CIM_INVALID_PARAMETER);
    EXPECT_EQ(MeIpmiLanGetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", 41, out), CIM_OK);
    EXPECT_EQ(strlen(out), 40u);
    // Clears the log after the successful read, because reading the key uses
    // HBRIDGESetChannelSecurityKeys as well and would spoil the empty check below.
    ClearLog();
    EXPECT_EQ(MeIpmiLanSetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", std::string(41, '1').c_str()),
              CIM_FAILED);
    EXPECT_EQ(MeIpmiLanSetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", ""), CIM_FAILED);
    // A character that is not hexadecimal has its own status, while a key that is too long or
    // empty gives CIM_FAILED.
    EXPECT_EQ(MeIpmiLanSetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", "0g"), CIM_INVALID_PARAMETER);
    EXPECT_TRUE(Calls("HBRIDGESetChannelSecurityKeys").empty());
    // Every right is needed for the key; the other properties keep theirs.
    Rights(AUTH_ADMINISTRATOR & ~AUTH_TEST_ALERTS);
    // Lacking a single right is enough to be refused the key.
    EXPECT_EQ(Get("OEM_QARN_IPMILan", "EncryptionKey"), CIM_ACCESS_DENIED);
    EXPECT_EQ(Value("OEM_QARN_IPMILan", "MinPrivilege"), "4");
    record->authContext = nullptr;
    // The value is valid, so the refusal can only come from the missing rights context.
    EXPECT_EQ(MeIpmiLanSetProperty(record, "OEM_QARN_IPMILan", "EncryptionKey", "00"), CIM_ACCESS_DENIED);
    EXPECT_TRUE(Calls("HBRIDGESetChannelSecurityKeys").empty());
    // A refused read or write is a failure.
    Rights(AUTH_ADMINISTRATOR);
    Fault("HBRIDGESetChannelSecurityKeys", "cc=c1", 2);
    // Both directions use the faulted call, so one refusal meets the read and the other the write.
    EXPECT_EQ(Get("OEM_QARN_IPMILan", "EncryptionKey"), CIM_FAILED);
    EXPECT_EQ(Set("OEM_QARN_IPMILan", "EncryptionKey", "00"), CIM_FAILED);
}

// ---- Key-management profiles -----------------------------------------------------

TEST_F(LanPef, ProfilePathsNameProfileOneOrTwo)
{
    Kivctl({"mw", "on"});
    Kivctl({"mw", "config", "cfgKMSProfile", "cfgKMSProfileIPAddress", "192.0.2.7", "2"});
    EXPECT_EQ(Value("OEM_QARN_KMS_Profile.KmsProfileIndex=2", "KmsProfileIPAddress"), "192.0.2.7");
    EXPECT_EQ(Value("OEM_QARN_KMS_Profile.KmsProfileIndex=1", "KmsProfileIndex"), "1");
    ClearLog();
    // 258 would become profile 2 if cut to eight bits. A path without the key is refused as well;
    // no default profile is assumed.
    for (const char* path : {"OEM_QARN_KMS_Profile.KmsProfileIndex=3", "OEM_QARN_KMS_Profile.KmsProfileIndex=0",
                             "OEM_QARN_KMS_Profile.KmsProfileIndex=258", "OEM_QARN_KMS_Profile.KmsProfileIndex=0x1",
                             "OEM_QARN_KMS_Profile.kmsprofileindex=1", "OEM_QARN_KMS_Profile",
                             "OEM_QARN_KMS_Profile.KmsProfileIndex=1,KmsProfileIndex=2"}) {
        EXPECT_EQ(Get(path, "KmsProfileIPAddress"), CIM_INVALID_PARAMETER) << path;
        EXPECT_EQ(Set(path, "KmsProfilePortNumber", "5696"), CIM_INVALID_PARAMETER) << path;
    }
    EXPECT_EQ(RawLog().find("getconfig -g cfgKMSProfile"), std::string::npos);
    // This text is also contained in "getconfig -g cfgKMSProfile", so it would catch reads as well
    // as writes.
    EXPECT_EQ(RawLog().find("config -g cfgKMSProfile"), std::string::npos);
    uint8_t index = 7;
    EXPECT_EQ(MeKmsProfileGetId("OEM_QARN_KMS_Profile.KmsProfileIndex=3", &index), CIM_INVALID_PARAMETER);
    // On failure the caller's index keeps its old value.
    EXPECT_EQ(index, 7u);
}

TEST_F(LanPef, ProfileReadsAndWritesReportTheKivsAnswer)
{
    const char* path = "OEM_QARN_KMS_Profile.KmsProfileIndex=1";
    Kivctl({"mw", "on"});
    Kivctl({"mw", "config", "cfgKMSProfile", "cfgKMSProfilePortNumber", "5696", "1"});
    EXPECT_EQ(Set(path, "KmsProfilePortNumber", "1234"), CIM_OK);
    EXPECT_EQ(Value(path, "KmsProfilePortNumber"), "1234");
    EXPECT_EQ(Get(path, "NoSuchRow"), CIM_NO_SUCH_PROPERTY);
    ProviderRecord* record = ObjMgrGetProviderObject("OEM_QARN_KMS_Profile", PROVIDER_CLIENT_MASK);
    ASSERT_NE(record, nullptr);
    record->authContext = &auth;
    EXPECT_EQ(MeKmsProfileSetProperty(record, path, "KmsProfileIndex", "2"), CIM_FAILED);   // no setter
    // Writing an unknown row gives the same CIM_FAILED as a row without setter, whereas reading
    // one gives CIM_NO_SUCH_PROPERTY.
    EXPECT_EQ(MeKmsProfileSetProperty(record, path, "NoSuchRow", "2"), CIM_FAILED);
    Kivctl({"mw", "off"});
    EXPECT_EQ(Get(path, "KmsProfileIPAddress"), CIM_FAILED);          // not 0 with an empty text
    // Any failure will do here; the exact status is not fixed.
    EXPECT_NE(Set(path, "KmsProfileTimeout", "30"), CIM_OK);
    // Switched on again so that the refusals below come from the rights and not from the
    // middleware being off.
    Kivctl({"mw", "on"});
    Rights(AUTH_WRITE);
    EXPECT_EQ(Get(path, "KmsProfileIPAddress"), CIM_ACCESS_DENIED);
    Rights(AUTH_READ);
    EXPECT_EQ(Set(path, "KmsProfileTimeout", "30"), CIM_ACCESS_DENIED);
}

TEST_F(LanPef, ProfileMethodsNeedTheirArgumentsAndTheWriteRight)
{
    uint32_t status = 77;
    // A null input counts as a missing argument, but the empty text in the next call is accepted.
    EXPECT_EQ(client->invokeMethod(handle, "OEM_QARN_KMS_Profile.KmsProfileIndex=1", "TestConnectivity", nullptr, 0,
                                   nullptr, &status, nullptr),
              CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->invokeMethod(handle, "OEM_QARN_KMS_Profile.KmsProfileIndex=1", "TestConnectivity", "", 0,
                                   nullptr, &status, nullptr),
              CIM_OK);
    Rights(AUTH_READ);
    EXPECT_EQ(client->invokeMethod(handle, "OEM_QARN_KMS_Profile.KmsProfileIndex=1", "TestConnectivity", "", 0,
                                   nullptr, &status, nullptr),
              CIM_ACCESS_DENIED);
}

// ---- NIC methods -------------------------------------------------------------------

TEST_F(LanPef, NicMethodsTestTheirRightsAndCarryTheAccessorsStatus)
{
    // The returned status tells whether the method was run, and the last column is what the
    // accessor reported, so CIM_OK can go with a status of 2. SendPing accepts either the write or
    // the diagnostics right. Its missing or empty target gives CIM_NOT_SUPPORTED even with full
    // rights, as does a method name in other letter case.
    struct {
        const char* method;
        const char* input;
        uint32_t rights;
        CIM_STATUS expected;
        uint32_t status;
    } cases[] = {
        {"SendPing", "127.0.0.1", AUTH_WRITE, CIM_OK, 2},
        {"SendPing", "127.0.0.1", AUTH_DIAGNOSTICS, CIM_OK, 2},
        {"SendPing", "127.0.0.1", AUTH_READ, CIM_ACCESS_DENIED, 0},
        {"SendPing", nullptr, AUTH_ADMINISTRATOR, CIM_NOT_SUPPORTED, 0},
        {"SendPing", "", AUTH_ADMINISTRATOR, CIM_NOT_SUPPORTED, 0},
        {"Reset", nullptr, AUTH_READ, CIM_OK, 0},
        {"Reset", nullptr, AUTH_WRITE, CIM_ACCESS_DENIED, 0},
        {"GetInterfaceInfo", nullptr, AUTH_WRITE, CIM_OK, 2},
        {"GetInterfaceInfo", nullptr, AUTH_READ, CIM_ACCESS_DENIED, 0},
        {"GetArpInfo", nullptr, AUTH_DIAGNOSTICS, CIM_OK, 2},
        {"GetArpInfo", nullptr, AUTH_WRITE, CIM_ACCESS_DENIED, 0},
        {"GetNetworkInfo", nullptr, AUTH_DIAGNOSTICS, CIM_OK, 2},
        {"GetNetworkInfo", nullptr, AUTH_ADMINISTRATOR & ~AUTH_DIAGNOSTICS, CIM_ACCESS_DENIED, 0},
        {"GetTeamingInfo", nullptr, AUTH_READ, CIM_OK, 2},
        {"GetTeamingInfo", nullptr, AUTH_WRITE, CIM_ACCESS_DENIED, 0},
        {"getteaminginfo", nullptr, AUTH_ADMINISTRATOR, CIM_NOT_SUPPORTED, 0},
        {"Ping", nullptr, AUTH_ADMINISTRATOR, CIM_NOT_SUPPORTED, 0},
    };
    for (const auto& c : cases) {
        Rights(c.rights);
        // Starts at 99 so that the expected 0 of a refused call proves that the provider cleared
        // it.
        uint32_t status = 99;
        char out[64] = {};
        EXPECT_EQ(client->invokeMethod(handle, "OEM_QARN_NIC", c.method, c.input, sizeof out, out, &status, nullptr),
                  c.expected)
            << c.method << " " << c.rights;
        EXPECT_EQ(status, c.status) << c.method << " " << c.rights;
    }
    ProviderRecord* record = ObjMgrGetProviderObject("OEM_QARN_NIC", PROVIDER_CLIENT_MASK);
    ASSERT_NE(record, nullptr);
    // The status pointer is required even for Reset, which needs no input and no output buffer.
    EXPECT_EQ(MeNicInvokeMethod(record, "OEM_QARN_NIC", "Reset", nullptr, 0, nullptr, nullptr, nullptr),
              CIM_INVALID_PARAMETER);
    uint32_t status = 99;
    EXPECT_EQ(MeNicInvokeMethod(nullptr, "OEM_QARN_NIC", "Reset", nullptr, 0, nullptr, &status, nullptr),
              CIM_INVALID_PARAMETER);
    // A record without a rights context is denied, while a null record, just above, is an invalid
    // parameter.
    record->authContext = nullptr;
    EXPECT_EQ(MeNicInvokeMethod(record, "OEM_QARN_NIC", "Reset", nullptr, 0, nullptr, &status, nullptr),
              CIM_ACCESS_DENIED);
}

}  // namespace
}  // namespace families
