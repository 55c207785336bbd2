// IPMI over LAN (OEM_QARN_IPMILan): the base provider's operations, save
// the channel key K_G, which the class's table has no row for. The key is
// exchanged as hexadecimal text, two digits a byte (upper-case on output),
// and never reaches a trace.
#include <cstring>

#include "base_provider.h"
#include "ipmilan.h"
#include "lanpef.h"
#include "tracelog.h"

namespace {

constexpr size_t kKeyBytes = 20;
constexpr size_t kKeyDigits = 2 * kKeyBytes;

bool IsKey(const char* propertyName)
{
    return propertyName != nullptr && strcmp(propertyName, "EncryptionKey") == 0;
}

// Key bytes do not outlive the call that needed them.
void Wipe(void* data, size_t size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size-- > 0) {
        *p++ = 0;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The digits two at a time (a last single digit is a byte of its own),
// zero bytes after them. False on a character that is not a digit.
bool ParseKey(const char* text, size_t length, uint8_t (&key)[kKeyBytes])
{
    memset(key, 0, sizeof key);
    for (size_t at = 0, byte = 0; at < length; at += 2, ++byte) {
        int high = HexDigit(text[at]);
        if (high < 0) {
            return false;
        }
        if (at + 1 == length) {
            key[byte] = static_cast<uint8_t>(high);
            break;
        }
        int low = HexDigit(text[at + 1]);
        if (low < 0) {
            return false;
        }
        key[byte] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

}  // namespace

CIM_STATUS MeIpmiLanGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                char* out)
{
    if (!IsKey(propertyName)) {
        return MeGetProperty(record, path, propertyName, size, out);
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_ADMINISTRATOR); status != CIM_OK) {
        return status;
    }
    if (out == nullptr || size < kKeyDigits + 1) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    uint8_t key[kKeyBytes] = {};
    if (IpmiLanGetEncryptionKey(key, sizeof key) != SYSCORE_OK) {
        Wipe(key, sizeof key);
        return CIM_FAILED;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    memset(out, 0, size);
    for (size_t i = 0; i < kKeyBytes; ++i) {
        out[2 * i] = kDigits[key[i] >> 4];
        out[2 * i + 1] = kDigits[key[i] & 0x0F];
    }
    Wipe(key, sizeof key);
    return CIM_OK;
}

CIM_STATUS MeIpmiLanSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value)
{
    if (!IsKey(propertyName)) {
        return MeSetProperty(record, path, propertyName, value);
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_ADMINISTRATOR); status != CIM_OK) {
        return status;
    }
    if (value == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    const size_t length = strnlen(value, kKeyDigits + 1);
    if (length == 0 || length > kKeyDigits) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid key length, %d\n", TRACE_FILE, __LINE__,
                        static_cast<int>(length));
        return CIM_FAILED;
    }
    uint8_t key[kKeyBytes];
    if (!ParseKey(value, length, key)) {
        Wipe(key, sizeof key);
        return CIM_INVALID_PARAMETER;   // the validator refuses it before the client gets here
    }
    SyscoreStatus status = IpmiLanSetEncryptionKey(key, sizeof key);
    Wipe(key, sizeof key);
    return status == SYSCORE_OK ? CIM_OK : CIM_FAILED;
}
