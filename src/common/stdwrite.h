// Standard output and standard error of korvex. Every write to them goes
// through here, the trace and the signal handler included: a write that
// fails (the reader of a pipe has gone, the disk is full) is an error
// return, and it marks that stream lost. Later writes to a lost stream are
// dropped at once, so nothing retries on a closed pipe, and the entry turns
// a successful status into a failure when some output could not be written.
#pragma once

#include <cstddef>
#include <string_view>

// Writes all bytes to fd 1 or 2 with write(2), resuming after EINTR and
// partial writes. False when the stream is lost (now or before): nothing
// more is written to it. Async-signal-safe; errno is kept.
bool OSStdWrite(int fd, const char* data, size_t length);
inline bool OSStdWrite(int fd, std::string_view text) { return OSStdWrite(fd, text.data(), text.size()); }

// printf-style text to fd 1 or 2 through OSStdWrite (not for signal handlers).
bool OSStdPrintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Progress for a person watching a terminal (a "Please wait...", a dot per
// poll, the line that wipes them): written to standard output only when it
// is a terminal, never into a pipe or a file. False when nothing was written.
bool OSStdProgressShown();
bool OSStdWriteProgress(std::string_view text);

bool OSStdStreamLost(int fd);   // fd 1 or 2 has failed a write
bool OSStdOutputLost();         // either of them has
// Forgets earlier failures (tests).
void OSStdOutputReset();
