// The legacy access library (libkiv): one table of operations through which
// the legacy command set talks to an older Kiv, over the service pipe, SPCMP
// over TCP or XML over HTTPS. A caller obtains the table with its signature.
#pragma once

#include <cstdint>

#include "tambinfo.h"

constexpr int LIBKIV_SIGNATURE = 0x39864901;

// The library's own status codes (512 to 767); other values are firmware codes.
enum LibkivCode : int {
    LIBKIV_UNKNOWN_FAILURE = 512,
    LIBKIV_NOT_INITIALIZED = 513,
    LIBKIV_BAD_PARAMETER = 514,
    LIBKIV_ALREADY_INITIALIZED = 516,
    LIBKIV_BAD_TRANSPORT = 517,
    LIBKIV_OUT_OF_MEMORY = 519,
    LIBKIV_CERT_NOT_VERIFIED = 542,
    LIBKIV_RESETTING = 569,
};

// Slot 3 onwards, in the table's order; words 0 to 2 are 4, 0 and 104 (the
// table's size in the 32-bit layout). The kind argument is 3 (g_vrlType).
struct libkivInterface {
    uint32_t version;
    uint32_t reserved;
    uint32_t size;
    int (*libkivInit)();
    void (*libkivUninit)();
    int (*spcmpObjectName)(int kind, const char* command, char* out, int outSize, int* status);
    int (*spcmpObjectIdGet)(int kind, int group, int object, int index, char* out, int outSize, int* status);
    int (*spcmpObjectIdSet)(int kind, int group, int object, int index, const char* value, int* status);
    int (*tambSetTimeOnKiv)(int kind, unsigned time, int offset);
    int (*tambSetHostnameOnKiv)(int kind, const char* name);
    int (*tambSetOsNameOnKiv)(int kind, const char* name);
    int (*tambSetOsTypeOnKiv)(int kind, int type);
    int (*tambGetInBandIpAddress)(unsigned kind, char* out);   // out: at least 33 bytes
    int (*tambGetOsTime)(unsigned* time, int* offset);
    int (*tambGetOsHostname)(char* out);                     // out: at least 255 bytes
    int (*tambGetOsName)(char* out);                         // out: at least 256 bytes
    int (*tambGetOsType)(int* type);
    int (*tambGetFile)(int kind, const char* localPath, const char* remoteName);
    int (*tambPutFile)(int kind, const char* localPath, const char* remoteName);
    int (*tambFwUpdate)(unsigned, const char*, const char*, const char*);
    int (*tambGetKivStatus)();
    int (*tambSetTransportSessionInfo)(const _TAMB_TRANSPORT_INFO* session);
    int (*tambGetErrorMessage)(int code, char* out, unsigned size);
    int (*spcmpTcpGetSupportedTransport)(const char* address, unsigned* type);
    int (*libkivEnableTracelogDebugMessages)(int on);
    void (*libkivSetOutputEnable)(int on);
};

// The table for LIBKIV_SIGNATURE, NULL for any other signature.
libkivInterface* libkivGetInterface(int signature);
// Points the transport operations at transport 0 (service pipe), 1 (SPCMP
// over TCP) or 2 (XML over HTTPS); 517 for another type, nothing changed.
int libkivSetTransport(unsigned type);
// The transport chosen last and the reference count (for tests).
unsigned libkivTransportType();
unsigned libkivInitializeCount();
// Whether the last request (a command, an object write, a file transfer)
// may have put any byte on the wire: one that acts goes again only when not.
bool libkivLastRequestSent();
// Wipes the password of every session copy the network transports keep;
// the front end calls it when its run ends.
void libkivForgetSessionSecrets();

// Status texts (the firmware's and the library's).
using CMD_SHELL_ERROR_TYPE = uint32_t;
int tambGetErrorMessage(int code, char* out, unsigned size);
const char* GetFirmwareErrorString(CMD_SHELL_ERROR_TYPE code);

namespace libkiv {

// One transport behind the table. frameSent tells, after a failed request,
// whether any byte of its frame may have reached the controller: a request
// that acts is tried again only when none did.
struct LibkivTransport {
    int (*init)();
    int (*uninit)();
    int (*objectName)(int kind, const char* command, char* out, int outSize, int* status);
    int (*objectIdGet)(int kind, int group, int object, int index, char* out, int outSize, int* status);
    int (*objectIdSet)(int kind, int group, int object, int index, const char* value, int* status);
    int (*getFile)(int kind, const char* localPath, const char* remoteName);
    int (*putFile)(int kind, const char* localPath, const char* remoteName);
    bool (*frameSent)();
};

// When non-zero, the network transports write progress text to standard
// output (libkivSetOutputEnable).
extern int libkivOutputEnable;

// XML over HTTPS (xmltcp.h).
extern const LibkivTransport xmlTcpTransport;
int xmlTcpSetSessionInfo(const _TAMB_TRANSPORT_INFO* session);
void xmlTcpForgetSession();

// The file transfers of the pipe (spcmptftp.h) and of SPCMP over TCP, by
// FTP (ftpclient.h).
int tambSpcmpGetFile(int kind, const char* localPath, const char* remoteName);
int tambSpcmpPutFile(int kind, const char* localPath, const char* remoteName);
int spcmpTcpGetFile(int kind, const char* localPath, const char* remoteName);
int spcmpTcpPutFile(int kind, const char* localPath, const char* remoteName);

}  // namespace libkiv
