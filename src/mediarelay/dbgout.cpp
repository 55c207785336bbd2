#include "dbgout.hpp"

#include <fcntl.h>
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
    int priority = level & LOG_PRIMASK;
    int n = std::snprintf(line, sizeof line, "[%d %s]", int(getpid()), kLevelNames[priority]);
    va_list ap;
    va_start(ap, format);
    if (n > 0 && size_t(n) < sizeof line) std::vsnprintf(line + n, sizeof line - size_t(n), format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\n", line);
    syslog(level, "%s", line);
}

void IDBG_LINUXAPP_DbgEnd() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opened = false;
}

int OpenImageForReader(const char* path, bool stillOpen, const char* module, const char* closeName, int& fd) {
    fd = -1;
    if (stillOpen) {
        READER_DBG(LOG_WARNING, module, "%s is not called for previous image file\n", closeName);
        return -12;
    }
    if (std::strlen(path) > 256) {
        READER_DBG(LOG_WARNING, module, "Image file path is too long.\n");
        return -10;
    }
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        READER_DBG(LOG_WARNING, module, "Unable to open image file - %s\n", path);
        return -5;
    }
    return 0;
}
