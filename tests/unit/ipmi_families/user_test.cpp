// Users and sessions through slots 32 to 47.
#include <cstring>
#include <string>

#include "family_fixture.h"

namespace families {
namespace {

// Adds nothing to the shared fixture. The tests follow an operation to its logged request and,
// where it changes something, back through the stored bytes or the matching getter. User numbers
// are decimal in seed keys and two hex digits in the log.
class UserTest : public FamilyTest {};

#define OP(name) KIVIPMI_OP(T(), name)

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(UserTest, SessionCountsAreMaskedToSixBits)
{
    // Both top bits are dropped: c5 & 3f is 5, and 4a & 3f is 0a, which is 10.
    Seed("session.active", "c5");
    Seed("session.max", "4a");
    uint32_t active = 0, max = 0;
    EXPECT_EQ(OP(getNumbActiveSessions)(T(), &active), 0u);
    EXPECT_EQ(OP(getMaxActiveSessions)(T(), &max), 0u);
    EXPECT_EQ(active, 5u);
    EXPECT_EQ(max, 10u);
    auto calls = Calls("HBRIDGEGetSessionInfo");
    // Stops the test before the indexing below if a request is missing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["index"], "00");
    EXPECT_EQ(calls[0]["addlen"], "00");
    EXPECT_EQ(calls[0]["length"], "03");
}

TEST_F(UserTest, PasswordFormFollowsTheLength)
{
    struct Case {
        std::string password;
        // Bit 7 of the user byte selects the 20-byte form: user 3 becomes 83 and the length 14
        // hex, which is 20. Up to 16 characters the byte stays 03 and the length is 10 hex, which
        // is 16. An empty password is sent in the 16-byte form too.
        const char* userByte;
        const char* length;
    } cases[] = {
        {"", "03", "10"},
        {Repeat('p', 16), "03", "10"},
        {Repeat('p', 17), "83", "14"},
        {Repeat('p', 20), "83", "14"},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(OP(setPassword)(T(), 3, c.password.c_str()), 0u) << c.password.size();
        auto calls = Calls("HBRIDGESetUserPassword");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["user"], c.userByte) << c.password.size();
        EXPECT_EQ(calls[0]["operation"], "02");
        EXPECT_EQ(calls[0]["length"], c.length);
    }
    // Twenty-one characters do not fit the Kiv's password: refused, not cut.
    ClearLog();
    // Cutting would store a password other than the one the caller gave, so the operation returns
    // 4 before a request is sent.
    EXPECT_EQ(OP(setPassword)(T(), 3, Repeat('p', 21).c_str()), 4u);
    EXPECT_TRUE(Calls("HBRIDGESetUserPassword").empty());
    EXPECT_EQ(OP(setPassword)(T(), 3, nullptr), 4u);
}

TEST_F(UserTest, PasswordsAppearInNoTraceDumpOrLogLine)
{
    // Long enough for the 20-byte form, which is why the trace below shows user 82 and length 14.
    const std::string secret = "Zq7-secret-Wx9pQ2";   // 17 characters
    std::string trace = Trace([&] {
        EXPECT_EQ(OP(setPassword)(T(), 2, secret.c_str()), 0u);
        EXPECT_EQ(OP(validateUser)(T(), 2, "root", secret.c_str()), 0u);
        // A wrong password is included because the failure path writes trace lines of its own.
        EXPECT_EQ(OP(validateUser)(T(), 2, "root", "Zq7-wrong"), 15u);
    });
    std::string log = RawLog();
    // The password is looked for as text, as one hex string, as a spaced dump and by its first
    // three characters, which also catches a shortened copy.
    for (const std::string& form : {secret, std::string("Zq7-wrong"), HexOf(secret), std::string("5A 71 37"),
                                    std::string("5a713737"), std::string("Zq7")}) {
        EXPECT_EQ(trace.find(form), std::string::npos) << form;
        EXPECT_EQ(log.find(form), std::string::npos) << form;
    }
    for (const Call& c : Calls("HBRIDGESetUserPassword")) EXPECT_EQ(c["password"], "***");
    // The request traces show the user byte, the operation and the length.
    EXPECT_NE(trace.find("\nHBRIDGESetUserPassword:\nuserID: 0x82\noperation: 0x02\npasswordLen: 0x14\n\n"),
              std::string::npos);
}

TEST_F(UserTest, ValidateUserComparesTheWholeNameAndTheWholePassword)
{
    const std::string p16 = "abcdefghijklmnop";
    // Starts with the same 16 characters as p16, so a comparison cut at 16 would wrongly accept
    // one for the other.
    const std::string p20 = "abcdefghijklmnopqrst";
    // The setup uses ASSERT because the cases below mean nothing unless both users exist. The
    // second name fills all 16 bytes and leaves no terminator in the stored field.
    ASSERT_EQ(OP(setUsername)(T(), 4, "operator"), 0u);
    ASSERT_EQ(OP(setUsername)(T(), 5, "sixteen-chars-ok"), 0u);
    ASSERT_EQ(OP(setPassword)(T(), 4, p16.c_str()), 0u);
    ASSERT_EQ(OP(setPassword)(T(), 5, p20.c_str()), 0u);

    struct Case {
        uint8_t user;
        std::string name;
        std::string password;
        uint32_t result;
        // Up to 16 characters, the 16-byte test goes first and the 20-byte test follows only if it
        // fails; from 17 to 20 only the 20-byte test is sent. A wrong name or a password over 20
        // characters sends none. 84 is user 4 with bit 7 set.
        std::vector<std::string> tests;   // user bytes of the Set User Password tests sent
    } cases[] = {
        {4, "operator", p16, 0, {"04"}},
        // Stored in 16 bytes; a longer password must not pass on its first 16.
        {4, "operator", p16 + "x", 15, {"84"}},
        {4, "operator", p16 + "qrst", 15, {"84"}},
        // A short wrong password is tried in both forms.
        {4, "operator", "abc", 15, {"04", "84"}},
        {5, "sixteen-chars-ok", p20, 0, {"85"}},
        {5, "sixteen-chars-ok", p16, 15, {"05", "85"}},
        // Names match whole: neither a prefix nor a longer name passes.
        {4, "operato", p16, 15, {}},
        {4, "operatorx", p16, 15, {}},
        {5, "sixteen-chars-okx", p20, 15, {}},
        {4, "", p16, 15, {}},
        // Longer than any password the Kiv keeps.
        {5, "sixteen-chars-ok", p20 + "u", 15, {}},
    };
    for (const Case& c : cases) {
        // Drops the setup's own password requests, which would otherwise be counted for the first
        // case.
        ClearLog();
        EXPECT_EQ(OP(validateUser)(T(), c.user, c.name.c_str(), c.password.c_str()), c.result)
            << c.name << " / " << c.password.size();
        std::vector<std::string> sent;
        for (const Call& call : Calls("HBRIDGESetUserPassword")) {
            EXPECT_EQ(call["operation"], "03");
            // The first hex digit is 8 when bit 7 is set, which works here because the user
            // numbers are below 16.
            EXPECT_EQ(call["length"], (call["user"][0] == '8') ? "14" : "10");
            sent.push_back(call["user"]);
        }
        EXPECT_EQ(sent, c.tests) << c.name << " / " << c.password.size();
        // The name is read once in every case, even when the password is already too long to
        // match. Such a password gives 15, a failed check, where setPassword returns 4 for one it
        // cannot store.
        EXPECT_EQ(Calls("HBRIDGEGetUserName").size(), 1u);
    }
}

TEST_F(UserTest, ValidateUserFailures)
{
    Fault("HBRIDGEGetUserName", "cc=cb");
    // 11 means the check could not be made; 15, further down, means it was made and failed.
    // Callers can tell the two apart.
    std::string trace = Trace([&] { EXPECT_EQ(OP(validateUser)(T(), 2, "root", "x"), 11u); });
    EXPECT_TRUE(Calls("HBRIDGESetUserPassword").empty());
    EXPECT_NE(trace.find("\nHBRIDGEGetUserName IPMI Completion Code: 0x10CB -- "
                         "Requested Sensor, data, or record not present\n\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::validateUser Return Code: 11 -- Command failed\n\n"), std::string::npos);

    ASSERT_EQ(OP(setPassword)(T(), 2, "rootpw"), 0u);
    trace = Trace([&] { EXPECT_EQ(OP(validateUser)(T(), 2, "root", "wrong"), 15u); });
    EXPECT_NE(trace.find("ERROR: user.cpp ["), std::string::npos);
    // This is the second attempt: "wrong" failed in the 16-byte form and was tried in the 20-byte
    // form. 0x1081 is 0x1000 plus completion code 81, with which IPMI reports a wrong password
    // size, as the stored one has 16 bytes.
    EXPECT_NE(trace.find("\nHBRIDGESetUserPassword to Test Password Return Status: 0x1081\n\n"), std::string::npos);
    EXPECT_NE(trace.find("\nKivIpmi::validateUser Return Code: 15 -- Function failed\n\n"), std::string::npos);

    EXPECT_EQ(OP(validateUser)(T(), 2, nullptr, "x"), 4u);
    EXPECT_EQ(OP(validateUser)(T(), 2, "root", nullptr), 4u);
}

TEST_F(UserTest, NamesRoundTripInSixteenBytes)
{
    const std::string full = "abcdefghijklmnop";
    ASSERT_EQ(OP(setUsername)(T(), 6, full.c_str()), 0u);
    EXPECT_EQ(Calls("HBRIDGESetUserName")[0]["name"], HexOf(full));
    ASSERT_EQ(OP(setUsername)(T(), 7, "bob"), 0u);
    // Three characters leave 13 of the 16 bytes, so 26 hex zeros. The log was not cleared, so this
    // is the second request.
    EXPECT_EQ(Calls("HBRIDGESetUserName")[1]["name"], HexOf("bob") + std::string(26, '0'));
    EXPECT_EQ(Calls("HBRIDGESetUserName")[1]["user"], "07");

    // One byte more than the operation may write; the 'E' shows whether it went too far.
    char name[17];
    std::memset(name, 'E', sizeof name);
    EXPECT_EQ(OP(getUsername)(T(), 6, name), 0u);
    // A full name comes back without a terminator. A caller who wants a C string needs a 17th byte
    // and must set it to zero.
    EXPECT_EQ(std::string(name, 16), full);
    EXPECT_EQ(name[16], 'E');   // the caller's 17th byte is the caller's
    std::memset(name, 'E', sizeof name);
    EXPECT_EQ(OP(getUsername)(T(), 7, name), 0u);
    EXPECT_EQ(std::string(name, 16), "bob" + std::string(13, '\0'));

    // Bytes after the name's end are not part of it.
    Seed("user.8.name", "6162006364656667000000000000ffff");
    std::memset(name, 'E', sizeof name);
    EXPECT_EQ(OP(getUsername)(T(), 8, name), 0u);
    EXPECT_STREQ(name, "ab");

    // Seventeen characters do not fit: refused, nothing sent.
    ClearLog();
    EXPECT_EQ(OP(setUsername)(T(), 6, "abcdefghijklmnopq"), 4u);
    EXPECT_TRUE(Calls("HBRIDGESetUserName").empty());
}

TEST_F(UserTest, UserStateDecidesOnTheLanChannelThenOnTheSerialChannel)
{
    struct Case {
        // Access bytes hold 20 for link authentication, 10 for messaging and the privilege limit
        // in the low four bits, so 14 is messaging with limit 4.
        const char* enabled;     // user.9.enabled, nullptr: unspecified
        const char* lanAccess;   // user.9.access.1
        const char* serialAccess;
        uint32_t state;
        // One request means the LAN answer settled the state; two mean the serial channel had to
        // be asked as well. "Enabled" on LAN ends the check early, anything else goes on.
        size_t requests;
    } cases[] = {
        {"01", "04", "04", 1, 1},
        {nullptr, "14", "04", 1, 1},   // messaging enabled on LAN: the old check says enabled
        {nullptr, "24", "04", 1, 1},   // link authentication likewise
        {nullptr, "04", "14", 1, 2},   // the serial channel decides
        {nullptr, "04", "04", 0, 2},
        {"00", "14", "14", 0, 2},      // disabled outright
    };
    for (const Case& c : cases) {
        // The setting of the previous case stays stored, so an unspecified one has to be removed
        // explicitly.
        if (c.enabled) Seed("user.9.enabled", c.enabled);
        else Unseed("user.9.enabled");
        Seed("user.9.access.1", c.lanAccess);
        Seed("user.9.access.2", c.serialAccess);
        ClearLog();
        uint32_t state = 7;
        EXPECT_EQ(OP(getUserState)(T(), 9, &state), 0u);
        EXPECT_EQ(state, c.state) << c.lanAccess << " " << c.serialAccess;
        auto calls = Calls("HBRIDGEGetUserAccessInfo");
        // Must hold before the requests are indexed; the second exists only when the serial
        // channel was asked.
        ASSERT_EQ(calls.size(), c.requests);
        EXPECT_EQ(calls[0]["channel"], "01");
        EXPECT_EQ(calls[0]["user"], "09");
        if (c.requests == 2) {
            EXPECT_EQ(calls[1]["channel"], "02");
        }
    }
    // The serial check failing fails the operation.
    Fault("HBRIDGEGetUserAccessInfo", "cc=cc", 1, {"channel=02"});
    uint32_t state = 7;
    EXPECT_EQ(OP(getUserState)(T(), 9, &state), 11u);
}

TEST_F(UserTest, EnableAndDisableAreSetUserPasswordOperations)
{
    // Enabling is operation 01 and disabling 00, both without password data, so the stored
    // password is not sent again. User 10 shows up as 0a.
    EXPECT_EQ(OP(setUserState)(T(), 10, 1), 0u);
    EXPECT_EQ(OP(setUserState)(T(), 11, 0), 0u);
    auto calls = Calls("HBRIDGESetUserPassword");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["user"], "0a");
    EXPECT_EQ(calls[0]["operation"], "01");
    EXPECT_EQ(calls[0]["length"], "00");
    EXPECT_EQ(calls[0]["password"], "");
    EXPECT_EQ(calls[1]["operation"], "00");
    uint32_t state = 7;
    // Reads back through the other request, Get User Access, to show that the operation took
    // effect and was not merely sent.
    EXPECT_EQ(OP(getUserState)(T(), 10, &state), 0u);
    EXPECT_EQ(state, 1u);
}

TEST_F(UserTest, LanMessagingStateIsReadModifyWriteOfUserAccess)
{
    struct Case {
        uint32_t state;
        const char* byte1;
        const char* stored;
    } cases[] = {{1, "91", "13"}, {0, "81", "03"}, {2, "81", "03"}};
    // byte1 is 80 to change the access bits, 10 for messaging and the channel in the low four
    // bits: 91 switches on for channel 1, 81 off. State 2 counts as off. Link authentication is
    // not carried over, so 33 becomes 13 or 03.
    for (const Case& c : cases) {
        // Seeded again for each case because the previous one changed the byte.
        Seed("user.3.access.1", "33");   // link authentication, messaging, privilege 3
        ClearLog();
        EXPECT_EQ(OP(setUserIpmiLanState)(T(), 3, c.state), 0u);
        auto sets = Calls("HBRIDGESetUserAccessInfo");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0]["byte1"], c.byte1) << c.state;
        EXPECT_EQ(sets[0]["user"], "03");
        EXPECT_EQ(sets[0]["limits"], "03");   // the privilege limit as it was
        EXPECT_EQ(Stored("user.3.access.1"), c.stored);
        uint32_t enabled = 7;
        EXPECT_EQ(OP(getUserIpmiLanState)(T(), 3, &enabled), 0u);
        EXPECT_EQ(enabled, c.state == 1 ? 1u : 0u);
    }
    // A failed read sends no write.
    Fault("HBRIDGEGetUserAccessInfo", "cc=cc");
    // Empties the log but leaves the fault armed, so the next read still fails.
    ClearLog();
    // Without the read the privilege limit is unknown, and a write would have to invent one.
    EXPECT_EQ(OP(setUserIpmiLanState)(T(), 3, 1), 11u);
    EXPECT_TRUE(Calls("HBRIDGESetUserAccessInfo").empty());
}

TEST_F(UserTest, PrivilegeLimitsPerChannel)
{
    EXPECT_EQ(OP(setUserIpmiLanPriv)(T(), 3, 4), 0u);
    // 0x13 & 0x0f is 3. The value is cut to the field, not refused, so a too large privilege still
    // returns 0.
    EXPECT_EQ(OP(setUserIpmiLanPriv)(T(), 4, 0x13), 0u);   // masked to the 4-bit field
    EXPECT_EQ(OP(setUserIpmiSerialPriv)(T(), 3, 2), 0u);
    auto sets = Calls("HBRIDGESetUserAccessInfo");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0]["byte1"], "91");   // setting the LAN limit enables messaging
    EXPECT_EQ(sets[0]["limits"], "04");
    EXPECT_EQ(sets[1]["limits"], "03");
    // 02 is channel 2 with bit 7 clear, which tells the Kiv to leave the access bits alone. The
    // LAN setter sends 91 instead, so it has a side effect that the serial setter lacks.
    EXPECT_EQ(sets[2]["byte1"], "02");   // serial: the access bits stay
    EXPECT_EQ(sets[2]["limits"], "02");
    EXPECT_TRUE(Calls("HBRIDGEGetUserAccessInfo").empty());   // no read first
    uint32_t lan = 0, serial = 0;
    EXPECT_EQ(OP(getUserIpmiLanPriv)(T(), 3, &lan), 0u);
    EXPECT_EQ(OP(getUserIpmiSerialPriv)(T(), 3, &serial), 0u);
    EXPECT_EQ(lan, 4u);
    EXPECT_EQ(serial, 2u);
    // The stored byte has the limit and no access bits, so setting the serial limit did not enable
    // messaging.
    EXPECT_EQ(Stored("user.3.access.2"), "02");
}

TEST_F(UserTest, SolPayloadAccess)
{
    // State 0 disables: opuser 43 is 40 for the disable operation plus user 3. Enabling leaves
    // those bits zero, so user 4 is just 04.
    EXPECT_EQ(OP(setUserIpmiSolState)(T(), 3, 0), 0u);
    // Any value but 0 is meant to enable here, as 5 shows, while setUserIpmiLanState takes only 1
    // as on.
    EXPECT_EQ(OP(setUserIpmiSolState)(T(), 4, 5), 0u);
    auto sets = Calls("HBRIDGESetUserPayloadAccessData");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]["opuser"], "43");
    // Bit 1 of the first byte stands for payload type 1, which is SOL. The same mask goes with
    // enable and disable; the operation bits decide which.
    EXPECT_EQ(sets[0]["enables"], "02000000");
    EXPECT_EQ(sets[0]["channel"], "01");
    EXPECT_EQ(sets[1]["opuser"], "04");
    uint32_t on = 7;
    EXPECT_EQ(OP(getUserIpmiSolState)(T(), 4, &on), 0u);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(OP(getUserIpmiSolState)(T(), 3, &on), 0u);
    EXPECT_EQ(on, 0u);
    // User 4 was read first, so it is the first entry.
    EXPECT_EQ(Calls("HBRIDGEGetUserPayloadAccessData")[0]["user"], "04");
}

TEST_F(UserTest, NullArgumentsSendNothing)
{
    EXPECT_EQ(OP(getUserState)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getUserIpmiLanState)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getUserIpmiLanPriv)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getUserIpmiSerialPriv)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getUserIpmiSolState)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getUsername)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(setUsername)(T(), 2, nullptr), 4u);
    EXPECT_EQ(OP(getMaxActiveSessions)(T(), nullptr), 4u);
    EXPECT_EQ(OP(getNumbActiveSessions)(T(), nullptr), 4u);
    // Here the Kiv itself is null, and the operation has to refuse it before using it.
    EXPECT_EQ(OP(setUserState)(nullptr, 2, 1), 4u);
    // The log was never cleared, so this covers all the calls above.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UserTest, AChannelDiscoveryFailureIsTheResult)
{
    // The setter has to find the LAN channel's number before it can address a write. When that
    // lookup fails, it returns 11 and does not fall back to an assumed channel.
    Fault("HBRIDGEGetChannelInfo", "cc=c1");
    std::string trace = Trace([&] { EXPECT_EQ(OP(setUserIpmiLanPriv)(T(), 3, 4), 11u); });
    EXPECT_TRUE(Calls("HBRIDGESetUserAccessInfo").empty());
    EXPECT_NE(trace.find("\nKivIpmi::setUserIpmiLanPriv Return Code: 11 -- Command failed\n\n"), std::string::npos);
}

}  // namespace
}  // namespace families
