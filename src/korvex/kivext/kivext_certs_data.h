// The records of the certificate, key and CSR transfers (tokens 0x16, 0x1C),
// the subject of the next CSR (token 0x09) and the SSH public keys of the
// Kiv's users (token 0x2B), and their caches in the private data.
#pragma once

#include <cstddef>
#include <cstdint>

// A certificate, key, keytab or CSR as one length-prefixed blob: u16 length,
// the data, a zero byte after it; blobs of token 0x1C carry the user number
// at kKivCertBlobUser.
inline constexpr size_t kKivCertBlobSize = 65537;
inline constexpr size_t kKivUserCertBlobSize = 65538;
inline constexpr size_t kKivCertBlobUser = 65537;
inline constexpr size_t kKivCertDataMax = 65535;

inline constexpr unsigned kKivPKSSHFirstUser = 2;
inline constexpr unsigned kKivPKSSHLastUser = 16;
inline constexpr unsigned kKivPKSSHKeys = 4;
inline constexpr size_t kKivPKSSHKeyMax = 1025;

#pragma pack(push, 1)

// Token 0x09, index 0.
struct KivSslCfg {
    uint32_t keySize;
    uint8_t commonNameLen;
    char commonName[256];
    uint8_t orgNameLen;
    char orgName[256];
    uint8_t orgUnitLen;
    char orgUnit[256];
    uint8_t localityLen;
    char locality[256];
    uint8_t stateNameLen;
    char stateName[256];
    uint8_t countryCodeLen;
    char countryCode[4];
    uint8_t emailLen;
    char email[256];
};

// Token 0x2B, index = user 2 to 16: all four keys of one user.
struct KivPKSSHKey {
    uint16_t length;
    char text[kKivPKSSHKeyMax];
};
struct KivPKSSH {
    uint8_t keyNumber;
    KivPKSSHKey key[kKivPKSSHKeys];
};

#pragma pack(pop)

static_assert(sizeof(KivSslCfg) == 1551);
static_assert(__builtin_offsetof(KivSslCfg, commonNameLen) == 4);
static_assert(__builtin_offsetof(KivSslCfg, orgNameLen) == 261);
static_assert(__builtin_offsetof(KivSslCfg, orgUnitLen) == 518);
static_assert(__builtin_offsetof(KivSslCfg, localityLen) == 775);
static_assert(__builtin_offsetof(KivSslCfg, stateNameLen) == 1032);
static_assert(__builtin_offsetof(KivSslCfg, countryCodeLen) == 1289);
static_assert(__builtin_offsetof(KivSslCfg, emailLen) == 1294);
static_assert(sizeof(KivPKSSH) == 4109);
static_assert(__builtin_offsetof(KivPKSSH, key) == 1);
static_assert(sizeof(KivPKSSHKey) == 1027);

struct KivExtCertCaches {
    uint32_t sslCfgValid;
    KivSslCfg sslCfg;
    // One per user, indexed by the user number (0 and 1 unused).
    uint32_t pksshValid[kKivPKSSHLastUser + 1];
    KivPKSSH pkssh[kKivPKSSHLastUser + 1];
};
