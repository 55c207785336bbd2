// Debug output of the medium readers: standard error and the system log.
#pragma once

#include <syslog.h>

void IDBG_LINUXAPP_DbgInit();
void IDBG_LINUXAPP_DbgOut(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void IDBG_LINUXAPP_DbgEnd();

// "[module:line]" in front of a reader's debug line.
#define READER_DBG(level, module, text, ...) \
    IDBG_LINUXAPP_DbgOut(LOG_LOCAL0 | (level), "[%s:%d]" text, module, __LINE__ __VA_OPT__(,) __VA_ARGS__)

// An image whose size the protocol's 32-bit block counts cannot describe.
inline constexpr int kImageTooLarge = -19;

// Opening an image, shared by both image readers: an image still open, a
// path longer than 256 characters, a file that does not open or is neither
// a regular file nor a block device (a FIFO, a character device, a
// directory) are refused with the reader's
// debug line. The file is opened once, without blocking, and checked through
// that descriptor, which then serves the whole session: nothing reopens the
// path, so a file swapped in under that name later is never touched. With
// forWrite it is opened for reading and writing when the system allows it;
// writable says whether it was. The descriptor, or the code.
int OpenImageForReader(const char* path, bool stillOpen, const char* module, const char* closeName, bool forWrite,
                       int& fd, bool& writable);
