/*
 * Carries out property and instance operations for providers described by a table of rows that
 * ends with a null name, and validates new values for ports, timeouts and similar settings. An
 * instance operation walks the table and calls the record's own getProperty or setProperty, while
 * the generic property functions find the row and call its getter or setter. Table-driven
 * operations check the record and its rights before they touch a row. The validators write
 * nothing, but the port check reads the current ports through the getters in servicePortTable.
 */
#include "base_provider.h"

#include <cctype>
#include <cstring>

#include "consred.h"
#include "instance.h"
#include "objpath.h"
#include "strlib.h"
#include "ssh.h"
#include "telnet.h"
#include "tracelog.h"
#include "validators.h"
#include "vm.h"
#include "webserv.h"

namespace {

// Room for one value read by GetInstance or taken from a list by ModifyInstance.
constexpr uint16_t kValueSize = 255;

// The property's name as the record's table names it (for the trace).
const char* FirstRowName(const ProviderPropertyEntry* table)
{
    // The result is printed with %s, so a missing or empty table must give an empty text and not a
    // null pointer.
    return table != nullptr && table[0].name != nullptr ? table[0].name : "";
}

// A table may exist and still hold nothing but its closing row. OpenTableOperation lets that
// through, so the instance operations ask here as well.
bool HasRows(const ProviderPropertyEntry* table)
{
    return table != nullptr && table[0].name != nullptr;
}

// Record, table and rights: the checks that open every table-driven operation.
CIM_STATUS OpenTableOperation(const ProviderRecord* record, uint32_t rights)
{
    // The table is tested before the rights, so a record without one answers CIM_FAILED even to a
    // caller who has no rights.
    if (record == nullptr || record->propertyTable == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_FAILED;
    }
    return MeCheckRights(record, rights);
}

// The generic answer of the instance operations the base provider lacks:
// a record without authority gets no rights test, only the refusal.
CIM_STATUS Unsupported(const ProviderRecord* record, uint32_t rights)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_NOT_SUPPORTED;
    }
    // A denied caller sees the denial; CIM_NOT_SUPPORTED is given only once the rights are shown
    // to be sufficient.
    CIM_STATUS status = MeCheckRights(record, rights);
    return status != CIM_OK ? status : CIM_NOT_SUPPORTED;
}

}  // namespace

CIM_STATUS MeCheckRights(const ProviderRecord* record, uint32_t rights)
{
    if (record == nullptr || record->authContext == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_ACCESS_DENIED;
    }
    // Every requested bit must be held, not just one of them: rights 1 against a request of 3
    // leave 1 after the mask, which is not 3, so access is denied.
    return (record->authContext->rights & rights) == rights ? CIM_OK : CIM_ACCESS_DENIED;
}

// Returns a pointer into the caller's table, or null when nothing matches. The match is exact and
// case-sensitive, the first of two equal names wins, and the walk relies on the closing null name
// to stop.
const ProviderPropertyEntry* MeFindPropertyRow(const ProviderPropertyEntry* table,
                                               const char* propertyName)
{
    if (table == nullptr || propertyName == nullptr) {
        return nullptr;
    }
    for (const ProviderPropertyEntry* row = table; row->name != nullptr; ++row) {
        if (strcmp(row->name, propertyName) == 0) {
            return row;
        }
    }
    return nullptr;
}

// Bad arguments are refused before the record is looked at. The getter then writes straight into
// the caller's buffer, with the caller's size as its limit.
CIM_STATUS MeGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         uint16_t size, char* out)
{
    if (path == nullptr || propertyName == nullptr || out == nullptr || size == 0) {
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: szObjectPath: %s, szName: %s, ClassName: %s, "
                    "PropertyName: %s\n\n",
                    TRACE_FILE, __LINE__, path, propertyName, record->name,
                    FirstRowName(record->propertyTable));
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    // A known property that cannot be read is told apart from an unknown one, which has already
    // answered CIM_NO_SUCH_PROPERTY.
    if (row->getter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    // The accessor's own status stays below this layer.
    return row->getter(out, size) == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MePowerGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                              uint16_t size, char* out)
{
    // The PCIe allocation is served by the firmware middleware only: without
    // it the getter answers 1, which is "not supported", not a failed read.
    if (propertyName == nullptr || strcmp(propertyName, "PCIeAllocation") != 0 || path == nullptr ||
        out == nullptr || size == 0) {
        // Other properties and unusable arguments take the generic path, which also gives the
        // matching refusal.
        return MeGetProperty(record, path, propertyName, size, out);
    }
    // The getter is called directly further down, bypassing MeGetProperty, so the rights have to
    // be checked here too.
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    if (row == nullptr || row->getter == nullptr) {
        // Nothing can be called for this row, so the generic reader is left to choose between
        // CIM_NO_SUCH_PROPERTY and CIM_NOT_SUPPORTED.
        return MeGetProperty(record, path, propertyName, size, out);
    }
    switch (row->getter(out, size)) {
    case SYSCORE_OK:
        return CIM_OK;
    case SYSCORE_NOT_SUPPORTED:
        return CIM_NOT_SUPPORTED;
    default:
        return CIM_FAILED;
    }
}

// Looks up the row and hands the text to its setter. No validator is called here; the value
// arrives at the setter as it was given.
CIM_STATUS MeSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         const char* value)
{
    if (path == nullptr || propertyName == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_WRITE); status != CIM_OK) {
        return status;
    }
    const ProviderPropertyEntry* row = MeFindPropertyRow(record->propertyTable, propertyName);
    // An unknown name answers CIM_FAILED on a write, whereas MeGetProperty answers
    // CIM_NO_SUCH_PROPERTY on a read.
    if (row == nullptr) {
        return CIM_FAILED;
    }
    if (row->setter == nullptr) {
        return CIM_NOT_SUPPORTED;
    }
    SyscoreStatus status = row->setter(value);
    // Only KeyEnabled turns this refusal into CIM_MEDIUM_ABSENT; the same status from another
    // row's setter ends as CIM_FAILED.
    if (status == SYSCORE_SD_REFUSED && strcmp(row->name, "KeyEnabled") == 0) {
        return CIM_MEDIUM_ABSENT;
    }
    return status == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}

// Adds the properties to the instance in table order. An error ends the walk at once, and
// properties added before it are not taken out again, so the instance is complete only on CIM_OK.
CIM_STATUS MeGetInstance(ProviderRecord* record, const char* path, const char* filter,
                         ObjMgrInstance* instance)
{
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    if (!HasRows(record->propertyTable)) {
        return CIM_FAILED;
    }
    if (record->getProperty == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_NOT_SUPPORTED;
    }
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    bool taken = false;
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        // A null filter takes every row; otherwise a row is taken when the filter text contains
        // its name.
        if (filter != nullptr && strstr(filter, row->name) == nullptr) {
            continue;
        }
        char value[kValueSize];
        // The call goes through the record's pointer, not straight to MeGetProperty, so that a
        // provider with a reader of its own, such as MePowerGetProperty, is respected.
        CIM_STATUS status = record->getProperty(record, path, row->name, sizeof value, value);
        if (status != CIM_OK) {
            return status;
        }
        status = api->instanceAddProperty(instance, row->name, value);
        if (status != CIM_OK) {
            return status;
        }
        taken = true;
    }
    // A filter that matches no row is a failure, not an empty success.
    return taken ? CIM_OK : CIM_FAILED;
}

CIM_STATUS MeModifyInstance(ProviderRecord* record, const char* path, const char* list)
{
    if (CIM_STATUS status = OpenTableOperation(record, AUTH_WRITE); status != CIM_OK) {
        return status;
    }
    if (!HasRows(record->propertyTable)) {
        return CIM_FAILED;
    }
    if (list == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // A row is selected by an entry of exactly its name. Every selected row
    // is checked before the first is written, so a refusal writes nothing.
    char value[kValueSize];
    bool selected = false;
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        // The first pass reads the value only for the result code: a missing name skips the row,
        // while any other result but NVPAIR_OK refuses the whole list.
        uint32_t found = NvPairListGetValue(list, row->name, sizeof value, value);
        if (found == NVPAIR_NOT_FOUND) {
            continue;
        }
        if (found != NVPAIR_OK) {
            return CIM_INVALID_PARAMETER;
        }
        if (record->setProperty == nullptr) {
            TRACE_ASSERT_FAILED();
            return CIM_NOT_SUPPORTED;
        }
        // Without this test a row lacking a setter would be discovered only in the second pass,
        // when rows before it might already be written.
        if (!ProviderPropertyHasSetter(*row)) {
            return CIM_NOT_SUPPORTED;
        }
        selected = true;
    }
    // A list that names no row of the table is a failure, so a misspelt name standing alone does
    // not pass as a successful change.
    if (!selected) {
        return CIM_FAILED;
    }
    // Writes follow the order of the table, not the order of the list.
    for (const ProviderPropertyEntry* row = record->propertyTable; row->name != nullptr; ++row) {
        // With the same list and buffer size as before, only rows that the list does not name are
        // expected to be skipped here.
        if (NvPairListGetValue(list, row->name, sizeof value, value) != NVPAIR_OK) {
            continue;
        }
        // A failing write stops the loop, and nothing is rolled back: if the second of three
        // selected rows fails, the first stays written and the third is not tried.
        if (CIM_STATUS status = record->setProperty(record, path, row->name, value);
            status != CIM_OK) {
            return status;
        }
    }
    return CIM_OK;
}

// Asks for the write right, so a caller who may only read gets CIM_ACCESS_DENIED instead of
// CIM_NOT_SUPPORTED.
CIM_STATUS MeCreateInstance(ProviderRecord* record, const char*)
{
    return Unsupported(record, AUTH_WRITE);
}

CIM_STATUS MeDeleteInstance(ProviderRecord* record, const char*)
{
    return Unsupported(record, AUTH_WRITE);
}

// Enumeration changes nothing, so the read right is enough to reach the CIM_NOT_SUPPORTED answer.
CIM_STATUS MeEnumerateInstances(ProviderRecord* record, const char*, uint32_t,
                                ObjMgrInstanceList*)
{
    return Unsupported(record, AUTH_READ);
}

CIM_STATUS MeEnumerateInstanceNames(ProviderRecord* record, const char*, ObjMgrNameList*)
{
    return Unsupported(record, AUTH_READ);
}

// Refuses without looking at the record, so neither rights nor a null record alter the answer.
CIM_STATUS MeUserEnumerateInstances(ProviderRecord*, const char*, uint32_t, ObjMgrInstanceList*)
{
    return CIM_NOT_SUPPORTED;
}

CIM_STATUS MeUserEnumerateInstanceNames(ProviderRecord*, const char*, ObjMgrNameList*)
{
    return CIM_NOT_SUPPORTED;
}

// Wraps MeSetProperty in the virtual media lock, so the lookup, the rights check and the setter
// all run while it is held.
CIM_STATUS MeVirtMedSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value)
{
    // Without the lock nothing is written, and the caller is told that the provider is busy.
    if (VirtMedAcquireLock() != SYSCORE_OK) {
        return CIM_PROVIDER_BUSY;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Before PROVIDER: Set status %x\n",
                    TRACE_FILE, __LINE__, 0u);
    CIM_STATUS status = MeSetProperty(record, path, propertyName, value);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: After PROVIDER: Set status %x\n",
                    TRACE_FILE, __LINE__, status);
    // Every outcome of the write passes this point. A return added between the acquire and this
    // call would leave the lock held.
    VirtMedReleaseLock();
    return status;
}

CIM_STATUS MeInit()
{
    return CIM_OK;
}

CIM_STATUS MeUninit(ProviderRecord* record)
{
    // A null record is traced but does not change the answer.
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
    }
    return CIM_OK;
}

// ---------------------------------------------------------------------------
// Validators of the remote services, the serial console and IPMI over LAN.

// Every port a service of the Kiv listens on.
const ServicePortEntry servicePortTable[] = {
    {"OEM_QARN_Webserver", "HttpPortNumber", WebserverGetHttpPortNumber},
    {"OEM_QARN_Webserver", "HttpsPortNumber", WebserverGetHttpsPortNumber},
    {"OEM_QARN_Telnet", "PortNumber", TelnetGetPortNumber},
    {"OEM_QARN_ConsoleRedirection", "KMPortNumber", ConsredGetKMPortNumber},
    {"OEM_QARN_ConsoleRedirection", "VideoPortNumber", ConsredGetVideoPortNumber},
    {"OEM_QARN_SSH", "PortNumber", SshGetPortNumber},
    {"OEM_QARN_VirtualMedia", "PortNumber", VirtMedGetPortNumber},
    {"OEM_QARN_VirtualMedia", "SslPortNumber", VirtMediaGetSslPortNumber},
    {nullptr, nullptr, nullptr},
};

namespace {

// Two port texts name the same port when their numbers are equal ("0023"
// is 23: the value is not normalised yet); other texts when they are equal.
bool SamePort(const char* a, const char* b)
{
    // The numeric comparison needs both texts to be numbers; if either is not, they must match
    // character for character.
    if (StrIsUINT32(a) != 0 && StrIsUINT32(b) != 0) {
        return StrToUINT32(a) == StrToUINT32(b);
    }
    return strcmp(a, b) == 0;
}

// 11 when another service uses the port. A port that cannot be read does
// not hide a conflict with the services after it, but the check cannot
// pass without it: 1 when no other port conflicts.
CIM_STATUS DuplicatePort(const char* className, const char* propertyName, const char* value)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Checking for duplicate ports...\n", TRACE_FILE, __LINE__);
    bool unread = false;
    for (const ServicePortEntry* row = servicePortTable; row->className != nullptr; ++row) {
        // The property being set is no conflict with itself, so writing its current port again is
        // accepted. Both names are compared because "PortNumber" occurs under three classes.
        if (strcmp(row->className, className) == 0 && strcmp(row->propertyName, propertyName) == 0) {
            continue;
        }
        // A fresh zeroed buffer for each row keeps the text of one port from showing up in the
        // next.
        char port[32] = {};
        if (row->getter == nullptr || row->getter(port, sizeof port) != SYSCORE_OK) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to get port info!\n", TRACE_FILE, __LINE__);
            unread = true;
            continue;
        }
        if (SamePort(port, value)) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Duplicate port exists!\n", TRACE_FILE, __LINE__);
            return CIM_ALREADY_EXISTS;
        }
    }
    if (unread) {
        return CIM_FAILED;
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Duplicate port does not exist, validation OK.\n",
                    TRACE_FILE, __LINE__);
    return CIM_OK;
}

// Both texts must be non-null, as strcmp requires; the validators test their arguments before they
// call this.
bool Is(const char* a, const char* b)
{
    return strcmp(a, b) == 0;
}

}  // namespace

// The property name picks the check. The class matters only for skipping a port's own row and for
// the timeout limits, and properties without a check pass.
CIM_STATUS MeCommonPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                    const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (Is(propertyName, "HttpPortNumber") || Is(propertyName, "HttpsPortNumber")) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Checking for valid http and https port numbers...\n",
                        TRACE_FILE, __LINE__);
        if (StrIsUINT16(value) == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value not UINT16\n", TRACE_FILE, __LINE__);
            return CIM_INVALID_PARAMETER;
        }
        // Zero fits in a UINT16 and so passes the test above; it needs a refusal of its own.
        if (StrToUINT32(value) == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG,
                            "DEBUG: %s [%d]: HTTP/HTTPS Port number should be in the 1-65535 range\n", TRACE_FILE,
                            __LINE__);
            return CIM_INVALID_PARAMETER;
        }
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HTTP/HTTPS port number passed validation..\n",
                        TRACE_FILE, __LINE__);
        // The range is settled before the other services are asked, so a malformed port costs no
        // getter calls.
        return DuplicatePort(className, propertyName, value);
    }
    // The console and virtual-media ports are checked as the others are:
    // two services can never share a port, whichever of them is set.
    if (Is(propertyName, "PortNumber") || Is(propertyName, "KMPortNumber") || Is(propertyName, "VideoPortNumber") ||
        Is(propertyName, "SslPortNumber")) {
        // If Telnet's getter answers "23", setting the SSH port to "23" finds that row and gives
        // CIM_ALREADY_EXISTS.
        return DuplicatePort(className, propertyName, value);
    }
    if (Is(propertyName, "IdleTimeout")) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Checking for port timeout min\n", TRACE_FILE, __LINE__);
        if (StrIsUINT32(value) == 0) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value not UINT32\n", TRACE_FILE, __LINE__);
            return CIM_INVALID_PARAMETER;
        }
        const uint32_t seconds = StrToUINT32(value);
        // These two classes refuse 0 but take any other number. For the rest 0 is allowed and 1 to
        // 59 are not, so 30 passes for OEM_QARN_Webserver and fails for OEM_QARN_Telnet, where 60
        // is the smallest non-zero value.
        if (Is(className, "OEM_QARN_Korvex") || Is(className, "OEM_QARN_Webserver")) {
            if (seconds == 0) {
                TraceLogMessage(TRACE_LEVEL_DEBUG,
                                "DEBUG: %s [%d]: 0 is not allowed for timeout of specified property\n", TRACE_FILE,
                                __LINE__);
                return CIM_INVALID_PARAMETER;
            }
        } else if (seconds >= 1 && seconds <= 59) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Value out of required range\n", TRACE_FILE,
                            __LINE__);
            return CIM_INVALID_PARAMETER;
        }
    }
    return CIM_OK;
}

CIM_STATUS MeSerialPropertyValidate(ProviderRecord* record, const char* className, const char* propertyName,
                                    const char* value, const ProviderPropertyEntry* table)
{
    // The common check also rejects null arguments, so the code after it can read the texts
    // without testing them again.
    if (CIM_STATUS status = MeCommonPropertyValidate(record, className, propertyName, value, table);
        status != CIM_OK) {
        return status;
    }
    if (Is(propertyName, "EscapeKey")) {
        // Accepts a caret followed by a letter or one of the listed signs: "^A" and "^[" pass,
        // "^1" and "A" do not. The length test must come first, since strchr would also match a
        // terminating zero. The cast keeps isalpha defined for negative char values.
        const bool valid = strlen(value) == 2 && value[0] == '^' &&
                           (isalpha(static_cast<unsigned char>(value[1])) != 0 || strchr("[]^_\\", value[1]) != nullptr);
        return valid ? CIM_OK : CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

CIM_STATUS MeIpmiLanPropertyValidate(ProviderRecord* record, const char* className, const char* propertyName,
                                     const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    // Other properties pass before the rights are examined, so only the key depends on them.
    if (!Is(propertyName, "EncryptionKey")) {
        return CIM_OK;
    }
    // The key is judged only for a caller known to hold a right.
    if (record == nullptr || record->authContext == nullptr || (record->authContext->rights & AUTH_ADMINISTRATOR) == 0) {
        // The denial comes before the format test, so a caller without the right learns nothing
        // about whether the key is well formed.
        return CIM_ACCESS_DENIED;
    }
    // Counting stops at 41, which is enough to tell a key that is too long from one of exactly 40
    // digits.
    const size_t length = strnlen(value, 41);
    // The digits must form pairs, at most 20 of them: "A1B2" has an acceptable length, "A1B" is
    // refused as odd.
    if (length > 40 || length % 2 != 0 || StrIsInCharacterDomain(value, "0123456789abcdefABCDEF") == 0) {
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

CIM_STATUS MeSmtpPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                  const char* value, const ProviderPropertyEntry*)
{
    // The class is compared last because the null tests before it must have passed. A foreign
    // class is refused, not ignored.
    if (className == nullptr || propertyName == nullptr || value == nullptr || !Is(className, "OEM_QARN_SMTP")) {
        return CIM_INVALID_PARAMETER;
    }
    // Either form is enough, an address or a domain name. An empty text gets no exception here;
    // the two functions decide on it.
    if (Is(propertyName, "ServerIpAddress") && StrIsIpAddress(value) == 0 && StrIsDomainName(value) == 0) {
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

CIM_STATUS MeServerInfoPropertyValidate(ProviderRecord*, const char* className, const char* propertyName,
                                        const char* value, const ProviderPropertyEntry*)
{
    if (className == nullptr || propertyName == nullptr || value == nullptr ||
        !Is(className, "OEM_QARN_ServerInfo") || !Is(propertyName, "ServerBootDevice")) {
        // Only the boot device of the server information is judged; everything else passes, null
        // arguments included.
        return CIM_OK;
    }
    // This name is accepted ahead of the table, which has no row for it.
    if (StrEqualNoCase(value, "SD") != 0) {
        return CIM_OK;
    }
    // The codes have gaps (3, 4, 10 and 12 to 14 are absent), so a simple range test could not
    // replace the table.
    static constexpr struct {
        uint16_t code;
        const char* name;
    } sdevmap[] = {{0, "No-Override"}, {1, "PXE"}, {2, "HDD"}, {5, "CD-DVD"}, {6, "BIOS"},
                   {7, "vFDD"}, {8, "vCD-DVD"}, {9, "iSCSI"}, {11, "NORBAL"}, {15, "FDD"}};
    // A text that reads as a number is settled by its code alone and never compared with the
    // names: "3" is refused here.
    if (StrIsNumeric(value) != 0 || StrIsHexValue(value) != 0) {
        const uint32_t code = StrToUINT32(value);
        // Code 16 has no row in the table either, so it is accepted separately.
        if (code == 16) {
            return CIM_OK;
        }
        for (const auto& device : sdevmap) {
            // The comparison is made in 32 bits, so 65537 does not match code 1.
            if (code == device.code) {
                return CIM_OK;
            }
        }
        return CIM_INVALID_PARAMETER;
    }
    for (const auto& device : sdevmap) {
        // Case is ignored, so "pxe" matches "PXE", but the whole name must agree: "CD" does not
        // match "CD-DVD".
        if (StrEqualNoCase(value, device.name) != 0) {
            return CIM_OK;
        }
    }
    return CIM_INVALID_PARAMETER;
}
