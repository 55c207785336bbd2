/*
 * Turns text into fields of controller records and back, for directory settings, user domains and
 * role groups. A getter reads a whole record and puts one field into the caller's buffer as text;
 * a setter checks its text, fills one field of a fresh record and writes it under a mask bit that
 * names that field. The plain groups go through shared templates stamped out by two macros, while
 * the indexed groups use the local helpers, which take the record's index as well. No state is
 * kept between calls, so each getter sees what the controller holds at that moment.
 */
#include "ad.h"

#include "dirfield.h"

namespace {

using AdGroup = SyscoreGroup<KivAdCfg, KIVIPMI_SLOT_getKivAdCfg, KIVIPMI_SLOT_setKivAdCfg>;
using LookUpGroup = SyscoreGroup<KivAdSrvLookUp, KIVIPMI_SLOT_getKivAdSrvLookUp, KIVIPMI_SLOT_setKivAdSrvLookUp>;
using UdGroup = SyscoreIndexedGroup<KivUdCfg, KIVIPMI_SLOT_getKivUdCfg, KIVIPMI_SLOT_setKivUdCfg>;
using SsadGroup = SyscoreIndexedGroup<KivSsadCfg, KIVIPMI_SLOT_getKivSsadCfg, KIVIPMI_SLOT_setKivSsadCfg>;
using A = KivAdCfg;
using L = KivAdSrvLookUp;

// Size handed to SyscoreGetText. SsadGetText asks for the same 257 bytes by refusing 256 or less,
// one more than 255 characters and a terminator take.
constexpr uint16_t kTextGetter = 257;
// 255 is also the largest length the one-byte length field in SetIndexedText can hold, so raising
// it would cut lengths there.
constexpr size_t kTextLimit = 255;
constexpr size_t kNumberTextLimit = 255;

// Timeout and type: a text shorter than 256 characters whose leading number
// fits the field; no number is cut to it.
template <typename F>
SyscoreStatus SetAdNumber(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask, uint32_t max)
{
    // Counting stops at 256 characters: 255 pass, 256 are refused, and a longer text is not
    // scanned to its end.
    if (value == nullptr || strnlen(value, kNumberTextLimit + 1) > kNumberTextLimit) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t n = 0;
    bool tooLarge = false;
    // When no number comes back, tooLarge picks the status: a number too big is a bad argument, a
    // text without one is a conversion error.
    if (!SyscoreLeadingUnsigned(value, &n, &tooLarge)) {
        return SyscoreFail(site, tooLarge ? SYSCORE_BAD_ARGUMENT : SYSCORE_CONVERSION);
    }
    // Has to precede the cast to F. With the type's limit of 0xFF, "256" stops here; with the
    // timeout's limit of 0xFFFFFFFF this test cannot fail.
    if (n > max) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<AdGroup, F>(site, field, static_cast<F>(n), mask);
}

// Role group indexes start at 1 and kKivRoleGroups itself is valid; 0 is refused.
bool RoleGroupOk(uint8_t index) { return index >= 1 && index <= kKivRoleGroups; }

// Shared by the name and domain getters of the role groups. The buffer is judged by the longest
// possible text, so 256 bytes are refused even when the stored name has three characters.
template <size_t N>
SyscoreStatus SsadGetText(SyscoreSite site, uint8_t index, char* out, uint16_t size, SyscoreField<uint8_t> length,
                          SyscoreField<char[N]> text)
{
    if (out == nullptr || size <= 256 || !RoleGroupOk(index)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivSsadCfg> record = SsadGroup::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    if (SsadGroup::Read(index, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // A view owns no characters, so the record must stay alive until SyscorePutText has run.
    std::string_view stored;
    // The length comes from the controller and is checked against the array size N before use. A
    // mismatch is reported as SYSCORE_FAILED, not as a bad argument, because the stored data is at
    // fault and not the call.
    if (!SyscoreStoredText(SyscoreText(record.get(), text), N, SyscoreLoad(record.get(), length), stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SyscorePutText(site, out, size, stored);
}

// A text of at most 255 characters into a zeroed record of an indexed group.
template <class G, size_t N>
SyscoreStatus SetIndexedText(SyscoreSite site, uint8_t index, const char* value, SyscoreField<uint8_t> length,
                             SyscoreField<char[N]> text, uint16_t mask)
{
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    // Stops one past the limit, which is enough to tell 255 characters from too many.
    size_t n = strnlen(value, kTextLimit + 1);
    std::string_view checked;
    // The value passes through the same check the getters apply to stored text, with the same N.
    // The size comparison also refuses a text which that check would shorten, so what is written
    // reads back whole.
    if (n > kTextLimit || !SyscoreStoredText(value, N, n, checked) || checked.size() != n) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // The cast loses nothing, since n is at most 255 here. Only n bytes are copied, without the
    // terminator, so the length field marks the end: "lab" stores 3 and three bytes.
    SyscoreStore(record.get(), length, static_cast<uint8_t>(n));
    memcpy(SyscoreText(record.get(), text), value, n);
    if (G::Write(index, mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// SetIndexedText has no index check of its own, so the role group range must be tested before it
// is called.
template <size_t N>
SyscoreStatus SsadSetText(SyscoreSite site, uint8_t index, const char* value, SyscoreField<uint8_t> length,
                          SyscoreField<char[N]> text, uint16_t mask)
{
    if (!RoleGroupOk(index)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SetIndexedText<SsadGroup>(site, index, value, length, text, mask);
}

// The ID of an entry is its index in decimal; nothing is read from the controller.
SyscoreStatus PutIndex(SyscoreSite site, uint8_t index, char* out, uint16_t size)
{
    // A uint8_t prints as three digits at most, so four of the eight bytes are used.
    char text[8];
    if (!StrFormatBounded(text, sizeof text, "%d", static_cast<int>(index))) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    return SyscorePutText(site, out, size, text);
}

}  // namespace

// Makes the getter and setter of one switch from a single line, so both use the same member. The
// mask bit must belong to that member, or the setter would fill one field and name another to the
// write. The 2 leaves room for one digit and its terminator.
#define AD_FLAG(Getter, Setter, G, R, member, mask)                                  \
    SyscoreStatus Getter(char* out, uint16_t size)                                   \
    {                                                                                \
        return SyscoreGetFlag<G>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, member)); \
    }                                                                                \
    SyscoreStatus Setter(const char* value)                                          \
    {                                                                                \
        return SyscoreSetFlag<G>(SYSCORE_SITE, value, SYSCORE_FIELD(R, member), mask); \
    }
// Length and text must name the two halves of the same field, as both are passed on together. The
// tooLong argument chooses the status for a text over kTextLimit.
#define AD_TEXT(Getter, Setter, G, R, length, text, mask, tooLong)                                         \
    SyscoreStatus Getter(char* out, uint16_t size)                                                        \
    {                                                                                                     \
        return SyscoreGetText<G>(SYSCORE_SITE, out, size, kTextGetter, SYSCORE_FIELD(R, length),           \
                                 SYSCORE_FIELD(R, text));                                                 \
    }                                                                                                     \
    SyscoreStatus Setter(const char* value)                                                               \
    {                                                                                                     \
        return SyscoreSetText<G>(SYSCORE_SITE, value, SYSCORE_FIELD(R, length), SYSCORE_FIELD(R, text), mask, \
                                 kTextLimit, tooLong);                                                    \
    }

// Mask bits are counted per group: 0x0008 is the domain in AdGroup, while 0x08 in LookUpGroup is
// the global look-up switch. A new field needs a bit no other member of its group uses, including
// 0x0002 and 0x0020, taken by timeout and type below. Over-long domain names report
// SYSCORE_VALUE_TOO_LONG; the name and the filters report a bad argument.
AD_FLAG(AdEnabled, AdEnable, AdGroup, A, enabled, 0x0001)
AD_TEXT(AdGetKivName, AdSetKivName, AdGroup, A, kivNameLen, kivName, 0x0010, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetKivDomain, AdSetKivDomain, AdGroup, A, kivDomainLen, kivDomain, 0x0008, SYSCORE_VALUE_TOO_LONG)
AD_TEXT(AdGetDcFilter1, AdSetDcFilter1, AdGroup, A, dc1Len, dc1, 0x0200, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetDcFilter2, AdSetDcFilter2, AdGroup, A, dc2Len, dc2, 0x0400, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetDcFilter3, AdSetDcFilter3, AdGroup, A, dc3Len, dc3, 0x0800, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetGcFilter1, AdSetGcFilter1, AdGroup, A, gc1Len, gc1, 0x1000, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetGcFilter2, AdSetGcFilter2, AdGroup, A, gc2Len, gc2, 0x2000, SYSCORE_BAD_ARGUMENT)
AD_TEXT(AdGetGcFilter3, AdSetGcFilter3, AdGroup, A, gc3Len, gc3, 0x4000, SYSCORE_BAD_ARGUMENT)
AD_FLAG(AdCertValidationEnabled, AdCertValidationEnable, AdGroup, A, certValidEnabled, 0x8000)
AD_FLAG(AdSSOEnabled, AdSSOEnable, AdGroup, A, ssoEnabled, 0x0100)
AD_FLAG(AdLookUpEnabled, AdLookUpEnable, LookUpGroup, L, lookUpEnabled, 0x01)
AD_FLAG(AdUserDomainLookUpEnabled, AdUserDomainLookUpEnable, LookUpGroup, L, lookUpUserDomain, 0x02)
AD_TEXT(AdGetLookUpDomainName, AdSetLookUpDomainName, LookUpGroup, L, lookUpDomainLen, lookUpDomain, 0x04,
        SYSCORE_VALUE_TOO_LONG)
AD_FLAG(AdGlbLookUpEnabled, AdGlbLookUpEnable, LookUpGroup, L, globalLookUpEnabled, 0x08)
AD_TEXT(AdGetRootDomainName, AdSetRootDomainName, LookUpGroup, L, rootDomainLen, rootDomain, 0x10,
        SYSCORE_VALUE_TOO_LONG)
#undef AD_FLAG
#undef AD_TEXT

SyscoreStatus AdGetTimeout(char* out, uint16_t size)
{
    return SyscoreGetNumber<AdGroup>(SYSCORE_SITE, out, size, 4, SYSCORE_FIELD(A, timeout));
}

SyscoreStatus AdSetTimeout(const char* value)
{
    // The whole 32-bit range is allowed, so only the parser can find a number too large.
    return SetAdNumber(SYSCORE_SITE, value, SYSCORE_FIELD(A, timeout), 0x0002, 0xFFFFFFFFu);
}

SyscoreStatus AdGetType(char* out, uint16_t size)
{
    return SyscoreGetNumber<AdGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(A, type));
}

SyscoreStatus AdSetType(const char* value)
{
    // A value such as "300" is refused; cut to one byte it would have become 44.
    return SetAdNumber(SYSCORE_SITE, value, SYSCORE_FIELD(A, type), 0x0020, 0xFF);
}

// ---- User domains ---------------------------------------------------------------------

SyscoreStatus UdGetDomainID(uint8_t index, char* out, uint16_t size)
{
    // Four bytes hold the longest index, "255", with its terminator. The index itself is not
    // range-checked, so 0 gives "0".
    if (out == nullptr || size <= 3) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return PutIndex(SYSCORE_SITE, index, out, size);
}

// Unlike the role group getters, this one sets no minimum size up front: the size goes to
// SyscorePutText along with the actual text. The index goes to the read as given.
SyscoreStatus UdGetDomainName(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivUdCfg> record = UdGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (UdGroup::Read(index, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    std::string_view stored;
    if (!SyscoreStoredText(record->name, sizeof record->name, record->nameLen, stored)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, stored);
}

SyscoreStatus UdSetDomainName(uint8_t index, const char* value)
{
    return SetIndexedText<UdGroup>(SYSCORE_SITE, index, value, SYSCORE_FIELD(KivUdCfg, nameLen),
                                   SYSCORE_FIELD(KivUdCfg, name), 0x01);
}

// ---- Directory role groups ----------------------------------------------------------------

SyscoreStatus SsadGetRoleGroupID(uint8_t index, char* out, uint16_t size)
{
    // Same four bytes as for a user domain ID, but the index must also name an existing role group
    // slot.
    if (out == nullptr || size <= 3 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return PutIndex(SYSCORE_SITE, index, out, size);
}

SyscoreStatus SsadGetRoleGroupName(uint8_t index, char* out, uint16_t size)
{
    return SsadGetText(SYSCORE_SITE, index, out, size, SYSCORE_FIELD(KivSsadCfg, nameLen),
                       SYSCORE_FIELD(KivSsadCfg, name));
}

SyscoreStatus SsadSetRoleGroupName(uint8_t index, const char* value)
{
    // Name, domain and privilege have the bits 0x01, 0x02 and 0x04 of the role group record, and
    // each setter passes just its own.
    return SsadSetText(SYSCORE_SITE, index, value, SYSCORE_FIELD(KivSsadCfg, nameLen), SYSCORE_FIELD(KivSsadCfg, name),
                       0x01);
}

SyscoreStatus SsadGetRoleGroupDomain(uint8_t index, char* out, uint16_t size)
{
    return SsadGetText(SYSCORE_SITE, index, out, size, SYSCORE_FIELD(KivSsadCfg, domainLen),
                       SYSCORE_FIELD(KivSsadCfg, domain));
}

SyscoreStatus SsadSetRoleGroupDomain(uint8_t index, const char* value)
{
    return SsadSetText(SYSCORE_SITE, index, value, SYSCORE_FIELD(KivSsadCfg, domainLen), SYSCORE_FIELD(KivSsadCfg, domain),
                       0x02);
}

SyscoreStatus SsadGetRoleGroupPrivilege(uint8_t index, char* out, uint16_t size)
{
    // Eleven bytes hold ten characters and a terminator, enough for any 32-bit value, as
    // 4294967295 or as 0x with eight hex digits.
    if (out == nullptr || size <= 10 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Cleared after the argument checks and before the read: a failed read leaves an empty text,
    // while refused arguments leave the buffer untouched.
    memset(out, 0, size);
    std::unique_ptr<KivSsadCfg> record = SsadGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (SsadGroup::Read(index, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SyscorePutPrivilege(SYSCORE_SITE, out, size, SyscoreLoad(record.get(), SYSCORE_FIELD(KivSsadCfg, privilege)));
}

SyscoreStatus SsadSetRoleGroupPrivilege(uint8_t index, const char* value)
{
    // At most ten characters pass, matching the eleven-byte buffer the getter asks for.
    if (value == nullptr || strnlen(value, 11) >= 11 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t mask = 0;
    // Parsed before anything is allocated or written, so a malformed text changes nothing on the
    // controller.
    if (!SyscorePrivilegeText(value, &mask)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    std::unique_ptr<KivSsadCfg> record = SsadGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    // Here mask is the privilege value being stored; the 0x04 in the write below is the field
    // mask.
    SyscoreStore(record.get(), SYSCORE_FIELD(KivSsadCfg, privilege), mask);
    if (SsadGroup::Write(index, 0x04, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}
