// OEM_QARN_User: the Kiv's users 1 to 16 and the rules that keep them
// usable: no two users of one name, no user enabled without a name and a
// password, no change to a nameless user, and the last named user stays.
// No value of this class reaches a trace: it may be a password.
#include <cstdio>
#include <cstring>

#include "keyed.h"
#include "oem_catalogue.h"
#include "objpath.h"
#include "strlib.h"
#include "tracelog.h"
#include "user.h"
#include "validators.h"

namespace {

// Reads, changes, creates and clears the user slots 1 to 16, keeping no copy of them between
// calls. GetProperty and SetProperty enter through OpenUser, which ends at a table row whose
// indexed getter or setter does the work. CreateInstance and DeleteInstance take the slot from
// PathUser, because their paths may carry further keys, and call the setters directly. A blank
// name marks a free slot, so most rules begin by reading names afresh. The character rules sit
// apart in MeUserPropertyValidate, which SetProperty and CreateInstance do not call themselves.
constexpr uint8_t kUsers = 16;
constexpr uint16_t kPathSize = 256;
constexpr uint16_t kNameSize = 255;

const ProviderPropertyEntry* Table() { return meUserPropertyTable; }

// The user-name characters besides letters and digits.
constexpr const char* kNamePunctuation = "~`!#$^&*()_-+={}[]|:;'<>?,%";
// Refused in names, allowed in passwords.
constexpr const char* kNameRefused = "/\\.@\"";

// True when every character is a letter, a digit or listed punctuation; with password set, the
// characters of kNameRefused pass too. "a.b" is therefore good as a password and refused as a
// name. Spaces, control characters and bytes above 127 fail in both cases, and an empty text
// passes, so callers deal with it first.
bool InSet(const char* value, bool password)
{
    for (const char* c = value; *c != '\0'; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum && strchr(kNamePunctuation, ch) == nullptr && !(password && strchr(kNameRefused, ch) != nullptr)) {
            return false;
        }
    }
    return true;
}

// Needs all the bits of rights, not just one of them. It reads authContext without a test, so
// callers must have ruled out null.
bool HasRights(const ProviderRecord* record, uint32_t rights)
{
    return (record->authContext->rights & rights) == rights;
}

// The user's name into name[kNameSize + 1]; false when it cannot be read.
bool ReadName(uint8_t user, char (&name)[kNameSize + 1])
{
    // The getter is told one byte less than the buffer holds, so the last zero written here still
    // ends a name of full length.
    memset(name, 0, sizeof name);
    return UserGetName(user, name, kNameSize) == SYSCORE_OK;
}

// 0 when the user has a name (in name); 1 when it cannot be read, 7 with
// the blank line's trace when it is empty.
CIM_STATUS NamedUser(uint8_t user, char (&name)[kNameSize + 1], const char* blankTrace)
{
    if (!ReadName(user, name)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to get the username, index = %d\n", TRACE_FILE,
                        __LINE__, user);
        return CIM_FAILED;
    }
    if (name[0] == '\0') {
        TraceLogMessage(TRACE_LEVEL_ERROR, blankTrace, TRACE_FILE, __LINE__);
        return CIM_NOT_SUPPORTED;
    }
    return CIM_OK;
}

// Clearing the name removes the user, unless it is the last named one of 2 to 16.
CIM_STATUS ClearUser(uint8_t user)
{
    // This buffer is used again for the other users' names in the count below, so the user's own
    // name is gone after this first test.
    char name[kNameSize + 1];
    if (!ReadName(user, name)) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Unable to get user name for index %u\n", TRACE_FILE,
                        __LINE__, user);
        return CIM_FAILED;
    }
    if (name[0] == '\0') {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Username[%u] is already blank, we are done\n",
                        TRACE_FILE, __LINE__, user);
        return CIM_OK;
    }
    // User 1 is left out of the count. With users 2 and 5 named the count is 2 and the clearing
    // goes on; once only user 5 is left it is 1 and the request is refused.
    uint32_t named = 0;
    for (uint8_t other = 2; other <= kUsers; ++other) {
        if (!ReadName(other, name)) {
            break;
        }
        named += name[0] != '\0' ? 1 : 0;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Number of valid users: %u\n", TRACE_FILE, __LINE__, named);
    if (named == 1) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Removal of last user is not allowed\n", TRACE_FILE,
                        __LINE__);
        return CIM_NOT_SUPPORTED;
    }
    // The order matters: the privileges go before the name. If one of the first four steps fails,
    // the user still has a name, so a repeated request runs all the steps again instead of ending
    // at the blank-name return above.
    static constexpr struct {
        SyscoreIndexedSetter setter;
        const char* value;
        const char* failure;
    } kSteps[] = {
        {UserSetKivPrivilege, "0", "ERROR: %s [%d]: UserSetKivPrivilege() failed, rc = 0x%08x\n"},
        {UserSetLanPrivilege, "15", "ERROR: %s [%d]: UserSetLanPrivilege() failed, rc = 0x%08x\n"},
        {UserSetSerialPrivilege, "15", "ERROR: %s [%d]: UserSetSerialPrivilege() failed, rc = 0x%08x\n"},
        {UserSolEnable, "0", "ERROR: %s [%d]: UserSolEnable() failed, rc = 0x%08x\n"},
        {UserSetName, "", "ERROR: %s [%d]: UserSetName() failed, rc = 0x%08x\n"},
        {UserSetPassword, "", "ERROR: %s [%d]: UserSetPassword() failed, rc = 0x%08x\n"},
    };
    for (const auto& step : kSteps) {
        if (SyscoreStatus status = step.setter(user, step.value); status != SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_ERROR, step.failure, TRACE_FILE, __LINE__, status);
            return CIM_FAILED;
        }
    }
    return CIM_OK;
}

// The opening of GetProperty and SetProperty: arguments, the right, the
// key and the row of that name. 0, or the status to return.
CIM_STATUS OpenUser(const ProviderRecord* record, const char* path, const char* propertyName,
                    bool argumentsPresent, uint32_t rights, uint8_t* user, const ProviderPropertyEntry** row)
{
    // Null is ruled out before authContext is read, and authContext before HasRights reads through
    // it. The right comes before the path, so a caller without it gets CIM_ACCESS_DENIED whether
    // or not the path is good.
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (!argumentsPresent || record->authContext == nullptr || path == nullptr || propertyName == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (!HasRights(record, rights)) {
        return CIM_ACCESS_DENIED;
    }
    // On success user is set even if the row lookup then fails; callers use user and row only
    // after CIM_OK.
    if (CIM_STATUS status = MeUserGetUserId(path, user); status != CIM_OK) {
        return status;
    }
    *row = MeKeyedFindRow(Table(), propertyName);
    return *row != nullptr ? CIM_OK : CIM_INVALID_PARAMETER;
}

// The user index of a CreateInstance or DeleteInstance path: its status,
// 0 with the index, or 4.
CIM_STATUS PathUser(const char* path, uint8_t* user)
{
    // Finds UserID by name among any number of keys, where MeUserGetUserId insists on a single
    // key. A path without UserID gives CIM_NO_SUCH_PROPERTY; a value that is no index gives
    // CIM_INVALID_PARAMETER.
    char text[kPathSize];
    if (CIM_STATUS status = MeUserGetKeyValue(path, "UserID", text, sizeof text); status != CIM_OK) {
        return status;
    }
    uint32_t number = 0;
    if (!MeKeyedReadIndex(text, kUsers, &number)) {
        return CIM_INVALID_PARAMETER;
    }
    *user = static_cast<uint8_t>(number);
    return CIM_OK;
}

}  // namespace

// Takes only a path whose sole key is UserID, compared with case. Each parse failure becomes
// CIM_INVALID_PARAMETER, whatever ObjectPathInit returned, and index is written only on success.
CIM_STATUS MeUserGetUserId(const char* path, uint8_t* index)
{
    if (path == nullptr || index == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // The bytes are read as an ObjectPath after parsing, hence the alignment. The buffer must
    // outlive the name pointer and the key value taken from it.
    alignas(uint32_t) uint8_t buffer[kPathSize];
    if (ObjectPathInit(buffer, sizeof buffer, path) != CIM_OK) {
        return CIM_INVALID_PARAMETER;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(buffer);
    const char* name = ObjectPathGetKeyName(parsed, 0);
    uint32_t number = 0;
    if (ObjectPathGetKeyCount(parsed) != 1 || name == nullptr || strcmp(name, "UserID") != 0 ||
        !MeKeyedReadIndex(ObjectPathGetKeyValue(parsed, 0), kUsers, &number)) {
        return CIM_INVALID_PARAMETER;
    }
    *index = static_cast<uint8_t>(number);
    return CIM_OK;
}

// Copies the value of the first key named keyName into out; a second key of that name is not
// looked at. CIM_NO_SUCH_PROPERTY means that the path parsed but lacks the key, which differs from
// a value that could not be copied.
CIM_STATUS MeUserGetKeyValue(const char* path, const char* keyName, char* out, uint16_t size)
{
    if (path == nullptr || keyName == nullptr || out == nullptr || size == 0) {
        return CIM_INVALID_PARAMETER;
    }
    alignas(uint32_t) uint8_t buffer[kPathSize];
    if (CIM_STATUS status = ObjectPathInit(buffer, sizeof buffer, path); status != CIM_OK) {
        return status;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(buffer);
    const uint32_t keys = ObjectPathGetKeyCount(parsed);
    for (uint32_t at = 0; at < keys && at < 255; ++at) {
        const char* name = ObjectPathGetKeyName(parsed, at);
        if (name != nullptr && strcmp(name, keyName) == 0) {
            const char* value = ObjectPathGetKeyValue(parsed, at);
            return value != nullptr && StrCopyBounded(out, size, value) ? CIM_OK : CIM_INVALID_PARAMETER;
        }
    }
    return CIM_NO_SUCH_PROPERTY;
}

// Never returns CIM_OK: CIM_NO_SUCH_PROPERTY is the answer that tells callers the name is free.
// The comparison minds case, so "Bob" and "bob" are two names. An empty name matches the first
// blank slot and counts as taken.
CIM_STATUS MeUserDoesUserExist(const char* name)
{
    if (name == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    char current[kNameSize + 1];
    for (uint8_t user = 1; user <= kUsers; ++user) {
        if (!ReadName(user, current)) {
            // With one slot unread, uniqueness cannot be shown, so the search gives up instead of
            // calling the name free.
            return CIM_FAILED;
        }
        if (strcmp(current, name) == 0) {
            return CIM_ALREADY_EXISTS;
        }
    }
    return CIM_NO_SUCH_PROPERTY;
}

CIM_STATUS MeUserGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                             char* out)
{
    uint8_t user = 0;
    const ProviderPropertyEntry* row = nullptr;
    if (CIM_STATUS status = OpenUser(record, path, propertyName, out != nullptr && size != 0, AUTH_READ, &user, &row);
        status != CIM_OK) {
        return status;
    }
    if (row->indexedGetter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // The getter's own status is not passed on; each failure reads as CIM_INVALID_PARAMETER.
    return row->indexedGetter(user, out, size) == SYSCORE_OK ? CIM_OK : CIM_INVALID_PARAMETER;
}

CIM_STATUS MeUserSetProperty(ProviderRecord* record, const char* path, const char* propertyName, const char* value)
{
    uint8_t user = 0;
    const ProviderPropertyEntry* row = nullptr;
    if (CIM_STATUS status = OpenUser(record, path, propertyName, value != nullptr, AUTH_USERS, &user, &row);
        status != CIM_OK) {
        return status;
    }
    if (row->indexedSetter == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    const bool naming = strcmp(propertyName, "UserName") == 0;
    char name[kNameSize + 1];
    // Only switching on needs the password test. Switching off skips this block but may still meet
    // the name test further down.
    if (strcmp(propertyName, "Enabled") == 0 && StrToBoolean(value) != 0) {
        if (CIM_STATUS status =
                NamedUser(user, name, "ERROR: %s [%d]: User name is blank, so we do not allow the user to be enabled\n");
            status != CIM_OK) {
            return status;
        }
        // The empty password is tried as a login: if it is accepted, the password is blank and
        // enabling is refused. Success of this call is thus the error case.
        if (UserValidate(user, name, "") == SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_ERROR,
                            "ERROR: %s [%d]: Password is blank, so we do not allow the user to be enabled\n",
                            TRACE_FILE, __LINE__);
            return CIM_NOT_SUPPORTED;
        }
    }
    CIM_STATUS setterFailure = CIM_INVALID_PARAMETER;
    if (naming && value[0] != '\0') {
        // The search covers the user's own slot as well, so setting a user's present name again
        // returns CIM_ALREADY_EXISTS. Empty text must stay out of it, since it would match a blank
        // slot.
        if (CIM_STATUS status = MeUserDoesUserExist(value); status != CIM_NO_SUCH_PROPERTY) {
            return status;
        }
        // A new name that the setter rejects is reported with this status, other properties with
        // CIM_INVALID_PARAMETER.
        setterFailure = CIM_NO_SUCH_PROPERTY;
    }
    // UserName is exempt because it is the way a blank slot gets its name. A context whose word2
    // is 2 may set other properties of a nameless user, but the Enabled test above still holds for
    // it.
    if (!naming && record->authContext->word2 != 2) {
        if (CIM_STATUS status =
                NamedUser(user, name, "ERROR: %s [%d]: User name is blank, so other property sets not allowed\n");
            status != CIM_OK) {
            return status;
        }
    }
    // An empty name must not reach the plain setter: ClearUser also resets the privileges and the
    // password, and guards the last user.
    if (naming && value[0] == '\0') {
        return ClearUser(user);
    }
    return row->indexedSetter(user, value) == SYSCORE_OK ? CIM_OK : setterFailure;
}

// Adds UserID, then each readable property whose name contains filter; a null filter takes them
// all. Reading goes through MeUserGetProperty, so the path and the right are checked again for
// each row. The first failure ends the call, with the properties added so far left in instance.
CIM_STATUS MeUserGetInstance(ProviderRecord* record, const char* path, const char* filter, ObjMgrInstance* instance)
{
    if (record == nullptr || record->authContext == nullptr || instance == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (!HasRights(record, AUTH_READ)) {
        return CIM_ACCESS_DENIED;
    }
    uint8_t user = 0;
    if (CIM_STATUS status = MeUserGetUserId(path, &user); status != CIM_OK) {
        return status;
    }
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    char value[OBJMGR_MAX_VALUE + 1];
    snprintf(value, sizeof value, "%d", user);
    if (CIM_STATUS status = api->instanceAddProperty(instance, "UserID", value); status != CIM_OK) {
        return status;
    }
    // UserID does not count here: a filter that matches no readable row gives
    // CIM_INVALID_PARAMETER although UserID was added.
    bool added = false;
    for (const ProviderPropertyEntry* row = Table(); row->name != nullptr; ++row) {
        if (row->indexedGetter == nullptr || (filter != nullptr && strstr(row->name, filter) == nullptr)) {
            continue;
        }
        // Clears what the previous row left, so a getter that writes little cannot show an earlier
        // property's text.
        memset(value, 0, sizeof value);
        if (CIM_STATUS status = MeUserGetProperty(record, path, row->name, sizeof value, value); status != CIM_OK) {
            return status;
        }
        if (CIM_STATUS status = api->instanceAddProperty(instance, row->name, value); status != CIM_OK) {
            return status;
        }
        added = true;
    }
    return added ? CIM_OK : CIM_INVALID_PARAMETER;
}

CIM_STATUS MeUserModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    // Asks for the same right as MeUserSetProperty, so changing a list of properties needs no less
    // than changing one.
    return MeKeyedModifyInstance(Table(), record, path, list, AUTH_USERS);
}

// Fills a blank slot from the keys of the path: UserID and UserName must be there, the other four
// are optional. The name is stored first, and a later failure does not take it back.
CIM_STATUS MeUserCreateInstance(ProviderRecord* record, const char* path)
{
    if (record == nullptr || record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (!HasRights(record, AUTH_USERS)) {
        return CIM_ACCESS_DENIED;
    }
    uint8_t user = 0;
    if (CIM_STATUS status = PathUser(path, &user); status != CIM_OK) {
        return status;
    }
    char name[kNameSize + 1];
    // Only a blank slot can be created. An occupied one is refused, not overwritten.
    if (!ReadName(user, name) || name[0] != '\0') {
        return CIM_INVALID_PARAMETER;
    }
    // Room for 31 characters and the terminator, less than the 255 that ReadName can return.
    char wanted[32];
    if (CIM_STATUS status = MeUserGetKeyValue(path, "UserName", wanted, sizeof wanted); status != CIM_OK) {
        return status;
    }
    // An empty UserName is stopped here too, because the slot to be filled is itself blank and
    // matches it.
    if (CIM_STATUS status = MeUserDoesUserExist(wanted); status != CIM_NO_SUCH_PROPERTY) {
        return status;
    }
    if (UserSetName(user, wanted) != SYSCORE_OK) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    static constexpr struct {
        const char* key;
        SyscoreIndexedSetter setter;
    } kKeys[] = {{"Password", UserSetPassword},
                 {"KivPrivilege", UserSetKivPrivilege},
                 {"LanPrivilege", UserSetLanPrivilege},
                 {"SerialPrivilege", UserSetSerialPrivilege}};
    char value[kPathSize];
    for (const auto& key : kKeys) {
        // An absent key leaves that setting of the slot as it was. Enabled is not among the keys,
        // so creation does not switch the user on.
        if (MeUserGetKeyValue(path, key.key, value, sizeof value) != CIM_OK) {
            continue;
        }
        if (key.setter(user, value) != SYSCORE_OK) {
            TRACE_ASSERT_FAILED();
            return CIM_FAILED;
        }
    }
    return CIM_OK;
}

// Unlike clearing the name through SetProperty, which returns CIM_OK for a slot already blank,
// deleting a blank slot is an error.
CIM_STATUS MeUserDeleteInstance(ProviderRecord* record, const char* path)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (record->authContext == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (!HasRights(record, AUTH_USERS)) {
        return CIM_ACCESS_DENIED;
    }
    uint8_t user = 0;
    if (CIM_STATUS status = PathUser(path, &user); status != CIM_OK) {
        return status;
    }
    char name[kNameSize + 1];
    if (!ReadName(user, name)) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (name[0] == '\0') {
        return CIM_INVALID_PARAMETER;
    }
    static constexpr struct {
        SyscoreIndexedSetter setter;
        const char* value;
    } kSteps[] = {{UserSetName, ""},
                  {UserSetKivPrivilege, "0x00000000"},
                  {UserSetLanPrivilege, "0"},
                  {UserSetSerialPrivilege, "0"},
                  {UserSetPassword, ""}};
    // The steps run in table order and stop at the first failure, with the earlier ones already in
    // effect.
    for (const auto& step : kSteps) {
        if (step.setter(user, step.value) != SYSCORE_OK) {
            TRACE_ASSERT_FAILED();
            return CIM_FAILED;
        }
    }
    return CIM_OK;
}

// Judges only UserName, Password and KivPrivilege; other properties of the class pass. It looks at
// the text alone and reads no user, so uniqueness and blank slots are left to the set and create
// paths.
CIM_STATUS MeUserPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                  const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(className, "OEM_QARN_User") != 0) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Invalid classname\n", TRACE_FILE, __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "UserName") == 0) {
        // Empty is allowed because SetProperty takes it as the request to clear the user.
        if (value[0] == '\0') {
            return CIM_OK;
        }
        return StrCharactersExist(value, kNameRefused) != 0 && InSet(value, false) ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "Password") == 0) {
        if (value[0] == '\0') {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Blank passwords are not allowed for user configuration\n",
                            TRACE_FILE, __LINE__);
            return CIM_INVALID_PARAMETER;
        }
        return InSet(value, true) ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    if (strcmp(propertyName, "KivPrivilege") == 0) {
        // The cast turns negative numbers into large ones, so one comparison covers both ends: 511
        // passes, 512 is refused, and -1 becomes 4294967295 and is refused.
        if (static_cast<uint32_t>(StrToINT32(value)) >= 512) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Out of bounds condition\n", TRACE_FILE, __LINE__);
            return CIM_INVALID_PARAMETER;
        }
    }
    return CIM_OK;
}
