// Certificate, key and CSR transfers (tokens 0x16 and 0x1C), the subject of
// the next CSR (token 0x09) and the users' SSH public keys (token 0x2B): the
// operations of slots 134, 135 and 175 to 190 and the SSH key codec.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivipmi.h"

extern "C" {

// Blobs of kKivCertBlobSize bytes (kKivUserCertBlobSize for the user
// certificates, whose user number 1..16 stands at kKivCertBlobUser).
uint32_t getKivCsr(KivIpmi* t, uint8_t* blob);
uint32_t getKivCsrStatus(KivIpmi* t, uint32_t* status);
uint32_t getKivServerCert(KivIpmi* t, uint8_t* blob);
uint32_t getKivServerCertView(KivIpmi* t, uint8_t* blob);
uint32_t setKivServerCert(KivIpmi* t, const uint8_t* blob);
uint32_t setKivServerKey(KivIpmi* t, const uint8_t* blob);
uint32_t setKivUserCert(KivIpmi* t, const uint8_t* blob);
uint32_t setKivUserCaCert(KivIpmi* t, const uint8_t* blob);
uint32_t getKivUserCertView(KivIpmi* t, uint8_t* blob);
uint32_t getKivUserCaCertView(KivIpmi* t, uint8_t* blob);
uint32_t getKivCaCert(KivIpmi* t, uint8_t* blob);
uint32_t getKivCaCertView(KivIpmi* t, uint8_t* blob);
uint32_t setKivCaCert(KivIpmi* t, const uint8_t* blob);
uint32_t setKrbKeytab(KivIpmi* t, const uint8_t* blob);

uint32_t getKivSslCfg(KivIpmi* t, KivSslCfg* out);
uint32_t setKivSslCfg(KivIpmi* t, uint16_t mask, const KivSslCfg* record);

uint32_t getKivPKSSH(KivIpmi* t, uint8_t user, KivPKSSH* out, uint32_t* keyStatus);
uint32_t setKivPKSSH(KivIpmi* t, uint8_t user, uint16_t mask, const KivPKSSH* record, uint32_t* keyStatus);

}  // extern "C"

// Reads of token 0x2B before the Kiv has filled the record (byte 0 still 0)
// are asked again this many times in all, kKivPKSSHRetryPauseMs apart.
inline constexpr int kKivPKSSHReads = 5;
inline constexpr uint32_t kKivPKSSHRetryPauseMs = 1000;

// The reply payload (n bytes) of token 0x2B into a record: 0, or 13 when the
// payload is shorter than nine bytes, a key is longer than 1025 bytes or runs
// past the payload (the record is then all zero).
uint32_t KivExtDecodePKSSH(const uint8_t* wire, size_t n, KivPKSSH* record);
// The request payload of a masked write into out (at least sizeof(KivPKSSH)
// bytes): 0 with its length, or 10 when a masked key is longer than 1025.
uint32_t KivExtEncodePKSSH(const KivPKSSH* record, uint16_t mask, uint8_t* out, size_t* length);
