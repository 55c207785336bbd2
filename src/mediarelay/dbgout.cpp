/*
 * Sends debug lines to standard error and the system log, and opens image files on behalf of the
 * readers. Each debug line first makes sure the log is open, under a mutex that guards only that
 * flag. The image opener reports its refusals through the same output and returns 0 or a negative
 * code, with fd at -1 on every failure.
 */
#include "dbgout.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_opened = false;
const char* const kLevelNames[] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
}  // namespace

void IDBG_LINUXAPP_DbgInit() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_opened) return;
    openlog(nullptr, LOG_PID, LOG_LOCAL0);
    setlogmask(LOG_UPTO(LOG_DEBUG));
    g_opened = true;
}

void IDBG_LINUXAPP_DbgOut(int level, const char* format, ...) {
    IDBG_LINUXAPP_DbgInit();
    char line[2048];
    // Keeps the low three bits, so the index fits the eight names even with a facility mixed in:
    // LOG_LOCAL0 | LOG_WARNING is 132, and 132 & 7 is 4, "WARNING".
    int priority = level & LOG_PRIMASK;
    int n = std::snprintf(line, sizeof line, "[%d %s]", int(getpid()), kLevelNames[priority]);
    va_list ap;
    va_start(ap, format);
    if (n > 0 && size_t(n) < sizeof line) std::vsnprintf(line + n, sizeof line - size_t(n), format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\n", line);
    // The text goes in as an argument, so a percent sign in a path is not taken as a format.
    syslog(level, "%s", line);
}

void IDBG_LINUXAPP_DbgEnd() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Clearing the flag makes the next debug line call openlog again.
    g_opened = false;
}

int OpenImageForReader(const char* path, bool stillOpen, const char* module, const char* closeName, bool forWrite,
                       int& fd, bool& writable) {
    fd = -1;
    writable = false;
    if (stillOpen) {
        READER_DBG(LOG_WARNING, module, "%s is not called for previous image file\n", closeName);
        return -12;
    }
    if (std::strlen(path) > 256) {
        READER_DBG(LOG_WARNING, module, "Image file path is too long.\n");
        return -10;
    }
    // Non-blocking, so that a FIFO named as the image cannot hold the open.
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (forWrite) {
        fd = open(path, O_RDWR | kFlags);
        writable = fd >= 0;
    }
    // Reached with fd still -1 either when writing was not asked for or when the read-write open
    // was refused.
    if (fd < 0) fd = open(path, O_RDONLY | kFlags);
    struct stat st{};
    // A regular file, or a drive named by its device (a USB key as /dev/sdb).
    if (fd >= 0 && (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))) {
        close(fd);
        fd = -1;
    }
    // O_NONBLOCK was wanted for the open alone; it is cleared here so that later reads and writes
    // behave normally.
    int fl = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    if (fd >= 0 && (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        writable = false;
        READER_DBG(LOG_WARNING, module, "Unable to open image file - %s\n", path);
        return -5;
    }
    // An image its owner may not write is served write-protected (root
    // could write it all the same).
    if (!(st.st_mode & S_IWUSR)) writable = false;
    return 0;
}
