// A file written whole from data of the Kiv: into a mkstemp file beside the
// target, synced and renamed into place, so that a failed write leaves an
// earlier file as it was. A symbolic link as the target is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

enum SyscoreFileSaveResult : uint32_t {
    SYSCORE_FILE_SAVED = 0,
    SYSCORE_FILE_SAVE_OPEN = 1,    // the target is a link or not a file, or no file could be made beside it
    SYSCORE_FILE_SAVE_WRITE = 2,   // writing, syncing or renaming failed
};

// mode: the permission bits of the new file before the umask.
SyscoreFileSaveResult SyscoreSaveFile(const char* target, const uint8_t* data, size_t length, mode_t mode);
