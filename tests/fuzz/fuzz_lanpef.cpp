// The key-management and event filter providers' key parsing and the IPMI
// LAN key text, over a fake controller table. The input is an object path,
// a line end, and a key text. A key that parses names profile 1 or 2, or a
// mapped filter; a key text the provider takes reads back as its digits,
// upper-case, zero-padded to 40.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "kivipmi.h"
#include "lanpef.h"
#include "omapi.h"
#include "syscore.h"

namespace {

uint8_t g_key[20];
KivIpmi g_table;
AuthContext g_rights{AUTH_ADMINISTRATOR, 0, 1};

uint32_t SetKey(KivIpmi*, uint32_t, const uint8_t* key)
{
    std::memcpy(g_key, key, sizeof g_key);
    return 0;
}
uint32_t GetKey(KivIpmi*, uint32_t, uint8_t* key)
{
    std::memcpy(key, g_key, sizeof g_key);
    return 0;
}
// Filters 1 to 9: the odd ones shown (critical), the even ones not
// (normal); the table ends after 9.
uint32_t GetEntry(KivIpmi*, uint8_t filter, uint8_t* entry)
{
    if (filter < 1 || filter > 9) return 1;
    std::memset(entry, 0, 20);
    entry[3] = filter % 2 == 1 ? 0x10 : 0x04;
    entry[6] = 0x01;
    entry[7] = 0x01;
    entry[8] = 0x01;
    return 0;
}

void Fill()
{
    static bool filled = false;
    if (filled) return;
    filled = true;
    g_table.slot[KIVIPMI_SLOT_setChanSecurityKey].op = reinterpret_cast<KivIpmiSlotFn>(&SetKey);
    g_table.slot[KIVIPMI_SLOT_getChanSecurityKey].op = reinterpret_cast<KivIpmiSlotFn>(&GetKey);
    g_table.slot[KIVIPMI_SLOT_getPefTblEntry].op = reinterpret_cast<KivIpmiSlotFn>(&GetEntry);
    g_pKivIpmi = &g_table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fill();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string path = input.substr(0, cut);
    const std::string key = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    uint8_t profile = 0;
    if (MeKmsProfileGetId(path.c_str(), &profile) == CIM_OK) {
        Require(profile == 1 || profile == 2);
    }
    uint8_t filter = 0;
    if (MePefGetIndexFromObjectPath(path.c_str(), &filter) == CIM_OK && filter != 0) {
        Require(filter >= 1 && filter <= 5);
        Require(MePefGetIpmiFilterIndex(filter) == 2 * filter - 1);
    }

    ProviderRecord record{};
    record.authContext = &g_rights;
    std::memset(g_key, 0xEE, sizeof g_key);
    const char* text = key.c_str();   // stops at the first NUL, as a caller's text would
    if (MeIpmiLanSetProperty(&record, "OEM_QARN_IPMILan", "EncryptionKey", text) == CIM_OK) {
        const size_t length = std::strlen(text);
        Require(length >= 1 && length <= 40);
        char out[41];
        Require(MeIpmiLanGetProperty(&record, "OEM_QARN_IPMILan", "EncryptionKey", sizeof out, out) == CIM_OK);
        Require(std::strlen(out) == 40);
        if (length % 2 == 0) {
            for (size_t i = 0; i < 40; ++i) {
                char want = i < length ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : '0';
                Require(out[i] == want);
            }
        }
    }
    return 0;
}
