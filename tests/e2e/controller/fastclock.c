/* Preloaded into korvex by the end-to-end tests of its waits: a sleep
   returns at once and moves the process's tick clock (times) on by the time
   asked, so that a 30-minute bound passes in moments. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

static unsigned long long g_skippedMs;

int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (request != NULL) {
        g_skippedMs += (unsigned long long)request->tv_sec * 1000u + (unsigned long long)request->tv_nsec / 1000000u;
    }
    if (remaining != NULL) {
        remaining->tv_sec = 0;
        remaining->tv_nsec = 0;
    }
    return 0;
}

clock_t times(struct tms* buffer)
{
    static clock_t (*real)(struct tms*);
    if (real == NULL) {
        real = (clock_t (*)(struct tms*))dlsym(RTLD_NEXT, "times");
    }
    const long hz = sysconf(_SC_CLK_TCK);
    return real(buffer) + (clock_t)(g_skippedMs * (unsigned long long)hz / 1000u);
}
