#include <cerrno>
#include <csignal>

#include "korvex_main.h"
#include "tracelog.h"

namespace {
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE};
}

// The five signals neither stop nor interrupt a command: the handler only
// traces and installs itself again, both async-signal-safe (the trace
// writes with write(2), no allocation, no stdio). A closed pipe raises
// SIGPIPE once per failed write; the trace into that pipe then fails too,
// marks standard output lost and is never tried again, so the handler
// cannot keep raising SIGPIPE itself.
void KorvexControlHandler(int signalNumber)
{
    const int savedErrno = errno;
    TraceLogSignalMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: KorvexControlHandler(%d) called\n", TRACE_FILE, __LINE__,
                          signalNumber);
    std::signal(signalNumber, KorvexControlHandler);
    errno = savedErrno;
}

int KorvexOsInit()
{
    for (int sig : kHandledSignals) std::signal(sig, KorvexControlHandler);
    return 0;
}

int KorvexOsUninit() { return 0; }
