// The console-redirection, disable, virtual-media and share records, their
// accessors and the virtual-media methods through a filled controller
// interface table over the host library stand-in: the frames that reached
// the Kiv are read back from the request log, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "consred.h"
#include "family_fixture.h"
#include "kiv.h"
#include "kivext.h"
#include "map.h"
#include "mempool.h"
#include "objmgr_client.hpp"
#include "omapi.h"
#include "registration.h"
#include "syscore.h"
#include "virtmed.h"
#include "vm.h"
#include "vmshare.h"

namespace {

using families::Call;
using families::HexOf;

// Calls setters and getters and compares them with what the simulated Kiv was sent, has stored or
// was seeded with. A logged write is a token and a frame in hex: five header bytes, then the
// payload, with 16-bit numbers low byte first. Console and virtual-media reads are cached, so a
// test that seeds new bytes after a read makes a write to drop the cache. ClearLog starts the
// count of calls afresh. Record functions take the interface table as an argument, while the text
// accessors take none and rely on the g_pKivIpmi set by the fixture. VirtMedMethods puts the
// object manager on top of this fixture.
constexpr const char* kGet = "HBRIDGEGetKIVExtendedConfigParameter";
// Both names select calls in the request log, and this one also tells Fault which call is to fail.
constexpr const char* kSet = "HBRIDGESetKIVExtendedConfigParameter";

class Records : public families::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        g_pKivIpmi = T();
    }
    void TearDown() override
    {
        // The global is cleared before the base fixture is torn down, so it does not outlast the
        // set-up it belongs to.
        g_pKivIpmi = nullptr;
        FamilyTest::TearDown();
    }
    // "token:frame" of every extended-configuration write since the last ClearLog.
    std::vector<std::string> Writes() const { return Values(kSet, {"token", "frame"}); }
    std::string Frame(size_t i = 0) const
    {
        auto w = Values(kSet, {"frame"});
        return i < w.size() ? w[i] : "<none>";
    }
    size_t HeaderReads(const std::string& token) const
    {
        // Only requests at offset 0000 count, so a record fetched in several pieces is still one
        // read. Each true comparison adds 1.
        size_t n = 0;
        for (const Call& c : Calls(kGet)) n += c["token"] == token && c["offset"] == "0000";
        return n;
    }
    // The frame header: total length, header byte 1, mask.
    static std::string Header(size_t payload, uint16_t mask)
    {
        // The total includes the five header bytes. A payload of 300 gives 305, or 0x0131, so with
        // mask 0x10 the header reads 31 01 01 10 00.
        const size_t total = payload + 5;
        const uint8_t h[5] = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), 1,
                              static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)};
        return HexOf(h, 5);
    }
    // The count is in bytes, and each takes two hex digits.
    static std::string Zeros(size_t n) { return std::string(2 * n, '0'); }
    std::string Get(SyscoreStatus (*getter)(char*, uint16_t), uint16_t size = 600)
    {
        // The filler makes sure that the text compared was written and ended by the getter. A
        // failure comes back as text as well, so one comparison covers both outcomes.
        std::vector<char> out(size, 'x');
        SyscoreStatus rc = getter(out.data(), size);
        return rc == SYSCORE_OK ? std::string(out.data()) : "status " + std::to_string(rc);
    }
    // Set when the fixture is constructed, which is before SetUp runs.
    KivIpmi* t = T();
};

// ---- Records -----------------------------------------------------------------------

TEST_F(Records, DisableGroupsCarryOneByteTwice)
{
    // In this group the byte named by the mask fills both places of the payload: {0, 1} with mask
    // 0x02 sends 01 01, not 00 01, and {1, 0} with mask 0x01 sends 01 01 as well.
    const KivLocalCfgDisable local{0, 1}, post{1, 0};
    ASSERT_EQ(KivSetKivLocalConfigDisable(t, 0x02, &local), 0u);
    ASSERT_EQ(KivSetKivPostConfigDisable(t, 0x01, &post), 0u);
    // The console group sends its two flags as they stand, so {0, 1} goes out as 00 01.
    const KivConsoleDisable console{0, 1};
    ASSERT_EQ(KivSetKivPostConsRedDisable(t, 0x02, &console), 0u);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"1d/" + Header(2, 2) + "0101", "1d/" + Header(2, 1) + "0101",
                                                  "1e/" + Header(2, 2) + "0001"}));
    // Storage keys give the group in decimal and the log gives the token in hex: group 30 is token
    // 1e, and group 29 is 1d.
    EXPECT_EQ(Stored("extcfg/group.30.0"), "0001");
    EXPECT_EQ(Stored("extcfg/group.29.0"), "0101");
}

TEST_F(Records, DisableReadsShareOneCache)
{
    KivConsoleDisable r{};
    Seed("extcfg/group.30.0", "0100");
    ASSERT_EQ(KivGetKivLocalConsredDisable(t, &r), 0u);
    EXPECT_EQ(r.localDisabled, 1u);
    ASSERT_EQ(KivGetKivPostConsRedDisable(t, &r), 0u);
    EXPECT_EQ(HeaderReads("1e"), 1u) << "the second flag comes from the cache";
    // A write of either flag sends the next read of either to the Kiv.
    ASSERT_EQ(KivSetKivLocalConsredDisable(t, 0x01, &r), 0u);
    ASSERT_EQ(KivGetKivPostConsRedDisable(t, &r), 0u);
    EXPECT_EQ(HeaderReads("1e"), 2u);
    // The console group's write leaves the other caches alone.
    KivLocalCfgDisable c{};
    ASSERT_EQ(KivGetKivLocalConfigDisable(t, &c), 0u);
    KivCrCfg cr{};
    ASSERT_EQ(setKivCrCfg(t, 0x01, &cr), 0u);
    ASSERT_EQ(KivGetKivPostConfigDisable(t, &c), 0u);
    ASSERT_EQ(KivGetKivLocalConsredDisable(t, &r), 0u);
    // The log is not cleared in this test, so these are totals. Two getters of 1d cost one read,
    // and 1e stays at the two reads made before the write to the console record.
    EXPECT_EQ(HeaderReads("1d"), 1u);
    EXPECT_EQ(HeaderReads("1e"), 2u);
}

TEST_F(Records, ConsoleRecordTravelsWhole)
{
    KivCrCfg r{};
    // A filler other than zero shows that fields outside the mask are sent as the caller left
    // them.
    std::memset(&r, 0x11, sizeof r);
    r.videoPort = 5902;
    ASSERT_EQ(setKivCrCfg(t, 0x40, &r), 0u);
    // All twelve bytes travel although the mask names one field. 5902 is 0x170e and goes out as 0e
    // 17.
    EXPECT_EQ(Frame(), Header(12, 0x40) + "11111111111111" "0e17" "111111");
    // The simulated Kiv took the video port alone.
    ASSERT_EQ(getKivCrCfg(t, &r), 0u);
    EXPECT_EQ(uint32_t{r.videoPort}, 5902u);
    // The frame carried 0x1111 in this place, but the mask did not name it, so the stored port
    // stays.
    EXPECT_EQ(uint32_t{r.kmPort}, 5900u);
    EXPECT_EQ(r.asrEnabled, 1u);
    // A short record is refused, not padded.
    ASSERT_EQ(setKivCrCfg(t, 0x01, &r), 0u);  // drops the cache
    // Seeding changes the stored bytes behind the cache; without the write just before, the getter
    // would answer from the record it already holds.
    Seed("extcfg/group.13.0", "0104");
    EXPECT_EQ(getKivCrCfg(t, &r), static_cast<uint32_t>(KIVIPMI_INVALID_DATA_FORMAT));
}

TEST_F(Records, VirtualMediaPayloads)
{
    KivVmCfg r{};
    r.bootOnce = 1;
    ASSERT_EQ(setKivVmCfg(t, 0x200, &r), 0u);
    // An empty record has 14 bytes: nine fixed ones, a length byte each for image path and file
    // name, and three at the end, the first of which is bootOnce.
    EXPECT_EQ(Frame(), Header(14, 0x200) + Zeros(9) + "0000" + "010000");
    ClearLog();
    r = {};
    r.imagePathLen = 5;
    std::memcpy(r.imagePath, "a.iso", 5);
    ASSERT_EQ(setKivVmCfg(t, 0x80, &r), 0u);
    // The path's characters follow its own length byte and push the file name's length back, so
    // five characters make the payload 19 bytes.
    EXPECT_EQ(Frame(), Header(19, 0x80) + Zeros(9) + "05" + HexOf("a.iso") + "00" + "000000");
    // The last byte is named by 0x1000; 0x800 names nothing.
    ClearLog();
    r = {};
    r.setting2 = 7;
    ASSERT_EQ(setKivVmCfg(t, 0x1000, &r), 0u);
    // setting2 is still 7 here but goes out as zero, because this mask does not name it. The read
    // below finds 7, so the second write left the stored byte alone.
    ASSERT_EQ(setKivVmCfg(t, 0x800, &r), 0u);
    EXPECT_EQ(Frame(0), Header(14, 0x1000) + Zeros(11) + "000007");
    EXPECT_EQ(Frame(1), Header(14, 0x800) + Zeros(14));
    ASSERT_EQ(getKivVmCfg(t, &r), 0u);
    EXPECT_EQ(r.setting2, 7u);
    EXPECT_EQ(uint32_t{r.port}, 3668u);
    // The writes after the path was set carried an empty one, yet it is kept, as their masks did
    // not name it. The length bounds the text, so no NUL is relied on.
    EXPECT_EQ(std::string(r.imagePath, r.imagePathLen), "a.iso");
}

TEST_F(Records, VirtualMediaFailuresByMask)
{
    KivVmCfg r{};
    // Bit 0x10 in the mask decides how a failure is reported. The same completion code gives
    // KIVIPMI_COMMAND_FAILED for 0x08 and KIVIPMI_SD_ABSENT for 0x18.
    Fault(kSet, "cc=CB", 2, {"token=0e"});
    EXPECT_EQ(setKivVmCfg(t, 0x08, &r), static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED));
    EXPECT_EQ(setKivVmCfg(t, 0x18, &r), static_cast<uint32_t>(KIVIPMI_SD_ABSENT));
    // A null record is turned down before anything is sent, again with a status that depends on
    // bit 0x10; the log therefore holds just the two writes above.
    EXPECT_EQ(setKivVmCfg(t, 0x01, nullptr), static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED));
    EXPECT_EQ(setKivVmCfg(t, 0x10, nullptr), static_cast<uint32_t>(KIVIPMI_INVALID_PARAMETER));
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(Records, ReadsRefuseLengthsBeyondFieldOrData)
{
    struct Case {
        const char* token;
        const char* key;
        std::string raw;
    } cases[] = {
        // Image path of 10 characters where 3 bytes follow.
        {"0e", "extcfg/group.14.0", "010100440e0144000e" "0a" "616263"},
        // Share name of 513 characters: beyond its field.
        {"27", "extcfg/group.39.0", "0000" "00" "00" "0102" + std::string(2 * 513, '6')},
        // A user name with a control character.
        {"27", "extcfg/group.39.0", "0000" "02" "6101" "00" "0000"},
    };
    // In the second case the length 01 02 is 0x0201, or 513, and 513 bytes do follow, so it is the
    // field's limit that refuses it and not a lack of data.
    for (const Case& c : cases) {
        Seed(c.key, c.raw);
        KivVmCfg vm{};
        KivVMediaSharingGroup share{};
        uint32_t rc = std::string(c.token) == "0e" ? getKivVmCfg(t, &vm) : getKivVMediaSharingGroup(t, &share);
        EXPECT_EQ(rc, static_cast<uint32_t>(KIVIPMI_INVALID_DATA_FORMAT)) << c.raw.substr(0, 24);
    }
}

TEST_F(Records, ShareWritesAndTheirLimit)
{
    KivVMediaSharingGroup r{};
    r.enabled = 1;
    ASSERT_EQ(setKivVMediaSharingGroup(t, 0x01, &r), 0u);
    // The mask in the log covers the password's length byte even when there is no password, so
    // that byte cannot be checked here.
    EXPECT_EQ(Frame(), Header(6, 0x01) + "01" "00" "00" "**" "0000");  // the password's field masked
    r.shareNameLen = 512;
    std::memset(r.shareName, 's', 512);
    ASSERT_EQ(setKivVMediaSharingGroup(t, 0x10, &r), 0u);
    // The first 22 digits are the header's ten and twelve for the six bytes that an empty record
    // has. 512 is 0x0200, sent as 00 02.
    EXPECT_EQ(Frame(1).substr(0, 22), Header(518, 0x10) + "0000" "00" "**" "0002");
    r.shareNameLen = 513;
    EXPECT_EQ(setKivVMediaSharingGroup(t, 0x10, &r), static_cast<uint32_t>(KIVIPMI_INVALID_LENGTH));
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(Records, ShareRecordNeverTraced)
{
    KivVMediaSharingGroup r{};
    r.passwordLen = 6;
    std::memcpy(r.password, "secret", 6);
    // A failed ASSERT inside the lambda leaves only the lambda, and the checks below still run.
    std::string trace = Trace([&] {
        ASSERT_EQ(setKivVMediaSharingGroup(t, 0x08, &r), 0u);
        ASSERT_EQ(getKivVMediaSharingGroup(t, &r), 0u);
        ASSERT_EQ(VMediaSharingSetPassword("secret"), SYSCORE_OK);
    });
    // The trace must hold the call at all, or finding no password in it would prove nothing.
    EXPECT_NE(trace.find("setKivVMediaSharingGroup"), std::string::npos);
    EXPECT_EQ(trace.find("secret"), std::string::npos);
    // The same six characters as a spaced hex dump; the raw log is searched for them without
    // spaces.
    EXPECT_EQ(trace.find("73 65 63 72 65 74"), std::string::npos);
    EXPECT_EQ(RawLog().find("736563726574"), std::string::npos);
    // The Kiv keeps a digest: the read brings that back, never the password.
    EXPECT_EQ(std::string(r.password, 7), "sha256:");
}

// ---- Console redirection and local configuration accessors -------------------------

TEST_F(Records, ConsoleNumberSetters)
{
    // Values are judged before they are narrowed: cut to one byte, 256 would become 0 and 258
    // would become 2, and 65536 would be port 0. The port setter takes hex, while
    // ConsredSetAccessPriv refuses 0x1.
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* value;
        SyscoreStatus rc;
        std::string frame;   // empty: nothing sent
    } cases[] = {
        {ConsredSetMaxConnections, "255", SYSCORE_OK, Header(12, 0x02) + "00ff" + Zeros(10)},
        {ConsredSetMaxConnections, "256", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetKMPortNumber, "65536", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetKMPortNumber, "0x170C", SYSCORE_OK, Header(12, 0x08) + "000000" "0c17" + Zeros(7)},
        {ConsredSetVideoPortNumber, "99999999999", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetAccessPriv, "255", SYSCORE_OK, Header(12, 0x200) + Zeros(11) + "ff"},
        {ConsredSetAccessPriv, "258", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetAccessPriv, "x", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetAccessPriv, "0x1", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredSetAccessPriv, "-1", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredIEConsoleUsesJavaEnable, "2", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredIEConsoleUsesJavaEnable, "1", SYSCORE_OK, Header(12, 0x100) + Zeros(10) + "01" "00"},
        {ConsredEncryptionEnable, "yes", SYSCORE_BAD_ARGUMENT, ""},
        {ConsredLocalServerVideoEnable, "1", SYSCORE_OK, Header(12, 0x80) + Zeros(9) + "01" "0000"},
        {KivAsrEnable, "1", SYSCORE_OK, Header(12, 0x20) + Zeros(6) + "01" + Zeros(5)},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(c.setter(c.value), c.rc) << c.value;
        // The whole list of writes is compared, so a second frame or one to another token fails
        // the row too.
        EXPECT_EQ(c.frame.empty() ? std::vector<std::string>{} : std::vector<std::string>{"0d/" + c.frame}, Writes())
            << c.value;
    }
    EXPECT_EQ(Get(KivAsrEnabled), "1");
    EXPECT_EQ(Get(ConsredGetKMPortNumber), "5900");
    // The value 255 needs three digits and a NUL, so three bytes are too few; the same read with
    // four succeeds below.
    EXPECT_EQ(Get(ConsredGetAccessPriv, 3), "status 2");
    Seed("extcfg/group.13.0", "01040017170100171701" "00" "ff");
    ASSERT_EQ(ConsredEnable("1"), SYSCORE_OK);  // drops the cache
    EXPECT_EQ(Get(ConsredGetAccessPriv, 4), "255");
    // The seeded port is 0x1717, or 5911, which would fit in five bytes with its NUL. It is
    // refused all the same, so the room asked for does not depend on the digits at hand.
    EXPECT_EQ(Get(ConsredGetVideoPortNumber, 5), "status 2");
}

TEST_F(Records, ConsoleAndConfigurationLocks)
{
    ASSERT_EQ(LocalConsredDisable("1"), SYSCORE_OK);
    ASSERT_EQ(PostConsredDisable("1"), SYSCORE_OK);
    ASSERT_EQ(LocalCfgDisable("1"), SYSCORE_OK);
    ASSERT_EQ(BbbCfgDisable("0"), SYSCORE_OK);
    EXPECT_EQ(LocalConsredDisable("2"), SYSCORE_BAD_ARGUMENT);
    // PostConsredDisable sends 00 in the place of the local flag, but its mask names the other
    // one, so LocalConsredDisabled still reads 1 below. The refused value "2" adds no write.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"1e/" + Header(2, 1) + "0101", "1e/" + Header(2, 2) + "0001",
                                                  "1d/" + Header(2, 2) + "0101", "1d/" + Header(2, 1) + "0000"}));
    EXPECT_EQ(Get(LocalCfgDisabled), "1");
    EXPECT_EQ(Get(BbbCfgDisabled), "0");
    EXPECT_EQ(Get(PostConsredDisabled), "1");
    EXPECT_EQ(Get(LocalConsredDisabled), "1");
    // Two getters in each group share a single read.
    EXPECT_EQ(HeaderReads("1e"), 1u);
    EXPECT_EQ(HeaderReads("1d"), 1u);
    Fault(kSet, "cc=C0", 1, {"token=1e"});
    EXPECT_EQ(LocalConsredDisable("0"), SYSCORE_FAILED);
}

// ---- Virtual media accessors ---------------------------------------------------------

TEST_F(Records, VirtualMediaSetters)
{
    // The longest path that a one-byte length can state. It also takes the frame's total past 255,
    // so both bytes of the header's length are used.
    const std::string path255(255, 'p');
    // VirtMedAttach does not refuse what it does not know: "7" and an empty text are sent as 0.
    // For ports, 70000 is a number out of range, but 12345678901 exceeds 32 bits and gets the
    // conversion status, where the console's port setter answers such a value with
    // SYSCORE_BAD_ARGUMENT.
    struct Case {
        SyscoreStatus (*setter)(const char*);
        std::string value;
        SyscoreStatus rc;
        std::string frame;
    } cases[] = {
        {VirtMedAttach, "2", SYSCORE_OK, Header(14, 0x01) + "02" + Zeros(13)},
        {VirtMedAttach, "7", SYSCORE_OK, Header(14, 0x01) + Zeros(14)},
        {VirtMedAttach, "", SYSCORE_OK, Header(14, 0x01) + Zeros(14)},
        {VirtMedSetPortNumber, "70000", SYSCORE_BAD_ARGUMENT, ""},
        {VirtMedSetPortNumber, "12345678901", SYSCORE_CONVERSION, ""},
        {VirtMedSetPortNumber, "0x170C", SYSCORE_OK, Header(14, 0x08) + "000000" "0c17" + Zeros(9)},
        {VirtMediaSetSslPortNumber, "65536", SYSCORE_BAD_ARGUMENT, ""},
        {VirtMedSetMaxConnections, "256", SYSCORE_BAD_ARGUMENT, ""},
        {VirtMedSetImageType, "300", SYSCORE_BAD_ARGUMENT, ""},
        {VirtMedSetImageType, "3", SYSCORE_OK, Header(14, 0x40) + Zeros(8) + "03" + Zeros(5)},
        {VirtMedSetImagePath, path255, SYSCORE_OK,
         Header(14 + 255, 0x80) + Zeros(9) + "ff" + HexOf(path255) + "00" + "000000"},
        {VirtMedSetImagePath, std::string(256, 'p'), SYSCORE_VALUE_TOO_LONG, ""},
        {VirtMedSetImageFileName, "x.iso", SYSCORE_OK, Header(19, 0x100) + Zeros(9) + "00" "05" + HexOf("x.iso") +
                                                           "000000"},
        {VirtMedFloppyEmulEnable, "1", SYSCORE_OK, Header(14, 0x400) + Zeros(12) + "0100"},
        {VirtMedEncryptionEnable, "1", SYSCORE_BAD_ARGUMENT, ""},
    };
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(c.setter(c.value.c_str()), c.rc) << c.value.substr(0, 12);
        EXPECT_EQ(Writes(), c.frame.empty() ? std::vector<std::string>{} : std::vector<std::string>{"0e/" + c.frame})
            << c.value.substr(0, 12);
    }
    EXPECT_EQ(Get(VirtMedGetImageFileName), "x.iso");
    // The stored name has five characters, yet 256 bytes are refused: the getter goes by a fixed
    // size, not by the name's length. The path getter is content with 257.
    EXPECT_EQ(Get(VirtMedGetImageFileName, 256), "status 2");
    EXPECT_EQ(Get(VirtMedGetImagePath, 257), path255);
    EXPECT_EQ(Get(VirtMedFloppyEmulEnabled), "1");
    EXPECT_EQ(Get(VirtMedGetImageType), "3");
    EXPECT_EQ(Get(VirtMedEncryptionEnabled), "status 2");

    // The first byte, 07, is no known attach mode. The boot-once write leaves it in place, and the
    // getter reports it as 0, just as the setter turns "7" into 0.
    Seed("extcfg/group.14.0", "07" + Zeros(8) + "00" "00" "000000");
    ASSERT_EQ(VirtMedBootOnceEnable("0"), SYSCORE_OK);  // drops the cache
    EXPECT_EQ(Get(VirtMedAttached), "0");

    ClearLog();
    ASSERT_EQ(LCDriveEnable("1"), SYSCORE_OK);
    const std::string misc = Frame();
    // Digits 6 to 9 are the mask, low byte first, so 4000 stands for 0x0040. The value is the
    // frame's last byte; the bytes between are not checked.
    EXPECT_EQ(misc.substr(6, 4), "4000");
    EXPECT_EQ(misc.substr(misc.size() - 2), "01");
    EXPECT_EQ(Get(LCDriveEnabled), "1");
}

TEST_F(Records, VirtualMediaKeyByCardStatus)
{
    Kivctl({"sd", "card", "present=1", "enabled=1"});
    // The card's status settles the result of an otherwise good request: 0 and 3 pass, 1 has a
    // status of its own, and 2 is a general failure.
    struct Case {
        const char* value;
        const char* status;   // the card's status byte of the enable request
        SyscoreStatus rc;
    } cases[] = {
        {"1", "0", SYSCORE_OK},          {"1", "3", SYSCORE_OK},
        {"1", "1", SYSCORE_SD_REFUSED},  {"1", "2", SYSCORE_FAILED},
    };
    for (const Case& c : cases) {
        Kivctl({"sd", "status", "01", c.status});
        EXPECT_EQ(VirtMedKeyEnable(c.value), c.rc) << c.status;
    }
    // With the card answering 0 again, the refusals below can come only from the check of the
    // value. An empty text is refused here, unlike in VirtMedAttach.
    Kivctl({"sd", "status", "01", "0"});
    ClearLog();
    for (const char* refused : {"258", "3", "x", "-1", "0x1", ""}) EXPECT_EQ(VirtMedKeyEnable(refused), SYSCORE_BAD_ARGUMENT);
    EXPECT_TRUE(Calls("HBRIDGECommand").empty()) << "nothing reaches the card";

    EXPECT_EQ(Get(VirtMedKeyEnabled), "1");
    Kivctl({"sd", "card", "enabled=0"});
    EXPECT_EQ(Get(VirtMedKeyEnabled), "0");
    EXPECT_EQ(Get(VirtMedSDCardRWStatus), "0");

    // The reset sends the initialise action and hands the word back unjudged.
    Kivctl({"sd", "status", "01", "36"});
    ClearLog();
    uint32_t word = 0;
    ASSERT_EQ(VirtMedResetKey(&word), SYSCORE_OK);
    // The card's status is in the upper 16 bits. SYSCORE_OK says only that the request was carried
    // out, so a caller has to look at the word as well.
    EXPECT_EQ(word >> 16, 36u);
    ASSERT_EQ(Calls("HBRIDGECommand").size(), 1u);
    EXPECT_NE(RawLog().find("\"data\":\"0102"), std::string::npos) << RawLog();
}

// ---- Share accessors -----------------------------------------------------------------

TEST_F(Records, ShareAccessors)
{
    ASSERT_EQ(VMediaSharingSetShareName(std::string(300, 'n').c_str()), SYSCORE_OK);
    // 300 is 0x012c, sent as 2c 01, and the six bytes of an empty record bring the payload to 306.
    EXPECT_EQ(Frame().substr(0, 22), Header(306, 0x10) + "0000" "00" "**" "2c01");
    ClearLog();
    ASSERT_EQ(VMediaSharingSetShareName(std::string(512, 'n').c_str()), SYSCORE_OK);
    EXPECT_EQ(Frame().substr(10, 12), "0000" "00" "**" "0002");
    // One character past the field's limit is SYSCORE_BAD_ARGUMENT here, while the record function
    // reports KIVIPMI_INVALID_LENGTH for the same length.
    EXPECT_EQ(VMediaSharingSetShareName(std::string(513, 'n').c_str()), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(VMediaSharingSetUserName(std::string(256, 'u').c_str()), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(VMediaSharingSetEnable("10"), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(Writes().size(), 1u);
    ASSERT_EQ(VMediaSharingSetUserName(std::string(255, 'u').c_str()), SYSCORE_OK);
    ASSERT_EQ(VMediaSharingSetEnable(""), SYSCORE_OK);
    // Index 2, because the log still holds the share name of 512 characters and the user name. An
    // empty text switches sharing off and is not refused.
    EXPECT_EQ(Frame(2), Header(6, 0x01) + "000000" "**" "0000");

    std::vector<char> out(512);
    EXPECT_EQ(VMediaSharingGetShareName(out.data(), 512), SYSCORE_NO_ROOM) << "512 characters and a NUL";
    // A name of 511 characters leaves room for the NUL in the same 512 bytes.
    ASSERT_EQ(VMediaSharingSetShareName(std::string(511, 'n').c_str()), SYSCORE_OK);
    ASSERT_EQ(VMediaSharingGetShareName(out.data(), 512), SYSCORE_OK);
    EXPECT_EQ(std::string(out.data()), std::string(511, 'n'));
    EXPECT_EQ(Get(VMediaSharingGetUserName), std::string(255, 'u'));
    EXPECT_EQ(Get(VMediaSharingGetEnable), "0");

    ASSERT_EQ(VMediaSharingSetPassword("pw"), SYSCORE_OK);
    ClearLog();
    // The password set just before is not handed out: the getter succeeds with an empty text. A
    // size of 1 is refused although that text would fit.
    EXPECT_EQ(Get(VMediaSharingGetPassword), "");
    EXPECT_EQ(Get(VMediaSharingGetPassword, 1), "status 2");
    EXPECT_TRUE(Calls(kGet).empty()) << "the password getter asks nothing of the Kiv";
}

// ---- The virtual-media methods through the object manager ---------------------------

class VirtMedMethods : public Records, protected testsupport::ObjMgrClient {
protected:
    void SetUp() override
    {
        // The records fixture goes first, so g_pKivIpmi is in place before the object manager
        // starts; TearDown undoes the two in reverse.
        Records::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartObjMgr(AUTH_ADMINISTRATOR));
    }
    void TearDown() override
    {
        StopObjMgr();
        Records::TearDown();
    }
    CIM_STATUS Invoke(const char* method, const char* input = nullptr)
    {
        // The preset 99 keeps the status of an earlier call from passing as this one's. The return
        // value tells whether the call was accepted, and status holds the method's own result.
        status = 99;
        return client->invokeMethod(handle, "OEM_QARN_VirtualMedia", method, input, 0, nullptr, &status, nullptr);
    }
    uint32_t status = 0;
};

TEST_F(VirtMedMethods, DisconnectDevicesOnceWithTheRight)
{
    EXPECT_EQ(Invoke("DisconnectDevices"), CIM_OK);
    EXPECT_EQ(status, 0u);
    // One payload byte, 0c, after a header with total 6 and mask 1.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"14/06000101000c"}));
    ClearLog();
    EXPECT_EQ(Invoke("DisconnectDevices", "Now=1"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(Invoke("NoSuchMethod"), CIM_NOT_SUPPORTED);
    // A method the class knows but does not support is still an accepted call, with the refusal in
    // status; an unknown name fails the call itself.
    EXPECT_EQ(Invoke("ConnectImageServer"), CIM_OK);
    EXPECT_EQ(status, static_cast<uint32_t>(SYSCORE_NOT_SUPPORTED));
    Rights(AUTH_ADMINISTRATOR & ~AUTH_VIRTUAL_MEDIA);
    EXPECT_EQ(Invoke("DisconnectDevices"), CIM_ACCESS_DENIED);
    // Covers every attempt since ClearLog: the unwanted input, the unknown and unsupported methods
    // and the missing right each stop short of the Kiv.
    EXPECT_TRUE(Writes().empty());
    Rights(AUTH_ADMINISTRATOR);
    Fault(kSet, "cc=C0", 1, {"token=14"});
    EXPECT_EQ(Invoke("DisconnectDevices"), CIM_OK);
    // A failure at the Kiv shows in the method's status, while the invocation itself still counts
    // as carried out.
    EXPECT_EQ(status, static_cast<uint32_t>(SYSCORE_FAILED));
    EXPECT_EQ(Writes().size(), 1u) << "never sent again";
}

TEST_F(VirtMedMethods, ResetKeyHandsBackTheCardsWord)
{
    Kivctl({"sd", "card", "present=1", "enabled=1"});
    Kivctl({"sd", "status", "01", "9"});
    EXPECT_EQ(Invoke("ResetKey"), CIM_OK);
    // The card's 9 arrives in the upper half of the word and does not turn the call into a
    // failure.
    EXPECT_EQ(status >> 16, 9u);
    EXPECT_EQ(Calls("HBRIDGECommand").size(), 1u);
    // Properties of the class through the provider.
    char out[600] = {};
    ASSERT_EQ(client->getProperty(handle, "OEM_QARN_VirtualMedia", "PortNumber", sizeof out, out), CIM_OK);
    EXPECT_STREQ(out, "3668");
    EXPECT_NE(client->setProperty(handle, "OEM_QARN_VirtualMedia", "PortNumber", "70000"), CIM_OK);
    EXPECT_NE(client->getProperty(handle, "OEM_QARN_RemoteImage", "Password", sizeof out, out), CIM_OK)
        << "the password row has no getter";
}

}  // namespace
