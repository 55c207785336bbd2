/*
 * Edits the subject of a certificate signing request on the Kiv, starts its generation and fetches
 * the result. The subject fields are read and written one at a time through a single group, each
 * setter using its own mask bit. The usual order is to set the subject, call CsrGenerate, ask for
 * the status until it is no longer CSR_IN_PROGRESS, and then call CsrDownload. That order is left
 * to the caller: none of these calls checks that an earlier one was made.
 */
#include "csr.h"

#include <cstring>
#include <memory>
#include <new>

#include "groupfield.h"
#include "kivext_certs.h"

namespace {

using Group = SyscoreGroup<KivSslCfg, KIVIPMI_SLOT_getKivSslCfg, KIVIPMI_SLOT_setKivSslCfg>;
using R = KivSslCfg;

constexpr uint16_t kTextBuffer = 257;
constexpr uint16_t kOrgUnitBuffer = 256;
// Room for the four characters of kCountryMax and the ending NUL.
constexpr uint16_t kCountryBuffer = 5;
constexpr size_t kTextMax = 255;
constexpr size_t kCountryMax = 4;
// The longest status sentence, the one for CSR_FAILED, has 51 characters, so with its NUL it needs
// 52 bytes and fits in this minimum.
constexpr uint32_t kMessageMin = 65;
constexpr uint32_t kDownloadMin = 65535;

}  // namespace

SyscoreStatus CsrGetKeySize(char* out, uint16_t size)
{
    return SyscoreGetNumber<Group>(SYSCORE_SITE, out, size, 5, SYSCORE_FIELD(R, keySize));
}

SyscoreStatus CsrSetKeySize(const char* value)
{
    // Null is turned away here because the conversion below is evaluated before SyscoreSetField
    // gets control.
    if (value == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<Group, uint32_t>(SYSCORE_SITE, SYSCORE_FIELD(R, keySize), StrToUINT32(value), 0x01);
}

// One use defines a getter and a setter for the same text field. The length field is found by
// pasting "Len" to the member name, so commonName needs a commonNameLen beside it in the record.
// The buffer argument is the smallest output size for the getter, and limit is the longest text
// for the setter.
#define CSR_TEXT_ACCESSORS(Get, Set, member, mask, buffer, limit)                                                \
    SyscoreStatus Get(char* out, uint16_t size)                                                                  \
    {                                                                                                            \
        return SyscoreGetText<Group>(SYSCORE_SITE, out, size, buffer, SYSCORE_FIELD(R, member##Len),             \
                                     SYSCORE_FIELD(R, member));                                                  \
    }                                                                                                            \
    SyscoreStatus Set(const char* value)                                                                         \
    {                                                                                                            \
        return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, member##Len), SYSCORE_FIELD(R, member), \
                                     mask, limit, SYSCORE_VALUE_TOO_LONG);                                       \
    }

// The masks leave out 0x01 and 0x04, which belong to the key size and the organization name; those
// two have accessors written out by hand.
CSR_TEXT_ACCESSORS(CsrGetCommonName, CsrSetCommonName, commonName, 0x02, kTextBuffer, kTextMax)
CSR_TEXT_ACCESSORS(CsrGetOrgUnit, CsrSetOrgUnit, orgUnit, 0x08, kOrgUnitBuffer, kTextMax)
CSR_TEXT_ACCESSORS(CsrGetLocality, CsrSetLocality, locality, 0x10, kTextBuffer, kTextMax)
CSR_TEXT_ACCESSORS(CsrGetStateName, CsrSetStateName, stateName, 0x20, kTextBuffer, kTextMax)
CSR_TEXT_ACCESSORS(CsrGetCountryCode, CsrSetCountryCode, countryCode, 0x40, kCountryBuffer, kCountryMax)
CSR_TEXT_ACCESSORS(CsrGetEmailAddress, CsrSetEmailAddress, email, 0x80, kTextBuffer, kTextMax)
#undef CSR_TEXT_ACCESSORS

SyscoreStatus CsrGetOrgName(char* out, uint16_t size)
{
    // Alone of the family, a short buffer is "no room" rather than a bad argument.
    if (out != nullptr && size < kTextBuffer) {
        // A size of 256 ends here. A null out skips this test and is left to SyscoreGetText.
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_ROOM);
    }
    return SyscoreGetText<Group>(SYSCORE_SITE, out, size, kTextBuffer, SYSCORE_FIELD(R, orgNameLen),
                                 SYSCORE_FIELD(R, orgName));
}

SyscoreStatus CsrSetOrgName(const char* value)
{
    return SyscoreSetText<Group>(SYSCORE_SITE, value, SYSCORE_FIELD(R, orgNameLen), SYSCORE_FIELD(R, orgName), 0x04,
                                 kTextMax, SYSCORE_VALUE_TOO_LONG);
}

SyscoreStatus CsrGenerate()
{
    // The action is sent once: a failure is reported, never repeated.
    const uint32_t rc = SyscoreSlot(KIVIPMI_SLOT_kivGenerateCsr) != nullptr
                            ? KIVIPMI_OP(g_pKivIpmi, kivGenerateCsr)(g_pKivIpmi)
                            : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
    // A slot that is not there yields KIVIPMI_COMMAND_FAILED above and takes the same path as a
    // refused command. The outcome of the generation itself is read with CsrGetGenStatus.
    if (rc != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus CsrGetGenStatus(uint32_t* status)
{
    if (status == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The status is read into a local first, so the caller's variable keeps its old value when the
    // call fails.
    uint32_t code = 0;
    if (SYSCORE_KIV_CALL(getKivCsrStatus, &code) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    *status = code;
    return SYSCORE_OK;
}

const char* CsrGenStatusText(uint32_t status)
{
    // Codes outside the enum, such as 5, fall to the default, so the result is never null. The
    // sentences are string literals, which callers must not free or change.
    switch (status) {
        case CSR_GENERATED: return "The CSR was generated successfully";
        case CSR_IN_PROGRESS: return "CSR generate operation currently in progress";
        case CSR_FAILED: return "An error occurred during the CSR generate operation";
        case CSR_NONE: return "A CSR has not yet been generated";
        default: return "CSR status is unknown";
    }
}

SyscoreStatus CsrGetGenStatusMessage(char* text, uint32_t size)
{
    if (text == nullptr || size < kMessageMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t code = 0;
    if (SYSCORE_KIV_CALL(getKivCsrStatus, &code) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    StrCopyBounded(text, size, CsrGenStatusText(code));
    return SYSCORE_OK;
}

SyscoreStatus CsrDownload(char* text, uint32_t* size)
{
    // The capacity in *size is replaced by the text length on success. A caller that downloads
    // again must set it back first, or a length such as 1200 would be refused here as too small.
    if (text == nullptr || size == nullptr || *size < kDownloadMin) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<uint8_t[]> blob(new (std::nothrow) uint8_t[kKivCertBlobSize]());
    if (!blob) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (SYSCORE_KIV_CALL(getKivCsr, blob.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // The blob starts with a 16-bit length, low byte first: the bytes 34 12 mean 0x1234, or 4660.
    // The text follows at offset 2.
    const size_t length = blob[0] | (blob[1] << 8);
    const char* data = reinterpret_cast<const char*>(blob.get() + 2);
    // An earlier NUL ends the text before the stored length does.
    const size_t n = strnlen(data, length);
    // The minimum size does not make this test needless: a text of 65535 characters needs 65536
    // bytes with its NUL, one more than the smallest accepted buffer. Nothing has been written to
    // text at this point.
    if (n + 1 > *size) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_ROOM);
    }
    memcpy(text, data, n);
    text[n] = '\0';
    *size = static_cast<uint32_t>(n);
    return SYSCORE_OK;
}
