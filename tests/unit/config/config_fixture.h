// getconfig, config and the configuration files against a fake object
// layer: a client table whose properties, qualifiers, validation and writes
// are scripted and recorded, a chosen Kiv type and middleware answer, and
// an execution context built by hand.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "config.h"
#include "configtables.h"
#include "korvex.h"
#include "output.h"
#include "subcommands.h"
#include "tracelog.h"

namespace configtest {

// The object and its qualifiers hold raw pointers into texts. That is why texts is a deque:
// push_back leaves existing strings where they are, while a growing vector would move them and
// leave the pointers dangling.
struct Definition {
    PropertyObject object{};
    std::map<std::string, QualifierObject> qualifiers;
    std::deque<std::string> texts;   // keeps the names and values alive
};

struct FakeObjects {
    // Values by "path#property"; a read of any other answers 6.
    std::map<std::string, std::string> values;
    // An entry here wins over a value held for the same key, so a test can make a held property
    // fail.
    std::map<std::string, CIM_STATUS> readStatus;   // by "path#property"
    // Keyed by class and not by path: slot "OEM_QARN_User.UserID=2" and the other slots share the
    // one definition "OEM_QARN_User#UserName".
    std::map<std::string, Definition> definitions;  // by "class#property"
    CIM_STATUS setStatus = CIM_OK;
    CIM_STATUS validateStatus = CIM_OK;
    std::vector<std::string> reads;      // "path#property"
    std::vector<std::string> writes;     // "path#property=value"
    std::vector<std::string> validated;  // "class#property=value"
    uint32_t kivType = 0;
    uint32_t middleware = 1;
};

// The fakes receive nothing that leads to the running test's data, so they reach it through this
// pointer. SetUp sets it and TearDown makes it null again.
inline FakeObjects* g_objects = nullptr;

inline CIM_STATUS FakeGetProperty(ObjMgrHandle*, const char* path, const char* property, uint16_t size, char* out)
{
    std::string key = std::string(path) + "#" + property;
    // Logged before the outcome is known, so a refused or failing read shows up in reads too.
    g_objects->reads.push_back(key);
    memset(out, 0, size);
    if (auto s = g_objects->readStatus.find(key); s != g_objects->readStatus.end()) {
        return s->second;
    }
    auto v = g_objects->values.find(key);
    if (v == g_objects->values.end()) {
        return CIM_NO_SUCH_PROPERTY;
    }
    // The terminator counts: "115200" needs 7 bytes, so a size of 6 fails with nothing copied
    // instead of giving a cut value.
    if (v->second.size() + 1 > size) {
        return CIM_FAILED;
    }
    memcpy(out, v->second.c_str(), v->second.size() + 1);
    return CIM_OK;
}

inline CIM_STATUS FakeSetProperty(ObjMgrHandle*, const char* path, const char* property, const char* value)
{
    g_objects->writes.push_back(std::string(path) + "#" + property + "=" + value);
    // The attempt is recorded either way, but a refused write leaves the old value in place for
    // later reads.
    if (g_objects->setStatus == CIM_OK) {
        g_objects->values[std::string(path) + "#" + property] = value;
    }
    return g_objects->setStatus;
}

inline CIM_STATUS FakeValidate(const char* className, const char* property, const char* value)
{
    g_objects->validated.push_back(std::string(className) + "#" + property + "=" + value);
    return g_objects->validateStatus;
}

inline const PropertyObject* FakePropertyObject(const char* className, const char* property)
{
    auto d = g_objects->definitions.find(std::string(className) + "#" + property);
    return d != g_objects->definitions.end() ? &d->second.object : nullptr;
}

inline const QualifierObject* FakeQualifier(const char* className, const char* property, const char* qualifier)
{
    auto d = g_objects->definitions.find(std::string(className) + "#" + property);
    if (d == g_objects->definitions.end()) {
        return nullptr;
    }
    auto q = d->second.qualifiers.find(qualifier);
    return q != d->second.qualifiers.end() ? &q->second : nullptr;
}

inline const ClientInterfaceTable* FakeClientTable()
{
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t{};
        t.getProperty = FakeGetProperty;
        t.setProperty = FakeSetProperty;
        t.validateProperty = FakeValidate;
        t.getPropertyObject = FakePropertyObject;
        t.getPropertyQualifier = FakeQualifier;
        return t;
    }();
    return &table;
}

struct Output {
    std::string out, err;
};

class ConfigTest : public ::testing::Test {
protected:
    FakeObjects objects;
    ObjMgrHandle handle{OBJMGR_MAGIC, nullptr};
    KorvexExecutionContext context{};
    // Copied while the fixture is constructed, before SetUp replaces two of its functions, so
    // TearDown can put the earlier ones back for the tests that follow.
    KorvexLocalBinding saved = korvexLocalBinding;

    void SetUp() override
    {
        g_objects = &objects;
        // Looks up the type at each call, so a test can change objects.kivType between two runs.
        korvexLocalBinding.getKivType = [] { return g_objects->kivType; };
        korvexLocalBinding.mwCheckAvail = [] { return g_objects->middleware; };
        context.clientInterface = FakeClientTable();
        context.handle = &handle;
        context.authority = AuthContext{0xFFFFFFFFu, 0, 1};
        context.interfaceId = KORVEX_INTERFACE_LOCAL;
        TraceLogResetSettings();
        KorvexConfigTakeRefusal();
    }

    void TearDown() override
    {
        korvexLocalBinding = saved;
        g_objects = nullptr;
    }

    // A property of a class: its type and qualifiers ("Read", "Write",
    // "ValueMap=2,3,4" ...).
    void Define(const std::string& className, const std::string& property, uint32_t type = CIM_TYPE_STRING,
                std::vector<std::string> qualifiers = {})
    {
        Definition& d = objects.definitions[className + "#" + property];
        d.texts.push_back(property);
        d.object.name = d.texts.back().c_str();
        d.object.type = type;
        for (const std::string& q : qualifiers) {
            // Splits at the first equals sign: "ValueMap=2,3,4" gives ValueMap with "2,3,4", while
            // "Read" has none and gets the value "1".
            size_t eq = q.find('=');
            d.texts.push_back(q.substr(0, eq));
            const char* name = d.texts.back().c_str();
            d.texts.push_back(eq == std::string::npos ? "1" : q.substr(eq + 1));
            d.qualifiers[name] = QualifierObject{name, 0, d.texts.back().c_str(), 0, 0};
        }
    }

    // Defines and holds a value at the path.
    void Hold(const std::string& path, const std::string& property, const std::string& value,
              uint32_t type = CIM_TYPE_STRING, std::vector<std::string> qualifiers = {})
    {
        // Cuts "OEM_QARN_User.UserID=2" to "OEM_QARN_User". A path without a dot is kept whole,
        // since substr takes npos as the rest.
        std::string className = path.substr(0, path.find('.'));
        // An existing definition is kept, so a type or qualifiers passed for a property already
        // defined have no effect.
        if (objects.definitions.count(className + "#" + property) == 0) {
            Define(className, property, type, std::move(qualifiers));
        }
        objects.values[path + "#" + property] = value;
    }

    // A handler with the words after the subcommand, its output captured.
    int Run(int (*handler)(KorvexExecutionContext*, int, char**), std::vector<std::string> words, Output* o)
    {
        // Takes the place of argv[0]. It must go in before argv is built, because argv points into
        // these strings.
        words.insert(words.begin(), "subcommand");
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        return Capture(o, [&] { return handler(&context, static_cast<int>(words.size()), argv.data()); });
    }

    // Replaces both texts on each call, so one Output can serve several runs without keeping the
    // previous run's text.
    template <class F>
    int Capture(Output* o, F run)
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = run();
        o->out = ::testing::internal::GetCapturedStdout();
        o->err = ::testing::internal::GetCapturedStderr();
        return status;
    }

    int Getconfig(std::vector<std::string> words, Output* o) { return Run(KorvexGetconfig, std::move(words), o); }
    int Config(std::vector<std::string> words, Output* o) { return Run(KorvexConfig, std::move(words), o); }
};

// The line that wipes a progress line.
inline const std::string kClear = "\r" + std::string(77, ' ') + "\r";

// The output without progress lines: every clearing line and what a
// progress print left before the next one.
inline std::string WithoutProgress(const std::string& text)
{
    // Example: a line "A", a clearing line, "50%", another clearing line and a line "B" come out
    // as the lines "A" and "B". The "50%" is skipped because a clearing line follows it before any
    // line end.
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t clear = text.find(kClear, at);
        if (clear == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, clear - at);
        at = clear + kClear.size();
        // A progress text runs up to the next clearing line or line end.
        size_t next = text.find(kClear, at);
        size_t newline = text.find('\n', at);
        // Otherwise the text is kept as real output, and that includes a progress text at the very
        // end with no clearing line after it.
        if (next != std::string::npos && (newline == std::string::npos || next < newline)) {
            at = next;
        }
    }
    return out;
}

}  // namespace configtest
