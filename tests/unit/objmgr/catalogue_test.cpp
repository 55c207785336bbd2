// The 53 classes of the managed-system table: defined and registered on
// first use, from data.
#include <gtest/gtest.h>

#include <string_view>

#include <string>

#include "base_provider.h"
#include "instance.h"
#include "kcspt.h"
#include "kivext.h"
#include "managedsystem.h"
#include "objmgr_fixture.h"
#include "oem_catalogue.h"
#include "oem_classes.h"
#include "registration.h"
#include "syscore.h"

namespace {

using Catalogue = ObjMgrTest;

// Walks the class's linked qualifier list and compares names as text. Null comes back both for an
// undefined class and for a class without that qualifier, so a test that expects null must first
// make sure that the class is defined.
const QualifierObject* ClassQualifier(const char* className, const char* name)
{
    // A class is defined on first use, and this plain lookup does not set that off: it returns
    // null for a class nobody has asked for yet. The loop below then runs zero times.
    ClassObject* cls = ObjMgrFindClass(className);
    for (ListObject* node = cls != nullptr ? cls->qualifiers : nullptr; node != nullptr;
         node = node->next) {
        auto* qualifier = static_cast<QualifierObject*>(node->data);
        if (std::string(qualifier->name) == name) {
            return qualifier;
        }
    }
    return nullptr;
}

// Two records are the same here when their flags and the addresses of table and operations match.
// The name and the bound authority are left out: the test compares those by itself, and the
// authority changes as calls arrive.
bool SameOperations(const ProviderRecord& a, const ProviderRecord& b)
{
    return a.propertyTable == b.propertyTable && a.flags == b.flags &&
           a.propertyValidate == b.propertyValidate && a.getInstance == b.getInstance &&
           a.createInstance == b.createInstance && a.deleteInstance == b.deleteInstance &&
           a.modifyInstance == b.modifyInstance && a.enumerateInstances == b.enumerateInstances &&
           a.enumerateInstanceNames == b.enumerateInstanceNames &&
           a.getProperty == b.getProperty && a.setProperty == b.setProperty &&
           a.invokeMethod == b.invokeMethod;
}

TEST_F(Catalogue, EveryClassIsDefinedAndRegisteredOnFirstUse)
{
    ObjMgrHandle* handle = nullptr;
    ASSERT_EQ(client->connect(&handle), CIM_OK);
    // All right bits are set, so a refusal in the loop cannot come from missing rights.
    AuthContext full = {0xFFFFFFFF, 0, 1};
    ASSERT_EQ(client->setAuthContext(handle, &full), CIM_OK);
    ASSERT_EQ(OBJMGR_MANAGED_CLASS_COUNT, 53u);
    for (uint32_t row = 0; row < OBJMGR_MANAGED_CLASS_COUNT; ++row) {
        const char* name = managedSystemTable[row].className;
        // Shows that the class is absent before the call below, so that call must be what defines
        // it.
        ASSERT_EQ(ObjMgrFindClass(name), nullptr) << name;
        char out[64];
        // The property name is made up on purpose: the call only has to reach the class, and its
        // status tells how far it got.
        CIM_STATUS status = client->getProperty(handle, name, "NoSuchProperty", sizeof out, out);
        // Each answers cleanly: no such row, not supported while its
        // feature's operations are not built, or a path without its keys
        // (4; 503 for the sensors).
        const bool refusesPath = status == CIM_INVALID_PARAMETER ||
                                 (std::string_view(name) == "OEM_QARN_Sensor" && status == CIM_OUT_OF_MEMORY);
        EXPECT_TRUE(status == CIM_NO_SUCH_PROPERTY || status == CIM_NOT_SUPPORTED || refusesPath)
            << name << " " << status;
        // By now the record exists through the client call. The row number serves both tables: the
        // class named in row n of managedSystemTable must carry the operations of registration n.
        ProviderRecord* record = ObjMgrGetProviderObject(name, PROVIDER_CLIENT_MASK);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_STREQ(record->name, name);
        EXPECT_EQ(record->flags, PROVIDER_FLAGS);
        EXPECT_TRUE(SameOperations(*record, *MeGetRegistration(row))) << name;
        // The authority is bound when a call reaches the provider.
        EXPECT_EQ(record->authContext, status != CIM_NOT_SUPPORTED ? &full : nullptr) << name;
        // The registry holds the classes one process reaches, not all 53
        // at once (their names and qualifier texts alone overrun its string
        // block): each class is checked on an object manager of its own.
        EXPECT_EQ(client->disconnect(handle), CIM_OK);
        // The order matters: the object manager goes down before the memory manager and comes up
        // after it. Every later row then starts with an empty registry, which the absence check at
        // the top of the loop needs.
        ASSERT_EQ(ObjMgrUninit(), CIM_OK);
        MemMgrUninit();
        ASSERT_EQ(MemMgrInit(), 0u);
        ASSERT_EQ(ObjMgrInit(), CIM_OK);
        // The old handle went with the old object manager. A new one starts without rights, so the
        // authority has to be bound again before the next row.
        ASSERT_EQ(client->connect(&handle), CIM_OK);
        ASSERT_EQ(client->setAuthContext(handle, &full), CIM_OK);
    }
    // The table has one more row behind the 53, and its null name ends it.
    EXPECT_EQ(managedSystemTable[OBJMGR_MANAGED_CLASS_COUNT].className, nullptr);
}

TEST_F(Catalogue, ClassQualifiersComeFromTheCatalogueRow)
{
    // Called for its side effect: asking for the provider defines the class. Without it
    // ClassQualifier would find no class and return null.
    ASSERT_NE(ObjMgrGetProviderObject("OEM_QARN_NIC", PROVIDER_CLIENT_MASK), nullptr);
    const QualifierObject* description = ClassQualifier("OEM_QARN_NIC", "Description");
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->value, "A class to manage NIC configurations");
    EXPECT_EQ(description->flag1, 0u);
    // The two flags are kept apart from the text: Description has 0 and 1, while Version below has
    // 1 in the first.
    EXPECT_EQ(description->flag2, 1u);
    const QualifierObject* version = ClassQualifier("OEM_QARN_NIC", "Version");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->value, "1.0.00000");
    EXPECT_EQ(version->flag1, 1u);

    ASSERT_NE(ObjMgrGetProviderObject("OEM_QARN_IPv6URL", PROVIDER_CLIENT_MASK), nullptr);
    // The class is known to be defined here, so null means that it has no such qualifier. Its text
    // sits under DescripSID instead, as the next check shows.
    EXPECT_EQ(ClassQualifier("OEM_QARN_IPv6URL", "Description"), nullptr);
    ASSERT_NE(ClassQualifier("OEM_QARN_IPv6URL", "DescripSID"), nullptr);
    EXPECT_STREQ(ClassQualifier("OEM_QARN_IPv6URL", "DescripSID")->value,
                 "A class to manage IPv6URL configurations");

    // Classes of methods only: no qualifiers, no properties.
    for (const char* name : {"OEM_QARN_Certificate", "OEM_QARN_PKSSH"}) {
        ASSERT_NE(ObjMgrGetProviderObject(name, PROVIDER_CLIENT_MASK), nullptr) << name;
        // The provider lookup has just defined the class, so a null list means empty and not
        // undefined.
        EXPECT_EQ(ObjMgrFindClass(name)->qualifiers, nullptr) << name;
        EXPECT_EQ(ObjMgrFindClass(name)->properties, nullptr) << name;
    }
}

TEST_F(Catalogue, OperationsByRegistration)
{
    ObjMgrHandle* handle = nullptr;
    ASSERT_EQ(client->connect(&handle), CIM_OK);
    AuthContext full = {0xFFFFFFFF, 0, 1};
    AuthContext readOnly = {AUTH_READ, 0, 0};
    ASSERT_EQ(client->setAuthContext(handle, &full), CIM_OK);
    // Even full rights do not help: creation is unsupported for both classes. With read rights
    // alone the same call on OEM_QARN_System is denied, so there the rights are judged before the
    // operation answers.
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_NIC"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_System"), CIM_NOT_SUPPORTED);
    // Binding again replaces the authority of the same handle. The handle keeps this read-only one
    // for the rest of the test.
    ASSERT_EQ(client->setAuthContext(handle, &readOnly), CIM_OK);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_System"), CIM_ACCESS_DENIED);

    alignas(8) unsigned char buffer[256];
    // The buffer has to be prepared first, otherwise getInstance would refuse the instance itself
    // and the test would not see the answer for the operation.
    ObjMgrInstance* instance = client->initInstance(buffer, sizeof buffer);
    EXPECT_EQ(client->getInstance(handle, "OEM_QARN_IPv6LanNetworking", nullptr, instance),
              CIM_NOT_SUPPORTED);
    char out[64];
    for (const char* name : {"OEM_QARN_Certificate", "OEM_QARN_PKSSH"}) {
        EXPECT_EQ(client->getProperty(handle, name, "X", sizeof out, out), CIM_NOT_SUPPORTED);
        // The handle may only read, yet the answer is "not supported" and not "access denied": for
        // these classes the missing operation is reported ahead of the missing write right.
        EXPECT_EQ(client->setProperty(handle, name, "X", "1"), CIM_NOT_SUPPORTED);
        EXPECT_EQ(client->getInstance(handle, name, nullptr, instance), CIM_NOT_SUPPORTED);
        EXPECT_EQ(client->modifyInstance(handle, name, "X=1"), CIM_NOT_SUPPORTED);
    }
    const ProviderRecord* user = ObjMgrGetProviderObject("OEM_QARN_User", PROVIDER_CLIENT_MASK);
    ASSERT_NE(user, nullptr);
    // Addresses are compared, so these checks tell a class's own operation from the shared base
    // one: OEM_QARN_User has its own enumeration and table, OEM_QARN_VirtualMedia its own setter.
    EXPECT_EQ(user->enumerateInstances, MeUserEnumerateInstances);
    EXPECT_EQ(user->propertyTable, meUserPropertyTable);
    const ProviderRecord* media =
        ObjMgrGetProviderObject("OEM_QARN_VirtualMedia", PROVIDER_CLIENT_MASK);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->setProperty, MeVirtMedSetProperty);
    const ProviderRecord* sensor = ObjMgrGetProviderObject("OEM_QARN_Sensor", PROVIDER_CLIENT_MASK);
    ASSERT_NE(sensor, nullptr);
    // The shared setter is installed without a property table. Given an authority, that setter
    // answers CIM_FAILED when the table is null.
    EXPECT_EQ(sensor->setProperty, MeSetProperty);
    EXPECT_EQ(sensor->propertyTable, nullptr);
}

TEST_F(Catalogue, StopDeletesTheClassesThatWereDefined)
{
    // Defines one class only, so the stop below meets one that exists and many that do not.
    ASSERT_NE(ObjMgrGetProviderObject("OEM_QARN_User", PROVIDER_CLIENT_MASK), nullptr);
    EXPECT_EQ(OemClassesUninit(), CIM_OK);   // 52 of them answer "not found"
    EXPECT_EQ(ObjMgrFindClass("OEM_QARN_User"), nullptr);

    ASSERT_NE(ObjMgrGetProviderObject("OEM_QARN_RemoteSyslog", PROVIDER_CLIENT_MASK), nullptr);
    ASSERT_NE(ObjMgrGetProviderObject("OEM_QARN_RemoteImage", PROVIDER_CLIENT_MASK), nullptr);
    // Removes its own class and leaves the other one standing. The second call at the end finds
    // nothing to delete and fails, unlike OemClassesUninit, which still returns CIM_OK when
    // classes are missing.
    EXPECT_EQ(OemRemoteSyslogUninit(), CIM_OK);
    EXPECT_EQ(ObjMgrFindClass("OEM_QARN_RemoteSyslog"), nullptr);
    EXPECT_NE(ObjMgrFindClass("OEM_QARN_RemoteImage"), nullptr);
    EXPECT_EQ(OemRemoteSyslogUninit(), CIM_FAILED);
}

TEST_F(Catalogue, AllClassesAtOnceRunOutOfQualifiersAndTheWalkGoesOn)
{
    // All 53 at once need more qualifiers than the object manager holds:
    // the last definitions fail with the assertion line, the walk goes on
    // and its result is 0.
    TraceCapture trace;
    // The capture has to exist before this call, since the assertion text is the only sign of the
    // failed definitions: the result does not show them.
    EXPECT_EQ(OemClassesInit(), CIM_OK);
    EXPECT_NE(trace.Take().find("ASSERT FAILED"), std::string::npos);
    EXPECT_NE(ObjMgrFindClass("OEM_QARN_System"), nullptr);   // the first of the order
    // The flag stays 0 although the call returned CIM_OK, so a caller learns from the flag, not
    // from the result, that some classes are missing.
    EXPECT_EQ(bAllClassesCreated, 0u);
}

TEST_F(Catalogue, ManagedSystemStopsAtTheFirstClassTheRegistryCannotHold)
{
    // All 53 classes need more qualifiers than the object manager holds:
    // the first definition that finds none left ends the walk.
    EXPECT_EQ(ManagedSystemInit(), CIM_OUT_OF_MEMORY);
    EXPECT_EQ(bAllClassesCreated, 0u);
    // A class defined before the walk stopped stays defined; the error does not undo the earlier
    // work.
    EXPECT_NE(ObjMgrFindClass("OEM_QARN_KIV"), nullptr);
}

TEST_F(Catalogue, LazyCreationShowsInTheTrace)
{
    ObjMgrHandle* handle = nullptr;
    ASSERT_EQ(client->connect(&handle), CIM_OK);
    AuthContext full = {0xFFFFFFFF, 0, 1};
    ASSERT_EQ(client->setAuthContext(handle, &full), CIM_OK);
    // Starts after connecting, so the text covers just the two calls below.
    TraceCapture trace;
    char out[64];
    // The same call is made twice and the results are ignored, since only the trace counts. One IN
    // and one OUT line for two calls show that the second one found the class already defined.
    client->getProperty(handle, "OEM_QARN_Webserver", "Enabled", sizeof out, out);
    client->getProperty(handle, "OEM_QARN_Webserver", "Enabled", sizeof out, out);
    std::string text = trace.Take();
    EXPECT_EQ(CountOf(text, "IN CLASSNAME: OEM_QARN_Webserver\n"), 1u);
    EXPECT_EQ(CountOf(text, "OUT CLASSNAME: OEM_QARN_Webserver\n"), 1u);
}

// The answer FakeCheckMw gives. In the test below 0 leads to oemNorbalPartitionClassProperties and
// 1 to the NoMw table.
uint32_t g_middlewareAvailable = 1;

// Stands in for the controller operation. It hands its answer out through the pointer and returns
// 0, so the choice under test depends on the answer alone.
uint32_t FakeCheckMw(KivIpmi*, uint32_t* available)
{
    *available = g_middlewareAvailable;
    return 0;
}

// A plain test without the fixture: it calls the chooser on catalogue rows and steers it through
// two globals, kivTypeCode and g_pKivIpmi. Both must be put back, as other tests in the process
// share them.
TEST(CatalogueVariants, ChosenByTheControllerAtDefinition)
{
    const OemClassDefinition& nic = oemClassCatalogue[2];
    const OemClassDefinition& power = oemClassCatalogue[40];
    const OemClassDefinition& partition = oemClassCatalogue[50];
    // The rows are picked by position, so the names are asserted first. A row inserted into the
    // catalogue stops the test here instead of comparing the wrong class.
    ASSERT_STREQ(nic.className, "OEM_QARN_NIC");
    ASSERT_STREQ(power.className, "OEM_QARN_POWER");
    ASSERT_STREQ(partition.className, "OEM_QARN_NorbalPartition");

    // Saved because the test overwrites it. The checks in between are EXPECTs, which do not leave
    // the function, so the restore below is reached even when one fails.
    uint16_t savedType = kivTypeCode;
    kivTypeCode = 0x81;   // modular system
    EXPECT_EQ(OemChooseProperties(nic), oemNicModularClassProperties);
    EXPECT_EQ(OemChooseProperties(power), oemPowerModularClassProperties);
    kivTypeCode = 0x01;   // monolithic system
    EXPECT_EQ(OemChooseProperties(nic), oemNicClassProperties);
    EXPECT_EQ(OemChooseProperties(power), oemPowerClassProperties);
    kivTypeCode = savedType;

    // No controller interface: the middleware cannot be asked.
    EXPECT_EQ(OemChooseProperties(partition), oemNorbalPartitionNoMwClassProperties);
    // The braces null every slot, and only the one the chooser asks through is filled.
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_KcsPtKivCheckMw].op = reinterpret_cast<KivIpmiSlotFn>(&FakeCheckMw);
    g_pKivIpmi = &table;
    g_middlewareAvailable = 0;
    EXPECT_EQ(OemChooseProperties(partition), oemNorbalPartitionClassProperties);
    g_middlewareAvailable = 1;
    EXPECT_EQ(OemChooseProperties(partition), oemNorbalPartitionNoMwClassProperties);
    // The table lives on this stack frame, so the global must let go of it before the test
    // returns.
    g_pKivIpmi = nullptr;
    // A class without variants gets its one table, here with no controller interface present.
    EXPECT_EQ(OemChooseProperties(oemClassCatalogue[3]), oemDnsClassProperties);
}

}  // namespace
