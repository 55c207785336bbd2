/*
 * Collects data in a temporary file and puts it over the target with a single rename. Open has to
 * succeed first; without a descriptor Write and Commit return false. Commit ends in the rename or
 * in Discard, and a new Open or the destructor discards whatever was not committed.
 */
#include "localfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace libkiv {

LegacyLocalFile::~LegacyLocalFile() { Discard(); }

bool LegacyLocalFile::Open(const char* target)
{
    Discard();
    if (!target || !*target) {
        errno = EINVAL;
        return false;
    }
    struct stat st {};
    // lstat looks at a link itself instead of following it. A target that does not exist yet
    // passes.
    if (lstat(target, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : EISDIR;
        return false;
    }
    std::string name = std::string(target) + ".XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    fd_ = fd;
    target_ = target;
    temp_ = buf.data();
    return true;
}

bool LegacyLocalFile::Write(const void* data, size_t length)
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

bool LegacyLocalFile::Commit()
{
    if (fd_ < 0) return false;
    bool ok = fsync(fd_) == 0;
    // close stands first so that it runs even after a failed fsync.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && rename(temp_.c_str(), target_.c_str()) == 0) {
        // An empty name keeps a later Discard from unlinking anything.
        temp_.clear();
        return true;
    }
    Discard();
    return false;
}

void LegacyLocalFile::Discard()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace libkiv
