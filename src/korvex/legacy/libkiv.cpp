// The access library's table: reference-counted start and end, the request
// wrappers with their repetition, the transport choice, a few controller
// settings built on the requests and the host information queries.
#include "libkiv.h"

#include <sys/utsname.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "oscommon.h"
#include "spcmp.h"
#include "strlib.h"

namespace libkiv {

// Starts at 1, so progress text is on until a caller passes 0 to libkivSetOutputEnable.
int libkivOutputEnable = 1;

namespace {

constexpr const char* kTag = "Libkiv";
// Total attempts, the first one included.
constexpr int kTries = 3;

bool SerialFrameSent() { return spcmpSerialFrameSent(); }
bool TcpFrameSent() { return spcmpTcpFrameSent(); }

// The initializers are positional and must follow LibkivTransport. The get and put functions have
// the same signature, so swapping them would compile and reverse the direction of transfers.
const LibkivTransport kSerial{spcmpSerialInit,       spcmpSerialUninit, spcmpSerialObjectName, spcmpSerialObjectIdGet,
                              spcmpSerialObjectIdSet, tambSpcmpGetFile,  tambSpcmpPutFile,      SerialFrameSent};
const LibkivTransport kTcp{spcmpTcpInit,       spcmpTcpUninit,  spcmpTcpObjectName, spcmpTcpObjectIdGet,
                           spcmpTcpObjectIdSet, spcmpTcpGetFile, spcmpTcpPutFile,    TcpFrameSent};

// Null until libkivSetTransport has run. The request wrappers rely on a non-zero count for a valid
// pointer, while the file transfers pick the transport themselves.
const LibkivTransport* transport = nullptr;
// Remembered apart from the pointer, so that a type chosen before libkivInit is the one it starts.
// With no choice made, 0 selects kSerial.
uint32_t u32TransportType = 0;
// Successful libkivInit calls not yet matched by libkivUninit. While it is 0, the three request
// wrappers return 513.
uint32_t u32InitializeCount = 0;
OSCommonCriticalSection refCountLock;

// A request that only reads is tried up to three times. One that acts
// (a command line, an object write) is tried again only when the transport
// says that no byte of its frame went out: once the controller may have
// seen it, the failure is reported, never repeated.
template <class Call>
int Repeat(bool readOnly, Call call)
{
    // A reading call that fails each time runs for i = 0, 1 and 2, and the caller gets the code of
    // the third attempt.
    int rc = 0;
    for (int i = 0; i < kTries; ++i) {
        rc = call();
        // Only the transport's own result counts here. A firmware status delivered along with rc 0
        // ends the loop and is not tried again.
        if (rc == 0) return 0;
        // frameSent describes the latest request, so it has to be asked right after the failed
        // call, before another one goes out.
        if (!readOnly && transport->frameSent()) return rc;
    }
    return rc;
}

}  // namespace

}  // namespace libkiv

using namespace libkiv;

// Switches the pointer and the remembered type together. It neither starts the new transport nor
// ends the one in use before.
int libkivSetTransport(unsigned type)
{
    // The index is the public type number, so the order of this array is part of the interface.
    const LibkivTransport* table[] = {&kSerial, &kTcp, &xmlTcpTransport};
    if (type > 2) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid transport type [%d]", static_cast<int>(type));
        return LIBKIV_BAD_TRANSPORT;
    }
    transport = table[type];
    u32TransportType = type;
    return 0;
}

unsigned libkivTransportType() { return u32TransportType; }
// Before a transport is chosen the answer is false, without a call through the null pointer.
bool libkivLastRequestSent() { return transport && transport->frameSent(); }
unsigned libkivInitializeCount() { return u32InitializeCount; }

namespace {

// The first call starts the OS layer and then the transport. The count goes up only after both, so
// after a failed start it is still 0 and the next call begins again from the top.
int libkivInit()
{
    if (u32InitializeCount != 0) {
        refCountLock.lock();
        ++u32InitializeCount;
        refCountLock.unlock();
        return 0;
    }
    libkivOsInit();
    // Turns the remembered type into the pointer that the next step calls through, also when
    // nobody has chosen a transport yet.
    if (int rc = libkivSetTransport(u32TransportType); rc != 0) {
        LIBKIV_TRACE_WARN(TRACE_COMP_LIBKIV, kTag, "Failed to setup the transport, status = %d", rc);
        return rc;
    }
    if (int rc = transport->init(); rc != 0) {
        LIBKIV_TRACE_WARN(TRACE_COMP_LIBKIV, kTag, "Transport init failed, status = %d", rc);
        return rc;
    }
    refCountLock.lock();
    ++u32InitializeCount;
    refCountLock.unlock();
    return 0;
}

// Each successful libkivInit needs one call here. With a count of 2, the first call leaves 1 and
// the transport running; the second reaches 0 and ends the transport, then the OS layer, the
// reverse of the start.
void libkivUninit()
{
    refCountLock.lock();
    // Testing for 0 first keeps a surplus call from wrapping the unsigned count to 4294967295,
    // which would pass for an initialized library.
    if (u32InitializeCount != 0 && --u32InitializeCount == 0) {
        transport->uninit();
        libkivOsUninit();
    }
    refCountLock.unlock();
}

// The return value tells how the transport fared and *status carries the firmware's answer, so a
// caller has to look at both, as Outcome does.
int spcmpObjectName(int kind, const char* command, char* out, int outSize, int* status)
{
    // Tested before the arguments, so an uninitialized library reports 513 even for null pointers.
    // A non-zero count also means that transport is set.
    if (u32InitializeCount == 0) return LIBKIV_NOT_INITIALIZED;
    if (!command || !out || outSize <= 0 || !status) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid parameters");
        return LIBKIV_BAD_PARAMETER;
    }
    // The command text is not examined, so each command counts as one that may act, even a query
    // such as getniccfg.
    return Repeat(false, [&] { return transport->objectName(kind, command, out, outSize, status); });
}

int spcmpObjectIdGet(int kind, int group, int object, int index, char* out, int outSize, int* status)
{
    if (u32InitializeCount == 0) return LIBKIV_NOT_INITIALIZED;
    if (!out || outSize <= 0 || !status) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid parameters");
        return LIBKIV_BAD_PARAMETER;
    }
    // Fetching an object is treated as harmless to repeat, so a failure is retried even after the
    // frame went out.
    return Repeat(true, [&] { return transport->objectIdGet(kind, group, object, index, out, outSize, status); });
}

int spcmpObjectIdSet(int kind, int group, int object, int index, const char* value, int* status)
{
    if (u32InitializeCount == 0) return LIBKIV_NOT_INITIALIZED;
    if (!value || !status) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid parameters");
        return LIBKIV_BAD_PARAMETER;
    }
    // A write that may have reached the controller is not sent twice; its failure code goes
    // straight to the caller.
    return Repeat(false, [&] { return transport->objectIdSet(kind, group, object, index, value, status); });
}

// The wrapper's status when it failed, else the firmware's.
int Outcome(int rc, int status) { return rc != 0 ? rc : status; }

int tambSetTimeOnKiv(int kind, unsigned time, int offset)
{
    // The longest command has 34 characters, with both numbers at eight hex digits. The answer
    // text is received and dropped.
    char command[64], answer[16];
    int status = 0;
    // A negative offset goes out as its two's complement: time 1000 and offset -3600 give "setgmt
    // -u 0x3e8 -o 0xfffff1f0".
    if (!StrFormatBounded(command, sizeof command, "setgmt -u 0x%x -o 0x%x", time, static_cast<unsigned>(offset)))
        return LIBKIV_BAD_PARAMETER;
    return Outcome(spcmpObjectName(kind, command, answer, sizeof answer, &status), status);
}

// A null name is not tested here; spcmpObjectIdSet rejects it with 514 once the library is
// initialized.
int tambSetHostnameOnKiv(int kind, const char* name)
{
    int status = 0;
    return Outcome(spcmpObjectIdSet(kind, 17, 2, 0, name, &status), status);
}

int tambSetOsNameOnKiv(int kind, const char* name)
{
    int status = 0;
    return Outcome(spcmpObjectIdSet(kind, 17, 3, 0, name, &status), status);
}

int tambSetOsTypeOnKiv(int kind, int type)
{
    char value[16];
    int status = 0;
    // Object values travel as text, so type 3 is sent as "0x3".
    if (!StrFormatBounded(value, sizeof value, "0x%x", static_cast<unsigned>(type))) return LIBKIV_BAD_PARAMETER;
    return Outcome(spcmpObjectIdSet(kind, 17, 4, 0, value, &status), status);
}

int tambGetInBandIpAddress(unsigned kind, char* out)
{
    if (!out) return LIBKIV_BAD_PARAMETER;
    int status = 0;
    // The size passed is 32, one less than the 33 bytes a caller must provide.
    return Outcome(spcmpObjectIdGet(static_cast<int>(kind), 16, 2, 0, out, 32, &status), status);
}

// Both results are written only after every check has passed, so a failure leaves the caller's
// variables as they were.
int tambGetOsTime(unsigned* time, int* offset)
{
    timespec now{};
    // A clock that reads exactly 0 seconds counts as a failure, like an unreadable one.
    if (!time || !offset || clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec == 0) return LIBKIV_UNKNOWN_FAILURE;
    tm local{};
    time_t seconds = now.tv_sec;
    // The conversion is needed only for its UTC offset, which includes daylight saving time: one
    // hour east of UTC gives 3600.
    if (!localtime_r(&seconds, &local)) return LIBKIV_UNKNOWN_FAILURE;
    *time = static_cast<unsigned>(now.tv_sec);
    *offset = static_cast<int>(local.tm_gmtoff);   // seconds east of UTC
    return 0;
}

int tambGetOsHostname(char* out)
{
    utsname u{};
    // Failures here are -1, not one of the LibkivCode values that the neighbouring queries return.
    if (!out || uname(&u) != 0) return -1;
    std::string_view node(u.nodename);
    // A longer name is cut to 254 characters, not refused; with the terminator it fills the 255
    // bytes the caller must provide.
    return StrCopyBounded(out, 255, node.substr(0, 254)) ? 0 : -1;
}

int tambGetOsName(char* out)
{
    if (!out) return LIBKIV_UNKNOWN_FAILURE;
    // The first of the two files that opens decides. With neither, the result is 512 and out is
    // not touched.
    FILE* f = std::fopen("/etc/redhat-release", "r");
    if (!f) f = std::fopen("/etc/SuSE-release", "r");
    if (!f) return LIBKIV_UNKNOWN_FAILURE;
    out[0] = '\0';
    char line[256];
    size_t n = 0;
    bool ended = false;
    // The length is tested before a character is taken, and c is an int so that EOF differs from
    // the byte 0xFF.
    for (int c; n < 255 && (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line[n++] = static_cast<char>(c);
    }
    if (!ended && n < 255) ended = true;   // the end of the file ends the line
    std::fclose(f);
    // A first line of 255 characters or more is not cut: out stays the empty string set above, and
    // the result is still 0.
    if (ended) StrCopyBounded(out, 256, std::string_view(line, n));
    return 0;
}

int tambGetOsType(int* type)
{
    // The result is 3 on an x86_64 machine and 2 on another one, or when uname fails.
    if (!type) return LIBKIV_UNKNOWN_FAILURE;
    utsname u{};
    *type = 2 + ((uname(&u) == 0 && std::strcmp(u.machine, "x86_64") == 0) ? 1 : 0);
    return 0;
}

// Works without libkivInit and makes a single attempt; the transport's code is returned as it is.
int tambGetFile(int kind, const char* localPath, const char* remoteName)
{
    // The remembered type is 0 until set and changes only after the range check, so this selection
    // succeeds and the pointer is valid below.
    if (!transport) libkivSetTransport(u32TransportType);
    return transport->getFile(kind, localPath, remoteName);
}

// Same path as tambGetFile. A failed upload is not repeated here; libkivLastRequestSent tells
// whether bytes may have gone out.
int tambPutFile(int kind, const char* localPath, const char* remoteName)
{
    if (!transport) libkivSetTransport(u32TransportType);
    return transport->putFile(kind, localPath, remoteName);
}

// Keeps the slot callable: a caller gets 512 instead of jumping through a null pointer.
int tambFwUpdate(unsigned, const char*, const char*, const char*) { return LIBKIV_UNKNOWN_FAILURE; }

// Probes the controller with a harmless query and ignores the text. A transport failure and a
// firmware error both give 1; only a failed allocation has its own code.
int tambGetKivStatus()
{
    std::vector<char> answer;
    // Caught here so that no exception leaves through the table's function pointer.
    try {
        answer.assign(1024, 0);
    } catch (...) {
        return LIBKIV_OUT_OF_MEMORY;
    }
    int status = 0;
    int rc = spcmpObjectName(3, "getniccfg", answer.data(), static_cast<int>(answer.size()), &status);
    return (rc == 0 && status == 0) ? 0 : 1;
}

// The session's transport numbers are not those of libkivSetTransport: 4 selects type 2 and 3
// selects type 1. Other values get 517 and leave the current choice alone.
int tambSetTransportSessionInfo(const _TAMB_TRANSPORT_INFO* session)
{
    if (!session) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid Session Info");
        return LIBKIV_BAD_PARAMETER;
    }
    if (session->transport == 4) {
        if (int rc = libkivSetTransport(2); rc != 0) return rc;
        return xmlTcpSetSessionInfo(session);
    }
    if (session->transport == 3) {
        if (int rc = libkivSetTransport(1); rc != 0) {
            LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "libkivSetTransport failed");
            return rc;
        }
        // The transport is already switched at this point and stays so even if the session is
        // refused.
        return spcmpTcpSetSessionInfo(session);
    }
    LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid transport type [%d]", static_cast<int>(session->transport));
    return LIBKIV_BAD_TRANSPORT;
}

int SupportedTransport(const char* address, unsigned* type) { return spcmpTcpGetSupportedTransport(address, type); }

int libkivEnableTracelogDebugMessages(int on)
{
    // All or nothing: a non-zero argument sets every bit of both the level and the component mask,
    // and 0 clears them.
    uint32_t mask = on ? 0xFFFFFFFFu : 0;
    tracelog.SetTraceLevel(mask);
    tracelog.SetComponent(mask);
    tracelog.SetLogTarget(on ? 1 : 0);
    return 0;
}

void libkivSetOutputEnable(int on) { libkivOutputEnable = on; }

// Positional, in the order of libkivInterface. Neighbours such as tambGetOsHostname and
// tambGetOsName share a signature, so the compiler would not notice a swap. The 104 is 26 entries
// of 4 bytes, a fixed number that does not follow sizeof on a 64-bit build.
libkivInterface kInterface{4,
                           0,
                           104,
                           libkivInit,
                           libkivUninit,
                           spcmpObjectName,
                           spcmpObjectIdGet,
                           spcmpObjectIdSet,
                           tambSetTimeOnKiv,
                           tambSetHostnameOnKiv,
                           tambSetOsNameOnKiv,
                           tambSetOsTypeOnKiv,
                           tambGetInBandIpAddress,
                           tambGetOsTime,
                           tambGetOsHostname,
                           tambGetOsName,
                           tambGetOsType,
                           tambGetFile,
                           tambPutFile,
                           tambFwUpdate,
                           tambGetKivStatus,
                           tambSetTransportSessionInfo,
                           tambGetErrorMessage,
                           SupportedTransport,
                           libkivEnableTracelogDebugMessages,
                           libkivSetOutputEnable};

}  // namespace

// All callers share this one static table and must not free it. It can be fetched before
// libkivInit, which is itself reached through it.
libkivInterface* libkivGetInterface(int signature)
{
    if (signature != LIBKIV_SIGNATURE) {
        LIBKIV_TRACE_ERROR(TRACE_COMP_LIBKIV, kTag, "Invalid Libkiv user signature");
        return nullptr;
    }
    return &kInterface;
}

// Both network transports are wiped whichever is selected now, because a session may have been
// given to one before the switch to the other.
void libkivForgetSessionSecrets()
{
    spcmpTcpForgetSession();
    xmlTcpForgetSession();
}
