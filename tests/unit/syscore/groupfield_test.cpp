// The text getter of the group-field shape through a fake read slot: a text
// is shown up to its NUL, and a text that holds a control character or a
// length beyond its field is malformed data, never shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "miscgroup.h"

namespace {

KivMisc g_served;
uint32_t g_status = 0;

uint32_t FakeGetMisc(KivIpmi*, KivMisc* out)
{
    *out = g_served;
    return g_status;
}

int g_writes = 0;
uint32_t FakeSetMisc(KivIpmi*, uint16_t, const KivMisc* record)
{
    ++g_writes;
    g_served = *record;
    return 0;
}

class GroupField : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&table, 0, sizeof table);
        memset(&g_served, 0, sizeof g_served);
        g_status = 0;
        g_writes = 0;
        table.slot[KIVIPMI_SLOT_getKivMisc].op = reinterpret_cast<KivIpmiSlotFn>(&FakeGetMisc);
        table.slot[KIVIPMI_SLOT_setKivMisc].op = reinterpret_cast<KivIpmiSlotFn>(&FakeSetMisc);
        g_pKivIpmi = &table;
    }
    void TearDown() override { g_pKivIpmi = nullptr; }

    // The SMTP server text of the record, as the getter answers it.
    SyscoreStatus Get(const std::string& stored, size_t length, std::string& shown)
    {
        memcpy(g_served.smtpServer, stored.data(), stored.size());
        g_served.smtpServerLen = static_cast<uint8_t>(length);
        char out[257];
        memset(out, '#', sizeof out);
        SyscoreStatus status = SyscoreGetText<SyscoreMiscGroup>(SYSCORE_SITE, out, sizeof out, sizeof out,
                                                                SYSCORE_FIELD(KivMisc, smtpServerLen),
                                                                SYSCORE_FIELD(KivMisc, smtpServer));
        shown = status == SYSCORE_OK ? std::string(out) : std::string();
        return status;
    }

    KivIpmi table;
};

TEST_F(GroupField, ATextIsShownUpToItsNulAndControlCharactersAreMalformed)
{
    struct Case {
        std::string stored;
        size_t length;
        SyscoreStatus status;
        std::string shown;
    } cases[] = {
        {"mail.example.com", 16, SYSCORE_OK, "mail.example.com"},
        {"mail\0junk", 9, SYSCORE_OK, "mail"},                       // a NUL ends the text
        {std::string("m\xC3\xA4il\x80\xFF", 7), 7, SYSCORE_OK, std::string("m\xC3\xA4il\x80\xFF", 7)},
        {"", 0, SYSCORE_OK, ""},
        {"mail.example.com\n[cfgKivTuning]", 31, SYSCORE_FAILED, ""},
        {"\x1b[2J", 4, SYSCORE_FAILED, ""},
        {"tab\there", 8, SYSCORE_FAILED, ""},
        {"del\x7f", 4, SYSCORE_FAILED, ""},
        {"\x01", 1, SYSCORE_FAILED, ""},
        {"ok\0\n", 4, SYSCORE_OK, "ok"},                              // after the NUL nothing counts
        {"abc\n", 3, SYSCORE_OK, "abc"},                              // beyond the length nothing counts
    };
    for (const Case& c : cases) {
        std::string shown;
        memset(&g_served, 0, sizeof g_served);
        EXPECT_EQ(Get(c.stored, c.length, shown), c.status) << c.stored;
        EXPECT_EQ(shown, c.shown) << c.stored;
    }
}

TEST_F(GroupField, ALengthBeyondTheFieldIsMalformedAndAFailedReadShowsNothing)
{
    std::string shown;
    static_assert(sizeof(KivMisc::smtpServer) == 256);
    // The length byte cannot exceed 255 here, so check with a field it can
    // exceed: the e-mail message of 32 characters.
    KivEmailAlertCfg alert{};
    alert.messageLen = 33;
    memset(alert.message, 'm', sizeof alert.message);
    std::string_view text;
    EXPECT_FALSE(SyscoreStoredText(alert.message, sizeof alert.message, alert.messageLen, text));
    EXPECT_TRUE(SyscoreStoredText(alert.message, sizeof alert.message, 32, text));
    EXPECT_EQ(text, std::string(32, 'm'));

    g_status = KIVIPMI_INVALID_DATA_FORMAT;
    EXPECT_EQ(Get("mail", 4, shown), SYSCORE_FAILED);
    EXPECT_EQ(shown, "");
}

TEST_F(GroupField, ATextTheGetterWouldRefuseIsNeverWritten)
{
    auto set = [](const char* value) {
        return SyscoreSetText<SyscoreMiscGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivMisc, smtpServerLen),
                                                SYSCORE_FIELD(KivMisc, smtpServer), 0x10, 255, SYSCORE_VALUE_TOO_LONG);
    };
    for (const char* bad : {"a\tb", "mail\n[cfgKivTuning]", "\x1b[2J", "x\x7f"}) {
        EXPECT_EQ(set(bad), SYSCORE_BAD_ARGUMENT) << bad;
    }
    EXPECT_EQ(g_writes, 0);
    EXPECT_EQ(set("m\xc3\xa4il.example.test"), SYSCORE_OK);
    EXPECT_EQ(g_writes, 1);
    EXPECT_EQ(std::string(g_served.smtpServer, g_served.smtpServerLen), "m\xc3\xa4il.example.test");
}

}  // namespace
