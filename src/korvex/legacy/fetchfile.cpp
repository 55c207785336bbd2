/*
 * Guards a single download through two pieces of state, the open descriptor fd_ and the temporary
 * name temp_. Open first discards whatever an earlier use left, then sets both; Write appends
 * through fd_ and refuses when it is negative. Commit and Discard both end with fd_ at -1 and
 * temp_ empty, so the Discard in the destructor finds nothing to remove after a finished Commit.
 */
#include "fetchfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace libkiv {

bool FetchFile::Open(const char* target)
{
    Discard();
    if (!target || !target[0]) {
        errno = EINVAL;
        return false;
    }
    struct stat st {};
    if (lstat(target, &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) {
        if (errno == ENOENT || errno == 0) errno = EINVAL;
        return false;
    }
    std::string pattern = std::string(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());   // O_EXCL: never follows a link
    if (fd < 0) return false;
    if (fchmod(fd, 0600) != 0) {
        // close and unlink may change errno, so the fchmod failure is kept aside for the caller.
        int saved = errno;
        close(fd);
        unlink(name.data());
        errno = saved;
        return false;
    }
    fd_ = fd;
    target_ = target;
    temp_ = name.data();
    return true;
}

bool FetchFile::Write(const void* data, size_t length)
{
    if (fd_ < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (length) {
        ssize_t n = write(fd_, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool FetchFile::Commit()
{
    if (fd_ < 0) return false;
    // The file renamed must still be the one mkstemp made.
    struct stat mine {}, now {};
    bool ok = fstat(fd_, &mine) == 0 && lstat(temp_.c_str(), &now) == 0 && mine.st_ino == now.st_ino &&
              mine.st_dev == now.st_dev;
    ok = ok && fsync(fd_) == 0;
    // close stands before the && so that the descriptor is released even when a check or fsync has
    // failed.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok || rename(temp_.c_str(), target_.c_str()) != 0) {
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void FetchFile::Discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace libkiv
