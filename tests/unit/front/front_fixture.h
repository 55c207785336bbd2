// Local mode against a fake object layer: a client table whose connect,
// disconnect, authority binding and property read are recorded and
// scripted, a chosen Kiv type and middleware answer, and a private pid file
// and stand-alone marker in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvex.h"
#include "output.h"
#include "proc.hpp"
#include "tracelog.h"

namespace fronttest {

// The upper fields are the script a test sets before it runs a command, and the rest is the record
// the fakes fill in. FrontTest holds one by value, so each test starts from these defaults: a
// handle is given, the middleware is silent and the read succeeds.
struct FakeLayer {
    uint32_t kivType = 0;
    uint32_t mwAnswer = 1;             // 0: the middleware answers
    uint32_t mapInitStatus = 0;
    bool connectGivesHandle = true;
    bool haveClientTable = true;
    CIM_STATUS powerStatus = CIM_OK;   // answer of the connectivity probe's read

    int mapInits = 0, mapUninits = 0, connects = 0, disconnects = 0, mwDebug = 0;
    // A null authority is recorded here but not in boundValues, so the two lists can differ in
    // length. The copies in boundValues stay readable after the caller's context is gone.
    std::vector<const AuthContext*> bound;   // SetAuthContext calls, in order
    std::vector<AuthContext> boundValues;
    std::vector<std::string> reads;          // "class.property" of GetProperty calls
    ObjMgrHandle handle{OBJMGR_MAGIC, nullptr};
};

// The binding takes plain function pointers, which cannot carry a fixture pointer, so the fakes
// reach the current test's layer through this global. It is set only between SetUp and TearDown.
inline FakeLayer* g_fake = nullptr;

inline CIM_STATUS FakeConnect(ObjMgrHandle** out)
{
    ++g_fake->connects;
    *out = g_fake->connectGivesHandle ? &g_fake->handle : nullptr;
    return g_fake->connectGivesHandle ? CIM_OK : CIM_FAILED;
}

inline CIM_STATUS FakeDisconnect(ObjMgrHandle* handle)
{
    EXPECT_EQ(handle, &g_fake->handle);
    ++g_fake->disconnects;
    return CIM_OK;
}

inline CIM_STATUS FakeSetAuth(ObjMgrHandle* /*handle*/, const AuthContext* authority)
{
    g_fake->bound.push_back(authority);
    if (authority == nullptr) return CIM_INVALID_PARAMETER;
    g_fake->boundValues.push_back(*authority);
    return CIM_OK;
}

inline CIM_STATUS FakeGetProperty(ObjMgrHandle* /*handle*/, const char* path, const char* property, uint16_t size,
                                  char* out)
{
    g_fake->reads.push_back(std::string(path) + "." + property);
    // The caller must offer 32 bytes that already hold an empty string. Nothing is written to out,
    // so even a successful read leaves it empty.
    EXPECT_EQ(size, 32);
    EXPECT_EQ(out[0], '\0');
    return g_fake->powerStatus;
}

inline const ClientInterfaceTable* FakeClientTable()
{
    // Built once and shared by all tests, which works because the entries find their state through
    // g_fake. Entries not assigned here stay null, while haveClientTable is looked at on every
    // call.
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t{};
        t.connect = FakeConnect;
        t.disconnect = FakeDisconnect;
        t.getProperty = FakeGetProperty;
        t.setAuthContext = FakeSetAuth;
        return t;
    }();
    return g_fake->haveClientTable ? &table : nullptr;
}

struct Output {
    std::string out, err;
};

class FrontTest : public ::testing::Test {
protected:
    FakeLayer fake;
    testsupport::TempDir dir;
    std::string pidFile = dir.file("local_korvex.pid");
    std::string marker = dir.file("kiv_standalone");
    KorvexLocalBinding saved = korvexLocalBinding;

    void SetUp() override
    {
        g_fake = &fake;
        // The initializers are positional and must follow the member order of KorvexLocalBinding.
        // The last two point into pidFile and marker, so a test must not reassign those strings
        // while the binding is in place.
        korvexLocalBinding = KorvexLocalBinding{
            [] { ++g_fake->mapInits; return g_fake->mapInitStatus; },
            [] { ++g_fake->mapUninits; return 0u; },
            FakeClientTable,
            [] { return g_fake->kivType; },
            [] { return g_fake->mwAnswer; },
            [] { ++g_fake->mwDebug; return 0u; },
            pidFile.c_str(),
            marker.c_str(),
        };
        TraceLogResetSettings();
    }

    void TearDown() override
    {
        // The saved binding goes back before g_fake is cleared, so nothing installed still points
        // at this fixture's strings or fakes.
        korvexLocalBinding = saved;
        KorvexSetAuthContext(nullptr);
        TraceLogResetSettings();
        g_fake = nullptr;
    }

    // Runs KorvexMain with the words after "korvex" and the local authority.
    int Main(std::vector<std::string> words, Output* o, const AuthContext* authority = &kLocal)
    {
        return Capture(o, [&](int argc, char** argv) {
            return KorvexMain(argc, argv, authority, KORVEX_INTERFACE_LOCAL);
        }, std::move(words));
    }

    int Local(std::vector<std::string> words, Output* o)
    {
        return Capture(o, LocalKorvexMain, std::move(words));
    }

    template <class F>
    int Capture(Output* o, F run, std::vector<std::string> words)
    {
        // The name goes in before any pointer is taken, since an insertion would move the strings.
        // The closing null is not counted: {"getsysinfo"} gives argc 2 and three argv entries.
        words.insert(words.begin(), "korvex");
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = run(static_cast<int>(words.size()), argv.data());
        o->out = ::testing::internal::GetCapturedStdout();
        o->err = ::testing::internal::GetCapturedStderr();
        return status;
    }

    // Static, because a default argument such as Main's cannot name a non-static member.
    static constexpr AuthContext kLocal{0xFFFFFFFFu, 0, 1};
};

}  // namespace fronttest
