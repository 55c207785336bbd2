// Operating-system services of the legacy access library, separate from the
// common services of the rest of korvex: a masked trace (one program-wide
// instance, `tracelog`), a mutex wrapper, a millisecond tick count, a
// millisecond sleep and the SPCMP frame checksum.
#pragma once

#include <cstdint>
#include <memory>

#include <pthread.h>

namespace libkiv {

class OSCommonCriticalSection {
public:
    OSCommonCriticalSection() { init(); }
    ~OSCommonCriticalSection() { uninit(); }
    OSCommonCriticalSection(const OSCommonCriticalSection&) = delete;
    OSCommonCriticalSection& operator=(const OSCommonCriticalSection&) = delete;
    void init();
    void lock();
    void unlock();
    void uninit();

private:
    std::unique_ptr<pthread_mutex_t> mutex_;
};

// Components and levels of the trace.
constexpr uint32_t TRACE_COMP_LIBKIV = 0x400;       // "Libkiv", "LibkivFtp"
constexpr uint32_t TRACE_COMP_XMLSOCKET = 0x800;    // "LibkivXmlTcpXport", "LinuxSSLSocket"
constexpr uint32_t TRACE_COMP_KIVACCESS = 16;       // "KivAccessApi"
constexpr uint32_t TRACE_COMP_OSCOMMON = 4;         // "LinuxOSCommonSvc"
constexpr uint32_t TRACE_COMP_UNKNOWN = 0;          // SPCMP transports: never printed
constexpr uint32_t OSTRACE_ERROR = 8;
constexpr uint32_t OSTRACE_WARNING = 4;

class OSCommonTrace {
public:
    OSCommonTrace() = default;
    ~OSCommonTrace() = default;
    OSCommonTrace(const OSCommonTrace&) = delete;
    OSCommonTrace& operator=(const OSCommonTrace&) = delete;
    void SetTraceLevel(uint32_t mask) { levelMask_ = mask; }
    void SetComponent(uint32_t mask) { componentMask_ = mask; }
    void SetLogTarget(uint32_t target) { target_ = target; }
    int LogMessage(uint32_t component, uint32_t level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    std::unique_ptr<OSCommonCriticalSection> lock_;   // created with the first message
    uint32_t levelMask_ = 0;
    uint32_t componentMask_ = 0;
    uint32_t target_ = 1;
};

extern OSCommonTrace tracelog;

// Milliseconds of a monotonic clock, modulo 2^32: only differences are used.
uint32_t OSCommonGetTickCount();
// 0 when the whole time was slept (an interrupted sleep resumes at most 10 times).
int OSCommonSleep(int milliseconds);
// Negated byte sum: every byte of a frame with its checksum adds up to 0.
uint8_t OSCommonGetChecksum(const void* buffer, int length);

const char* OSCommonBaseName(const char* path);

}  // namespace libkiv

// Error and warning lines in the trace's layouts; TAG is the caller's tag.
#define LIBKIV_TRACE_ERROR(component, tag, format, ...)                                                       \
    ::libkiv::tracelog.LogMessage((component), ::libkiv::OSTRACE_ERROR,                                      \
                                  "ERROR: [%15.15s] File: %s, Line %d - " format "\n", (tag),                 \
                                  ::libkiv::OSCommonBaseName(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define LIBKIV_TRACE_WARN(component, tag, format, ...)                                                       \
    ::libkiv::tracelog.LogMessage((component), ::libkiv::OSTRACE_WARNING, "WARN:  [%15.15s] " format "\n",  \
                                  (tag)__VA_OPT__(, ) __VA_ARGS__)
