// suptflibtest's test library: flibtest_noop returns at once, flibtest_fault
// faults as a broken library would.
#include <signal.h>

#include <atomic>

namespace {
std::atomic<unsigned> gCalls{0};
}

extern "C" __attribute__((visibility("default"))) void flibtest_noop(void) { ++gCalls; }

extern "C" __attribute__((visibility("default"))) void flibtest_fault(void) { raise(SIGSEGV); }
