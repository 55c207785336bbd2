// getssninfo and closessn through a fake client table: the method each one
// invokes, its input and memory, and every answer printed.
#include <cstring>

#include "config_fixture.h"
#include "scripted.hpp"
#include "sessionrow.h"
#include "subcommands/subcommands.h"

namespace {

using configtest::Output;

// Script and log of one fake client method, used by the listing and the closing tests alike.
// FakeInvoke reads the first four fields and appends to calls.
struct Method {
    CIM_STATUS status = CIM_OK;
    uint32_t methodStatus = 0;
    std::string output;                  // the name/value list the method answers
    std::vector<KivSessionRow> rows;     // what it fills into the memory
    std::vector<std::string> calls;      // "method|input|memory bytes"
};
// Points at the running fixture's Method, since the table entry is a plain function without room
// for a context. It is null between tests.
Method* g_method = nullptr;

// Taking the array by reference keeps its size known, so sizeof covers the whole field. Longer
// text is cut to leave a terminating NUL.
void Put(char (&field)[KIV_SESSION_FIELD], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

KivSessionRow Row(const std::string& id, const std::string& type, const std::string& user, const std::string& address,
                  const std::string& time)
{
    KivSessionRow r{};
    Put(r.sessionId, id);
    Put(r.type, type);
    Put(r.userName, user);
    Put(r.address, address);
    Put(r.loginTime, time);
    return r;
}

// Stands in for the table's invokeMethod: logs the call, then answers through three channels, the
// name/value text, the caller's row memory and the two status values.
CIM_STATUS FakeInvoke(ObjMgrHandle*, const char* path, const char* method, const char* input, uint32_t size, char* out,
                      uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    // A null input is logged as empty and absent memory as 0, so one string shows the path,
    // method, input and buffer size together.
    g_method->calls.push_back(std::string(path) + "." + method + "|" + (input ? input : "") + "|" +
                              std::to_string(memory ? memory->size : 0));
    testsupport::FillOut(out, size, g_method->output);
    if (memory != nullptr) {
        auto* rows = static_cast<KivSessionRow*>(memory->data);
        // Only rows that fit whole are copied; a script with more rows than the caller has room
        // for cannot write past the memory.
        for (size_t i = 0; i < g_method->rows.size() && (i + 1) * sizeof(KivSessionRow) <= memory->size; ++i)
            rows[i] = g_method->rows[i];
    }
    // Has to be checked before the assignment below overwrites the caller's value.
    EXPECT_EQ(*methodStatus, 0u);   // preset by the caller
    *methodStatus = g_method->methodStatus;
    return g_method->status;
}

const ClientInterfaceTable* Table()
{
    // A copy of the shared fake table with one entry replaced, so other users of that table keep
    // their own invokeMethod. Being static, it is built once and its address stays valid for every
    // context that holds it.
    static const ClientInterfaceTable table = [] {
        ClientInterfaceTable t = *configtest::FakeClientTable();
        t.invokeMethod = FakeInvoke;
        return t;
    }();
    return &table;
}

class Sessions : public configtest::ConfigTest {
protected:
    Method method;
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Set after the base SetUp, so that nothing done there can replace this table.
        context.clientInterface = Table();
        g_method = &method;
    }
    void TearDown() override
    {
        g_method = nullptr;
        ConfigTest::TearDown();
    }
};

const std::string kHeader = "SSNID Type              User             IP Address       Login Date/Time    \n" +
                            std::string(75, '-') + "\n";

TEST_F(Sessions, ListsRowsWithAndWithoutHeaders)
{
    method.output = "NumSessions=2";
    method.rows = {Row("4660", "Web GUI", "root", "2001:db8::7", "03/01/2021 12:00:00"),
                   Row("7", "Telnet", "admin", "10.0.0.5", "01/02/1970 00:00:00")};
    // Each Run replaces the text held here, which is why the same object can be compared in full
    // after the second command.
    Output o;
    ASSERT_EQ(Run(KorvexGetssninfo, {}, &o), 0) << o.err;
    EXPECT_EQ(o.out, kHeader +
                         "4660  Web GUI           root             2001:db8::7      03/01/2021 12:00:00\n"
                         "7     Telnet            admin            10.0.0.5         01/02/1970 00:00:00\n");
    // Room for 32 rows is requested whatever the number of sessions: 7872 bytes / 32 rows = 246
    // bytes per row.
    EXPECT_EQ(method.calls.at(0), "OEM_QARN_KIV.GetSessionInfo|NumSessions=32|7872");

    // The user name travels in the method's input and the command does not filter by itself: the
    // fake still returns the admin row, and it is printed.
    ASSERT_EQ(Run(KorvexGetssninfo, {"-A", "-u", "root"}, &o), 0);
    EXPECT_EQ(o.out, "\"4660\" \"Web GUI\" \"root\" \"2001:db8::7\" \"03/01/2021 12:00:00\"\n"
                     "\"7\" \"Telnet\" \"admin\" \"10.0.0.5\" \"01/02/1970 00:00:00\"\n");
    EXPECT_EQ(method.calls.at(1), "OEM_QARN_KIV.GetSessionInfo|NumSessions=32,UserName=root|7872");
}

TEST_F(Sessions, EmptyListsAndFailures)
{
    Output o;
    // A count of 0 is a success with exit code 0; only the wording depends on whether a user was
    // named.
    method.output = "NumSessions=0";
    EXPECT_EQ(Run(KorvexGetssninfo, {}, &o), 0);
    EXPECT_EQ(o.out, "No active sessions currently exist.\n");
    EXPECT_EQ(Run(KorvexGetssninfo, {"-u", "ann"}, &o), 0);
    EXPECT_EQ(o.out, "No active sessions currently exist for the specified user.\n");

    // Access denied has its own exit code, 9. The rest give 1: a failed call, a method status
    // other than 0 although the call succeeded, a count of 33 when 32 rows were requested, and an
    // answer without NumSessions.
    struct Case {
        CIM_STATUS status;
        uint32_t methodStatus;
        std::string output;
        int exit;
        std::string err;
    } cases[] = {
        {CIM_ACCESS_DENIED, 0, "", 9, "ERROR: Insufficient user privileges to perform operation.\n"},
        {CIM_FAILED, 0, "", 1, "ERROR: Unable to get session info from the KIV.\n"},
        {CIM_OK, 3, "NumSessions=1", 1, "ERROR: Unable to get session info from the KIV.\n"},
        {CIM_OK, 0, "NumSessions=33", 1, "ERROR: Unable to get session info from the KIV.\n"},
        {CIM_OK, 0, "Other=1", 1, "ERROR: Unable to get session info from the KIV.\n"},
    };
    for (const Case& c : cases) {
        method.status = c.status;
        method.methodStatus = c.methodStatus;
        method.output = c.output;
        EXPECT_EQ(Run(KorvexGetssninfo, {}, &o), c.exit) << c.output;
        EXPECT_EQ(o.err, c.err) << c.output;
        // On failure neither the header nor the message for an empty list may appear.
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(Sessions, RefusedCommandLinesInvokeNothing)
{
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    // IDs 0 and 65535 are refused, while 65534 is accepted further down. 70000 must not be cut to
    // 16 bits, where it would become session 4464. A comma or equals sign in a user name is
    // refused because the input is a name=value list: "x,All=1" would turn into "User=x,All=1" and
    // add a second pair.
    struct Case {
        // A pointer to the handler lets one loop drive both commands.
        int (*handler)(KorvexExecutionContext*, int, char**);
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {KorvexGetssninfo, {"-x"}, syntax},
        {KorvexGetssninfo, {"-u", "x,All=1"}, syntax},
        {KorvexGetssninfo, {"-u", std::string(256, 'u')}, "ERROR: Specified user name is too long.\n"},
        {KorvexCloseSsn, {"-i", "0"}, "ERROR: Invalid Session ID.\n"},
        {KorvexCloseSsn, {"-i", "65535"}, "ERROR: Invalid Session ID.\n"},
        {KorvexCloseSsn, {"-i", "70000"}, "ERROR: Invalid Session ID.\n"},
        {KorvexCloseSsn, {"-i", "abc"}, "ERROR: Invalid Session ID.\n"},
        {KorvexCloseSsn, {"-i", "+7"}, "ERROR: Invalid Session ID.\n"},
        {KorvexCloseSsn, {"-i", "3", "-a"}, "ERROR: More than one option is not allowed with this command.\n"},
        {KorvexCloseSsn, {"-u", std::string(27, 'u')}, "ERROR: Specified user name is too long.\n"},
        {KorvexCloseSsn, {"-u", "x,All=1"}, syntax},
        {KorvexCloseSsn, {"-u", "a=b"}, syntax},
        {KorvexCloseSsn, {}, syntax},
    };
    for (const Case& c : cases) {
        Output o;
        EXPECT_EQ(Run(c.handler, c.words, &o), 1) << c.err;
        // Only the error stream is compared in the loop; the usage text goes to standard output
        // and is checked once below.
        EXPECT_EQ(o.err, c.err);
    }
    // The log was never cleared in the loop, so this covers all cases: the words are checked
    // before the method is invoked.
    EXPECT_TRUE(method.calls.empty());
    Output o;
    Run(KorvexCloseSsn, {}, &o);
    EXPECT_EQ(o.out, "\nUsage:\n\nkorvex closessn -i <session ID>\nkorvex closessn -a\nkorvex closessn -u <username>\n");
}

TEST_F(Sessions, ClosesByIdUserAndAll)
{
    // 65534 is the highest ID accepted and 26 characters the longest user name; the refusal test
    // above holds the values one step beyond.
    struct Case {
        std::vector<std::string> words;
        std::string input, out;
    } cases[] = {
        {{"-i", "65534"}, "SessionID=65534", "Session 65534 closed successfully\n"},
        {{"-u", std::string(26, 'r')}, "User=" + std::string(26, 'r'),
         "Session(s) of user \"" + std::string(26, 'r') + "\" closed successfully\n"},
        {{"-u", "root"}, "User=root", "Session(s) of user \"root\" closed successfully\n"},
        {{"-a"}, "All=1", "All sessions closed successfully\n"},
    };
    for (const Case& c : cases) {
        // Needed for the count of one below, which shows that each command invokes the method
        // exactly once.
        method.calls.clear();
        Output o;
        EXPECT_EQ(Run(KorvexCloseSsn, c.words, &o), 0) << o.err;
        EXPECT_EQ(o.out, c.out);
        ASSERT_EQ(method.calls.size(), 1u);
        EXPECT_EQ(method.calls[0], "OEM_QARN_KIV.CloseSsn|" + c.input + "|0");
    }
    Output o;
    // The call itself still returns CIM_OK; the method's own status alone makes the close fail.
    method.methodStatus = 0xC1;
    EXPECT_EQ(Run(KorvexCloseSsn, {"-i", "7"}, &o), 1);
    EXPECT_EQ(o.out, "ERROR: Session 7 close failed\n");   // on standard output
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Run(KorvexCloseSsn, {"-a"}, &o), 1);
    // With -a there is no session ID to name, so the message shows 0.
    EXPECT_EQ(o.out, "ERROR: Session 0 close failed\n");
    // Reset so that the exit codes below come from the CIM status alone: 9 for access denied and 1
    // for any other failure tried here.
    method.methodStatus = 0;
    method.status = CIM_ACCESS_DENIED;
    EXPECT_EQ(Run(KorvexCloseSsn, {"-a"}, &o), 9);
    method.status = CIM_FAILED;
    EXPECT_EQ(Run(KorvexCloseSsn, {"-a"}, &o), 1);
    EXPECT_EQ(o.err, "ERROR: " + std::string(KORVEX_GENERIC_REFUSAL) + "\n");
}

}  // namespace
