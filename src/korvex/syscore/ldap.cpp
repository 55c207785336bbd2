/*
 * Turns LDAP, LDAP role-group and smart-card settings into text and back, one field of a firmware
 * record at a time. LDAP settings go through LdapGroup, whose record copies wipe themselves, while
 * role groups and smart-card logon use the shared group templates, the former with an index.
 * Macros produce the plain getter and setter pairs; texts with a 16-bit length have their own
 * helpers, PutLongText and SetLongText. The setters written out in full fill one field of a new
 * record and pass a mask bit that names it, so they need no read first. Nothing is kept between
 * calls.
 */
#include "ldap.h"

#include "dirfield.h"

namespace {

// The LDAP record copies of these accessors: the bind password may stand in
// one, so each is wiped before its memory is freed.
struct LdapCopy : KivLDAPCfg {
    // explicit_bzero is used because a plain memset just before the memory is freed may be
    // optimised away. Clearing the base part covers the whole record, as this type adds no fields;
    // a field added here would not be wiped.
    ~LdapCopy() { explicit_bzero(static_cast<KivLDAPCfg*>(this), sizeof(KivLDAPCfg)); }
};

// Offers the Record, Read, Write and New members that the group templates work with, so they can
// be used on LDAP settings while each copy they make is an LdapCopy.
struct LdapGroup {
    using Record = LdapCopy;
    static uint32_t Read(Record* record)
    {
        // The firmware call works on the plain record, hence the cast down to the base type.
        return SYSCORE_KIV_CALL(getKivLDAPCfg, static_cast<KivLDAPCfg*>(record));
    }
    static uint32_t Write(uint16_t mask, const Record* record)
    {
        return SYSCORE_KIV_CALL(setKivLDAPCfg, mask, static_cast<const KivLDAPCfg*>(record));
    }
    static std::unique_ptr<Record> New()
    {
        // make_unique value-initialises the record, so fields that a setter does not fill are
        // zero. The exception is turned into null here so that callers can answer with
        // SYSCORE_NO_MEMORY.
        try {
            return std::make_unique<Record>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

using RoleGroup = SyscoreIndexedGroup<KivLDAPRoleGroupCfg, KIVIPMI_SLOT_getKivLDAPRoleGroupCfg,
                                      KIVIPMI_SLOT_setKivLDAPRoleGroupCfg>;
using SmartCardGroup = SyscoreGroup<KivSmartCardCfg, KIVIPMI_SLOT_getKivSmartCardCfg, KIVIPMI_SLOT_setKivSmartCardCfg>;
using R = KivLDAPCfg;

constexpr uint16_t kTextGetter = 257;
// Smallest buffer GetLongText accepts, whatever the length of the stored text: 1025 bytes are
// refused even though 1024 characters and a NUL would fit.
constexpr uint16_t kLongTextGetter = 1026;
// The setters' limits count characters without the NUL.
constexpr size_t kTextLimit = 255;
constexpr size_t kLongTextLimit = 1024;

// A text with a 16-bit length: the stored characters into out[size].
template <class Rec, size_t N>
SyscoreStatus PutLongText(SyscoreSite site, const Rec* record, SyscoreField<uint16_t> length,
                          SyscoreField<char[N]> text, char* out, uint16_t size)
{
    std::string_view stored;
    const char* area = reinterpret_cast<const char*>(record) + text.offset;
    // The length word comes from the record, so it is checked together with the field's size N
    // before the characters are used. A length that does not pass is a failed read, not a bad
    // argument.
    if (!SyscoreStoredText(area, N, SyscoreLoad(record, length), stored)) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // The view refers to characters inside the record, so they have to be copied out while the
    // caller still owns it.
    return SyscorePutText(site, out, size, stored);
}

// Both long LDAP texts have a 1025-byte field, which the parameter type fixes. The role-group DN
// does not come through here: it is read by index and calls PutLongText directly.
SyscoreStatus GetLongText(SyscoreSite site, char* out, uint16_t size, SyscoreField<uint16_t> length,
                          SyscoreField<char[1025]> text)
{
    if (out == nullptr || size < kLongTextGetter) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<LdapCopy> record;
    if (SyscoreStatus status = SyscoreGroupRead<LdapGroup>(site, record); status != SYSCORE_OK) {
        return status;
    }
    return PutLongText(site, record.get(), length, text, out, size);
}

// The characters of a text of at most `limit` characters; false for a longer
// one or one holding a control character.
bool CheckedText(const char* value, size_t limit, size_t* n)
{
    // Null is refused here, so the setters that use this helper need no null test of their own
    // before they copy the text.
    if (value == nullptr) {
        return false;
    }
    *n = strnlen(value, limit + 1);
    // Counting stops at limit + 1: with a limit of 1024, a text of 5000 characters gives 1025 and
    // is refused without reading the rest. The length is tested first, so SyscoreStoredText never
    // gets more than the limit, and the final comparison refuses a text that it did not take
    // whole.
    std::string_view checked;
    return *n <= limit && SyscoreStoredText(value, limit, *n, checked) && checked.size() == *n;
}

// Writes a text with a 16-bit length from a new record instead of reading the current one and
// changing it. Only the length and the characters are filled in, and the mask names that field. An
// empty value is accepted and stored with length 0.
template <class G, size_t N>
SyscoreStatus SetLongText(SyscoreSite site, const char* value, SyscoreField<uint16_t> length,
                          SyscoreField<char[N]> text, uint16_t mask)
{
    size_t n = 0;
    if (!CheckedText(value, kLongTextLimit, &n)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<typename G::Record> record = G::New();
    if (record == nullptr) {
        return SyscoreFail(site, SYSCORE_NO_MEMORY);
    }
    // The limit of 1024 keeps the count within 16 bits. The copy below leaves out the NUL, because
    // the stored length tells where the text ends.
    SyscoreStore(record.get(), length, static_cast<uint16_t>(n));
    memcpy(reinterpret_cast<char*>(record.get()) + text.offset, value, n);
    if (G::Write(mask, record.get()) != 0) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// Role groups count from 1, so index 0 is refused along with those above kKivRoleGroups.
bool RoleGroupOk(uint8_t index) { return index >= 1 && index <= kKivRoleGroups; }

}  // namespace

// SYSCORE_SITE is expanded inside each generated function, not in a shared helper, so failures are
// reported for the accessor itself.
#define LDAP_FLAG(Getter, Setter, member, mask)                                              \
    SyscoreStatus Getter(char* out, uint16_t size)                                           \
    {                                                                                        \
        return SyscoreGetFlag<LdapGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(R, member)); \
    }                                                                                        \
    SyscoreStatus Setter(const char* value)                                                  \
    {                                                                                        \
        return SyscoreSetFlag<LdapGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(R, member), mask); \
    }
// For fields limited to kTextLimit characters. The length and text members are passed as a pair
// and have to belong together, since nothing here checks that they do.
#define LDAP_TEXT(Getter, Setter, length, text, mask)                                                          \
    SyscoreStatus Getter(char* out, uint16_t size)                                                            \
    {                                                                                                         \
        return SyscoreGetText<LdapGroup>(SYSCORE_SITE, out, size, kTextGetter, SYSCORE_FIELD(R, length),       \
                                         SYSCORE_FIELD(R, text));                                             \
    }                                                                                                         \
    SyscoreStatus Setter(const char* value)                                                                   \
    {                                                                                                         \
        return SyscoreSetText<LdapGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(R, length), SYSCORE_FIELD(R, text), \
                                         mask, kTextLimit, SYSCORE_BAD_ARGUMENT);                             \
    }
// For the texts of up to 1024 characters. These use the local helpers because their length field
// is 16 bits wide.
#define LDAP_LONG_TEXT(Getter, Setter, length, text, mask)                                               \
    SyscoreStatus Getter(char* out, uint16_t size)                                                      \
    {                                                                                                   \
        return GetLongText(SYSCORE_SITE, out, size, SYSCORE_FIELD(R, length), SYSCORE_FIELD(R, text));   \
    }                                                                                                   \
    SyscoreStatus Setter(const char* value)                                                             \
    {                                                                                                   \
        return SetLongText<LdapGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(R, length), SYSCORE_FIELD(R, text), \
                                      mask);                                                            \
    }

// Each pair has its own mask bit. The bits 0x004 and 0x100 are absent from this list because the
// port and the bind password, written out below, use them.
LDAP_FLAG(LDAPEnabled, LDAPEnable, enabled, 0x001)
LDAP_LONG_TEXT(LDAPGetServerName, LDAPSetServerName, serverNameLen, serverName, 0x002)
LDAP_TEXT(LDAPGetBaseDN, LDAPSetBaseDN, baseDNLen, baseDN, 0x008)
LDAP_TEXT(LDAPGetUserAttribute, LDAPSetUserAttribute, userAttributeLen, userAttribute, 0x010)
LDAP_TEXT(LDAPGetGroupAttribute, LDAPSetGroupAttribute, groupAttributeLen, groupAttribute, 0x020)
LDAP_FLAG(LDAPGetGroupAttrIsDN, LDAPSetGroupAttrIsDN, groupAttrIsDN, 0x040)
LDAP_TEXT(LDAPGetBindDN, LDAPSetBindDN, bindDNLen, bindDN, 0x080)
LDAP_LONG_TEXT(LDAPGetFilter, LDAPSetFilter, searchFilterLen, searchFilter, 0x200)
LDAP_FLAG(LDAPGetCertValidationEnabled, LDAPSetCertValidationEnable, certValidationEnabled, 0x400)
#undef LDAP_FLAG
#undef LDAP_TEXT
#undef LDAP_LONG_TEXT

// Write only: no getter, no trace of the value; the record copy that held
// it is wiped when it is freed.
SyscoreStatus LDAPSetBindPassword(const char* value)
{
    return SyscoreSetText<LdapGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(R, bindPasswordLen),
                                     SYSCORE_FIELD(R, bindPassword), 0x100, kTextLimit, SYSCORE_BAD_ARGUMENT);
}

SyscoreStatus LDAPGetPort(char* out, uint16_t size)
{
    return SyscoreGetNumber<LdapGroup>(SYSCORE_SITE, out, size, 4, SYSCORE_FIELD(R, port));
}

SyscoreStatus LDAPSetPort(const char* value)
{
    // The text is checked as a whole before its number is converted. A number too large for 32
    // bits gets the same bad-argument status as one above 65535; other conversion failures get
    // SYSCORE_CONVERSION.
    if (!SyscoreNumberTextOk(value)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t port = 0;
    bool tooLarge = false;
    if (!SyscoreLeadingUnsigned(value, &port, &tooLarge)) {
        return SyscoreFail(SYSCORE_SITE, tooLarge ? SYSCORE_BAD_ARGUMENT : SYSCORE_CONVERSION);
    }
    // This has to come before the cast to 16 bits: 70000 would otherwise be stored as port 4464.
    if (port > 0xFFFF) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<LdapGroup, uint16_t>(SYSCORE_SITE, SYSCORE_FIELD(R, port), static_cast<uint16_t>(port),
                                                0x004);
}

// ---- LDAP role groups ----------------------------------------------------------------

SyscoreStatus LDAPGetRoleGroupID(uint8_t index, char* out, uint16_t size)
{
    // Four bytes are the least accepted, room for three digits and the NUL. The firmware is not
    // asked; a valid index is simply printed back.
    if (out == nullptr || size <= 3 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char text[8];
    if (!StrFormatBounded(text, sizeof text, "%d", static_cast<int>(index))) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

// Bounded by the caller's size: a DN that does not fit with its NUL is 10.
SyscoreStatus LDAPGetRoleGroupDN(uint8_t index, char* out, uint16_t size)
{
    // There is no minimum size here, unlike in the long LDAP getters, because PutLongText is given
    // the real size and reports a text that does not fit.
    if (out == nullptr || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivLDAPRoleGroupCfg> record = RoleGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (RoleGroup::Read(index, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return PutLongText(SYSCORE_SITE, record.get(), SYSCORE_FIELD(KivLDAPRoleGroupCfg, dnLen),
                       SYSCORE_FIELD(KivLDAPRoleGroupCfg, dn), out, size);
}

SyscoreStatus LDAPSetRoleGroupDN(uint8_t index, const char* value)
{
    size_t n = 0;
    if (!RoleGroupOk(index) || !CheckedText(value, 1025, &n)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    std::unique_ptr<KivLDAPRoleGroupCfg> record = RoleGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    record->dnLen = static_cast<uint16_t>(n);
    memcpy(record->dn, value, n);
    // Mask 0x01 names the DN alone. The privilege in this new record is still zero and must not be
    // sent as a change, so the two setters keep separate bits.
    if (RoleGroup::Write(index, 0x01, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus LDAPGetRoleGroupPrivilege(uint8_t index, char* out, uint16_t size)
{
    // At least 11 bytes are needed, matching the setter, which accepts up to 10 characters plus
    // the NUL.
    if (out == nullptr || size <= 10 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Clearing comes after the argument checks and before the read, so a failed read leaves an
    // empty text, while a refused call leaves the buffer untouched.
    memset(out, 0, size);
    std::unique_ptr<KivLDAPRoleGroupCfg> record = RoleGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    if (RoleGroup::Read(index, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SyscorePutPrivilege(SYSCORE_SITE, out, size,
                               SyscoreLoad(record.get(), SYSCORE_FIELD(KivLDAPRoleGroupCfg, privilege)));
}

SyscoreStatus LDAPSetRoleGroupPrivilege(uint8_t index, const char* value)
{
    // strnlen looks at no more than 11 characters: a text of 10 passes and one of 11 or more is a
    // bad argument. A text of acceptable length that is no privilege value fails below with
    // SYSCORE_CONVERSION.
    if (value == nullptr || strnlen(value, 11) >= 11 || !RoleGroupOk(index)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    uint32_t mask = 0;
    if (!SyscorePrivilegeText(value, &mask)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_CONVERSION);
    }
    std::unique_ptr<KivLDAPRoleGroupCfg> record = RoleGroup::New();
    if (record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_NO_MEMORY);
    }
    SyscoreStore(record.get(), SYSCORE_FIELD(KivLDAPRoleGroupCfg, privilege), mask);
    if (RoleGroup::Write(index, 0x02, record.get()) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

// ---- Smart-card logon ------------------------------------------------------------------

SyscoreStatus SCLEnabled(char* out, uint16_t size)
{
    // Read as a number, not as a flag, because the setter allows three values, 0 to 2.
    return SyscoreGetNumber<SmartCardGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivSmartCardCfg, sclEnabled));
}

SyscoreStatus SCLEnable(const char* value)
{
    // Exactly one digit is accepted: "2" passes, while "02", "3" and an empty text are refused.
    // The second character is read only once the first is known not to be the NUL.
    if (value == nullptr || value[0] < '0' || value[0] > '2' || value[1] != '\0') {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreSetField<SmartCardGroup, uint8_t>(SYSCORE_SITE, SYSCORE_FIELD(KivSmartCardCfg, sclEnabled),
                                                    static_cast<uint8_t>(value[0] - '0'), 0x01);
}

SyscoreStatus CRLEnabled(char* out, uint16_t size)
{
    return SyscoreGetFlag<SmartCardGroup>(SYSCORE_SITE, out, size, 2, SYSCORE_FIELD(KivSmartCardCfg, crlEnabled));
}

SyscoreStatus CRLEnable(const char* value)
{
    // Shares the smart-card record with SCLEnable, which uses bit 0x01; the separate bit lets one
    // setting be written without the other.
    return SyscoreSetFlag<SmartCardGroup>(SYSCORE_SITE, value, SYSCORE_FIELD(KivSmartCardCfg, crlEnabled), 0x02);
}
