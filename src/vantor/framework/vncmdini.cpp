// Edits of INI files that are atomic against each other and against
// failure: an exclusive lock beside the file for the whole edit, and a
// working copy that replaces the file in one rename.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "vncmdutil.h"

namespace vncmdutil {

namespace {

constexpr size_t kMaxIniFileSize = 8u << 20;
constexpr useconds_t kLockPauseUsec = 20000;

s32 StatusFromErrno(int e) {
    if (e == ENOENT || e == ENOTDIR) return SM_STATUS_INI_FILE_NOT_FOUND;
    if (e == EACCES || e == EPERM) return SM_STATUS_ACCESS_DENIED;
    return SM_STATUS_FILE_IO_ERROR;
}

long long NowMsecs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The whole of a regular file, read through one descriptor.
s32 ReadWhole(const std::string& path, std::string& out, struct stat* pStat) {
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxIniFileSize) {
        close(fd);
        return SM_STATUS_FILE_IO_ERROR;
    }
    char buf[8192];
    while (true) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || out.size() + static_cast<size_t>(got) > kMaxIniFileSize) {
            close(fd);
            return SM_STATUS_FILE_IO_ERROR;
        }
        if (got == 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    close(fd);
    if (pStat != nullptr) *pStat = st;
    return SM_STATUS_SUCCESS;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool IniTextParam(VNCmdControl* pCtl, const char* name, const char* value) {
    if (value == nullptr) return true;
    for (const char* p = value; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", name);
            return false;
        }
    }
    return true;
}

IniEdit::~IniEdit() { Abandon(); }

void IniEdit::Abandon() {
    if (!work_.empty()) unlink(work_.c_str());
    work_.clear();
    if (lockFd_ >= 0) {
        // Removed while still held: a process that opened it meanwhile
        // sees, once it holds it, that the name no longer leads to it.
        unlink(lockPath_.c_str());
        close(lockFd_);
    }
    lockFd_ = -1;
}

s32 IniEdit::Begin(VNCmdControl* pCtl, const std::string& path, bool mustExist) {
    Abandon();
    if (path.empty()) return VNCMD_STATUS_FAILURE;
    // The file itself, or the target of a link (the link is kept).
    target_ = path;
    struct stat lst {};
    if (lstat(path.c_str(), &lst) == 0) {
        if (S_ISLNK(lst.st_mode)) {
            // A link in a folder that others may write to (/tmp) is never
            // followed: anyone could have planted it.
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            struct stat dst {};
            if (stat(folder.c_str(), &dst) != 0 || (dst.st_mode & (S_IWOTH | S_ISVTX)) != 0) {
                VNCmdErrf(pCtl, "Error! %s: a symbolic link in a shared folder is not followed\n", path.c_str());
                return SM_STATUS_ACCESS_DENIED;
            }
            char* real = realpath(path.c_str(), nullptr);
            if (real == nullptr) return StatusFromErrno(errno);
            target_ = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return StatusFromErrno(errno);
    } else if (mustExist) {
        return SM_STATUS_INI_FILE_NOT_FOUND;
    }

    lockPath_ = target_ + ".lock";
    const long long deadline = NowMsecs() + kLockWaitMsecs;
    while (true) {
        const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return StatusFromErrno(errno);
        struct stat held {}, named {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return SM_STATUS_FILE_IO_ERROR;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (stat(lockPath_.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
                lockFd_ = fd;
                break;
            }
            close(fd);  // removed by the edit that held it: take the new one
            continue;
        }
        const int e = errno;
        close(fd);
        if (e != EWOULDBLOCK && e != EINTR) return SM_STATUS_FILE_LOCK_FAILED;
        if (NowMsecs() >= deadline || VNCmdIsModuleExiting()) {
            VNCmdErrf(pCtl, "Error! %s: file is busy\n", path.c_str());
            return SM_STATUS_FILE_LOCK_FAILED;
        }
        usleep(kLockPauseUsec);
    }

    // Read under the lock: what the edit starts from.
    struct stat st {};
    const s32 rd = ReadWhole(target_, original_, &st);
    existed_ = rd == SM_STATUS_SUCCESS;
    if (!existed_ && (rd != SM_STATUS_INI_FILE_NOT_FOUND || mustExist)) {
        Abandon();
        return rd;
    }
    std::string tmpl = target_ + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const s32 status = StatusFromErrno(errno) == SM_STATUS_ACCESS_DENIED ? SM_STATUS_ACCESS_DENIED
                                                                              : SM_STATUS_FILE_IO_ERROR;
        Abandon();
        return status;
    }
    work_ = name.data();
    const bool ok = fchmod(fd, existed_ ? (st.st_mode & 07777) : 0600) == 0 && WriteAll(fd, original_);
    if (close(fd) != 0 || !ok) {
        Abandon();
        return SM_STATUS_FILE_IO_ERROR;
    }
    return SM_STATUS_SUCCESS;
}

s32 IniEdit::Commit() {
    if (work_.empty() || lockFd_ < 0) return VNCMD_STATUS_FAILURE;
    std::string edited;
    struct stat st {};
    if (const s32 rd = ReadWhole(work_, edited, &st); rd != SM_STATUS_SUCCESS) {
        Abandon();
        return rd;
    }
    // Nothing changed: the file is left alone (no new file either).
    if (edited == original_ && (existed_ || edited.empty())) {
        Abandon();
        return SM_STATUS_SUCCESS;
    }
    if (existed_) {
        struct stat orig {};
        if (stat(target_.c_str(), &orig) == 0) {
            // Best effort: the owner of the file it replaces.
            const int rc = chown(work_.c_str(), orig.st_uid, orig.st_gid);
            (void)rc;
        }
    }
    if (rename(work_.c_str(), target_.c_str()) != 0) {
        const s32 status = StatusFromErrno(errno) == SM_STATUS_ACCESS_DENIED ? SM_STATUS_ACCESS_DENIED
                                                                              : SM_STATUS_FILE_IO_ERROR;
        Abandon();
        return status;
    }
    work_.clear();
    Abandon();
    return SM_STATUS_SUCCESS;
}

}  // namespace vncmdutil
