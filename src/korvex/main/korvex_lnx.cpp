#include <csignal>

#include "korvex_main.h"
#include "tracelog.h"

namespace {
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE};
}

// The five signals neither stop nor interrupt a command: the handler only
// traces and installs itself again.
void KorvexControlHandler(int signalNumber)
{
    TraceLogSignalMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: KorvexControlHandler(%d) called\n", TRACE_FILE, __LINE__,
                          signalNumber);
    std::signal(signalNumber, KorvexControlHandler);
}

int KorvexOsInit()
{
    for (int sig : kHandledSignals) std::signal(sig, KorvexControlHandler);
    return 0;
}

int KorvexOsUninit() { return 0; }
