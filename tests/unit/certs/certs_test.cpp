// The CSR and SSH key accessors through fake slots (limits, masks, what is
// sent), and the certificate and SSH key methods' parameter handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cert_methods.h"
#include "csr.h"
#include "kivext_certs.h"
#include "objpath.h"
#include "pkssh.h"

namespace {

// The globals play the controller's memory: the fake setters store a record here and the fake
// getters hand it back, so a test can write through an accessor and read the result through
// another. The masks and write counters show what was sent and whether anything was sent at all.
KivSslCfg g_subject;
uint16_t g_subjectMask = 0;
int g_subjectWrites = 0;
KivPKSSH g_keys;
uint16_t g_keyMask = 0;
int g_keyWrites = 0;
uint32_t g_keyStatus = 0;
uint32_t g_csrStatus = 0;

uint32_t FakeGetSsl(KivIpmi*, KivSslCfg* out)
{
    *out = g_subject;
    return 0;
}
uint32_t FakeSetSsl(KivIpmi*, uint16_t mask, const KivSslCfg* record)
{
    ++g_subjectWrites;
    g_subjectMask = mask;
    // Replaces the whole record and does not merge by mask, so fields the accessor left at zero
    // show up as zero in the tests.
    g_subject = *record;
    return 0;
}
// The call itself succeeds with 0, while the controller's own answer travels separately through
// status; g_keyStatus lets a test script that answer.
uint32_t FakeSetKeys(KivIpmi*, uint8_t, uint16_t mask, const KivPKSSH* record, uint32_t* status)
{
    ++g_keyWrites;
    g_keyMask = mask;
    g_keys = *record;
    *status = g_keyStatus;
    return 0;
}
uint32_t FakeGetKeys(KivIpmi*, uint8_t, KivPKSSH* out, uint32_t* status)
{
    *out = g_keys;
    *status = g_keyStatus;
    return 0;
}
uint32_t FakeCsrStatus(KivIpmi*, uint32_t* status)
{
    *status = g_csrStatus;
    return 0;
}

// Binds a table with five fake slots for the length of a test. The globals outlive a test, so
// SetUp clears them all.
class Certs : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&table, 0, sizeof table);
        memset(&g_subject, 0, sizeof g_subject);
        memset(&g_keys, 0, sizeof g_keys);
        g_subjectMask = g_keyMask = 0;
        g_subjectWrites = g_keyWrites = 0;
        g_keyStatus = g_csrStatus = 0;
        // The cast erases the function's type, so the compiler no longer checks it: a fake's
        // signature has to match the one the slot is called with.
        table.slot[KIVIPMI_SLOT_getKivSslCfg].op = reinterpret_cast<KivIpmiSlotFn>(&FakeGetSsl);
        table.slot[KIVIPMI_SLOT_setKivSslCfg].op = reinterpret_cast<KivIpmiSlotFn>(&FakeSetSsl);
        table.slot[KIVIPMI_SLOT_getKivPKSSH].op = reinterpret_cast<KivIpmiSlotFn>(&FakeGetKeys);
        table.slot[KIVIPMI_SLOT_setKivPKSSH].op = reinterpret_cast<KivIpmiSlotFn>(&FakeSetKeys);
        table.slot[KIVIPMI_SLOT_getKivCsrStatus].op = reinterpret_cast<KivIpmiSlotFn>(&FakeCsrStatus);
        g_pKivIpmi = &table;
    }
    // The table is a member of the fixture and goes away with it, so the global pointer must not
    // outlast the test.
    void TearDown() override { g_pKivIpmi = nullptr; }
    KivIpmi table;
};

TEST_F(Certs, SubjectSettersKeepTheirLimitsAndSendOneField)
{
    // 255 characters is the longest common name accepted. The 256-character name and the
    // five-letter country code are refused before sending, which the write count of 1 proves.
    EXPECT_EQ(CsrSetCommonName(std::string(255, 'c').c_str()), SYSCORE_OK);
    EXPECT_EQ(g_subjectMask, 0x02);
    EXPECT_EQ(g_subject.commonNameLen, 255);
    EXPECT_EQ(CsrSetCommonName(std::string(256, 'c').c_str()), SYSCORE_VALUE_TOO_LONG);
    EXPECT_EQ(CsrSetCountryCode("ABCDE"), SYSCORE_VALUE_TOO_LONG);
    EXPECT_EQ(g_subjectWrites, 1);
    // An empty value is accepted and still sent, with the mask bit of its own field.
    EXPECT_EQ(CsrSetCountryCode(""), SYSCORE_OK);
    EXPECT_EQ(g_subjectMask, 0x40);
    EXPECT_EQ(CsrSetKeySize("2048"), SYSCORE_OK);
    EXPECT_EQ(g_subjectMask, 0x01);
    EXPECT_EQ(g_subject.keySize, 2048u);
    // The first call stored a length of 255 here; it is 0 now because the key size setter sent a
    // record with nothing else filled in.
    EXPECT_EQ(g_subject.commonNameLen, 0) << "every other field zero";

    char out[257];
    // Both names are empty at this point, so the room asked for depends on the field and not on
    // its content: 256 bytes are too few for the organization name but enough for the unit.
    EXPECT_EQ(CsrGetOrgName(out, 256), SYSCORE_NO_ROOM);
    EXPECT_EQ(CsrGetOrgUnit(out, 256), SYSCORE_OK);
    EXPECT_EQ(CsrGetKeySize(out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "2048");
}

TEST_F(Certs, CsrStatusSentences)
{
    char text[65];
    g_csrStatus = 7;
    ASSERT_EQ(CsrGetGenStatusMessage(text, sizeof text), SYSCORE_OK);
    EXPECT_STREQ(text, "CSR status is unknown");
    g_csrStatus = 12;
    ASSERT_EQ(CsrGetGenStatusMessage(text, sizeof text), SYSCORE_OK);
    EXPECT_STREQ(text, "CSR generate operation currently in progress");
    // The sentence above has 44 characters and would fit, yet 64 bytes are refused where 65 were
    // accepted: the check is on the buffer size, not on the text.
    EXPECT_EQ(CsrGetGenStatusMessage(text, 64), SYSCORE_BAD_ARGUMENT);
    // The size claimed is far larger than text, so the call has to refuse it before writing
    // anything.
    uint32_t size = 65534;
    EXPECT_EQ(CsrDownload(text, &size), SYSCORE_BAD_ARGUMENT);
}

TEST_F(Certs, SshKeyAccessorsRefuseBeforeSending)
{
    uint32_t status = 99;
    // User 1 is refused here while users 2 and 3 are accepted below, and key 5 is refused while
    // key 4 is accepted. The 99 turning into 0 shows that status is cleared even when nothing is
    // sent.
    EXPECT_EQ(PKSSHKeyDelete(1, 1, &status), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(PKSSHKeyDelete(2, 5, &status), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PKSSHKeyTextUpload(2, 1, std::string(1025, 'k').c_str(), &status), SYSCORE_VALUE_TOO_LONG);
    EXPECT_EQ(g_keyWrites, 0);
    EXPECT_EQ(PKSSHKeyTextUpload(2, 4, std::string(1024, 'k').c_str(), &status), SYSCORE_OK);
    // Key 4 is sent under mask bit 4, 1 << 4 = 0x10, and sits at index 3 of the array.
    EXPECT_EQ(g_keyMask, 0x10);
    EXPECT_EQ(g_keys.key[3].length, 1024);

    // An error answered by the controller does not change the return value: the call reports
    // SYSCORE_OK and the caller must look at status as well.
    g_keyStatus = 0x82;
    EXPECT_EQ(PKSSHKeyDelete(3, 2, &status), SYSCORE_OK);
    EXPECT_EQ(status, 0x82u);
    // A delete uses bit 0 and names its key in keyNumber, unlike an upload, which picks the key by
    // its mask bit.
    EXPECT_EQ(g_keyMask, 0x01);
    EXPECT_EQ(g_keys.keyNumber, 2);

    // A stored key of 1025 bytes and its terminator do not fit the view.
    g_keyStatus = 0;
    g_keys.key[0].length = 1025;
    char view[1025];
    EXPECT_EQ(PKSSHKeyView(view, sizeof view, 2, 1, &status), SYSCORE_NO_ROOM);
    // One byte less than the view size above is a bad argument, a different answer from a key that
    // is too long for an accepted buffer.
    EXPECT_EQ(PKSSHKeyView(view, 1024, 2, 1, &status), SYSCORE_BAD_ARGUMENT);
}

TEST(CertsCodec, SshKeyRecordWireForm)
{
    KivPKSSH record{};
    record.key[1].length = 700;
    memset(record.key[1].text, 'k', 700);
    uint8_t wire[sizeof(KivPKSSH)];
    size_t length = 0;
    ASSERT_EQ(KivExtEncodePKSSH(&record, 0x04, wire, &length), KIVIPMI_SUCCESS);
    // Mask 0x04 selects the second key, key[1]; its 700 bytes of text plus 9 more make 709.
    EXPECT_EQ(length, 709u);
    // The low byte of the length: 700 - 2 * 256 = 188.
    EXPECT_EQ(wire[3], 700 & 0xFF);
    KivPKSSH back{};
    ASSERT_EQ(KivExtDecodePKSSH(wire, length, &back), KIVIPMI_SUCCESS);
    EXPECT_EQ(back.key[1].length, 700);
    // Eight bytes are too few to hold a record, so the decoder reports a format error.
    EXPECT_EQ(KivExtDecodePKSSH(wire, 8, &back), KIVIPMI_INVALID_DATA_FORMAT);
    // Mask 0x02 selects key[0], whose length of 1026 is refused by the encoder.
    record.key[0].length = 1026;
    EXPECT_EQ(KivExtEncodePKSSH(&record, 0x02, wire, &length), KIVIPMI_INVALID_LENGTH);
}

TEST(CertsMethods, KeyTextFoundByItsExactNameAndKeptWhole)
{
    char out[64];
    // KeyTextX begins with the wanted name but must not match. The value runs to the end of the
    // list, so the comma and equals sign inside the key text are kept.
    EXPECT_EQ(MePkSshNvPairListGetLongValue("KeyTextX=1,KeyText=ssh a,b=c", "KeyText", sizeof out, out), 0u);
    EXPECT_STREQ(out, "ssh a,b=c");
    // A shortened name is not found, which answers 4. The two lists after it have a malformed pair
    // ahead of KeyText, one without an equals sign and one with two, and answer 1.
    EXPECT_EQ(MePkSshNvPairListGetLongValue("Key=1,KeyText=x", "KeyTex", sizeof out, out), 4u);
    EXPECT_EQ(MePkSshNvPairListGetLongValue("A,KeyText=x", "KeyText", sizeof out, out), 1u);
    EXPECT_EQ(MePkSshNvPairListGetLongValue("A=1=2,KeyText=x", "KeyText", sizeof out, out), 1u);
    // 64 characters and the ending zero need 65 bytes where out has 64: the answer is 3 and out is
    // left empty, with no cut-off key in it.
    EXPECT_EQ(MePkSshNvPairListGetLongValue(("KeyText=" + std::string(64, 'x')).c_str(), "KeyText", sizeof out, out),
              3u);
    EXPECT_STREQ(out, "");
}

TEST(CertsMethods, ListingStaysWithinItsOutput)
{
    const char* view = "serial=01\nsubject=/C=US/CN=kiv\nissuer=/CN=ca\n";
    char out[256] = {};
    ASSERT_TRUE(MeCertListing(view, true, out, sizeof out));
    EXPECT_STREQ(out, "Serial Number            : 01\n\nSubject Information:\nCountry Code (CC)        : US\n"
                      "Common Name (CN)         : kiv\n\nIssuer Information:\nCommon Name (CN)         : ca\n");
    // The serial number line alone takes 30 of the 40 bytes, so the listing cannot fit; it fails
    // as a whole and leaves an empty string instead of a partial listing.
    char small[40] = {};
    EXPECT_FALSE(MeCertListing(view, true, small, sizeof small));
    EXPECT_STREQ(small, "");
    char bare[64] = {};
    // With false the labels, headings and blank lines go and the bare values remain, in the same
    // order.
    ASSERT_TRUE(MeCertListing(view, false, bare, sizeof bare));
    EXPECT_STREQ(bare, "01\nUS\nkiv\nca\n");
}

TEST(CertsMethods, RefusedWithoutAnAuthority)
{
    // The zeroed record grants no rights, so all four entry points must refuse.
    ProviderRecord record{};
    uint32_t status = 0;
    char out[64];
    EXPECT_EQ(MeCertInvokeMethod(&record, "", "View", "Type=1", sizeof out, out, &status, nullptr), CIM_ACCESS_DENIED);
    EXPECT_EQ(MeCsrInvokeMethod(&record, "", "Generate", nullptr, 0, nullptr, &status, nullptr), CIM_ACCESS_DENIED);
    EXPECT_EQ(MePKSSHInvokeMethod(&record, "", "PKSSHKeyDelete", "UserIndex=2,KeyIndex=1,OptionAll=0", 0, nullptr,
                                  &status, nullptr),
              CIM_ACCESS_DENIED);
    // Even a method name that is made up gets the access answer, so the rights are checked before
    // the name.
    EXPECT_EQ(MeCsrDataInvokeMethod(&record, "", "Anything", nullptr, 0, nullptr, &status, nullptr), CIM_ACCESS_DENIED);
}

}  // namespace
