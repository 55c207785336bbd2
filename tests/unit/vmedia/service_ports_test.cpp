// The ports of the Kiv's services through the object manager over the host
// library stand-in: no service can be set to a port that another one holds,
// whichever of the eight it is, and its own port is no conflict.
#include <gtest/gtest.h>

#include <string>

#include "family_fixture.h"
#include "kivext.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "syscore.h"

namespace {

struct Port {
    const char* className;
    const char* property;
};
// servicePortTable's rows, in its order.
const Port kPorts[] = {
    {"OEM_QARN_Webserver", "HttpPortNumber"},         {"OEM_QARN_Webserver", "HttpsPortNumber"},
    {"OEM_QARN_Telnet", "PortNumber"},                {"OEM_QARN_ConsoleRedirection", "KMPortNumber"},
    {"OEM_QARN_ConsoleRedirection", "VideoPortNumber"}, {"OEM_QARN_SSH", "PortNumber"},
    {"OEM_QARN_VirtualMedia", "PortNumber"},          {"OEM_QARN_VirtualMedia", "SslPortNumber"},
};

class ServicePorts : public families::FamilyTest, protected testsupport::ObjMgrClient {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(AUTH_ADMINISTRATOR));
    }
    void TearDown() override
    {
        StopObjMgr();
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }
    std::string Current(const Port& p)
    {
        std::string value;
        EXPECT_EQ(Get(p.className, p.property, &value), CIM_OK) << p.className << "." << p.property;
        return value;
    }
};

TEST_F(ServicePorts, EachServiceIsRefusedThePortOfTheNext)
{
    std::string held[std::size(kPorts)];
    for (size_t i = 0; i < std::size(kPorts); ++i) held[i] = Current(kPorts[i]);
    for (size_t i = 0; i < std::size(kPorts); ++i) {
        for (size_t j = i + 1; j < std::size(kPorts); ++j) {
            ASSERT_NE(held[i], held[j]) << "the factory ports are all different";
        }
    }
    for (size_t i = 0; i < std::size(kPorts); ++i) {
        const Port& p = kPorts[i];
        const std::string other = held[(i + 1) % std::size(kPorts)];
        EXPECT_EQ(client->validateProperty(p.className, p.property, other.c_str()), CIM_ALREADY_EXISTS)
            << p.className << "." << p.property << "=" << other;
        EXPECT_EQ(client->setProperty(handle, p.className, p.property, other.c_str()), CIM_ALREADY_EXISTS)
            << p.className << "." << p.property << "=" << other;
        // Its own port, or one no service holds, is accepted.
        EXPECT_EQ(client->validateProperty(p.className, p.property, held[i].c_str()), CIM_OK) << p.property;
        EXPECT_EQ(client->validateProperty(p.className, p.property, "4711"), CIM_OK) << p.property;
    }
    for (size_t i = 0; i < std::size(kPorts); ++i) EXPECT_EQ(Current(kPorts[i]), held[i]) << "nothing was written";
}

}  // namespace
