// Certificate and key file accessors (class OEM_QARN_Certificate): uploads of
// the Kiv's server and CA certificates, its private key, the Kerberos keytab
// and the directory users' certificates from files, their views as text and
// the download of a certificate to a file. Kind 1 is the server (or user)
// certificate, 2 the CA certificate; users are 1 to 16.
#pragma once

#include "syscore.h"

SyscoreStatus CertUpload(uint8_t kind, const char* path);
SyscoreStatus UserCertUpload(uint8_t kind, const char* path, uint8_t user);
SyscoreStatus KeyUpload(uint32_t kind, const char* path);
SyscoreStatus KrbKeytabUpload(const char* path);
SyscoreStatus CertDownload(uint8_t kind, const char* path);
// text[size] with size above 65534: the Kiv's view of the certificate.
SyscoreStatus CertView(char* text, uint32_t size, uint8_t kind);
SyscoreStatus UserCertView(char* text, uint32_t size, uint8_t kind, uint8_t user);

// Sample texts of a certificate's subject (kind 1 or 2).
SyscoreStatus CertGetKeySize(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetEmailAddress(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetCountryCode(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetStateName(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetLocality(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetOrgUnit(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetOrgName(uint8_t kind, char* out, uint16_t size);
SyscoreStatus CertGetCommonName(uint8_t kind, char* out, uint16_t size);
