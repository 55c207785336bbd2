// The keyed providers' family over fake tables (what reaches the accessors,
// in which order, and what is refused before), and the property validators
// that judge a value without asking the Kiv.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "instance.h"
#include "keyed.h"
#include "keyed_tables.h"
#include "objmgr_fixture.h"
#include "oem_catalogue.h"
#include "validators.h"

namespace {

// Shared by the fake setters in both anonymous namespaces, so the order of its entries is the
// order in which the accessors were called. It lives at file scope and outlasts a test, which is
// why SetUp empties it. Setting row Enabled of alert 3 to 1 adds "Enabled[3]=1".
std::vector<std::string> written;   // "Row[index]=value" per setter call

// Records the address exactly as the provider hands it over, after any rewriting. Its address also
// serves as a marker: the PET test compares the table's setter with it to learn which trap table
// was linked.
SyscoreStatus CapturePetAddress(uint8_t index, const char* value)
{
    written.push_back("DestinationAddress[" + std::to_string(index) + "]=" + value);
    return SYSCORE_OK;
}

}  // namespace

// The trap-destination table comes with the alert accessors; until then
// this fake (weak, as declared) is the one the PET provider reads.
const ProviderPropertyEntry mePetPropertyTable[] = {
    {"EventIndex", nullptr, nullptr, nullptr, nullptr},
    {"DestinationAddress", nullptr, nullptr, nullptr, CapturePetAddress},
    {nullptr},
};

namespace {

// Answers the key row with the index it was given, so a read of AlertID through the table yields
// the same text as the path's key, "2" for AlertID=2.
SyscoreStatus GetKey(uint8_t index, char* out, uint16_t size)
{
    snprintf(out, size, "%d", index);
    return SYSCORE_OK;
}
// Puts the index into the answer so that a test can see which instance the provider asked for:
// "value4" can only come from a call with index 4.
SyscoreStatus GetValue(uint8_t index, char* out, uint16_t size)
{
    snprintf(out, size, "value%d", index);
    return SYSCORE_OK;
}
// Reports failure without touching the output. It sits on CustomMsg, ahead of IPv6Enabled, so a
// walk that ends at the first failing row leaves a visible gap after EmailAddress.
SyscoreStatus GetFails(uint8_t, char*, uint16_t) { return SYSCORE_FAILED; }
// The row name gives both the function name and the logged label, so the two cannot drift apart.
// FAKE_SETTER(Enabled) defines SetEnabled, and SetEnabled(2, "1") logs "Enabled[2]=1".
#define FAKE_SETTER(row)                                                      \
    SyscoreStatus Set##row(uint8_t index, const char* value)                 \
    {                                                                         \
        written.push_back(std::string(#row "[") + std::to_string(index) + "]=" + value); \
        return SYSCORE_OK;                                                    \
    }
FAKE_SETTER(Enabled)
FAKE_SETTER(EmailAddress)
FAKE_SETTER(IPv6Enabled)
SyscoreStatus SetRefused(uint8_t, const char*) { return SYSCORE_FAILED; }

// The alert table as the alert accessors will fill it, plus a row whose
// name holds another's ("IPv6Enabled" holds "Enabled").
const ProviderPropertyEntry fakeAlertTable[] = {
    {"AlertID", nullptr, nullptr, GetKey, nullptr},
    {"Enabled", nullptr, nullptr, GetValue, SetEnabled},
    {"EmailAddress", nullptr, nullptr, GetValue, SetEmailAddress},
    {"CustomMsg", nullptr, nullptr, GetFails, SetRefused},
    {"IPv6Enabled", nullptr, nullptr, GetValue, SetIPv6Enabled},
    {nullptr},
};
// A member holds a function that returns its table, not the table itself. fakeAlert borrows the
// key name, the highest index and the trace line of the real alert member, so the range checks
// under test are the real ones and only the rows are fake.
const ProviderPropertyEntry* FakeAlertTable() { return fakeAlertTable; }
const MeKeyedMember fakeAlert = {meAlertMember.source, meAlertMember.keyProperty, meAlertMember.maxIndex,
                                 meAlertMember.badIndexTrace, FakeAlertTable};

// Binds fakeAlert to the signature of the record's getProperty slot. The tests call it directly,
// and MeKeyedGetInstance reaches it through the record when it reads rows.
CIM_STATUS FakeGet(ProviderRecord* r, const char* path, const char* name, uint16_t size, char* out)
{
    return MeKeyedGetProperty(fakeAlert, r, path, name, size, out);
}
// The writing twin of FakeGet: the index in the path picks the instance, the name picks the row,
// and the row's indexed setter receives the value unless the call is refused first.
CIM_STATUS FakeSet(ProviderRecord* r, const char* path, const char* name, const char* value)
{
    return MeKeyedSetProperty(fakeAlert, r, path, name, value);
}

// Answers every row of any class with "<row>".
CIM_STATUS EchoGet(ProviderRecord*, const char*, const char* name, uint16_t size, char* out)
{
    // The path is ignored here, so when this getter is installed a refusal for a bad key must come
    // from MeKeyedGetInstance itself. The angle brackets tell a value read through the getter from
    // one taken from the path.
    snprintf(out, size, "<%s>", name);
    return CIM_OK;
}

// Gives each test a fully authorised record wired to the fake alert table and an empty instance to
// collect properties in. Tests that need other rights or another getter change the record, and
// since the fixture is built anew for each test such changes do not leak.
class Keyed : public ObjMgrTest {
protected:
    // Every bit of the first field is set, so a refusal in a test that leaves this alone is never
    // about rights. The rights tests swap in a context that differs in this field only.
    AuthContext rights{0xFFFFFFFF, 0, 1};
    ProviderRecord record{};
    // Storage handed to ObjMgrInitInstance, owned by the fixture. A plain byte array is only
    // guaranteed an alignment of 1, hence the alignas. Initialising it again starts an empty
    // instance in the same place, so properties have to be read out before that.
    alignas(8) std::array<uint8_t, 4096> buffer{};
    ObjMgrInstance* instance = nullptr;

    void SetUp() override
    {
        ObjMgrTest::SetUp();
        // Without this, setter calls logged by an earlier test in the same process would show up
        // in the exact comparisons below.
        written.clear();
        record.authContext = &rights;
        record.getProperty = FakeGet;
        record.setProperty = FakeSet;
        instance = ObjMgrInitInstance(buffer.data(), buffer.size());
    }

    // Flattens the instance to "name=value" strings in the order they were added. A vector keeps
    // duplicates, which matters because an unfiltered read delivers the key twice; a map would
    // hide that.
    std::vector<std::string> Properties()
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < ObjMgrInstanceGetPropertyCount(instance); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            if (ObjMgrInstanceGetPropertyAt(instance, i, &name, &value)) out.push_back(std::string(name) + "=" + value);
        }
        return out;
    }
};

TEST_F(Keyed, KeyValuesAreReadWholeAndWithinTheMembersRange)
{
    struct Case {
        // The index column holds 0 for refused paths: MeKeyedGetIndex must leave the caller's
        // variable as it was, besides returning the error.
        const MeKeyedMember* member;
        const char* path;
        CIM_STATUS status;
        uint8_t index;
    };
    // Each member has its own upper limit, probed from both sides for most: 16 and 17, 40 and 41,
    // 2 and 3. Key names match by case, and a leading zero is accepted, so "04" is 4. The large
    // values are chosen to look valid after truncation: 257 cut to 8 bits and 4294967297 cut to 32
    // bits both become 1, which would otherwise select alert 1.
    const Case cases[] = {
        {&meIpSecMember, "OEM_QARN_IPSec.IPSecurityId=16", CIM_OK, 16},
        {&meIpSecMember, "OEM_QARN_IPSec.IPSecurityId=17", CIM_INVALID_PARAMETER, 0},
        {&meIpSecMember, "OEM_QARN_IPSec.ipsecurityid=1", CIM_INVALID_PARAMETER, 0},
        {&meIpSecMember, "OEM_QARN_IPSec.IPSecurityId=1,IPSecurityId=2", CIM_INVALID_PARAMETER, 0},
        {&meIpSecMember, "OEM_QARN_IPSec", CIM_INVALID_PARAMETER, 0},
        {&meUdMember, "OEM_QARN_UserDomain.UserDomainId=40", CIM_OK, 40},
        {&meUdMember, "OEM_QARN_UserDomain.UserDomainId=41", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=04", CIM_OK, 4},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=5", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=0", CIM_INVALID_PARAMETER, 0},
        // Nothing is cut to 8 bits, and nothing but digits is read.
        {&meAlertMember, "OEM_QARN_Alert.AlertID=257", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=4294967297", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=-1", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=+2", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=2x", CIM_INVALID_PARAMETER, 0},
        {&meAlertMember, "OEM_QARN_Alert.AlertID=", CIM_INVALID_PARAMETER, 0},
        {&meCsrDataMember, "OEM_QARN_CSRData.cfgKivSecCsrIndex=2", CIM_OK, 2},
        {&meCsrDataMember, "OEM_QARN_CSRData.cfgKivSecCsrIndex=3", CIM_INVALID_PARAMETER, 0},
        {&mePowerSupplyMember, "OEM_QARN_PowerSupply.PowerSupplyIndex=8", CIM_OK, 8},
    };
    for (const Case& c : cases) {
        // Reset for each case, or a refused path would show the index left by the previous
        // accepted one.
        uint8_t index = 0;
        EXPECT_EQ(MeKeyedGetIndex(*c.member, c.path, &index), c.status) << c.path;
        EXPECT_EQ(index, c.index) << c.path;
    }
    // Users have their own parser, held to the same rules with a range of 1 to 16. After the
    // accepted path the variable still holds 16, so the loop compares the status only.
    uint8_t user = 0;
    EXPECT_EQ(MeUserGetUserId("OEM_QARN_User.UserID=16", &user), CIM_OK);
    EXPECT_EQ(user, 16);
    for (const char* path : {"OEM_QARN_User.UserID=257", "OEM_QARN_User.UserID=0", "OEM_QARN_User.UserID=17",
                             "OEM_QARN_User.userid=1", "OEM_QARN_User.UserID=1,UserID=2"}) {
        EXPECT_EQ(MeUserGetUserId(path, &user), CIM_INVALID_PARAMETER) << path;
    }
    // The bad index is traced with the member's own line.
    TraceCapture trace;
    uint8_t index = 0;
    MeKeyedGetIndex(meSsadMember, "OEM_QARN_SSAD.RoleGroupId=6", &index);
    // Only the start of the line is compared, enough to show that the trace belongs to this
    // member. The capture has to exist before the call that traces.
    EXPECT_NE(trace.Take().find("DEBUG: ssad ["), std::string::npos);
}

TEST_F(Keyed, PropertiesReachTheIndexedAccessorsOfTheirRowOnly)
{
    char out[64] = {};
    // The whole route in one call: the path yields index 4, the name finds the EmailAddress row,
    // and its getter is called with 4.
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=4", "EmailAddress", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "value4");
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=5", "EmailAddress", sizeof out, out), CIM_INVALID_PARAMETER);
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=5", "Enabled", "1"), CIM_INVALID_PARAMETER);
    // Clears the "value4" left from the first read, so that the empty string afterwards proves a
    // failed lookup wrote nothing.
    out[0] = '\0';
    // Row names match by case. An unknown row gives CIM_FAILED, while an index out of range gives
    // CIM_INVALID_PARAMETER, so callers can tell the two apart.
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=1", "emailaddress", sizeof out, out), CIM_FAILED);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=1", "CustomMsg", sizeof out, out), CIM_FAILED);
    // A row without a setter and a setter that refuses both end in CIM_FAILED; the status does not
    // say which it was.
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=3", "AlertID", "2"), CIM_FAILED);
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=3", "CustomMsg", "x"), CIM_FAILED);
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=3", "Enabled", "1"), CIM_OK);
    // A single entry shows that the earlier write to alert 5 was stopped at the index check and
    // never got to SetEnabled.
    EXPECT_EQ(written, (std::vector<std::string>{"Enabled[3]=1"}));

    // Rights: read for reading, write for writing; no authority is a missing argument.
    AuthContext readOnly{AUTH_READ, 0, 1};
    record.authContext = &readOnly;
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=1", "Enabled", sizeof out, out), CIM_OK);
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=1", "Enabled", "0"), CIM_ACCESS_DENIED);
    record.authContext = nullptr;
    EXPECT_EQ(FakeGet(&record, "OEM_QARN_Alert.AlertID=1", "Enabled", sizeof out, out), CIM_INVALID_PARAMETER);
    EXPECT_EQ(FakeSet(&record, "OEM_QARN_Alert.AlertID=1", "Enabled", "0"), CIM_INVALID_PARAMETER);
    // Still the one write from before: both refusals came ahead of the setter.
    EXPECT_EQ(written.size(), 1u);
}

TEST_F(Keyed, GetInstanceTakesTheKeyThenTheRowsThatHoldTheFilter)
{
    const char* path = "OEM_QARN_Alert.AlertID=2";
    // The filter is searched for inside each row name. "AlertID" does not contain "EmailAddress",
    // so the key seen here is the one added from the path before the rows are walked.
    ASSERT_EQ(MeKeyedGetInstance(fakeAlert, &record, path, "EmailAddress", instance), CIM_OK);
    EXPECT_EQ(Properties(), (std::vector<std::string>{"AlertID=2", "EmailAddress=value2"}));

    // Properties are appended, so each read needs a fresh instance to be compared on its own.
    instance = ObjMgrInitInstance(buffer.data(), buffer.size());
    // Two names are no row's part: only the key.
    ASSERT_EQ(MeKeyedGetInstance(fakeAlert, &record, path, "Enabled,EmailAddress", instance), CIM_OK);
    EXPECT_EQ(Properties(), (std::vector<std::string>{"AlertID=2"}));

    // Without a filter the key comes twice and a failing row ends it.
    instance = ObjMgrInitInstance(buffer.data(), buffer.size());
    // With no filter every row qualifies: the key from the path, then AlertID again through
    // GetKey, Enabled and EmailAddress. CustomMsg then fails, so IPv6Enabled is not reached, and
    // what was added before the failure stays in the instance.
    EXPECT_EQ(MeKeyedGetInstance(fakeAlert, &record, path, nullptr, instance), CIM_FAILED);
    EXPECT_EQ(Properties(), (std::vector<std::string>{"AlertID=2", "AlertID=2", "Enabled=value2",
                                                      "EmailAddress=value2"}));

    // The IPsec filter "TransformGroup" takes the four transform rows.
    record.getProperty = EchoGet;
    instance = ObjMgrInitInstance(buffer.data(), buffer.size());
    // The key arrives as a plain 3, not as "<IPSecurityId>", which shows that it is taken from the
    // path and not read through getProperty. "TunnelTransformGroupSetting" qualifies because the
    // filter may sit anywhere in the name.
    ASSERT_EQ(MeKeyedGetInstance(meIpSecMember, &record, "OEM_QARN_IPSec.IPSecurityId=3", "TransformGroup", instance),
              CIM_OK);
    EXPECT_EQ(Properties(),
              (std::vector<std::string>{"IPSecurityId=3", "TransformGroup=<TransformGroup>",
                                        "TransformGroupSetting=<TransformGroupSetting>",
                                        "TunnelTransformGroup=<TunnelTransformGroup>",
                                        "TunnelTransformGroupSetting=<TunnelTransformGroupSetting>"}));
    instance = ObjMgrInitInstance(buffer.data(), buffer.size());
    EXPECT_EQ(MeKeyedGetInstance(meIpSecMember, &record, "OEM_QARN_IPSec.IPSecurityId=17", nullptr, instance),
              CIM_INVALID_PARAMETER);
}

TEST_F(Keyed, ModifyInstanceTakesExactNamesInTableOrderAndChecksBeforeWriting)
{
    const char* path = "OEM_QARN_Alert.AlertID=2";
    // The list names EmailAddress first, yet Enabled is written first: the walk follows the table
    // and looks each row up in the list. Callers cannot choose the order of writes through the
    // order of the list.
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "EmailAddress=a@b.example,Enabled=1", AUTH_WRITE),
              CIM_OK);
    EXPECT_EQ(written, (std::vector<std::string>{"Enabled[2]=1", "EmailAddress[2]=a@b.example"}));

    written.clear();
    // "IPv6Enabled" alone is not "Enabled".
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "IPv6Enabled=0", AUTH_WRITE), CIM_OK);
    // "IPv6Enabled=0" contains the text "Enabled=0", so a plain substring search would also have
    // switched off Enabled, which comes earlier in the table.
    EXPECT_EQ(written, (std::vector<std::string>{"IPv6Enabled[2]=0"}));

    // The key has no setter: refused with 1 before anything is written.
    written.clear();
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "Enabled=1,AlertID=2", AUTH_WRITE), CIM_FAILED);
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "NoSuchRow=1", AUTH_WRITE), CIM_FAILED);
    // A missing list and a missing path are told apart: the first is CIM_INVALID_PARAMETER, the
    // second CIM_FAILED.
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, nullptr, AUTH_WRITE), CIM_INVALID_PARAMETER);
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, nullptr, "Enabled=1", AUTH_WRITE), CIM_FAILED);
    // A setter that refuses stops the walk; the rows before it stay set.
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "CustomMsg=x,Enabled=0", AUTH_WRITE), CIM_FAILED);
    // The log was last cleared before the refused lists, so this also proves that
    // "Enabled=1,AlertID=2" wrote nothing. The entry comes from the last call, where Enabled
    // precedes CustomMsg in the table although it was listed second; there is no rollback.
    EXPECT_EQ(written, (std::vector<std::string>{"Enabled[2]=0"}));
    written.clear();
    // The right a modification needs is passed in by the caller, here AUTH_WRITE, and a context
    // with only AUTH_READ is turned away before the setter.
    AuthContext readOnly{AUTH_READ, 0, 1};
    record.authContext = &readOnly;
    EXPECT_EQ(MeKeyedModifyInstance(fakeAlertTable, &record, path, "Enabled=1", AUTH_WRITE), CIM_ACCESS_DENIED);
    EXPECT_TRUE(written.empty());
}

TEST_F(Keyed, MembersWhoseTableIsNotBuiltAnswerNotSupportedAfterTheKey)
{
    char out[32];
    // The power-supply table is still empty.
    EXPECT_EQ(MePowerSupplyGetProperty(&record, "OEM_QARN_PowerSupply.PowerSupplyIndex=9", "Status", sizeof out, out),
              CIM_INVALID_PARAMETER);
    // The key check above holds whether or not the table has rows, since 9 is over the limit of 8.
    // The answer to a valid key depends on the table, so it is tested only while the first row is
    // the terminator.
    if (oemPowerSupplyPropTable[0].name == nullptr) {
        EXPECT_EQ(
            MePowerSupplyGetProperty(&record, "OEM_QARN_PowerSupply.PowerSupplyIndex=8", "Status", sizeof out, out),
            CIM_NOT_SUPPORTED);
    }
    // An index over 4 is refused before the table is looked at, so this result is the same with
    // and without an alert table.
    EXPECT_EQ(MeAlertSetProperty(&record, "OEM_QARN_Alert.AlertID=5", "Enabled", "1"), CIM_INVALID_PARAMETER);
    // Here "not built" means a null table pointer, unlike the power-supply table, which exists but
    // starts with its terminator.
    if (meAlertPropertyTable == nullptr) {
        EXPECT_EQ(MeAlertSetProperty(&record, "OEM_QARN_Alert.AlertID=4", "Enabled", "1"), CIM_NOT_SUPPORTED);
        EXPECT_EQ(MeAlertGetInstance(&record, "OEM_QARN_Alert.AlertID=4", nullptr, instance), CIM_NOT_SUPPORTED);
    }
}

TEST_F(Keyed, PetAddressesReachTheSetterWithoutLeadingZeros)
{
    if (mePetPropertyTable[1].indexedSetter != CapturePetAddress) GTEST_SKIP() << "the real trap table is linked";
    // Each octet loses its leading zeros but keeps at least one digit, so "000" becomes "0". The
    // form matters because parsers such as inet_aton read a leading zero as octal, where 010 would
    // mean 8. A host name passes through unchanged.
    EXPECT_EQ(MePetSetProperty(&record, "OEM_QARN_PET.EventIndex=1", "DestinationAddress", "010.001.000.009"), CIM_OK);
    EXPECT_EQ(MePetSetProperty(&record, "OEM_QARN_PET.EventIndex=2", "DestinationAddress", "trap.example"), CIM_OK);
    EXPECT_EQ(written, (std::vector<std::string>{"DestinationAddress[1]=10.1.0.9", "DestinationAddress[2]=trap.example"}));
}

using Validator = CIM_STATUS (*)(ProviderRecord*, const char*, const char*, const char*, const ProviderPropertyEntry*);

// One call to a validator with the status expected from it. The values are text, as a client would
// send them, so parsing is part of what is judged.
struct ValidatorCase {
    Validator validate;
    // Passed on because the same property can have different rules by class: an IdleTimeout of 0
    // is accepted for SSH and refused for the web server.
    const char* className;
    const char* property;
    const char* value;
    CIM_STATUS status;
};

TEST_F(Keyed, ValidatorsJudgeTheValuesTheQualifiersCannot)
{
    // Forty hex digits are accepted and forty-one refused. The letter is a valid hex digit, so the
    // length alone decides between the two.
    const std::string key40(40, 'a');
    const std::string key41(41, 'a');
    // Many rows come in pairs around a limit: KmsProfileTimeout takes 15 to 600, and KivPrivilege
    // takes 0x1ff, which is 511, but not 512. RedundancyPolicy 257 and NorbalSDEnable 65537 would
    // each turn into an accepted 1 if cut to 8 or 16 bits. Whether an empty value is allowed
    // differs by property: it passes for UserName and is refused for Password.
    const ValidatorCase cases[] = {
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "^a", CIM_OK},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "^\\", CIM_OK},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "^_", CIM_OK},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "^-", CIM_INVALID_PARAMETER},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "^ab", CIM_INVALID_PARAMETER},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "EscapeKey", "a^", CIM_INVALID_PARAMETER},
        {MeSerialPropertyValidate, "OEM_QARN_Serial", "IdleTimeout", "30", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_SSH", "IdleTimeout", "30", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_SSH", "IdleTimeout", "0", CIM_OK},
        {MeCommonPropertyValidate, "OEM_QARN_SSH", "IdleTimeout", "60", CIM_OK},
        {MeCommonPropertyValidate, "OEM_QARN_Webserver", "IdleTimeout", "30", CIM_OK},
        {MeCommonPropertyValidate, "OEM_QARN_Webserver", "IdleTimeout", "0", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_Korvex", "IdleTimeout", "0", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_Webserver", "HttpPortNumber", "0", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_Webserver", "HttpPortNumber", "65536", CIM_INVALID_PARAMETER},
        {MeCommonPropertyValidate, "OEM_QARN_Webserver", "Enabled", "1", CIM_OK},
        {MeIpmiLanPropertyValidate, "OEM_QARN_IPMILan", "EncryptionKey", key40.c_str(), CIM_OK},
        {MeIpmiLanPropertyValidate, "OEM_QARN_IPMILan", "EncryptionKey", key41.c_str(), CIM_INVALID_PARAMETER},
        {MeIpmiLanPropertyValidate, "OEM_QARN_IPMILan", "EncryptionKey", "abc", CIM_INVALID_PARAMETER},
        {MeIpmiLanPropertyValidate, "OEM_QARN_IPMILan", "EncryptionKey", "", CIM_INVALID_PARAMETER},
        {MeIpmiLanPropertyValidate, "OEM_QARN_IPMILan", "EncryptionKey", "0g", CIM_INVALID_PARAMETER},
        {MeCsrPropertyValidate, "OEM_QARN_CSR", "CountryCode", "U", CIM_INVALID_PARAMETER},
        {MeCsrPropertyValidate, "OEM_QARN_CSR", "CountryCode", "US", CIM_OK},
        {MeCsrPropertyValidate, "OEM_QARN_CSR", "Email", "a@b.example", CIM_OK},
        {MeCsrPropertyValidate, "OEM_QARN_CSR", "Email", "ab.example", CIM_INVALID_PARAMETER},
        {MeCsrPropertyValidate, "OEM_QARN_CSR", "Other", "x", CIM_INVALID_PARAMETER},
        {MeCsrPropertyValidate, "OEM_QARN_CSRData", "CommonName", "x", CIM_INVALID_PARAMETER},
        {MeCsrDataPropertyValidate, "OEM_QARN_CSRData", "cfgKivSecCsrCountryCode", "U", CIM_OK},
        {MeCsrDataPropertyValidate, "OEM_QARN_CSRData", "cfgKivSecCsrCountryCode", "U1", CIM_INVALID_PARAMETER},
        {MeCsrDataPropertyValidate, "OEM_QARN_CSRData", "cfgKivSecCsrEmail", "x@", CIM_OK},
        {MeCsrDataPropertyValidate, "OEM_QARN_CSRData", "cfgKivSecCsrEmail", "x", CIM_INVALID_PARAMETER},
        {MeAlertPropertyValidate, "OEM_QARN_Alert", "EmailAddress", "", CIM_OK},
        {MeAlertPropertyValidate, "OEM_QARN_Alert", "EmailAddress", "admin@example.com", CIM_OK},
        {MeAlertPropertyValidate, "OEM_QARN_Alert", "EmailAddress", "admin.example.com", CIM_INVALID_PARAMETER},
        {MeAlertPropertyValidate, "OEM_QARN_PET", "EmailAddress", "", CIM_INVALID_PARAMETER},
        {MePetPropertyValidate, "OEM_QARN_PET", "DestinationAddress", "192.0.2.1", CIM_OK},
        {MePetPropertyValidate, "OEM_QARN_PET", "DestinationAddress", "trap.example", CIM_OK},
        {MePetPropertyValidate, "OEM_QARN_PET", "DestinationAddress", "bad address", CIM_INVALID_PARAMETER},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "Server1", "127.0.0.1", CIM_INVALID_PARAMETER},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "Server2", "224.0.0.1", CIM_INVALID_PARAMETER},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "Server1", "0.0.0.0", CIM_OK},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "Server1", "192.0.2.53", CIM_OK},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "KivName", "kiv-1", CIM_OK},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "KivName", "-kiv", CIM_INVALID_PARAMETER},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "KivName", "kiv_1", CIM_INVALID_PARAMETER},
        {MeDnsPropertyValidate, "OEM_QARN_DNS", "DomainName", "", CIM_OK},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "Address", "::", CIM_OK},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "Address", "2001:db8::1", CIM_OK},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "Address", "fe80::1", CIM_INVALID_PARAMETER},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "Gateway", "a", CIM_INVALID_PARAMETER},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "Gateway", "a-b", CIM_INVALID_PARAMETER},
        {MeIPv6PropertyValidate, "OEM_QARN_IPv6LanNetworking", "DnsServer1", "::", CIM_OK},
        {MeADPropertyValidate, "OEM_QARN_ActiveDirectory", "DomainController1", "", CIM_OK},
        {MeADPropertyValidate, "OEM_QARN_ActiveDirectory", "DomainController1", "a", CIM_INVALID_PARAMETER},
        {MeADPropertyValidate, "OEM_QARN_ActiveDirectory", "GlobalCatalog3", "dc.example.com", CIM_OK},
        {MeADPropertyValidate, "OEM_QARN_ActiveDirectory", "GlobalCatalog3", "bad name!", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileTimeout", "14", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileTimeout", "15", CIM_OK},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileTimeout", "600", CIM_OK},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileTimeout", "601", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfilePortNumber", "0", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfilePortNumber", "-5", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileDevGroup", "", CIM_INVALID_PARAMETER},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "KmsProfileDevGroup", "grp_1", CIM_OK},
        {MeKmsProfilePropertyValidate, "OEM_QARN_KMS_Profile", "Other", "x", CIM_INVALID_PARAMETER},
        {MeUserPropertyValidate, "OEM_QARN_User", "UserName", "a.b", CIM_INVALID_PARAMETER},
        {MeUserPropertyValidate, "OEM_QARN_User", "UserName", "a b", CIM_INVALID_PARAMETER},
        {MeUserPropertyValidate, "OEM_QARN_User", "UserName", "", CIM_OK},
        {MeUserPropertyValidate, "OEM_QARN_User", "UserName", "ops_1-%", CIM_OK},
        {MeUserPropertyValidate, "OEM_QARN_User", "Password", "a.b@/\\\"", CIM_OK},
        {MeUserPropertyValidate, "OEM_QARN_User", "Password", "", CIM_INVALID_PARAMETER},
        {MeUserPropertyValidate, "OEM_QARN_User", "Password", "a b", CIM_INVALID_PARAMETER},
        {MeUserPropertyValidate, "OEM_QARN_User", "KivPrivilege", "0x1ff", CIM_OK},
        {MeUserPropertyValidate, "OEM_QARN_User", "KivPrivilege", "512", CIM_INVALID_PARAMETER},
        {MeSensorRedundancyPropertyValidate, "OEM_QARN_SensorRedundancy", "RedundancyPolicy", "15", CIM_OK},
        {MeSensorRedundancyPropertyValidate, "OEM_QARN_SensorRedundancy", "RedundancyPolicy", "16",
         CIM_INVALID_PARAMETER},
        {MeSensorRedundancyPropertyValidate, "OEM_QARN_SensorRedundancy", "RedundancyPolicy", "257",
         CIM_INVALID_PARAMETER},
        {MeSensorRedundancyPropertyValidate, "OEM_QARN_SensorRedundancy", "RedundancyPolicy", "nonredundant", CIM_OK},
        {MeSensorRedundancyPropertyValidate, "OEM_QARN_SensorRedundancy", "RedundancyPolicy", "N/A",
         CIM_INVALID_PARAMETER},
        {MeNorbalSDPropertyValidate, "OEM_QARN_NorbalSD", "NorbalSDEnable", "1", CIM_OK},
        {MeNorbalSDPropertyValidate, "OEM_QARN_NorbalSD", "NorbalSDEnable", "65537", CIM_INVALID_PARAMETER},
        {MeNorbalSDPropertyValidate, "OEM_QARN_NorbalSD", "NorbalSDEnable", "2", CIM_INVALID_PARAMETER},
        {MeLdapRolePropValidate, "OEM_QARN_LDAP_ROLE", "RoleGroupDN", "anything at all", CIM_OK},
        {MePetIpv6PropertyValidate, "OEM_QARN_PETIpv6", "IPv6DestinationAddress", "bad address",
         CIM_INVALID_PARAMETER},
        {MeSmtpPropertyValidate, "OEM_QARN_SMTP", "ServerIpAddress", "mail.example", CIM_OK},
        {MeServerInfoPropertyValidate, "OEM_QARN_ServerInfo", "ServerBootDevice", "sd", CIM_OK},
        {MeServerInfoPropertyValidate, "OEM_QARN_ServerInfo", "ServerBootDevice", "vCD-DVD", CIM_OK},
        {MeServerInfoPropertyValidate, "OEM_QARN_ServerInfo", "ServerBootDevice", "3", CIM_INVALID_PARAMETER},
    };
    // Holds rights but no getter or setter, so the verdicts have to come from the value alone. The
    // rights are needed because the IPMI LAN validator refuses an encryption key from a caller
    // without them.
    ProviderRecord admin{};
    admin.authContext = &rights;
    for (const ValidatorCase& c : cases) {
        EXPECT_EQ(c.validate(&admin, c.className, c.property, c.value, nullptr), c.status)
            << c.className << "." << c.property << "=" << c.value;
    }
    for (const char* mask : {"0.0.0.0", "255.255.255.254", "255.255.128.0"}) {
        EXPECT_EQ(MeNicValidateSubnetMask(mask), CIM_OK) << mask;
    }
    for (const char* mask : {"255.255.255.255", "255.255.0.255", "255.0.255.0", "255.255.255.253", "1.2.3"}) {
        EXPECT_EQ(MeNicValidateSubnetMask(mask), CIM_INVALID_PARAMETER) << mask;
    }
}

TEST_F(Keyed, TheIpmiLanKeyIsJudgedOnlyForACallerWithARight)
{
    const std::string key(40, '0');
    // Starts without any authority. This validator answers that with CIM_ACCESS_DENIED, whereas
    // the keyed get and set calls treat it as a missing argument.
    ProviderRecord lan{};
    EXPECT_EQ(MeIpmiLanPropertyValidate(&lan, "OEM_QARN_IPMILan", "EncryptionKey", key.c_str(), nullptr),
              CIM_ACCESS_DENIED);
    // The rights are not zero, yet the caller is still denied: the validator looks for particular
    // bits and does not settle for any bit being set.
    AuthContext none{0x200, 0, 1};
    lan.authContext = &none;
    EXPECT_EQ(MeIpmiLanPropertyValidate(&lan, "OEM_QARN_IPMILan", "EncryptionKey", key.c_str(), nullptr),
              CIM_ACCESS_DENIED);
    AuthContext login{AUTH_READ, 0, 1};
    lan.authContext = &login;
    // The key is the same in all three calls, so only the rights explain the change of answer.
    // Reading is enough, as judging a value writes nothing.
    EXPECT_EQ(MeIpmiLanPropertyValidate(&lan, "OEM_QARN_IPMILan", "EncryptionKey", key.c_str(), nullptr), CIM_OK);
    EXPECT_EQ(MeIpmiLanPropertyValidate(&lan, "OEM_QARN_IPMILan", "Enabled", "1", nullptr), CIM_OK);
}

TEST_F(Keyed, TheUserValidatorNeverTracesAPassword)
{
    TraceCapture trace;
    ProviderRecord users{};
    // The results are ignored on purpose, since only the trace matters. A space is among the
    // characters refused in a password and a dot is not, so the two values cover different forms
    // of input.
    MeUserPropertyValidate(&users, "OEM_QARN_User", "Password", "Sec ret.1", nullptr);
    MeUserPropertyValidate(&users, "OEM_QARN_User", "Password", "Secret.2", nullptr);
    const std::string text = trace.Take();
    // Searches for the front part of the password, so a trace that cut the value short after it
    // would be caught as well.
    EXPECT_EQ(text.find("Sec ret"), std::string::npos);
    EXPECT_EQ(text.find("Secret.2"), std::string::npos);
}

}  // namespace
