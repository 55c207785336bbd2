// The directory groups, the session list and close, the Kiv privilege word
// and their accessors through a started controller interface table, against
// the host library stand-in; the frames are read back from its request log.
#include <cstring>
#include <string>

#include "ad.h"
#include "ipmilan.h"
#include "family_fixture.h"
#include "kivext.h"
#include "ldap.h"
#include "syscore.h"
#include "user.h"

namespace families {
namespace {

// Picks an operation from the started table by name. The table is still passed as the first
// argument of the call itself.
#define OP(name) KIVIPMI_OP(T(), name)

// Operation names as they stand in the request log; Calls filters by them to separate writes from
// reads.
constexpr const char* kSet = "HBRIDGESetKIVExtendedConfigParameter";
constexpr const char* kGet = "HBRIDGEGetKIVExtendedConfigParameter";

// A session list entry in wire form.
std::string Entry(uint8_t type, uint32_t time, const std::string& ip4, uint8_t flags, const std::string& user,
                  const std::string& address, uint16_t id)
{
    std::string e(1, static_cast<char>(type));
    // Least significant byte first: 86400 is 0x00015180 and goes out as 80 51 01 00.
    for (int i = 0; i < 4; ++i) e += static_cast<char>(time >> (8 * i));
    e += ip4;
    e += static_cast<char>(flags);
    // Both texts carry a length byte and no NUL. An entry with two empty texts is therefore 14
    // bytes long.
    e += static_cast<char>(user.size()) + user;
    e += static_cast<char>(address.size()) + address;
    e += static_cast<char>(id & 0xFF);
    e += static_cast<char>(id >> 8);
    return e;
}

// Tests reach the controller in two ways: through the accessors, which use g_pKivIpmi, and
// directly through OP. SetUp points both at the same table, so a value written one way can be read
// the other way.
class UsersStandIn : public FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
    }
    void TearDown() override
    {
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }
    // Stores the bytes as given, past the accessors, so that a test can plant lists that are cut
    // short or overlong.
    void SeedSessions(const std::string& wire) { Kivctl({"extcfg", "23", "0", "--raw", HexOf(wire)}); }
    // Header reads (offset 0) of a token and index.
    size_t Reads(const std::string& token, const std::string& index)
    {
        size_t n = 0;
        // Only offset 0 is counted, so a record fetched in several pieces counts as one read.
        for (const Call& c : Calls(kGet))
            if (c["token"] == token && c["index"] == index && c["offset"] == "0000") ++n;
        return n;
    }
    // The count decoded; `status` is what the read must answer (13: an entry
    // could not be decoded, 5: more entries than the records hold).
    uint16_t ReadSessions(KivSessionRecord* records, uint32_t status = 0)
    {
        // A value no list here can yield, so a count that was never written is not mistaken for an
        // empty list.
        uint16_t count = 0xEEEE;
        EXPECT_EQ(OP(getKivSessionInfo)(T(), &count, records), status);
        return count;
    }
};

TEST_F(UsersStandIn, KivPrivilegeWordIsWrittenAsAMaskAndReadBackInHex)
{
    // Decimal and hexadecimal text of the same number must give the same frame.
    for (const char* text : {"511", "0x1ff"}) {
        ClearLog();
        ASSERT_EQ(UserSetKivPrivilege(3, text), 0u) << text;
        auto calls = Calls(kSet);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["token"], "04");
        EXPECT_EQ(calls[0]["index"], "03");
        // The first two bytes are the length of the whole frame, low byte first: 09 00 for nine
        // bytes. 0x1ff follows the header as ff 01 00 00.
        EXPECT_EQ(calls[0]["frame"], "09000101" "00" "ff010000");  // mask 1, the word little-endian
        char out[16] = {};
        ASSERT_EQ(UserGetKivPrivilege(3, out, sizeof out), 0u);
        EXPECT_STREQ(out, "0x000001ff");
    }
    // A text StrToUINT32 refuses sets nothing; user 17 is refused before anything is sent.
    ClearLog();
    EXPECT_EQ(UserSetKivPrivilege(3, "abc"), 14u);
    EXPECT_EQ(UserSetKivPrivilege(3, "-5"), 14u);
    EXPECT_EQ(UserSetKivPrivilege(17, "1"), 2u);
    EXPECT_TRUE(Calls(kSet).empty());
    uint32_t word = 0;
    // The operation has its own range check and answers 4, where the accessor above answers 2 for
    // the same user.
    EXPECT_EQ(OP(getKivUserPriv)(T(), 17, &word), 4u);
    EXPECT_TRUE(Calls(kGet).empty());
    EXPECT_EQ(OP(getKivUserPriv)(T(), 0, &word), 0u);   // user 0 is the Kiv's to answer
}

TEST_F(UsersStandIn, ATimedOutPrivilegeWriteIsReportedNotRepeated)
{
    // The fault hits one write only, so a repeated attempt would get through and show up as a
    // second call. The accessor must return 11 after the first.
    Fault(kSet, "timeout", 1, {"token=04"});
    EXPECT_EQ(UserSetKivPrivilege(3, "1"), 11u);
    EXPECT_EQ(Calls(kSet).size(), 1u);
}

TEST_F(UsersStandIn, RoleGroupPrivilegesReadBackAsTheyWereWritten)
{
    ASSERT_EQ(SsadSetRoleGroupPrivilege(2, "0x000001ff"), 0u);
    char out[16] = {};
    ASSERT_EQ(SsadGetRoleGroupPrivilege(2, out, sizeof out), 0u);
    EXPECT_STREQ(out, "0x000001ff");
    // The text has ten characters and needs eleven bytes with its NUL.
    EXPECT_EQ(SsadGetRoleGroupPrivilege(2, out, 10), 2u);
    // Text without a number gives 14, while eleven characters or a group out of range give 2.
    EXPECT_EQ(SsadSetRoleGroupPrivilege(2, ""), 14u);
    EXPECT_EQ(SsadSetRoleGroupPrivilege(2, "abc"), 14u);   // no longer sets 0
    EXPECT_EQ(SsadSetRoleGroupPrivilege(2, "12345678901"), 2u);
    EXPECT_EQ(SsadSetRoleGroupPrivilege(6, "1"), 2u);
    // The number was given in decimal but reads back as 0x and eight hex digits.
    ASSERT_EQ(LDAPSetRoleGroupPrivilege(5, "511"), 0u);
    ASSERT_EQ(LDAPGetRoleGroupPrivilege(5, out, sizeof out), 0u);
    EXPECT_STREQ(out, "0x000001ff");
}

TEST_F(UsersStandIn, AWriteInvalidatesOnlyItsOwnRoleGroup)
{
    KivLDAPRoleGroupCfg r{};
    // Fills the cache with all five groups, so that a read in the second pass shows which entry
    // the write dropped.
    for (uint8_t g = 1; g <= 5; ++g) ASSERT_EQ(OP(getKivLDAPRoleGroupCfg)(T(), g, &r), 0u);
    EXPECT_EQ(OP(getKivLDAPRoleGroupCfg)(T(), 0, &r), 4u);
    EXPECT_EQ(OP(getKivLDAPRoleGroupCfg)(T(), 6, &r), 4u);
    KivUdCfg ud{};
    EXPECT_EQ(OP(getKivUdCfg)(T(), 41, &ud), 4u);
    ASSERT_EQ(LDAPSetRoleGroupDN(3, "cn=admins,dc=example"), 0u);
    // Forgets the reads and the write so far; the counts below belong to the second pass alone.
    ClearLog();
    for (uint8_t g = 1; g <= 5; ++g) ASSERT_EQ(OP(getKivLDAPRoleGroupCfg)(T(), g, &r), 0u);
    // Group 3 is fetched again exactly once, and its four neighbours are served from the cache.
    EXPECT_EQ(Reads("2a", "03"), 1u);
    for (const char* other : {"01", "02", "04", "05"}) EXPECT_EQ(Reads("2a", other), 0u) << other;
    EXPECT_EQ(std::string(r.dn, 0), "");
    char dn[64] = {};
    ASSERT_EQ(LDAPGetRoleGroupDN(3, dn, sizeof dn), 0u);
    EXPECT_STREQ(dn, "cn=admins,dc=example");
    EXPECT_EQ(LDAPGetRoleGroupDN(3, dn, 20), 10u);   // the DN and its NUL need 21 bytes
}

TEST_F(UsersStandIn, DirectoryFramesByteForByte)
{
    struct Case {
        // Wraps setters with different arguments in one type, so that a single loop can compare
        // their frames.
        std::function<SyscoreStatus()> set;
        const char* token;
        // Length, a byte 01, a two-byte mask, then the record. For "corp", 0e 00 is 14 bytes and
        // 04 00 is mask 4; the text follows as 04 63 6f 72 70, a length byte and its letters. The
        // remaining fields go out as zeros, since the mask names the one to change.
        const char* frame;
    } cases[] = {
        {[] { return AdSetLookUpDomainName("corp"); }, "2d", "0e00010400" "000004636f72700000"},
        {[] { return AdSSOEnable("1"); }, "07", "1800010001" "0000000000000000" "00000001" "00000000000000"},
        {[] { return AdSetTimeout("120"); }, "07", "1800010200" "0078000000000000" "00000000" "00000000000000"},
        {[] { return CRLEnable("1"); }, "25", "0700010200" "0001"},
        {[] { return SCLEnable("2"); }, "25", "0700010100" "0200"},
        {[] { return AdCertValidationEnable("1"); }, "07", "1800010080" "0000000000000000" "00000000" "00000000000001"},
    };
    for (const Case& c : cases) {
        ClearLog();
        ASSERT_EQ(c.set(), 0u) << c.frame;
        auto calls = Calls(kSet);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["token"], c.token);
        EXPECT_EQ(calls[0]["frame"], c.frame);
        EXPECT_TRUE(Calls(kGet).empty()) << "a setter reads nothing first";
    }
    // No number is cut to its field.
    EXPECT_EQ(AdSetType("257"), 2u);
    EXPECT_EQ(AdSetType("abc"), 14u);
    EXPECT_EQ(LDAPSetPort("65536"), 2u);
    EXPECT_EQ(LDAPSetPort("x"), 14u);
    // Reading stops at the first character that is not a digit, so 389 is stored; "x" has no digit
    // to start with and gives 14.
    ASSERT_EQ(LDAPSetPort("389abc"), 0u);
    char port[8] = {};
    ASSERT_EQ(LDAPGetPort(port, sizeof port), 0u);
    EXPECT_STREQ(port, "389");
    // Texts over the limit are refused with 9 or 2, depending on the accessor; callers cannot rely
    // on one code.
    EXPECT_EQ(AdSetKivDomain(std::string(256, 'd').c_str()), 9u);
    EXPECT_EQ(AdSetDcFilter1(std::string(256, 'd').c_str()), 2u);
    EXPECT_EQ(AdSetRootDomainName(std::string(256, 'r').c_str()), 9u);
    EXPECT_EQ(LDAPSetServerName(std::string(1025, 's').c_str()), 2u);
    // Switch texts are compared whole: neither a leading zero nor a trailing space is accepted.
    EXPECT_EQ(LDAPEnable("01"), 2u);
    EXPECT_EQ(SCLEnable("2 "), 2u);
    EXPECT_EQ(SCLEnable("3"), 2u);
}

TEST_F(UsersStandIn, ReservedTextOfTheDirectoryRecordIsSkipped)
{
    // enabled, timeout 30, a reserved text of 5 bytes, domain "d", name "n",
    // type 2 with single sign-on, six empty servers, certificate check on.
    std::string wire = std::string("\x01", 1) + std::string("\x1e\0\0\0", 4) + "\x05" "RRRRR" + "\x01" "d" +
                       "\x01" "n" + std::string("\x02\x07\x07\x01", 4) + std::string(6, '\0') + "\x01";
    // Planted as raw bytes because the reserved parts must hold something other than zero for the
    // test to mean anything.
    Kivctl({"extcfg", "7", "0", "--raw", HexOf(wire)});
    KivAdCfg r{};
    ASSERT_EQ(OP(getKivAdCfg)(T(), &r), 0u);
    // EXPECT_EQ binds references to its arguments; the local copy keeps it from binding to a field
    // inside the record.
    const uint32_t timeout = r.timeout;
    EXPECT_EQ(timeout, 30u);
    // The length is kept but the five R bytes are not copied. The decoder still has to step over
    // them, or the domain below would not come out as "d".
    EXPECT_EQ(r.reservedLen, 5u);
    EXPECT_EQ(std::string(r.reserved, 5), std::string(5, '\0'));
    EXPECT_EQ(std::string(r.kivDomain, r.kivDomainLen), "d");
    EXPECT_EQ(r.type, 2u);
    EXPECT_EQ(r.ssoEnabled, 1u);
    // The wire holds 07 at this place; it is dropped in the same way.
    EXPECT_EQ(r.reserved778[0], 0u);
    EXPECT_EQ(r.certValidEnabled, 1u);
    // The second read comes from the cache.
    ClearLog();
    ASSERT_EQ(OP(getKivAdCfg)(T(), &r), 0u);
    EXPECT_TRUE(Calls(kGet).empty());
}

TEST_F(UsersStandIn, BindPasswordReachesNoTraceAndNoRequestLog)
{
    const std::string secret = "s3cr3t-bind";
    std::string trace = Trace([&] { EXPECT_EQ(LDAPSetBindPassword(secret.c_str()), 0u); });
    EXPECT_EQ(trace.find(secret), std::string::npos);
    // The frame carries the password as bytes, which a log would show in hex, so both spellings
    // are searched for.
    EXPECT_EQ(trace.find(HexOf(secret)), std::string::npos);
    EXPECT_EQ(RawLog().find(HexOf(secret)), std::string::npos);
    // Shows that the write really took place; otherwise the searches above would pass on an empty
    // log.
    EXPECT_EQ(Count(RawLog(), "\"token\":\"29\""), 1u);
    EXPECT_EQ(LDAPSetFilter(std::string(1024, 'f').c_str()), 0u);
    EXPECT_EQ(LDAPSetFilter(std::string(1025, 'f').c_str()), 2u);
    KivLDAPCfg r{};
    // A record filled in by hand skips the accessor's limit of 1024, so the operation has to check
    // the length itself. It answers 10 and sends nothing.
    r.searchFilterLen = 1026;
    ClearLog();
    EXPECT_EQ(OP(setKivLDAPCfg)(T(), 0x200, &r), 10u);
    EXPECT_TRUE(Calls(kSet).empty());
}

TEST_F(UsersStandIn, SessionListsAreDecodedWithinTheirBytes)
{
    KivSessionRecord records[32];
    EXPECT_EQ(ReadSessions(records), 0);   // a fresh Kiv has none
    const std::string a = Entry(2, 0x5F5E1000, std::string("\xC0\x00\x02\x0A", 4), 1, "root", "2001:db8::7", 0x1234);
    const std::string b = Entry(6, 86400, std::string("\x0A\x00\x00\x05", 4), 0, "admin", "", 7);
    SeedSessions(a + b);
    ASSERT_EQ(ReadSessions(records), 2);
    // The unary plus makes a temporary copy, so that the macro does not bind a reference to the
    // record's field.
    EXPECT_EQ(+records[0].type, 2u);
    EXPECT_EQ(+records[0].loginTime, 0x5F5E1000u);
    EXPECT_STREQ(records[0].userName, "root");
    EXPECT_STREQ(records[0].address, "2001:db8::7");
    EXPECT_EQ(+records[0].sessionId, 0x1234);
    EXPECT_EQ(records[1].addressLen, 0);
    // The IPv4 bytes keep their wire order: 0A 00 00 05 leaves 5 in the last place.
    EXPECT_EQ(records[1].ipv4[3], 5);
    EXPECT_EQ(+records[1].sessionId, 7);
    // A second entry that runs past the data: one record.
    // The entry before it stands, and the read says the list did not end whole.
    SeedSessions(a + b.substr(0, b.size() - 1));
    EXPECT_EQ(ReadSessions(records, 13), 1);
    EXPECT_STREQ(records[0].userName, "root");
    // An address of 40 characters ends the list before its entry.
    SeedSessions(a + Entry(1, 0, std::string(4, '\0'), 0, "x", std::string(40, '1'), 9));
    EXPECT_EQ(ReadSessions(records, 13), 1);
    // A first entry cut short: nothing decoded, still not a whole list.
    SeedSessions(a.substr(0, 13));
    EXPECT_EQ(ReadSessions(records, 13), 0);
    // Fewer than 12 bytes behind an entry end the list.
    SeedSessions(a + std::string(11, '\x01'));
    EXPECT_EQ(ReadSessions(records), 1);
    // Forty entries yield 32 records.
    std::string many;
    for (int i = 0; i < 40; ++i) many += Entry(1, 0, std::string(4, '\0'), 0, "u", "", static_cast<uint16_t>(i + 1));
    SeedSessions(many);
    // The records filled so far are valid even though the status is 5, so the caller gets the
    // first 32 sessions together with the notice that there were more.
    EXPECT_EQ(ReadSessions(records, 5), 32);
    EXPECT_EQ(+records[31].sessionId, 32);
    // Exactly 32 are the whole list.
    many.resize(many.size() / 40 * 32);
    SeedSessions(many);
    EXPECT_EQ(ReadSessions(records), 32);
}

TEST_F(UsersStandIn, ClosesByNameAndAllWithTheirFrames)
{
    SeedSessions(Entry(2, 1, std::string(4, '\0'), 0, "root", "", 1) + Entry(2, 1, std::string(4, '\0'), 0, "ann", "", 2) +
                 Entry(2, 1, std::string(4, '\0'), 0, "root", "", 3));
    KivSessionClose close{};
    // The name is passed by length, without a NUL; the frame carries the same four letters behind
    // a length byte.
    close.userNameLen = 4;
    std::memcpy(close.userName, "root", 4);
    uint32_t closeStatus = 0xEE;
    // The second argument selects the way to close: 2 by user name, 1 by session ID.
    ASSERT_EQ(OP(setKivSessionClose)(T(), 2, &close, &closeStatus), 0u);
    EXPECT_EQ(closeStatus, 0u);
    EXPECT_EQ(Calls(kSet).at(0)["frame"], "0c00010100" "000004726f6f74");
    KivSessionRecord records[32];
    // One request closed both sessions of root and left ann's alone.
    ASSERT_EQ(ReadSessions(records), 1);
    EXPECT_STREQ(records[0].userName, "ann");

    // A refused close is reported in the close status; an accepted one after it reports 0.
    Fault(kSet, "cc=c1", 1, {"token=2e"});
    KivSessionClose byId{};
    byId.sessionId = 7;
    // The operation returns 0 although the close was refused, so a caller has to look at
    // closeStatus as well.
    ASSERT_EQ(OP(setKivSessionClose)(T(), 1, &byId, &closeStatus), 0u);
    EXPECT_EQ(closeStatus, 0xC1u);
    KivSessionClose all{};
    // 0xFFFF stands for all sessions, so it cannot serve as the ID of a single one.
    all.sessionId = 0xFFFF;
    ClearLog();
    ASSERT_EQ(OP(setKivSessionClose)(T(), 1, &all, &closeStatus), 0u);
    EXPECT_EQ(closeStatus, 0u);
    EXPECT_EQ(Calls(kSet).at(0)["frame"], "0800010100" "ffff00");
    // The list was read once before the close, so a count of 0 here shows that it is not served
    // from an old copy.
    EXPECT_EQ(ReadSessions(records), 0);
    // A time-out is a failed close, sent once.
    Fault(kSet, "timeout", 1, {"token=2e"});
    ClearLog();
    ASSERT_EQ(OP(setKivSessionClose)(T(), 1, &all, &closeStatus), 0u);
    EXPECT_NE(closeStatus, 0u);
    EXPECT_EQ(Calls(kSet).size(), 1u);
}

TEST_F(UsersStandIn, BmcIdentityAndIpmiLanLimits)
{
    char out[40] = {};
    ASSERT_EQ(BmcGetFirmwareVersion(out, sizeof out), 0u);
    EXPECT_STREQ(out, "01.15");
    ASSERT_EQ(BmcGetIpmiVersion(out, sizeof out), 0u);
    EXPECT_STREQ(out, "2.0");
    // The third and fourth bytes are the firmware revision and the fifth is the IPMI version. Two
    // zero revision bytes read as "0.0", without the padding seen in "01.15".
    Seed("bmc.deviceid", "2001000002" "9f112200000100000000");
    ASSERT_EQ(BmcGetFirmwareVersion(out, sizeof out), 0u);
    EXPECT_STREQ(out, "0.0");
    // The top bit of 0x81 is not part of the revision, which leaves 01 and 05. In 0x51 the low
    // digit is the major version, giving 1.5.
    Seed("bmc.deviceid", "2001810551" "9f112200000100000000");
    ASSERT_EQ(BmcGetFirmwareVersion(out, sizeof out), 0u);
    EXPECT_STREQ(out, "01.05");
    ASSERT_EQ(BmcGetIpmiVersion(out, sizeof out), 0u);
    EXPECT_STREQ(out, "1.5");
    // The name has 31 characters, so 32 bytes is the smallest buffer that holds it with its NUL.
    EXPECT_EQ(BmcGetName(out, 31), 2u);
    ASSERT_EQ(BmcGetName(out, 32), 0u);
    EXPECT_STREQ(out, "Baseboard Management Controller");

    // Everything up to the next Calls check must be refused before a single request goes out,
    // reads included.
    ClearLog();
    EXPECT_EQ(IpmiLanSetPrivilege("16"), 2u);   // no number is cut to the limit's four bits
    EXPECT_EQ(IpmiLanSetPrivilege("abc"), 14u);
    EXPECT_EQ(IpmiLanSetPetCommunityName(std::string(19, 'c').c_str()), 2u);
    uint8_t key[20] = {};
    EXPECT_EQ(IpmiLanGetEncryptionKey(key, 19), 2u);
    EXPECT_EQ(IpmiLanAlertsEnable("yes"), 2u);
    EXPECT_EQ(UserSetLanPrivilege(2, "16"), 2u);
    EXPECT_EQ(UserSetLanPrivilege(2, "x4"), 14u);
    EXPECT_EQ(UserSetLanPrivilege(17, "4"), 2u);
    EXPECT_TRUE(Calls().empty());
    // 5 is outside the admitted set: traced and sent, the Kiv decides.
    std::string trace = Trace([] { EXPECT_EQ(IpmiLanSetPrivilege("5"), 0u); });
    EXPECT_NE(trace.find("ASSERT FAILED"), std::string::npos);
    ASSERT_EQ(IpmiLanGetPrivilege(out, sizeof out), 0u);
    EXPECT_STREQ(out, "5");
    ASSERT_EQ(IpmiLanSetPetCommunityName(std::string(18, 'c').c_str()), 0u);
    ASSERT_EQ(IpmiLanGetPetCommunityName(out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), std::string(18, 'c'));
    // Hexadecimal text is accepted, but the value reads back as plain decimal.
    ASSERT_EQ(UserSetLanPrivilege(3, "0x4"), 0u);
    ASSERT_EQ(UserGetLanPrivilege(3, out, sizeof out), 0u);
    EXPECT_STREQ(out, "4");
    // The longest values accepted are 16 characters for a name and 20 for a password; one more is
    // refused with 2.
    ASSERT_EQ(UserSetName(3, std::string(16, 'n').c_str()), 0u);
    EXPECT_EQ(UserSetName(3, std::string(17, 'n').c_str()), 2u);
    EXPECT_EQ(UserSetPassword(3, std::string(21, 'p').c_str()), 2u);
    const std::string password(20, 'p');
    trace = Trace([&] { EXPECT_EQ(UserSetPassword(3, password.c_str()), 0u); });
    EXPECT_EQ(trace.find(password), std::string::npos);
    EXPECT_EQ(UserEnable(3, "2"), 2u);
}

}  // namespace
}  // namespace families
