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
#include <cstring>
#include <string_view>
#include <ctime>
#include <vector>

#include "vncmdfile.h"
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
s32 ReadWhole(const std::string& path, std::string& out, struct stat* pStat, std::string* pWhy) {
    out.clear();
    const vncmdfile::UserFile file = vncmdfile::Open(path.c_str(), vncmdfile::Use::Read);
    if (!file.Opened()) {
        *pWhy = file.Reason();
        return file.Error() != 0 ? StatusFromErrno(file.Error()) : SM_STATUS_FILE_IO_ERROR;
    }
    struct stat st {};
    if (fstat(file.Fd(), &st) != 0 || static_cast<size_t>(st.st_size) > kMaxIniFileSize) {
        *pWhy = "larger than 8 MiB";
        return SM_STATUS_FILE_IO_ERROR;
    }
    char buf[8192];
    while (true) {
        const ssize_t got = read(file.Fd(), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || out.size() + static_cast<size_t>(got) > kMaxIniFileSize) {
            *pWhy = got < 0 ? std::strerror(errno) : "larger than 8 MiB";
            return SM_STATUS_FILE_IO_ERROR;
        }
        if (got == 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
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
    // The readers take a value of kValueSize bytes, its NUL included.
    bool valid = std::strlen(value) < kValueSize;
    for (const char* p = value; valid && *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7F) valid = false;
    }
    if (!valid) VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", name);
    return valid;
}

bool IniNameParam(VNCmdControl* pCtl, const char* name, const char* value) {
    if (value == nullptr) return true;
    const std::string_view v(value);
    // A name is read back up to a ']' or '=', a line that starts with ';'
    // or '#' is a comment, and blanks around a name are not kept.
    bool valid = !v.empty() && v.size() < kValueSize && v.front() != ' ' && v.front() != '\t' && v.back() != ' ' &&
                 v.back() != '\t' && v.front() != '#';
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '[' || c == ']' || c == '=' || c == ';') valid = false;
    }
    if (!valid) VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", name);
    return valid;
}

IniEdit::~IniEdit() { Abandon(); }

s32 IniEdit::Failed(s32 status, int error, const std::string& file, const std::string& why) const {
    const std::string& name = file.empty() ? shown_ : file;
    const std::string reason = !why.empty() ? why : error != 0 ? std::strerror(error) : "status " + std::to_string(status);
    if (pCtl_ != nullptr) VNCmdErrf(pCtl_, "Error! Cannot write INI file %s: %s\n", name.c_str(), reason.c_str());
    return status;
}

s32 IniEdit::Write(const char* section, const char* key, u32 iniType, const void* value, u32 size) {
    if (work_.empty()) return VNCMD_STATUS_FAILURE;
    errno = 0;
    const s32 st = SMWriteINIPathFileValue(section, key, iniType, value, size, work_.c_str(), TRUE);
    // A refused value or nothing to delete is the caller's to report.
    if (st == SM_STATUS_SUCCESS || st == SM_STATUS_BAD_PARAMETER || st == SM_STATUS_INI_NOTHING_TO_DELETE) return st;
    const int e = errno;
    return Failed(st, e == EINTR ? 0 : e);
}

void IniEdit::Abandon() {
    if (!work_.empty()) unlink(work_.c_str());  // file-open: the edit's own working copy
    work_.clear();
    if (lockFd_ >= 0) {
        // Removed while still held: a process that opened it meanwhile
        // sees, once it holds it, that the name no longer leads to it.
        // file-open: the edit's own lock file
        unlink(lockPath_.c_str());
        close(lockFd_);
    }
    lockFd_ = -1;
}

s32 IniEdit::Begin(VNCmdControl* pCtl, const std::string& path, bool mustExist) {
    Abandon();
    if (path.empty()) return VNCMD_STATUS_FAILURE;
    pCtl_ = pCtl;
    shown_ = path;
    // A link that anyone could have planted is never followed.
    if (vncmdfile::LinkRefused(path.c_str())) {
        VNCmdErrf(pCtl, "Error! %s: %s\n", path.c_str(), vncmdfile::kLinkReason);
        return SM_STATUS_ACCESS_DENIED;
    }
    // The file itself, or the target of a link (the link is kept).
    target_ = path;
    struct stat lst {};
    if (lstat(path.c_str(), &lst) == 0) {
        if (S_ISLNK(lst.st_mode)) {
            char* real = realpath(path.c_str(), nullptr);
            if (real == nullptr) return Failed(StatusFromErrno(errno), errno);
            target_ = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return Failed(StatusFromErrno(errno), errno);
    } else if (mustExist) {
        return SM_STATUS_INI_FILE_NOT_FOUND;
    }

    lockPath_ = target_ + ".lock";
    const long long deadline = NowMsecs() + kLockWaitMsecs;
    while (true) {
        // file-open: the edit's own lock file, judged on its descriptor below
        const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return Failed(StatusFromErrno(errno), errno);
        struct stat held {}, named {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return Failed(SM_STATUS_FILE_IO_ERROR, 0, lockPath_, "not a regular file");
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
    std::string why;
    const s32 rd = ReadWhole(target_, original_, &st, &why);
    existed_ = rd == SM_STATUS_SUCCESS;
    if (!existed_ && (rd != SM_STATUS_INI_FILE_NOT_FOUND || mustExist)) {
        Abandon();
        return rd == SM_STATUS_INI_FILE_NOT_FOUND ? rd : Failed(rd, 0, shown_, why);
    }
    std::string tmpl = target_ + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        const int e = errno;
        const s32 status = StatusFromErrno(e) == SM_STATUS_ACCESS_DENIED ? SM_STATUS_ACCESS_DENIED
                                                                          : SM_STATUS_FILE_IO_ERROR;
        Abandon();
        return Failed(status, e);
    }
    work_ = name.data();
    bool ok = fchmod(fd, existed_ ? (st.st_mode & 07777) : 0600) == 0 && WriteAll(fd, original_);
    int e = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        Abandon();
        return Failed(SM_STATUS_FILE_IO_ERROR, e);
    }
    return SM_STATUS_SUCCESS;
}

s32 IniEdit::Commit() {
    if (work_.empty() || lockFd_ < 0) return VNCMD_STATUS_FAILURE;
    std::string edited;
    struct stat st {};
    std::string why;
    if (const s32 rd = ReadWhole(work_, edited, &st, &why); rd != SM_STATUS_SUCCESS) {
        Abandon();
        return Failed(rd, 0, shown_, why);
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
    // On the disk before it takes the file's place: a full disk or a failed
    // device leaves the file as it was.
    const int wfd = open(work_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);  // file-open: the working copy
    if (wfd < 0 || fsync(wfd) != 0) {
        const int e = errno;
        if (wfd >= 0) close(wfd);
        Abandon();
        return Failed(SM_STATUS_FILE_IO_ERROR, e);
    }
    close(wfd);
    // file-open: the working copy takes the place of the file it was made from
    if (rename(work_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        const s32 status = StatusFromErrno(e) == SM_STATUS_ACCESS_DENIED ? SM_STATUS_ACCESS_DENIED
                                                                          : SM_STATUS_FILE_IO_ERROR;
        Abandon();
        return Failed(status, e);
    }
    work_.clear();
    Abandon();
    return SM_STATUS_SUCCESS;
}

}  // namespace vncmdutil
