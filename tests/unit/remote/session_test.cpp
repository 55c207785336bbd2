// The session requests and the exchange under them, against kivsimd's pages:
// login validation polling (with the waits replaced), exec reply forms,
// discovery, logout without a session, the limits of the documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kivsim_remote_fixture.hpp"
#include "tracelog.h"
#include "transport/xmlhttp.h"

using remotetest::Certificates;
using remotetest::KivSim;

namespace {

// Drives the client's login, exec, discovery and logout calls against a simulator that is new for
// each test. A test first shapes the simulator's replies through Ctl, then makes the call and
// compares the return code, the context's fields and the simulator's count of requests. SetUp
// connects the context and swaps the poll wait for a recorder, so g_sleeps holds the waits the
// client asked for. Exec tests log in first.
std::vector<uint32_t> g_sleeps;
// Returns at once, so a login that asks for minutes of waiting finishes immediately while the
// requested times stay in call order.
uint32_t RecordSleep(uint32_t ms)
{
    g_sleeps.push_back(ms);
    return 0;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SSL_CERT_FILE", Certificates::Get().caPem.c_str(), 1);
        sim_.Ctl({"remote-user", "add", "root", "calvin"});
        sslCertificateConfig(0, 0);
        ctx_ = xmlHttpInit();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(xmlHttpConnect(ctx_, "127.0.0.1", static_cast<uint16_t>(sim_.port()), 1000), 0);
        // The list is shared by all tests of the process, so waits from an earlier one must not be
        // counted here.
        g_sleeps.clear();
        xmlHttpPollSleep = RecordSleep;
    }
    void TearDown() override { xmlHttpUninit(ctx_); }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
    // carries on without a session.
    void Login() { ASSERT_EQ(xmlHttpLogin(ctx_, "root", "calvin"), 0); }

    // Destroyed after TearDown has run, so the simulator is still there while the context is being
    // released.
    KivSim sim_;
    XMLHTTP_CONTEXT* ctx_ = nullptr;
};

TEST_F(Session, LoginValidationPollsUntilDone)
{
    sim_.Ctl({"remote-config", "set", "login-state", "0x140008"});
    // The second state has no 0x and must still read as the same hex value; the third one ends the
    // polling.
    sim_.Ctl({"remote-config", "set", "poll-states", "0x140008,140008,0x1"});
    EXPECT_EQ(xmlHttpLogin(ctx_, "root", "calvin"), 0);
    // A wait comes before each poll, the first one longer: three waits for three ssn_stat
    // requests.
    EXPECT_EQ(g_sleeps, (std::vector<uint32_t>{15000, 10000, 10000}));
    EXPECT_EQ(sim_.Count("ssn_stat"), 3);
    EXPECT_NE(ctx_->sid[0], '\0');
}

TEST_F(Session, LoginValidationFailsOrRunsOutOfPolls)
{
    sim_.Ctl({"remote-config", "set", "login-state", "0x2"});
    // The login reply's 0x2 still leads to polling. The first poll keeps it going and the second
    // ends it as a failure, hence two waits.
    sim_.Ctl({"remote-config", "set", "poll-states", "0x140008,0x3"});
    EXPECT_EQ(xmlHttpLogin(ctx_, "root", "calvin"), XMLHTTP_LOGIN_VALIDATION_FAILED);
    EXPECT_EQ(g_sleeps.size(), 2u);
    // A session that never validates: bounded at 60 polls.
    sim_.Ctl({"remote-config", "set", "poll-states", "0x140008"});
    // Drops the two waits of the first login, which would otherwise make the count 62.
    g_sleeps.clear();
    EXPECT_EQ(xmlHttpLogin(ctx_, "root", "calvin"), XMLHTTP_LOGIN_VALIDATION_FAILED);
    EXPECT_EQ(g_sleeps.size(), XMLHTTP_MAX_LOGIN_POLLS);
}

TEST_F(Session, LoginDocumentLimits)
{
    // 300 characters fit escaped; the document may not pass 1,023.
    std::string fits(300, 'p');
    sim_.Ctl({"remote-user", "add", "long", fits});
    EXPECT_EQ(xmlHttpLogin(ctx_, "long", fits.c_str()), 0);
    EXPECT_EQ(xmlHttpLogin(ctx_, "long", std::string(1000, 'p').c_str()), XMLHTTP_INVALID_ARGS);
    // Each & becomes the five characters of its entity, so 200 of them take 1,000 and the markup
    // around them passes the limit.
    EXPECT_EQ(xmlHttpLogin(ctx_, "long", std::string(200, '&').c_str()), XMLHTTP_INVALID_ARGS);
    // Only the login that fitted was sent; the two long ones were refused locally.
    EXPECT_EQ(sim_.Count("login"), 1);
    EXPECT_EQ(xmlHttpLogin(ctx_, nullptr, "x"), XMLHTTP_INVALID_ARGS);
}

TEST_F(Session, ExecReplyForms)
{
    Login();
    // One exec reply and what the caller must see: the return value, the code written through the
    // pointer, the output text and the failure kept in the context.
    struct Case {
        std::string body;
        int rc;
        uint32_t code;
        std::string out;
        XmlHttpFailure failure = XMLHTTP_FAIL_NONE;
    };
    // A reply whose codes cannot be read is a failed exchange (7), never a
    // result; a refusal without output names the firmware's code.
    const Case cases[] = {
        {"<RC>0x14000c</RC><CMDRC>0x0</CMDRC><CMDOUTPUT>x</CMDOUTPUT>", 0, 0x14000c, ""},
        {"<RC>0x0</RC><CMDRC>5</CMDRC><CMDOUTPUT>a&lt;b &amp;lt;</CMDOUTPUT>", 0, 5, "a<b &lt;"},
        {"<RC>0x0</RC><CMDRC>0x0</CMDRC>", 0, 0, ""},
        {"<RC>0x0</RC>", 0, 0, ""},
        {"<RC>0x7</RC>", 7, 7, "", XMLHTTP_FAIL_REFUSED},
        {"<RC>0x0</RC><CMDRC>0x5</CMDRC>", 5, 5, "", XMLHTTP_FAIL_REFUSED},
        {"<RC>0x0000000000</RC><CMDRC>0x000000000005</CMDRC>", 5, 5, "", XMLHTTP_FAIL_REFUSED},
        {"<RC>0x0</RC><CMDRC>0x100000000</CMDRC>", 7, 1, "", XMLHTTP_FAIL_UNREADABLE},
        {"<RC>0x0</RC><CMDRC>zz</CMDRC><CMDOUTPUT></CMDOUTPUT>", 7, 1, "", XMLHTTP_FAIL_UNREADABLE},
        {"no tags", 7, 1, "", XMLHTTP_FAIL_UNREADABLE},
    };
    // A reply with output returns 0 even when the command's own code is 5. Entities are decoded
    // once, so &amp;lt; ends as &lt; and not as <. Leading zeros do not matter, but 0x100000000
    // does not fit 32 bits and counts as unreadable.
    for (const auto& c : cases) {
        sim_.Ctl({"remote-fault", "add", "exec", "1", "body", c.body});
        char out[64];
        // No case expects 99, so a call that leaves the code unwritten is noticed.
        uint32_t code = 99;
        EXPECT_EQ(xmlHttpSendCommand(ctx_, "korvex getsysinfo", out, sizeof out, &code), c.rc) << c.body;
        EXPECT_EQ(code, c.code) << c.body;
        EXPECT_EQ(std::string(out), c.out) << c.body;
        EXPECT_EQ(ctx_->failure, c.failure) << c.body;
        if (c.failure == XMLHTTP_FAIL_REFUSED) {
            EXPECT_EQ(ctx_->failureDetail, c.code) << c.body;
        }
    }
}

TEST_F(Session, CommandLimitsBeforeSending)
{
    Login();
    char out[16];
    uint32_t code = 0;
    EXPECT_EQ(xmlHttpSendCommand(ctx_, std::string(2048, 'a').c_str(), out, sizeof out, &code), 1);
    EXPECT_EQ(xmlHttpSendCommand(ctx_, "", out, sizeof out, &code), 1);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(xmlHttpCommandFits(std::string(1900, 'a').c_str()), 1);
    // Each < takes four characters once escaped, so 500 become 2,000, while 1,900 plain ones still
    // fit.
    EXPECT_EQ(xmlHttpCommandFits(std::string(500, '<').c_str()), 0);   // too long once escaped
    EXPECT_EQ(sim_.Count("exec"), 0);
}

TEST_F(Session, DiscoveryRecordAndRefusal)
{
    sim_.Ctl({"remote-config", "set", "endpoint-type", "KIV7"});
    XMLHTTP_DISCOVERY d;
    ASSERT_EQ(xmlHttpDiscover(ctx_, &d), 0);
    EXPECT_STREQ(d.endpointType, "KIV7");
    EXPECT_STREQ(d.protocolType, "HTTPS");
    sim_.Ctl({"remote-fault", "add", "discover", "1", "body", "<RC>0x5</RC>"});
    // A refusal is still a successful exchange: the call returns 0 and clears the type, so KIV7
    // from the first call does not linger.
    ASSERT_EQ(xmlHttpDiscover(ctx_, &d), 0);
    EXPECT_STREQ(d.endpointType, "");
    sim_.Ctl({"remote-fault", "add", "discover", "1", "body", "<RC>0x0</RC><ENDPOINTTYPE>" + std::string(64, 'x') +
                                                               "</ENDPOINTTYPE>"});
    // A type of 64 characters is reported like an absent tag instead of being cut short.
    EXPECT_EQ(xmlHttpDiscover(ctx_, &d), XMLHTTP_MISSING_TAG);
}

TEST_F(Session, EmptyReplyAndLogoutWithoutSession)
{
    sim_.Ctl({"remote-fault", "add", "discover", "1", "body", ""});
    char reply[32];
    // Filled with a visible character so that the check below proves the whole buffer was zeroed.
    std::memset(reply, 'z', sizeof reply);
    // Holds the buffer's size going in and the body's length coming out.
    uint32_t len = sizeof reply;
    EXPECT_EQ(xmlHttpSendMessage(ctx_, "GET", "/cgi-bin/discover", nullptr, nullptr, 0, reply, &len), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(std::string(reply, sizeof reply), std::string(sizeof reply, '\0'));
    EXPECT_EQ(xmlHttpLogout(ctx_), XMLHTTP_NO_SESSION);
    EXPECT_EQ(sim_.Count("logout"), 0);
    Login();
    EXPECT_EQ(xmlHttpLogout(ctx_), 0);
    EXPECT_EQ(ctx_->sid[0], '\0');
}

TEST_F(Session, DebugTraceOfABodyThatFillsTheResponseBuffer)
{
    // kivsimd's head before a body of five digits' length is 107 characters;
    // with its terminator head and body then take the whole 65,536 bytes.
    const std::string body(XMLHTTP_RESPONSE_BUFFER_SIZE - 108, 'x');
    sim_.Ctl({"remote-fault", "add", "discover", "1", "body", body});
    std::vector<char> reply(XMLHTTP_RESPONSE_BUFFER_SIZE);
    uint32_t len = XMLHTTP_RESPONSE_BUFFER_SIZE;
    TraceLogSetLevel(TRACE_LEVEL_DEBUG);
    testing::internal::CaptureStdout();
    int rc = xmlHttpSendMessage(ctx_, "GET", "/cgi-bin/discover", nullptr, nullptr, 0, reply.data(), &len);
    std::string trace = testing::internal::GetCapturedStdout();
    // Restored before the first ASSERT, because a failed one would leave the test with debug
    // tracing still on.
    TraceLogSetLevel(0);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(len, body.size());
    EXPECT_NE(trace.find("reply body:\n" + body + "\n"), std::string::npos);
}

}  // namespace
