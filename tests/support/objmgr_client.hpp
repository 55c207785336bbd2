// A client of the object manager started in this process, for the provider
// tests that bind a controller interface table (g_pKivIpmi) first: the
// fixture derives from it beside its test fixture, starts it at the end of
// SetUp and stops it at the start of TearDown. Header only; the test links
// korvex_objmgr.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "instance.h"
#include "map.h"
#include "mempool.h"
#include "omapi.h"

namespace testsupport {

class ObjMgrClient {
protected:
    const ClientInterfaceTable* client = ObjMgrGetInterface();
    ObjMgrHandle* handle = nullptr;
    AuthContext auth{};
    alignas(8) std::array<uint8_t, 8192> buffer{};

    // The pools and the object manager started, a connection made with
    // `rights`. Call it with ASSERT_NO_FATAL_FAILURE.
    void StartObjMgr(uint32_t rights)
    {
        ASSERT_EQ(MemMgrInit(), 0u);
        ASSERT_EQ(ObjMgrInit(), CIM_OK);
        bMapInitialized = 1;
        ASSERT_EQ(client->connect(&handle), CIM_OK);
        Rights(rights);
    }
    // Disconnects and stops both again; returns what ObjMgrUninit answered.
    CIM_STATUS StopObjMgr()
    {
        client->disconnect(handle);
        bMapInitialized = 0;
        CIM_STATUS status = ObjMgrUninit();
        MemMgrUninit();
        return status;
    }
    void Rights(uint32_t rights)
    {
        auth = {rights, 0, 1};
        ASSERT_EQ(client->setAuthContext(handle, &auth), CIM_OK);
    }

    CIM_STATUS Get(const std::string& path, const char* property, std::string* value = nullptr, uint16_t size = 1024)
    {
        char out[1024] = {};
        CIM_STATUS status = client->getProperty(handle, path.c_str(), property, size, out);
        if (value != nullptr) *value = out;
        return status;
    }
    std::string Value(const std::string& path, const char* property)
    {
        std::string value;
        EXPECT_EQ(Get(path, property, &value), CIM_OK) << path << " " << property;
        return value;
    }
    // "name=value" of every property of the instance at `path`.
    std::vector<std::string> Instance(const std::string& path, const char* filter, CIM_STATUS expected)
    {
        ObjMgrInstance* instance = client->initInstance(buffer.data(), buffer.size());
        EXPECT_EQ(client->getInstance(handle, path.c_str(), filter, instance), expected) << path;
        std::vector<std::string> out;
        for (uint32_t i = 0; i < ObjMgrInstanceGetPropertyCount(instance); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            if (ObjMgrInstanceGetPropertyAt(instance, i, &name, &value)) out.push_back(std::string(name) + "=" + value);
        }
        return out;
    }
};

}  // namespace testsupport
