// The keyed providers through the client table, with the real accessors of
// a started controller interface table against the host library stand-in:
// key parsing as a client sees it, instances, lists and the user provider's
// create and delete.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "family_fixture.h"
#include "instance.h"
#include "map.h"
#include "mempool.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "syscore.h"
#include "tracelog.h"

namespace families {
namespace {

class KeyedStandIn : public FamilyTest, protected testsupport::ObjMgrClient {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(0xFFFFFFFF));
    }
    void TearDown() override
    {
        EXPECT_EQ(StopObjMgr(), CIM_OK);
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }
    size_t Writes() { return Calls("HBRIDGESetKIVExtendedConfigParameter").size(); }
};

TEST_F(KeyedStandIn, KeysAreParsedWholeAndChecked)
{
    EXPECT_EQ(Get("OEM_QARN_IPSec.IPSecurityId=17", "FilterPolicyName"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Get("OEM_QARN_IPSec.ipsecurityid=1", "FilterPolicyName"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Get("OEM_QARN_IPSec.IPSecurityId=1,IPSecurityId=2", "FilterPolicyName"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Get("OEM_QARN_IPSec.IPSecurityId=16", "FilterPolicyName"), CIM_OK);
    EXPECT_EQ(Get("OEM_QARN_IPSec.IPSecurityId=16", "NoSuchRow"), CIM_FAILED);
    EXPECT_EQ(Value("OEM_QARN_UserDomain.UserDomainId=40", "UserDomainId"), "40");
    EXPECT_EQ(Get("OEM_QARN_UserDomain.UserDomainId=41", "UserDomainName"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Get("OEM_QARN_User.UserID=257", "UserName"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Value("OEM_QARN_User.UserID=2", "UserName"), "root");
    // Setting a name reaches user domain 40 and reads back.
    EXPECT_EQ(client->setProperty(handle, "OEM_QARN_UserDomain.UserDomainId=40", "UserDomainName", "corp.example"),
              CIM_OK);
    EXPECT_EQ(Value("OEM_QARN_UserDomain.UserDomainId=40", "UserDomainName"), "corp.example");
}

TEST_F(KeyedStandIn, InstancesCarryTheKeyAndTheFilteredRows)
{
    EXPECT_EQ(Instance("OEM_QARN_IPSec.IPSecurityId=2", "TransformGroup", CIM_OK).size(), 5u);
    // Role-group texts need more room than 256 bytes from their reader.
    EXPECT_EQ(Instance("OEM_QARN_SSAD.RoleGroupId=1", "RoleGroupName", CIM_OK),
              (std::vector<std::string>{"RoleGroupId=1", "RoleGroupName="}));
    EXPECT_EQ(Instance("OEM_QARN_UserDomain.UserDomainId=3", nullptr, CIM_OK),
              (std::vector<std::string>{"UserDomainId=3", "UserDomainId=3", "UserDomainName="}));
    // The user's password has no getter and never appears.
    std::vector<std::string> user = Instance("OEM_QARN_User.UserID=2", nullptr, CIM_OK);
    ASSERT_GE(user.size(), 3u);
    EXPECT_EQ(user[0], "UserID=2");
    EXPECT_EQ(user[2], "Enabled=1");
    for (const std::string& p : user) EXPECT_EQ(p.find("Password"), std::string::npos);
    EXPECT_EQ(Instance("OEM_QARN_User.UserID=2", "Password", CIM_INVALID_PARAMETER),
              (std::vector<std::string>{"UserID=2"}));
}

TEST_F(KeyedStandIn, ListsSetRowsInTableOrderAndNeverTheKey)
{
    const char* path = "OEM_QARN_SSAD.RoleGroupId=2";
    ClearLog();
    EXPECT_EQ(client->modifyInstance(handle, path, "RoleGroupId=2,RoleGroupName=ops"), CIM_FAILED);
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(client->modifyInstance(handle, path, "RoleGroupDomain=corp.example,RoleGroupName=ops"), CIM_OK);
    EXPECT_EQ(Value(path, "RoleGroupName"), "ops");
    EXPECT_EQ(Value(path, "RoleGroupDomain"), "corp.example");
    // The name went first: table order, not list order.
    std::vector<Call> writes = Calls("HBRIDGESetKIVExtendedConfigParameter");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[0]["frame"].find(HexOf("ops")), std::string::npos);
    EXPECT_NE(writes[1]["frame"].find(HexOf("corp.example")), std::string::npos);
    // A read-only caller is refused before anything is written.
    AuthContext reader{AUTH_READ, 0, 1};
    ASSERT_EQ(client->setAuthContext(handle, &reader), CIM_OK);
    ClearLog();
    EXPECT_EQ(client->modifyInstance(handle, path, "RoleGroupName=x"), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->setProperty(handle, path, "RoleGroupName", "x"), CIM_ACCESS_DENIED);
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(KeyedStandIn, UsersAreCreatedAndDeletedByTheirKeys)
{
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=5,UserName=ops,Password=S3cret.x,LanPrivilege=3"),
              CIM_OK);
    EXPECT_EQ(Value("OEM_QARN_User.UserID=5", "UserName"), "ops");
    EXPECT_EQ(Value("OEM_QARN_User.UserID=5", "LanPrivilege"), "3");
    // The slot is taken, the name is used, the key is out of range, or absent.
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=5,UserName=other"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=6,UserName=ops"), CIM_ALREADY_EXISTS);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=261,UserName=x"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserName=x"), CIM_NO_SUCH_PROPERTY);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=7"), CIM_NO_SUCH_PROPERTY);

    EXPECT_EQ(client->deleteInstance(handle, "OEM_QARN_User.UserID=5"), CIM_OK);
    EXPECT_EQ(Value("OEM_QARN_User.UserID=5", "UserName"), "");
    EXPECT_EQ(Value("OEM_QARN_User.UserID=5", "LanPrivilege"), "0");
    EXPECT_EQ(client->deleteInstance(handle, "OEM_QARN_User.UserID=5"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(RawLog().find("S3cret"), std::string::npos);

    // Without the user-administration right nothing changes.
    AuthContext writer{AUTH_READ | AUTH_WRITE, 0, 1};
    ASSERT_EQ(client->setAuthContext(handle, &writer), CIM_OK);
    EXPECT_EQ(client->createInstance(handle, "OEM_QARN_User.UserID=5,UserName=ops"), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->setProperty(handle, "OEM_QARN_User.UserID=2", "SOLEnabled", "0"), CIM_ACCESS_DENIED);
    EXPECT_EQ(client->deleteInstance(handle, "OEM_QARN_User.UserID=2"), CIM_ACCESS_DENIED);
}

TEST_F(KeyedStandIn, TheUserRulesHoldThroughSetProperty)
{
    const char* three = "OEM_QARN_User.UserID=3";
    // A nameless user takes no other setting; a name in use is refused.
    EXPECT_EQ(client->setProperty(handle, three, "SOLEnabled", "1"), CIM_NOT_SUPPORTED);
    EXPECT_EQ(client->setProperty(handle, three, "UserName", "root"), CIM_ALREADY_EXISTS);
    EXPECT_EQ(client->setProperty(handle, three, "UserName", "ops"), CIM_OK);
    EXPECT_EQ(client->setProperty(handle, three, "UserName", "ops"), CIM_ALREADY_EXISTS);
    EXPECT_EQ(client->setProperty(handle, three, "Enabled", "1"), CIM_NOT_SUPPORTED);   // no password yet
    EXPECT_EQ(client->setProperty(handle, three, "Password", "a.b"), CIM_OK);
    EXPECT_EQ(client->setProperty(handle, three, "Enabled", "1"), CIM_OK);
    EXPECT_EQ(client->setProperty(handle, three, "UserID", "4"), CIM_INVALID_PARAMETER);
    // Two named users: clearing one resets its privileges; the last one stays.
    EXPECT_EQ(client->setProperty(handle, three, "UserName", ""), CIM_OK);
    EXPECT_EQ(Value(three, "UserName"), "");
    EXPECT_EQ(Value(three, "LanPrivilege"), "15");
    EXPECT_EQ(Value(three, "SOLEnabled"), "0");
    EXPECT_EQ(client->setProperty(handle, "OEM_QARN_User.UserID=2", "UserName", ""), CIM_NOT_SUPPORTED);
    EXPECT_EQ(Value("OEM_QARN_User.UserID=2", "UserName"), "root");
    // Clearing a user already without a name does nothing.
    EXPECT_EQ(client->setProperty(handle, three, "UserName", ""), CIM_OK);
    // A user list names the rows exactly and is checked before any write.
    ClearLog();
    EXPECT_EQ(client->modifyInstance(handle, "OEM_QARN_User.UserID=2", "UserID=2,SOLEnabled=0"), CIM_FAILED);
    EXPECT_TRUE(Calls("HBRIDGESetUserPayloadAccess").empty());
    EXPECT_EQ(Value("OEM_QARN_User.UserID=2", "SOLEnabled"), "1");
}

TEST_F(KeyedStandIn, ThePasswordNeverReachesTheTrace)
{
    std::string text = Trace([&] {
        client->setProperty(handle, "OEM_QARN_User.UserID=3", "UserName", "ops");
        client->setProperty(handle, "OEM_QARN_User.UserID=3", "Password", "Tr4ce.me");
        client->setProperty(handle, "OEM_QARN_User.UserID=3", "Password", "bad password");
        client->modifyInstance(handle, "OEM_QARN_User.UserID=3", "Password=Tr4ce.too");
        client->createInstance(handle, "OEM_QARN_User.UserID=9,UserName=nine,Password=Tr4ce.new");
    });
    EXPECT_EQ(text.find("Tr4ce"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad password"), std::string::npos);
}

}  // namespace
}  // namespace families
