// Small helpers shared by the fuzz targets.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

// The oracle of a target: a broken rule stops the run as a crash would,
// naming the rule's line.
inline void Require(bool condition, int line = __builtin_LINE(), const char* file = __builtin_FILE())
{
    if (!condition) {
        std::fprintf(stderr, "oracle broken at %s:%d\n", file, line);
        std::abort();
    }
}

// Puts text in a file of the target's private directory, in place: a file
// emptied and written again (fopen "w") is flushed to the disk when it is
// closed, which costs more than most inputs' whole run.
inline bool WriteInPlace(const char* path, std::string_view text)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (w <= 0) {
            break;
        }
        done += static_cast<size_t>(w);
    }
    const bool ok = done == text.size() && ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    close(fd);
    return ok;
}

// A stream that takes what it is given and drops it. The programs flush
// every line they print; on /dev/null each line would still cost a system
// call.
inline FILE* DiscardStream()
{
    static const cookie_io_functions_t kDiscard = {
        nullptr,
        [](void*, const char*, size_t size) -> ssize_t { return static_cast<ssize_t>(size); },
        nullptr,
        nullptr,
    };
    static FILE* const stream = fopencookie(nullptr, "w", kDiscard);
    if (stream == nullptr) {
        std::abort();
    }
    return stream;
}
