/*
 * Exercises the object manager's registry of classes, properties, qualifiers, providers and client
 * handles. Most tests run on the ObjMgrTest fixture, which starts a fresh manager each time, so
 * the pools are empty and limits can be counted from zero. Classes come into being either by
 * explicit calls or on first use, when ObjMgrGetProviderObject finds a row for the name and
 * creates class and provider together. A recurring check is that a refused or failed call leaves
 * nothing behind that a later lookup could find. The lifecycle tests at the end start and stop the
 * manager themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managedsystem.h"
#include "objmgr_fixture.h"

namespace {

using Registry = ObjMgrTest;

// Builds numbered names: Name("C", 10) is "C10".
std::string Name(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

// All callbacks stay null and only the flags are set. A test that needs a callback fills it in on
// its own copy.
ProviderRecord GetOnlyRecord()
{
    ProviderRecord record{};
    record.flags = PROVIDER_FLAGS;
    return record;
}

// The tests below repeat these limits as literal loop bounds, so a changed limit has to be changed
// there too. The name length includes the terminator, which is why 63 characters pass and 64 do
// not.
TEST_F(Registry, LimitsAreCountsOfEntries)
{
    EXPECT_EQ(pObjMgr->maxClasses, 64);
    EXPECT_EQ(pObjMgr->maxProperties, 600);
    EXPECT_EQ(pObjMgr->maxQualifiers, 600);
    EXPECT_EQ(pObjMgr->maxProviders, 64);
    EXPECT_EQ(pObjMgr->maxHandles, 8);
    EXPECT_EQ(pObjMgr->maxNameLength, 64);
}

TEST_F(Registry, SixtyFourClasses)
{
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(ObjMgrCreateClass(Name("C", i).c_str(), nullptr), CIM_OK) << i;
    }
    EXPECT_EQ(ObjMgrCreateClass("C64", nullptr), CIM_OUT_OF_MEMORY);
    // The failed create must not leave a class in the list that has no complete record behind it.
    EXPECT_EQ(ObjMgrFindClass("C64"), nullptr);
    // Class records are not taken from any other kind's pool.
    EXPECT_EQ(ObjMgrAddProperty("C0", "P", CIM_TYPE_STRING), CIM_OK);
    EXPECT_EQ(ObjMgrAddClassQualifier("C0", "Q", CIM_TYPE_STRING, "v", 0, 1), CIM_OK);
    // Deleting one gives its record back.
    EXPECT_EQ(ObjMgrDeleteClass("C10"), CIM_OK);
    EXPECT_EQ(ObjMgrCreateClass("C64", nullptr), CIM_OK);
}

TEST_F(Registry, SixHundredPropertiesAndQualifiers)
{
    ASSERT_EQ(ObjMgrCreateClass("A", nullptr), CIM_OK);
    ASSERT_EQ(ObjMgrCreateClass("B", nullptr), CIM_OK);
    for (int i = 0; i < 600; ++i) {
        // Half of the properties go to each class, which shows that the 600 are shared by the
        // whole manager and not granted per class.
        ASSERT_EQ(ObjMgrAddProperty(i < 300 ? "A" : "B", Name("P", i).c_str(), CIM_TYPE_UINT8),
                  CIM_OK)
            << i;
    }
    EXPECT_EQ(ObjMgrAddProperty("B", "P600", CIM_TYPE_UINT8), CIM_OUT_OF_MEMORY);
    EXPECT_EQ(ObjMgrGetPropertyObject("B", "P600"), nullptr);
    // Class and property qualifiers share their 600.
    for (int i = 0; i < 600; ++i) {
        // Even numbers add the same class qualifier "Q" again and again: duplicates are accepted
        // and each takes a record. Odd numbers give property P1 the names Q1 to Q599, so Q599 is
        // the very last record to be had.
        CIM_STATUS status = i % 2 == 0
            ? ObjMgrAddClassQualifier("A", "Q", CIM_TYPE_STRING, "x", 0, 1)
            : ObjMgrAddPropertyQualifier("A", "P1", Name("Q", i).c_str(), CIM_TYPE_STRING, "x",
                                         0, 0);
        ASSERT_EQ(status, CIM_OK) << i;
    }
    EXPECT_EQ(ObjMgrAddPropertyQualifier("A", "P1", "Last", CIM_TYPE_STRING, "x", 0, 0),
              CIM_OUT_OF_MEMORY);
    // The qualifier that found no record must not show up in the list, while the last successful
    // one must be complete.
    EXPECT_EQ(ObjMgrGetPropertyQualifier("A", "P1", "Last"), nullptr);
    ASSERT_NE(ObjMgrGetPropertyQualifier("A", "P1", "Q599"), nullptr);
    EXPECT_STREQ(ObjMgrGetPropertyQualifier("A", "P1", "Q599")->value, "x");
}

TEST_F(Registry, EightHandles)
{
    std::vector<ObjMgrHandle*> handles(8, nullptr);
    for (ObjMgrHandle*& handle : handles) {
        ASSERT_EQ(client->connect(&handle), CIM_OK);
    }
    ObjMgrHandle* ninth = nullptr;
    EXPECT_EQ(client->connect(&ninth), CIM_OUT_OF_MEMORY);
    // Returning any one handle, not just the latest, makes room for the next connect.
    EXPECT_EQ(client->disconnect(handles[3]), CIM_OK);
    // Eight handles are still connected when the test ends. The fixture expects ObjMgrUninit to
    // succeed regardless, so clients need not disconnect first.
    EXPECT_EQ(client->connect(&ninth), CIM_OK);
    EXPECT_EQ(client->connect(nullptr), CIM_INVALID_PARAMETER);
}

TEST_F(Registry, StringBlockExhaustionLeavesNoHalfRecord)
{
    ASSERT_EQ(ObjMgrCreateClass("C", nullptr), CIM_OK);
    std::string value(1000, 'v');
    int added = 0;
    CIM_STATUS status;
    // Each round stores "Q" and the value with their terminators, 2 + 1001 bytes. A 33rd would
    // bring the sum to 33099. Qualifier records are plentiful at 600, so the failure can come from
    // the text storage alone.
    while ((status = ObjMgrAddClassQualifier("C", "Q", 0, value.c_str(), 0, 1)) == CIM_OK) {
        ++added;
    }
    EXPECT_EQ(status, CIM_OUT_OF_MEMORY);
    EXPECT_EQ(added, 32);   // 32 x 1003 bytes of the 32768
    int listed = 0;
    // Walks the list itself, because a qualifier linked before its text was stored would be
    // counted here and not in "added".
    for (ListObject* node = ObjMgrFindClass("C")->qualifiers; node != nullptr; node = node->next) {
        ++listed;
    }
    EXPECT_EQ(listed, added);
    // The rest of the block takes a few names of 63 characters, then none.
    std::string name;
    // 63 is the number of class records left beside "C". Even if all of them were used the status
    // would still be CIM_OK, so the expected failure must come from the string block: the 672
    // bytes left hold at most ten names of 64 bytes.
    for (int i = 0; i < 63; ++i) {
        // 61 letters and two digits, from 10 to 72, give distinct names of the greatest permitted
        // length.
        name = std::string(61, 'n') + std::to_string(10 + i);
        status = ObjMgrCreateClass(name.c_str(), nullptr);
        if (status != CIM_OK) {
            break;
        }
    }
    EXPECT_EQ(status, CIM_OUT_OF_MEMORY);
    // The variable still holds the name whose creation failed.
    EXPECT_EQ(ObjMgrFindClass(name.c_str()), nullptr);
}

TEST_F(Registry, CreateClassRules)
{
    std::string name63(63, 'c');
    std::string name64(64, 'c');
    EXPECT_EQ(ObjMgrCreateClass(name63.c_str(), nullptr), CIM_OK);
    EXPECT_EQ(ObjMgrCreateClass(name64.c_str(), nullptr), CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjMgrCreateClass("", nullptr), CIM_INVALID_PARAMETER);
    ASSERT_EQ(ObjMgrCreateClass("Base", nullptr), CIM_OK);
    ASSERT_EQ(ObjMgrAddProperty("Base", "P", CIM_TYPE_STRING), CIM_OK);
    // Creating a class twice is refused and must not reset the existing one, hence the look at its
    // property.
    EXPECT_EQ(ObjMgrCreateClass("Base", nullptr), CIM_ALREADY_EXISTS);
    EXPECT_NE(ObjMgrGetPropertyObject("Base", "P"), nullptr);   // untouched
    // The superclass has to exist beforehand. A failed create must not register the class without
    // its parent, or the correct attempt below would be told that it already exists.
    EXPECT_EQ(ObjMgrCreateClass("Derived", "Nowhere"), CIM_FAILED);
    EXPECT_EQ(ObjMgrFindClass("Derived"), nullptr);
    EXPECT_EQ(ObjMgrCreateClass("Derived", "Base"), CIM_OK);
    EXPECT_EQ(ObjMgrFindClass("Derived")->superclass, ObjMgrFindClass("Base"));
    EXPECT_EQ(ObjMgrFindClass("base"), nullptr);
    // An unknown name and an empty one get different answers: the first is a failed search, the
    // second is no class name at all.
    EXPECT_EQ(ObjMgrDeleteClass("Nowhere"), CIM_FAILED);
    EXPECT_EQ(ObjMgrDeleteClass(""), CIM_INVALID_CLASS);
    EXPECT_EQ(ObjMgrDeleteClass("Derived"), CIM_OK);
    EXPECT_EQ(ObjMgrFindClass("Derived"), nullptr);
    EXPECT_NE(ObjMgrFindClass("Base"), nullptr);
    EXPECT_EQ(ObjMgrValidateClassName("Base", name63.c_str()), CIM_OK);
    // The limit is the same as in ObjMgrCreateClass, but here an overlong name is reported as
    // CIM_INVALID_CLASS and not as CIM_INVALID_PARAMETER.
    EXPECT_EQ(ObjMgrValidateClassName("Base", name64.c_str()), CIM_INVALID_CLASS);
}

TEST_F(Registry, NameAndValueLimitsOfPropertiesAndQualifiers)
{
    ASSERT_EQ(ObjMgrCreateClass("C", nullptr), CIM_OK);
    ASSERT_EQ(ObjMgrAddProperty("C", "P", CIM_TYPE_STRING), CIM_OK);
    std::string name63(63, 'q');
    std::string name64(64, 'q');
    // The calls run while the array is being initialised, in the order written, so every row works
    // on the state left by the rows above it. Values may have 1024 characters on a class qualifier
    // but 511 on a property qualifier.
    struct Case {
        CIM_STATUS status;
        CIM_STATUS expected;
    } cases[] = {
        {ObjMgrAddProperty("C", name63.c_str(), 0), CIM_OK},
        {ObjMgrAddProperty("C", name64.c_str(), 0), CIM_INVALID_PARAMETER},
        {ObjMgrAddProperty("Nowhere", "P", 0), CIM_INVALID_CLASS},
        {ObjMgrAddClassQualifier("C", "Q", 0, std::string(1024, 'v').c_str(), 0, 1), CIM_OK},
        {ObjMgrAddClassQualifier("C", "Q", 0, std::string(1025, 'v').c_str(), 0, 1),
         CIM_INVALID_PARAMETER},
        {ObjMgrAddClassQualifier("C", name64.c_str(), 0, "v", 0, 1), CIM_INVALID_PARAMETER},
        {ObjMgrAddClassQualifier("Nowhere", "Q", 0, "v", 0, 1), CIM_INVALID_CLASS},
        {ObjMgrAddPropertyQualifier("C", "P", "Q", 0, std::string(511, 'v').c_str(), 0, 0),
         CIM_OK},
        {ObjMgrAddPropertyQualifier("C", "P", "Q", 0, std::string(512, 'v').c_str(), 0, 0),
         CIM_INVALID_PARAMETER},
        {ObjMgrAddPropertyQualifier("C", "Missing", "Q", 0, "v", 0, 0), CIM_INVALID_PARAMETER},
        {ObjMgrAddPropertyQualifier("C", "P", nullptr, 0, "v", 0, 0), CIM_INVALID_PARAMETER},
    };
    // The status values were collected above, so the row number is what leads from a failure to
    // its call.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].status, cases[i].expected) << "case " << i;
    }
}

TEST_F(Registry, DefineClassFromTables)
{
    // An empty entry ends each table, and leaving it out would let the reader run on past the
    // array.
    const QualifierEntry maxLen[] = {{"MaxLen", CIM_TYPE_UINT32, "15", 0, 0}, {}};
    const QualifierEntry classQualifiers[] = {{"Description", 0, "d", 0, 1},
                                              {"Version", 0, "1.0.00000", 1, 1}, {}};
    // A table with nothing but its end marker counts as missing. A class needs at least one
    // qualifier, whereas a property may go without, as "Count" does.
    const QualifierEntry noQualifiers[] = {{}};
    const ClassPropertyEntry properties[] = {
        {"Name", nullptr, CIM_TYPE_STRING, maxLen},
        {"Count", nullptr, CIM_TYPE_UINT8, nullptr},
        {},
    };
    ASSERT_EQ(ObjMgrCreateClass("T", nullptr), CIM_OK);
    EXPECT_EQ(ObjMgrDefineClass("T", noQualifiers, properties), CIM_INVALID_PARAMETER);
    // The refusal has to come before any property is added, so that the valid definition below
    // starts from an untouched class.
    EXPECT_EQ(ObjMgrGetPropertyObject("T", "Name"), nullptr);
    EXPECT_EQ(ObjMgrDefineClass("T", classQualifiers, nullptr), CIM_INVALID_PARAMETER);
    ASSERT_EQ(ObjMgrDefineClass("T", classQualifiers, properties), CIM_OK);
    const PropertyObject* count = ObjMgrGetPropertyObject("T", "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->type, CIM_TYPE_UINT8);
    EXPECT_EQ(count->reserved, 0u);
    const QualifierObject* q = ObjMgrGetPropertyQualifier("T", "Name", "MaxLen");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->value, "15");
    EXPECT_EQ(q->type, CIM_TYPE_UINT32);
    EXPECT_EQ(ObjMgrGetPropertyQualifier("T", "Name", "maxlen"), nullptr);
    EXPECT_EQ(ObjMgrGetPropertyQualifier("T", "Count", "MaxLen"), nullptr);
    ClassObject* cls = ObjMgrFindClass("T");
    // Qualifiers keep the order of the table, so the first node is "Description". Its two trailing
    // numbers are 0 and 1, which means that swapped flags would be noticed.
    auto* first = static_cast<QualifierObject*>(ListGetFirst(cls->qualifiers)->data);
    EXPECT_STREQ(first->name, "Description");
    EXPECT_EQ(first->flag2, 1u);
}

TEST_F(Registry, ProviderRegistration)
{
    ASSERT_EQ(ObjMgrCreateClass("A", nullptr), CIM_OK);
    ASSERT_EQ(ObjMgrCreateClass("B", nullptr), CIM_OK);
    ProviderRecord record = GetOnlyRecord();
    // Any non-null value will do, since the pointer is compared and not called.
    record.getProperty = reinterpret_cast<ProviderGetPropertyFn>(1);
    EXPECT_EQ(ObjMgrRegisterProvider("Nowhere", &record), CIM_INVALID_CLASS);
    EXPECT_EQ(ObjMgrRegisterProvider("", &record), CIM_INVALID_CLASS);
    EXPECT_EQ(ObjMgrRegisterProvider("A", nullptr), CIM_FAILED);
    ASSERT_EQ(ObjMgrRegisterProvider("A", &record), CIM_OK);
    ProviderRecord second = GetOnlyRecord();
    // A class has one provider. The second record is refused, and the check for a non-null
    // getProperty below shows that it did not replace the first.
    EXPECT_EQ(ObjMgrRegisterProvider("A", &second), CIM_PROVIDER_EXISTS);
    // Clearing the caller's field after registration tells a copy from a kept pointer: the
    // manager's record must still have its callback.
    record.getProperty = nullptr;   // only the manager's copy counts
    ProviderRecord* copy = ObjMgrGetProviderObject("A", PROVIDER_CLIENT_MASK);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "A");
    EXPECT_NE(copy->getProperty, nullptr);
    ASSERT_EQ(ObjMgrRegisterProvider("B", &second), CIM_OK);
    // The four refused registrations above did not use up a number, so the second accepted
    // provider is number 2.
    EXPECT_EQ(ObjMgrGetProviderNumber(ObjMgrGetProviderObject("B", 2)), 2u);

    EXPECT_EQ(ObjMgrUnregisterProvider("A"), CIM_OK);
    // Class "A" was made by hand and has no row to be created from, so this lookup does not bring
    // its provider back.
    EXPECT_EQ(ObjMgrGetProviderObject("A", 2), nullptr);
    EXPECT_NE(ObjMgrGetProviderObject("B", 2), nullptr);
    EXPECT_EQ(ObjMgrUnregisterProvider("A"), CIM_NO_PROVIDER);
    EXPECT_EQ(ObjMgrUnregisterProvider(""), CIM_INVALID_CLASS);

    // The client mask selects by the flags byte.
    ASSERT_EQ(ObjMgrCreateClass("Masked", nullptr), CIM_OK);
    ProviderRecord masked = GetOnlyRecord();
    // Flags 1 share no bit with PROVIDER_CLIENT_MASK, so clients do not see this provider,
    // although a lookup with mask 1 does.
    masked.flags = 1;
    ASSERT_EQ(ObjMgrRegisterProvider("Masked", &masked), CIM_OK);
    EXPECT_EQ(ObjMgrGetProviderObject("Masked", PROVIDER_CLIENT_MASK), nullptr);
    EXPECT_NE(ObjMgrGetProviderObject("Masked", 1), nullptr);
}

TEST_F(Registry, FirstUseCreatesClassAndProviderOnce)
{
    // Capturing has to begin before the first lookup, since that is the call that writes the
    // creation lines. The text is taken before any assertion, so an early return cannot cut it
    // short.
    TraceCapture trace;
    ProviderRecord* first = ObjMgrGetProviderObject("OEM_QARN_NIC", PROVIDER_CLIENT_MASK);
    ProviderRecord* again = ObjMgrGetProviderObject("OEM_QARN_NIC", PROVIDER_CLIENT_MASK);
    std::string text = trace.Take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    // Two lookups but one pair of IN and OUT lines: the second is served from the existing record.
    EXPECT_EQ(CountOf(text, "IN CLASSNAME: OEM_QARN_NIC\n"), 1u);
    EXPECT_EQ(CountOf(text, "OUT CLASSNAME: OEM_QARN_NIC\n"), 1u);
    EXPECT_NE(text.find("MATCH FOUND: OEM_QARN_NIC\n"), std::string::npos);
    // A second definition would have answered 11 and written the assert line.
    EXPECT_EQ(text.find("ASSERT FAILED"), std::string::npos);
}

TEST_F(Registry, NamesWithoutRowCreateNothing)
{
    // Rows are matched with case. The lower-case spelling must not create the real class either,
    // which is checked by its proper name below.
    EXPECT_EQ(ObjMgrGetProviderObject("oem_qarn_nic", PROVIDER_CLIENT_MASK), nullptr);
    EXPECT_EQ(ManagedSystemInitClassAndProvider("oem_qarn_nic"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(ManagedSystemUninitClassAndProvider("OEM_QARN_Nothing"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(ObjMgrFindClass("OEM_QARN_NIC"), nullptr);
    EXPECT_EQ(ObjMgrGetProviderObject("", PROVIDER_CLIENT_MASK), nullptr);
    EXPECT_EQ(ObjMgrGetPropertyObject("OEM_QARN_Nothing", "X"), nullptr);
}

TEST_F(Registry, FailedDefinitionLeavesClassWithoutProvider)
{
    // The class exists already, so its definition fails and no provider registers.
    ASSERT_EQ(ObjMgrCreateClass("OEM_QARN_DNS", nullptr), CIM_OK);
    EXPECT_EQ(ManagedSystemInitClassAndProvider("OEM_QARN_DNS"), CIM_ALREADY_EXISTS);
    // The lookup finds the class but no provider, and must answer null without treating the
    // half-made state as usable. A client's read then ends in CIM_INVALID_CLASS.
    EXPECT_EQ(ObjMgrGetProviderObject("OEM_QARN_DNS", PROVIDER_CLIENT_MASK), nullptr);
    ObjMgrHandle* handle = nullptr;
    ASSERT_EQ(client->connect(&handle), CIM_OK);
    char out[16];
    EXPECT_EQ(client->getProperty(handle, "OEM_QARN_DNS", "X", sizeof out, out),
              CIM_INVALID_CLASS);
}

// Runs without the fixture, because its TearDown expects an intact manager and would hide the
// steps tested here.
TEST(RegistryLifecycle, UninitWithoutAndWithDamagedManager)
{
    EXPECT_EQ(ObjMgrUninit(), CIM_OK);   // no manager record
    ASSERT_EQ(MemMgrInit(), 0u);
    ASSERT_EQ(ObjMgrInit(), CIM_OK);
    pObjMgr->magic = 0;
    // A manager with the wrong magic is neither released nor forgotten. pObjMgr stays set, which
    // the next line relies on when it restores the magic through it.
    EXPECT_EQ(ObjMgrUninit(), CIM_OBJMGR_DAMAGED);
    pObjMgr->magic = OBJMGR_MAGIC;
    // The manager has to go before MemMgrUninit, as its memory comes from there.
    EXPECT_EQ(ObjMgrUninit(), CIM_OK);
    EXPECT_EQ(pObjMgr, nullptr);
    MemMgrUninit();
}

TEST(RegistryLifecycle, NoStringBlockWithoutPools)
{
    // Without a memory manager not even the manager record can be had.
    EXPECT_EQ(ObjMgrInit(), CIM_OUT_OF_MEMORY);
    EXPECT_EQ(pObjMgr, nullptr);
    // Calls on a manager that did not start must fail by themselves instead of following the null
    // pObjMgr.
    EXPECT_EQ(ObjMgrCreateClass("C", nullptr), CIM_FAILED);
    EXPECT_EQ(ObjMgrFindClass("C"), nullptr);
}

}  // namespace
