// The client function table over a class of one instance whose accessors
// keep their values in memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base_provider.h"
#include "instance.h"
#include "objmgr_fixture.h"

namespace {

// Drives the client functions against one fake class held in memory. A call goes from the client
// through the base provider to FakeGet or FakeSet, which read and write g_values, log each
// successful write in g_writes and fail on demand through g_failOn. The class declaration decides
// what validation accepts, while the provider table decides which accessors exist, and the two
// differ on purpose. SetUp resets the shared globals, then defines the class, registers the
// provider and binds a handle with full rights, in that order.
constexpr const char* kClass = "TEST_Fake";

// Property rows of the fake class; the provider table has one more row,
// "Hidden", that the class does not declare.
enum Row : size_t {
    // The values are indexes into kRowName and pick the accessor instance of each row. ROWS comes
    // last, so it equals the number of rows: 13 with HIDDEN.
    NAME, TEXT, SMALL, OFFSET, MODE, ENABLED, IPV6_ENABLED, ADDRESS, PORT, WIDE, READ_ONLY,
    KEY_ENABLED, HIDDEN, ROWS,
};
// The order must follow the enum, since a name is found by its index. A name too many does not
// compile, but one too few leaves a null pointer at the end.
constexpr std::array<const char*, ROWS> kRowName = {
    "Name", "Text", "Small", "Offset", "Mode", "Enabled", "IPv6Enabled", "Address", "Port",
    "Wide", "ReadOnly", "KeyEnabled", "Hidden",
};

// What the accessors read and write, keyed by property name. SetUp puts "v" in every row, so an
// untouched property reads back as "v".
std::map<std::string, std::string> g_values;
// Holds only writes that succeeded, so an empty list proves that no setter got through.
std::vector<std::string> g_writes;     // "name=value" in write order
// Names one row whose getter and setter both fail; empty means that none does. It stays set until
// it is changed, so tests that go on after a failure have to clear it.
std::string g_failOn;                  // accessor that fails
// What the failing accessor returns. Tests change it to see how the provider maps different
// accessor errors.
SyscoreStatus g_failStatus = SYSCORE_FAILED;

// An accessor is not told which property it serves, so the row number is a template argument and
// each row gets a function of its own.
template <size_t N>
SyscoreStatus FakeGet(char* out, uint16_t size)
{
    if (g_failOn == kRowName[N]) {
        return g_failStatus;
    }
    const std::string& value = g_values[kRowName[N]];
    // The terminating null needs room too: a value of 7 characters fits a size of 8, one of 8 does
    // not. Nothing is written when it does not fit.
    if (value.size() + 1 > size) {
        return SYSCORE_NO_ROOM;
    }
    memcpy(out, value.c_str(), value.size() + 1);
    return SYSCORE_OK;
}

// A failing row returns before anything is stored or logged, so after a failure both g_values and
// g_writes are unchanged.
template <size_t N>
SyscoreStatus FakeSet(const char* value)
{
    if (g_failOn == kRowName[N]) {
        return g_failStatus;
    }
    g_values[kRowName[N]] = value;
    g_writes.push_back(std::string(kRowName[N]) + "=" + value);
    return SYSCORE_OK;
}

// Pairs the name with both accessors of the same row, so the three cannot drift apart.
template <size_t N>
constexpr ProviderPropertyEntry Row_()
{
    return {kRowName[N], FakeGet<N>, FakeSet<N>};
}

// The provider's side of the class, in enum order. The null name ends the table. READ_ONLY is
// spelled out because its setter is null, and HIDDEN has accessors although the class does not
// declare it.
const ProviderPropertyEntry kFakeTable[] = {
    Row_<NAME>(), Row_<TEXT>(), Row_<SMALL>(), Row_<OFFSET>(), Row_<MODE>(), Row_<ENABLED>(),
    Row_<IPV6_ENABLED>(), Row_<ADDRESS>(), Row_<PORT>(), Row_<WIDE>(),
    {kRowName[READ_ONLY], FakeGet<READ_ONLY>, nullptr},
    Row_<KEY_ENABLED>(), Row_<HIDDEN>(),
    {nullptr},
};

// The empty entry at the end closes the list, here and in the lists below. Limits are texts,
// whatever type the entry gives.
const QualifierEntry kMaxLen15[] = {{"MaxLen", CIM_TYPE_UINT32, "15", 0, 0}, {}};
// The range equals that of the property's own 8-bit type, so 255 passes and 256 is refused.
const QualifierEntry kByte[] = {{"Min", CIM_TYPE_UINT32, "0", 0, 0},
                                {"Max", CIM_TYPE_UINT32, "255", 0, 0}, {}};
// The limits apply to a signed property and are compared with their sign: -720 passes and -721
// does not, although the entries themselves say unsigned.
const QualifierEntry kMinutes[] = {{"Min", CIM_TYPE_UINT32, "-720", 0, 0},
                                   {"Max", CIM_TYPE_UINT32, "780", 0, 0}, {}};
// ValueMap lists the accepted texts and is compared as text: "2" is in it, while "02" is not.
const QualifierEntry kModes[] = {{"ValueMap", CIM_TYPE_STRING, "0,1,2", 0, 0},
                                 {"Values", CIM_TYPE_STRING, "Off,On,Auto", 0, 0}, {}};
// Zero fits the 16-bit type and is refused by Min alone; 65536 is outside both the type and Max.
const QualifierEntry kPort[] = {{"Min", CIM_TYPE_UINT32, "1", 0, 0},
                                {"Max", CIM_TYPE_UINT32, "65535", 0, 0}, {}};
const QualifierEntry kRead[] = {{"Read", CIM_TYPE_BOOLEAN, "1", 0, 0}, {}};

// What the class declares, which is what validation and modifyInstance go by. "Hidden" is left
// out, so both answer CIM_NO_SUCH_PROPERTY for it while getProperty still reads it. The empty row
// ends the list.
const ClassPropertyEntry kFakeClass[] = {
    {"Name", nullptr, CIM_TYPE_STRING, kMaxLen15},
    {"Text", nullptr, CIM_TYPE_STRING, nullptr},
    {"Small", nullptr, CIM_TYPE_UINT8, kByte},
    {"Offset", nullptr, CIM_TYPE_SINT32, kMinutes},
    {"Mode", nullptr, CIM_TYPE_UINT8, kModes},
    {"Enabled", nullptr, CIM_TYPE_BOOLEAN, nullptr},
    {"IPv6Enabled", nullptr, CIM_TYPE_BOOLEAN, nullptr},
    {"Address", nullptr, CIM_TYPE_IPV4, nullptr},
    {"Port", nullptr, CIM_TYPE_UINT16, kPort},
    {"Wide", nullptr, CIM_TYPE_UINT64, nullptr},
    {"ReadOnly", nullptr, CIM_TYPE_STRING, kRead},
    {"KeyEnabled", nullptr, CIM_TYPE_STRING, nullptr},
    {},
};

const QualifierEntry kFakeQualifiers[] = {{"Description", 0, "A fake class", 0, 1},
                                          {"Version", 0, "1.0.00000", 1, 1}, {}};

// Provider operations that record what reached them.
std::function<CIM_STATUS(const char*)> g_validate;
// The address the last method call received, kept so that a test can compare it with the one it
// passed.
const ObjMgrMethodMemory* g_methodMemory = nullptr;
std::string g_methodInput;

// Installed as the provider's own validator and passes just the value on. With no function set it
// accepts everything, so only tests that set g_validate see it refuse.
CIM_STATUS FakeValidate(ProviderRecord*, const char*, const char*, const char* value,
                        const ProviderPropertyEntry*)
{
    return g_validate ? g_validate(value) : CIM_OK;
}

// Checks the read right itself before recording anything, so a denied call leaves the recorded
// memory and input as they were. A null input is stored as an empty text.
CIM_STATUS FakeInvoke(ProviderRecord* record, const char*, const char*, const char* input,
                      uint32_t, char*, uint32_t* status, const ObjMgrMethodMemory* memory)
{
    if (CIM_STATUS rights = MeCheckRights(record, AUTH_READ); rights != CIM_OK) {
        return rights;
    }
    g_methodMemory = memory;
    g_methodInput = input != nullptr ? input : "";
    *status = 0;
    return CIM_OK;
}

class Client : public ObjMgrTest {
protected:
    // The base fixture has to run first, since provider and client are used right below. The
    // globals are cleared here and not at the end of a test, so a test that stops early cannot
    // spoil the next.
    void SetUp() override
    {
        ObjMgrTest::SetUp();
        g_values.clear();
        g_writes.clear();
        g_failOn.clear();
        g_failStatus = SYSCORE_FAILED;
        g_validate = nullptr;
        // Covers "Hidden" as well. "v" is no number, which does no harm for numeric rows, as
        // reading does not validate.
        for (const char* name : kRowName) {
            g_values[name] = "v";
        }
        // The class is created, then given its qualifiers and properties, and only then gets its
        // provider. Each step is asserted, as the later ones build on it.
        ASSERT_EQ(provider->createClass(kClass, nullptr), CIM_OK);
        ASSERT_EQ(provider->defineClass(kClass, kFakeQualifiers, kFakeClass), CIM_OK);
        // The braces null every member. deleteInstance and enumerateInstanceNames are left that
        // way, so the client meets operations that are not installed.
        ProviderRecord record{};
        record.flags = PROVIDER_FLAGS;
        record.propertyTable = kFakeTable;
        record.propertyValidate = FakeValidate;
        record.getInstance = MeGetInstance;
        record.createInstance = MeCreateInstance;
        record.modifyInstance = MeModifyInstance;
        record.enumerateInstances = MeEnumerateInstances;
        record.getProperty = MeGetProperty;
        record.setProperty = MeSetProperty;
        record.invokeMethod = FakeInvoke;
        ASSERT_EQ(provider->registerProvider(kClass, &record), CIM_OK);
        ASSERT_EQ(client->connect(&handle), CIM_OK);
        // A fresh handle holds no rights. Without this step the reads and writes in the tests
        // would be denied.
        ASSERT_EQ(client->setAuthContext(handle, &full), CIM_OK);
    }

    // Reads through the fixture's handle, checks the status and returns the text. The size may be
    // at most 64, the length of the local buffer; a smaller one makes the getter run out of room.
    std::string Get(const char* property, CIM_STATUS expected = CIM_OK, uint16_t size = 64)
    {
        char out[64];
        EXPECT_EQ(client->getProperty(handle, kClass, property, size, out), expected) << property;
        return out;
    }

    ObjMgrHandle* handle = nullptr;
    // A member rather than a local of SetUp: the handle refers to this record and its rights are
    // read at every call, so it has to live as long as the handle is used.
    AuthContext full = {0xFFFFFFFF, 0, 1};
};

TEST_F(Client, EveryInstanceOperationChecksItsHandleFirst)
{
    alignas(8) unsigned char buffer[128];
    // Instance and lists are prepared properly, so the handle is the only thing left to refuse.
    ObjMgrInstance* instance = client->initInstance(buffer, sizeof buffer);
    alignas(8) unsigned char listBuffer[128];
    ObjMgrInstanceList* list = client->initInstanceList(listBuffer, sizeof listBuffer);
    alignas(8) unsigned char namesBuffer[32];
    ObjMgrNameList* names = client->initNameList(namesBuffer, sizeof namesBuffer);
    // Carries full rights behind a wrong first field. That it is refused shows that a good
    // authority alone does not make a handle valid.
    ObjMgrHandle forged = {0x12345678, &full};
    for (ObjMgrHandle* bad : {static_cast<ObjMgrHandle*>(nullptr), &forged}) {
        char out[8];
        uint32_t status = 0;
        EXPECT_EQ(client->getInstance(bad, kClass, nullptr, instance), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->createInstance(bad, kClass), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->deleteInstance(bad, kClass), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->modifyInstance(bad, kClass, "Name=a"), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->enumerateInstances(bad, kClass, 0, list), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->enumerateInstanceNames(bad, kClass, names), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->getProperty(bad, kClass, "Name", sizeof out, out),
                  CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->setProperty(bad, kClass, "Name", "a"), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->invokeMethod(bad, kClass, "M", nullptr, 0, nullptr, &status, nullptr),
                  CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->disconnect(bad), CIM_INVALID_PARAMETER);
        EXPECT_EQ(client->setAuthContext(bad, &full), CIM_INVALID_PARAMETER);
    }
    // The refused set and modify calls above must not have reached a setter.
    EXPECT_TRUE(g_writes.empty());
    // Takes no arguments at all and gives the same answer as a bad handle.
    EXPECT_EQ(client->clientStub(), CIM_INVALID_PARAMETER);
}

TEST_F(Client, NewHandlesHoldNoRightsAndANullAuthorityIsRefused)
{
    ObjMgrHandle* fresh = nullptr;
    // A second handle beside the fixture's, left without an authority on purpose.
    ASSERT_EQ(client->connect(&fresh), CIM_OK);
    char out[16];
    EXPECT_EQ(client->getProperty(fresh, kClass, "Name", sizeof out, out), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->setProperty(fresh, kClass, "Name", "x"), CIM_ACCESS_DENIED);
    // The refused null changes nothing: the next read is denied just as before.
    EXPECT_EQ(client->setAuthContext(fresh, nullptr), CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->getProperty(fresh, kClass, "Name", sizeof out, out), CIM_ACCESS_DENIED);

    AuthContext readOnly = {AUTH_READ, 0, 0};
    // The handle works from here on without a new connection. Reading is allowed, and writing is
    // still denied.
    ASSERT_EQ(client->setAuthContext(fresh, &readOnly), CIM_OK);
    EXPECT_EQ(client->getProperty(fresh, kClass, "Name", sizeof out, out), CIM_OK);
    EXPECT_EQ(client->setProperty(fresh, kClass, "Name", "x"), CIM_ACCESS_DENIED);
    // The bound record is read at every call.
    readOnly.rights = AUTH_WRITE;
    // The record was changed without binding it again. The rights are separate: holding only the
    // write right denies the read that worked a moment ago.
    EXPECT_EQ(client->getProperty(fresh, kClass, "Name", sizeof out, out), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->setProperty(fresh, kClass, "Name", "x"), CIM_OK);
    EXPECT_EQ(client->disconnect(fresh), CIM_OK);
}

TEST_F(Client, TheProviderSeesTheAuthorityOfTheLatestCaller)
{
    ObjMgrHandle* other = nullptr;
    // A different record with its own address, since the check at the end compares pointers and
    // not contents.
    AuthContext reader = {AUTH_READ, 7, 0};
    ASSERT_EQ(client->connect(&other), CIM_OK);
    ASSERT_EQ(client->setAuthContext(other, &reader), CIM_OK);
    // Binds the fixture's authority to the provider first. The next call, through the other
    // handle, must replace it, otherwise the record would still point at full.
    Get("Name");
    char out[8];
    ASSERT_EQ(client->getProperty(other, kClass, "Name", sizeof out, out), CIM_OK);
    EXPECT_EQ(ObjMgrGetProviderObject(kClass, PROVIDER_CLIENT_MASK)->authContext, &reader);
}

TEST_F(Client, ValidationByTypeAndQualifiers)
{
    // Each case goes through the class declaration only, with no handle and no setter. Small shows
    // the number forms: "0x1F" is 31 and lies within 0 to 255, while "-1" has no unsigned form.
    struct Case {
        const char* property;
        const char* value;
        CIM_STATUS expected;
    } cases[] = {
        {"Name", "fifteen chars!!", CIM_OK},
        {"Name", "sixteen chars!!!", CIM_INVALID_PARAMETER},       // MaxLen 15
        {"Name", "a b;#=x\xc3\xa9", CIM_OK},
        {"Name", "mail\n[cfgX]", CIM_INVALID_PARAMETER},            // a text stays one line
        {"Name", "a\rb", CIM_INVALID_PARAMETER},
        {"Name", "a\tb", CIM_INVALID_PARAMETER},
        {"Name", "a\x1b", CIM_INVALID_PARAMETER},
        {"Name", "a\x7f", CIM_INVALID_PARAMETER},
        {"Small", "255", CIM_OK},
        {"Small", "256", CIM_INVALID_PARAMETER},                    // type u8
        {"Small", "0x1F", CIM_OK},
        {"Small", "-1", CIM_INVALID_PARAMETER},
        {"Small", "abc", CIM_INVALID_PARAMETER},
        {"Offset", "-720", CIM_OK},
        {"Offset", "-721", CIM_INVALID_PARAMETER},                  // Min, signed
        {"Offset", "780", CIM_OK},
        {"Offset", "781", CIM_INVALID_PARAMETER},                   // Max, signed
        {"Port", "0", CIM_INVALID_PARAMETER},                       // Min 1
        {"Port", "65535", CIM_OK},
        {"Port", "65536", CIM_INVALID_PARAMETER},
        {"Mode", "2", CIM_OK},
        {"Mode", "02", CIM_INVALID_PARAMETER},                      // ValueMap: whole text
        {"Mode", "3", CIM_INVALID_PARAMETER},
        {"Enabled", "1", CIM_OK},
        {"Enabled", "true", CIM_INVALID_PARAMETER},
        {"Address", "192.168.0.120", CIM_OK},
        {"Address", "1..2.34", CIM_INVALID_PARAMETER},
        {"Wide", "1", CIM_INVALID_PARAMETER},                       // 64-bit: never valid
        {"Missing", "1", CIM_NO_SUCH_PROPERTY},
        {"Hidden", "1", CIM_NO_SUCH_PROPERTY},                      // a provider row only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->validateProperty(kClass, c.property, c.value), c.expected)
            << c.property << "=" << c.value;
    }
    // A null value is an invalid parameter even for a declared text property.
    EXPECT_EQ(client->validateProperty(kClass, "Name", nullptr), CIM_INVALID_PARAMETER);
    // An unknown class is reported as a missing property here, while getProperty answers
    // CIM_INVALID_CLASS for one.
    EXPECT_EQ(client->validateProperty("TEST_Nothing", "Name", "x"), CIM_NO_SUCH_PROPERTY);
}

TEST_F(Client, StringLengthLimits)
{
    // One and two characters over the limit of 1024; the second makes sure that the refusal does
    // not hold for a single length only.
    std::string v1025(1025, 'a');
    std::string v1026(1026, 'a');
    // Without MaxLen the set's own limit of 1024 holds for the check too.
    EXPECT_EQ(client->validateProperty(kClass, "Text", std::string(1024, 'a').c_str()), CIM_OK);
    EXPECT_EQ(client->validateProperty(kClass, "Text", v1025.c_str()), CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->validateProperty(kClass, "Text", v1026.c_str()), CIM_INVALID_PARAMETER);
    // SetProperty takes at most 1024 characters, before any validation.
    g_validate = [](const char*) { return CIM_FAILED; };
    // The validator above works as a probe: had it been reached, the result would be CIM_FAILED.
    // CIM_INVALID_PARAMETER therefore shows that the length was refused first.
    EXPECT_EQ(client->setProperty(handle, kClass, "Text", v1025.c_str()), CIM_INVALID_PARAMETER);
    g_validate = nullptr;
    // The probe is removed before this call, otherwise it would refuse the longest permitted text
    // as well.
    EXPECT_EQ(client->setProperty(handle, kClass, "Text", std::string(1024, 'a').c_str()),
              CIM_OK);
}

TEST_F(Client, TheProviderValidatorHasItsSay)
{
    // Both texts pass the checks by type and qualifier, so the difference between them comes from
    // this function alone.
    g_validate = [](const char* value) {
        return strcmp(value, "bad") == 0 ? CIM_INVALID_PARAMETER : CIM_OK;
    };
    EXPECT_EQ(client->setProperty(handle, kClass, "Text", "bad"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->setProperty(handle, kClass, "Text", "good"), CIM_OK);
    // Exactly one write: the refused value did not reach the setter.
    EXPECT_EQ(g_writes, std::vector<std::string>{"Text=good"});
}

TEST_F(Client, NumbersReachTheSetterNormalised)
{
    // Numeric properties are rewritten in plain decimal before the setter sees them. "0x1F" is 1 *
    // 16 + 15 = 31, "010" is ten and not octal eight, and "-0005" loses its zeros but keeps its
    // sign.
    struct Case {
        const char* property;
        const char* value;
        const char* received;
    } cases[] = {
        {"Small", "0x1F", "31"},
        {"Small", "010", "10"},      // a leading zero is decimal
        {"Port", "0x10", "16"},
        {"Offset", "-0005", "-5"},
        {"Offset", "0x10", "16"},
        {"Name", "0x10", "0x10"},    // strings keep their text
    };
    TraceCapture trace;
    for (const Case& c : cases) {
        // Cleared for each case so that the comparison below sees this case's write alone.
        g_writes.clear();
        ASSERT_EQ(client->setProperty(handle, kClass, c.property, c.value), CIM_OK) << c.value;
        EXPECT_EQ(g_writes, std::vector<std::string>{std::string(c.property) + "=" + c.received});
    }
    std::string text = trace.Take();
    EXPECT_NE(text.find("Property value converted 0x1F->31\n"), std::string::npos);
    EXPECT_NE(text.find("Value does not appear to be numeric type\n"), std::string::npos);
    EXPECT_NE(text.find("ObjMgrValidateProperty(): TEST_Fake, Small\n"), std::string::npos);
}

TEST_F(Client, GetAndSetThroughTheBaseProvider)
{
    g_values["Name"] = "kiv-1";
    EXPECT_EQ(Get("Name"), "kiv-1");
    EXPECT_EQ(Get("Hidden"), "v");                          // rows are the provider's
    Get("Missing", CIM_NO_SUCH_PROPERTY);
    g_failOn = "Name";
    EXPECT_EQ(Get("Name", CIM_FAILED), "");                  // the accessor's 11 stays below
    g_failOn.clear();
    // Twenty characters need 21 bytes with the terminating null, and the call offers 8. The getter
    // reports that there is no room, and the caller gets the general CIM_FAILED.
    g_values["Name"] = std::string(20, 'x');
    Get("Name", CIM_FAILED, 8);                              // 10 from the getter
    char out[8];
    // A missing buffer and a size of zero are both refused as parameters, before any question of
    // room.
    EXPECT_EQ(client->getProperty(handle, kClass, "Name", sizeof out, nullptr),
              CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->getProperty(handle, kClass, "Name", 0, out), CIM_INVALID_PARAMETER);

    // The row exists but has a null setter, which gives a different answer from a row that does
    // not exist, as the next line shows.
    EXPECT_EQ(client->setProperty(handle, kClass, "ReadOnly", "x"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->setProperty(handle, kClass, "Missing", "x"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(client->setProperty(handle, kClass, "Name", nullptr), CIM_INVALID_PARAMETER);
    g_failOn = "Name";
    EXPECT_EQ(client->setProperty(handle, kClass, "Name", "x"), CIM_FAILED);
    g_failOn = "KeyEnabled";
    g_failStatus = SYSCORE_SD_REFUSED;
    // This accessor status keeps a meaning of its own on the way up only for KeyEnabled. The last
    // check leaves the same status in place, moves the failure to Name and gets the general
    // CIM_FAILED.
    EXPECT_EQ(client->setProperty(handle, kClass, "KeyEnabled", "1"), CIM_MEDIUM_ABSENT);
    g_failOn = "Name";
    EXPECT_EQ(client->setProperty(handle, kClass, "Name", "x"), CIM_FAILED);   // 26 elsewhere
}

TEST_F(Client, ClassPartOfThePath)
{
    char out[16];
    // The class name ends at the dot. The key behind it does not disturb a read from a class of
    // one instance.
    EXPECT_EQ(client->getProperty(handle, "TEST_Fake.Key=1", "Name", sizeof out, out), CIM_OK);
    EXPECT_EQ(client->getProperty(handle, "OEM_QARN_Nothing", "Name", sizeof out, out),
              CIM_INVALID_CLASS);
    // A null path counts as an unknown class and not as an invalid parameter.
    EXPECT_EQ(client->getProperty(handle, nullptr, "Name", sizeof out, out), CIM_INVALID_CLASS);
    TraceCapture trace;
    // This over-long name is refused like an unknown class, but it also leaves a trace line that
    // names the source file.
    std::string long64(64, 'C');
    EXPECT_EQ(client->getProperty(handle, long64.c_str(), "Name", sizeof out, out),
              CIM_INVALID_CLASS);
    EXPECT_NE(trace.Take().find("omapi.cpp"), std::string::npos);
}

TEST_F(Client, ModifyInstanceSelectsRowsByExactName)
{
    // "IPv6Enabled" ends in the name of another row. A search for part of a name would write
    // "Enabled" too, so the single write proves that whole names are compared.
    ASSERT_EQ(client->modifyInstance(handle, kClass, "IPv6Enabled=1"), CIM_OK);
    EXPECT_EQ(g_writes, std::vector<std::string>{"IPv6Enabled=1"});
    g_writes.clear();
    // Rows are written in table order, not list order.
    ASSERT_EQ(client->modifyInstance(handle, kClass, "Port=80,Name=kiv,Enabled=0"), CIM_OK);
    // The list named Port first, but the table has Name at 0, Enabled at 5 and Port at 8, and that
    // is the order of the writes.
    EXPECT_EQ(g_writes, (std::vector<std::string>{"Name=kiv", "Enabled=0", "Port=80"}));
}

TEST_F(Client, ModifyInstanceWritesNothingUnlessEveryEntryPasses)
{
    // Each list starts with a valid entry and goes wrong in a later one. Code that wrote while it
    // was still checking would leave "Name=a" behind, which the empty write log rules out.
    struct Case {
        const char* list;
        CIM_STATUS expected;
    } cases[] = {
        {"Name=a,Small=300", CIM_INVALID_PARAMETER},   // refused value
        {"Name=a,Missing=1", CIM_NO_SUCH_PROPERTY},    // undeclared name
        {"Name=a,,Small=3", CIM_INVALID_PARAMETER},    // malformed entry
        {"Name=a,Small", CIM_INVALID_PARAMETER},       // an entry without value
        {"Name=a,ReadOnly=x", CIM_NOT_SUPPORTED},      // a row without setter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->modifyInstance(handle, kClass, c.list), c.expected) << c.list;
        EXPECT_TRUE(g_writes.empty()) << c.list;
    }
    // The provider table has this row with a setter, but the class does not declare it, and the
    // declaration decides here.
    EXPECT_EQ(client->modifyInstance(handle, kClass, "Hidden=1"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(client->modifyInstance(handle, kClass, nullptr), CIM_INVALID_PARAMETER);
    // An empty list is not malformed, so it passes the entry checks and fails only because no row
    // was chosen. A null list is refused as a parameter.
    EXPECT_EQ(client->modifyInstance(handle, kClass, ""), CIM_FAILED);   // no row selected
    EXPECT_TRUE(g_writes.empty());
}

TEST_F(Client, GetInstanceFromTheTable)
{
    alignas(8) unsigned char buffer[1024];
    ObjMgrInstance* instance = client->initInstance(buffer, sizeof buffer);
    g_values["Name"] = "kiv";
    ASSERT_EQ(client->getInstance(handle, kClass, nullptr, instance), CIM_OK);
    // Equals the number of provider rows and so includes "Hidden", which the class does not
    // declare.
    EXPECT_EQ(ObjMgrInstanceGetPropertyCount(instance), ROWS);
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_TRUE(ObjMgrInstanceGetPropertyAt(instance, 0, &name, &value));
    EXPECT_STREQ(name, "Name");
    EXPECT_STREQ(value, "kiv");
    EXPECT_EQ(instance->provider,
              ObjMgrGetProviderNumber(ObjMgrGetProviderObject(kClass, PROVIDER_CLIENT_MASK)));

    // The instance is used again without preparing it anew. A count of 1 and not 14 shows that
    // each call starts by emptying it.
    ASSERT_EQ(client->getInstance(handle, kClass, "Port", instance), CIM_OK);
    EXPECT_EQ(ObjMgrInstanceGetPropertyCount(instance), 1u);
    EXPECT_STREQ(client->instanceGetPropertyValue(instance, "Port"), "v");
    // A selection that matches no row is a failure, and the instance is left empty instead of
    // keeping "Port" from the call before.
    EXPECT_EQ(client->getInstance(handle, kClass, "Nothing", instance), CIM_FAILED);
    EXPECT_EQ(ObjMgrInstanceGetPropertyCount(instance), 0u);

    // With empty values "Name", "Text" and "Small" take 26, 26 and 27 bytes
    // behind the 29 of header and class name; "Offset" (28) no longer fits.
    alignas(8) unsigned char small[29 + 26 + 26 + 27 + 1];
    // The byte counts above hold for empty values only. Each entry then takes its name's length
    // plus 22: 4 + 22 = 26 for "Name" and 5 + 22 = 27 for "Small".
    for (auto& [key, v] : g_values) {
        v = "";
    }
    instance = client->initInstance(small, sizeof small);
    // The names run together without separators, and a row is chosen when its name occurs in the
    // text. This is looser than modifyInstance, which needs whole names.
    const char* firstThree = "NameTextSmallOffset";
    // After three rows 108 of the 109 bytes are used, and "Offset" needs 28. The call reports the
    // lack of room but keeps the rows that did fit.
    EXPECT_EQ(client->getInstance(handle, kClass, firstThree, instance), CIM_BUFFER_TOO_SMALL);
    EXPECT_EQ(ObjMgrInstanceGetPropertyCount(instance), 3u);

    // Mode is the fifth row, so the failure comes in the middle of the walk with plenty of room
    // left. One failing getter fails the whole call.
    g_failOn = "Mode";
    instance = client->initInstance(buffer, sizeof buffer);
    EXPECT_EQ(client->getInstance(handle, kClass, nullptr, instance), CIM_FAILED);

    // Zeroed bytes that did not go through initInstance are refused, so the preparation is
    // required and not just a convenience.
    alignas(8) unsigned char unset[64] = {};
    EXPECT_EQ(client->getInstance(handle, kClass, nullptr,
                                  reinterpret_cast<ObjMgrInstance*>(unset)),
              CIM_INVALID_PARAMETER);
}

TEST_F(Client, OperationsTheBaseProviderLacks)
{
    alignas(8) unsigned char listBuffer[64];
    ObjMgrInstanceList* list = client->initInstanceList(listBuffer, sizeof listBuffer);
    alignas(8) unsigned char namesBuffer[32];
    ObjMgrNameList* names = client->initNameList(namesBuffer, sizeof namesBuffer);
    // Creation is installed and answers for itself, while deletion below is a null entry in the
    // record. The caller cannot tell the two apart by the status.
    EXPECT_EQ(client->createInstance(handle, kClass), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->deleteInstance(handle, kClass), CIM_NOT_SUPPORTED);   // not installed
    EXPECT_EQ(client->enumerateInstances(handle, kClass, 0, list), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->enumerateInstanceNames(handle, kClass, names), CIM_NOT_SUPPORTED);
    AuthContext readOnly = {AUTH_READ, 0, 0};
    // With only the read right, creation is denied before it can say that it is unsupported.
    // Enumeration still answers "not supported", and a null list is refused ahead of that.
    ASSERT_EQ(client->setAuthContext(handle, &readOnly), CIM_OK);
    EXPECT_EQ(client->createInstance(handle, kClass), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->enumerateInstances(handle, kClass, 0, list), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->enumerateInstances(handle, kClass, 0, nullptr), CIM_INVALID_PARAMETER);
}

TEST_F(Client, MethodMemoryTravelsBesideTheList)
{
    char area[64];
    ObjMgrMethodMemory memory = {area, sizeof area};
    // Starts at a value the method does not return, so the 0 at the end must have been written by
    // FakeInvoke.
    uint32_t status = 99;
    ASSERT_EQ(client->invokeMethod(handle, kClass, "GetCoredump", "Length=64", 0, nullptr,
                                   &status, &memory),
              CIM_OK);
    // The same address must arrive, not that of a copy, since the method is meant to work with the
    // caller's own area.
    EXPECT_EQ(g_methodMemory, &memory);
    EXPECT_EQ(g_methodInput, "Length=64");
    EXPECT_EQ(status, 0u);
}

TEST_F(Client, QualifierAndPropertyLookups)
{
    const QualifierObject* values = client->getPropertyQualifier(kClass, "Mode", "Values");
    ASSERT_NE(values, nullptr);
    EXPECT_STREQ(values->value, "Off,On,Auto");
    EXPECT_NE(client->getPropertyQualifier(kClass, "ReadOnly", "Read"), nullptr);
    // "Name" is declared but carries only MaxLen, so null means a missing qualifier here. The next
    // line shows that a null property name also gives null.
    EXPECT_EQ(client->getPropertyQualifier(kClass, "Name", "Read"), nullptr);
    EXPECT_EQ(client->getPropertyQualifier(kClass, nullptr, "Read"), nullptr);
    const PropertyObject* port = client->getPropertyObject(kClass, "Port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->type, CIM_TYPE_UINT16);
}

// The base provider reached directly, without the client's binding.
TEST_F(Client, BaseProviderRefusesARecordWithoutAuthority)
{
    // The braces leave the authority null. The client would bind one before the call, so the
    // functions are called directly.
    ProviderRecord record{};
    record.propertyTable = kFakeTable;
    record.getProperty = MeGetProperty;
    record.setProperty = MeSetProperty;
    char out[16];
    alignas(8) unsigned char buffer[256];
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, sizeof buffer);
    EXPECT_EQ(MeGetProperty(&record, kClass, "Name", sizeof out, out), CIM_ACCESS_DENIED);
    EXPECT_EQ(MeSetProperty(&record, kClass, "Name", "x"), CIM_ACCESS_DENIED);
    EXPECT_EQ(MeGetInstance(&record, kClass, nullptr, instance), CIM_ACCESS_DENIED);
    EXPECT_EQ(MeModifyInstance(&record, kClass, "Name=x"), CIM_ACCESS_DENIED);
    // The operations it never supports refuse such a record as unsupported.
    EXPECT_EQ(MeCreateInstance(&record, kClass), CIM_NOT_SUPPORTED);
    EXPECT_EQ(MeDeleteInstance(&record, kClass), CIM_NOT_SUPPORTED);
    // The list is null and the answer is still "not supported". Through the client the same null
    // list is an invalid parameter, so that check is made before the base provider is reached.
    EXPECT_EQ(MeEnumerateInstances(&record, kClass, 0, nullptr), CIM_NOT_SUPPORTED);
    EXPECT_EQ(MeEnumerateInstanceNames(&record, kClass, nullptr), CIM_NOT_SUPPORTED);
    EXPECT_EQ(MeDeleteInstance(nullptr, kClass), CIM_INVALID_PARAMETER);
    EXPECT_TRUE(g_writes.empty());
    // Now the authority is there and the table is missing. The failure is a general one, since
    // without a table nothing can be said about the property.
    record.propertyTable = nullptr;
    record.authContext = &full;
    EXPECT_EQ(MeGetProperty(&record, kClass, "Name", sizeof out, out), CIM_FAILED);
    EXPECT_EQ(MeSetProperty(&record, kClass, "Name", "x"), CIM_FAILED);
}

TEST_F(Client, VirtualMediaSetPropertyWrapsTheBaseOne)
{
    // Built by hand and passed straight to the wrapper, as the fixture registered the plain setter
    // for the class.
    ProviderRecord record{};
    record.propertyTable = kFakeTable;
    record.authContext = &full;
    TraceCapture trace;
    // The write goes through to the same accessors, so the wrapper returns what the base setter
    // would.
    EXPECT_EQ(MeVirtMedSetProperty(&record, kClass, "Name", "x"), CIM_OK);
    g_failOn = "KeyEnabled";
    g_failStatus = SYSCORE_SD_REFUSED;
    EXPECT_EQ(MeVirtMedSetProperty(&record, kClass, "KeyEnabled", "1"), CIM_MEDIUM_ABSENT);
    std::string text = trace.Take();
    EXPECT_NE(text.find("Before PROVIDER: Set status 0\n"), std::string::npos);
    // The trace prints statuses in hexadecimal: 1a is 1 * 16 + 10 = 26.
    EXPECT_NE(text.find("After PROVIDER: Set status 1a\n"), std::string::npos);
}

}  // namespace
