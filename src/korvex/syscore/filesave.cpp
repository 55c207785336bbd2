/*
 * Builds the new content in a temporary file in the target's own directory and swaps it in with
 * one rename, so the target's name leads to the old bytes or the new ones. Once that file exists,
 * each failure runs into the one exit that unlinks it.
 */
#include "filesave.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tracelog.h"

namespace {

// The rename is a change to the directory, so the directory is synced too. The result is ignored
// because the target is already in place. "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
void SyncDirectoryOf(const std::string& target)
{
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

SyscoreFileSaveResult SyscoreSaveFile(const char* target, const uint8_t* data, size_t length, mode_t mode)
{
    if (target == nullptr || target[0] == '\0' || (data == nullptr && length != 0)) {
        return SYSCORE_FILE_SAVE_OPEN;
    }
    struct stat st {};
    if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s is not a regular file\n", TRACE_FILE, __LINE__, target);
        return SYSCORE_FILE_SAVE_OPEN;
    }
    std::string pattern = std::string(target) + "_korvexXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        return SYSCORE_FILE_SAVE_OPEN;
    }
    const std::string temp(name.data());
    // The umask can be read only by setting it, so it is put back at once. fchmod ignores it,
    // hence the masking here: 0666 under 022 becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, mode & ~mask) == 0;
    for (size_t done = 0; ok && done < length;) {
        ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after a failure.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), target) != 0) {
        unlink(temp.c_str());
        return SYSCORE_FILE_SAVE_WRITE;
    }
    SyncDirectoryOf(target);
    return SYSCORE_FILE_SAVED;
}
