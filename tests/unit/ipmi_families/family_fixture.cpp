#include "family_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "proc.hpp"
#include "tracelog.h"

namespace families {

namespace {

// The state directory of the running test.
std::string g_stateDir;

testsupport::RunOptions KivctlOptions()
{
    testsupport::RunOptions o;
    o.env["KIVSIM_STATE"] = g_stateDir;
    return o;
}

// A JSON string value starting at s[pos] (after the opening quote); the
// stand-in escapes only quotes, backslashes and control characters.
std::string JsonString(const std::string& s, size_t& pos)
{
    // Leaves pos just past the closing quote, ready for the caller's next step. A backslash is
    // dropped and the character after it taken as it stands, so \" gives a quote but \n gives the
    // letter n. Without a closing quote pos ends one past the size, which is why ParseLine checks
    // bounds before it indexes.
    std::string out;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
        out += s[pos++];
    }
    ++pos;
    return out;
}

// Reads the compact form {"op":"X","args":{"slave":"20"},"status":0}, with no spaces between
// tokens and only string values in args. The numbers added to p are the lengths of the matched
// text. A line without an op returns an empty one, which Calls skips; a line without args returns
// before its status is read.
Call ParseLine(const std::string& line)
{
    Call c;
    size_t p = line.find("\"op\":\"");
    if (p == std::string::npos) return c;
    p += 6;
    c.op = JsonString(line, p);
    p = line.find("\"args\":{", p);
    if (p == std::string::npos) return c;
    p += 8;
    while (p < line.size() && line[p] == '"') {
        ++p;
        std::string key = JsonString(line, p);
        p += 2;  // :"
        c.args[key] = JsonString(line, p);
        if (p < line.size() && line[p] == ',') ++p;
    }
    // The search starts after the arguments, so an argument named status is not taken for the
    // result.
    p = line.find("\"status\":", p);
    if (p != std::string::npos) c.status = std::strtol(line.c_str() + p + 9, nullptr, 10);
    return c;
}

}  // namespace

std::string Call::operator[](const std::string& key) const
{
    auto it = args.find(key);
    return it == args.end() ? "<none>" : it->second;
}

// Every test loads the stand-in afresh, from build/lib, over a state
// directory of its own (the stand-in reads KIVSIM_STATE when it is loaded);
// the table's dlopen("libhostbridge.so.8") then finds it by its name. (The
// test's run path would not serve: under the address sanitizer dlopen is
// called from the sanitizer's library, whose run path is its own.)
void FamilyTest::SetUp()
{
    dir_ = std::make_unique<testsupport::TempDir>();
    g_stateDir = dir_->path();
    ASSERT_EQ(setenv("KIVSIM_STATE", g_stateDir.c_str(), 1), 0);
    standIn_ = dlopen((testsupport::LibDir() + "/libhostbridge.so.8").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(standIn_, nullptr) << dlerror();
    TraceLogResetSettings();
    ASSERT_EQ(KivIpmiInit(&table_, nullptr), 0u);
    // Building the table may itself send requests; the log is emptied last so that a test sees
    // only its own.
    ClearLog();
}

void FamilyTest::TearDown()
{
    // TearDown also runs after an assertion in SetUp has failed, so the library may not be loaded.
    // The count of outstanding replies has to be read while it still is.
    if (standIn_) {
        auto outstanding = reinterpret_cast<size_t (*)()>(dlsym(standIn_, "HBRIDGEIOutstandingReplies"));
        ASSERT_NE(outstanding, nullptr);
        EXPECT_EQ(outstanding(), 0u) << "every reply is released through the library";
    }
    // The table is shut down while the library is still held; only then does the fixture drop its
    // own reference, so the next test can load a fresh copy. The state directory goes last.
    KivIpmiUninit(&table_);
    if (standIn_) dlclose(standIn_);
    standIn_ = nullptr;
    TraceLogResetSettings();
    dir_.reset();
}

void FamilyTest::Kivctl(std::vector<std::string> args)
{
    args.insert(args.begin(), testsupport::BinPath("kivctl"));
    testsupport::RunResult r = testsupport::Run(args, KivctlOptions());
    // A failed assertion returns from this helper only: the test is marked as failed but its body
    // carries on. args[1] is the first word the caller gave, since the program's path was put in
    // front, so args must not be empty.
    ASSERT_EQ(r.status, 0) << args[1] << ": " << r.err;
}

void FamilyTest::Fault(const std::string& op, const std::string& kind, unsigned count,
                       std::initializer_list<std::string> match)
{
    // Fault("HBRIDGEGetChassisStatus", "timeout", 4) runs "kivctl fault add
    // HBRIDGEGetChassisStatus timeout 4", with any match words appended.
    std::vector<std::string> args{"fault", "add", op, kind, std::to_string(count)};
    args.insert(args.end(), match.begin(), match.end());
    Kivctl(args);
}

void FamilyTest::Unseed(const std::string& key)
{
    // The result is ignored, so deleting a key that is not there does not fail the test.
    testsupport::Run({testsupport::BinPath("kivctl"), "state", "del", key}, KivctlOptions());
}

std::string FamilyTest::Stored(const std::string& key)
{
    testsupport::RunResult r = testsupport::Run({testsupport::BinPath("kivctl"), "state", "get", key}, KivctlOptions());
    // Any failure of kivctl reads as "<absent>", while a key stored with an empty value gives an
    // empty string. Only one line end is taken off.
    if (r.status != 0) return "<absent>";
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

std::vector<Call> FamilyTest::Calls(const std::string& op) const
{
    // The log is read again on every call, so a result is a snapshot that later requests do not
    // change. An empty op selects every request, and a last line without a line end still counts.
    std::vector<Call> calls;
    std::string log = RawLog();
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos) end = log.size();
        Call c = ParseLine(log.substr(pos, end - pos));
        if (!c.op.empty() && (op.empty() || c.op == op)) calls.push_back(c);
        pos = end + 1;
    }
    return calls;
}

std::string FamilyTest::Data(const std::string& op, size_t i) const
{
    auto calls = Calls(op);
    return i < calls.size() ? calls[i]["data"] : "<no call>";
}

std::string FamilyTest::RawLog() const
{
    return testsupport::ReadFile(g_stateDir + "/requests.log");
}

std::vector<std::string> FamilyTest::Values(const std::string& op, std::initializer_list<const char*> keys) const
{
    std::vector<std::string> out;
    for (const Call& c : Calls(op)) {
        // One string per request, in log order: the keys slave and channel give "20/00".
        std::string joined;
        for (const char* key : keys) {
            if (!joined.empty()) joined += '/';
            joined += c[key];
        }
        out.push_back(joined);
    }
    return out;
}

std::vector<std::string> FamilyTest::Written(const std::string& op, const std::string& param) const
{
    std::vector<std::string> out;
    for (const Call& c : Calls(op)) {
        if (c["param"] == param) out.push_back(c["data"]);
    }
    return out;
}

void FamilyTest::ClearLog()
{
    testsupport::WriteFile(g_stateDir + "/requests.log", "");
}

std::string FamilyTest::Trace(const std::function<void()>& body)
{
    TraceLogResetSettings();
    TraceLogSetLevel(TRACE_LEVEL_ALL);
    // Without timestamps the text is the same on every run, so tests can compare whole lines.
    TraceLogEnableTimestamps(0);
    testing::internal::CaptureStdout();
    body();
    // Text still held by stdio has to reach the captured stream before the capture ends.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    TraceLogResetSettings();
    return out;
}

std::string HexOf(const std::string& bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a plain char of 0x80 or more could be negative and index outside
    // the digits. The byte 0x2c gives "2c".
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

size_t Count(const std::string& hay, const std::string& needle)
{
    size_t n = 0;
    // The search moves on by one character, not by the needle's length, so overlapping matches
    // count: "aa" is found twice in "aaa".
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace families
