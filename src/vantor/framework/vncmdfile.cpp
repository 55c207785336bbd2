// The one open of a file a Vantor tool is told to use.
#include "vncmdfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

namespace vncmdfile {

namespace {

constexpr int kMaxLinkHops = 40;    // as the kernel's own limit
constexpr int kMaxCreateTries = 4;  // a name that comes and goes meanwhile

// Empty names are skipped, so "/a//b/" gives a and b. The leading slash is lost, so the caller
// must look at the first character to tell an absolute path.
std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.emplace_back(path, at, slash - at);
        at = slash + 1;
    }
    return parts;
}

// Mode 1777 or 0777 counts as shared; 0755 and 0775 do not. A folder that can't be examined counts
// as not shared, and the open then reports the trouble.
bool SharedFolder(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
}

// The folder that holds the last name of path, as the path names it.
std::string FolderOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/tmp/x/" gives "/tmp", "/x" gives "/" and a bare "x" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string SystemText(int e) { return std::strerror(e); }

// The reason of a failed open of path: a FIFO opened for writing without
// waiting answers ENXIO when no process has it open for reading.
std::string OpenFailureText(const char* path, int e) {
    struct stat st {};
    if (e == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) return "no process has it open for reading";
    return SystemText(e);
}

bool ModeFits(mode_t mode, Use use) {
    switch (use) {
    case Use::Read:
    case Use::Library:
    case Use::WriteRegular: return S_ISREG(mode);
    // The output uses that are not limited to regular files end here. Directories, sockets and
    // block devices are refused for every use.
    default: return S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode);
    }
}

}  // namespace

bool LinkRefused(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    // The folder reached so far holds no link: "" is the root.
    std::string dir = path[0] == '/' ? "" : ".";
    // Names still to be walked. The target of a link is put in front of them, so links inside
    // targets are judged by the same loop.
    std::deque<std::string> rest = Components(path);
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".") continue;
        const std::string next = dir + "/" + name;
        if (name == "..") {
            // The ".." is kept in the path and left to the kernel. As dir holds no link, it leads
            // to the real parent.
            dir = next;
            continue;
        }
        struct stat st {};
        // A missing or unreadable name is no refusal; the open that follows gives the proper
        // error.
        if (lstat(next.c_str(), &st) != 0) return false;  // nothing more to follow
        if (!S_ISLNK(st.st_mode)) {
            dir = next;
            continue;
        }
        // The folder that holds the link is judged before its target is read; an empty dir stands
        // for the root.
        if (SharedFolder(dir.empty() ? "/" : dir)) return true;
        if (++hops > kMaxLinkHops) return false;  // the open reports the loop
        char target[PATH_MAX];
        // readlink writes no NUL, so one byte is kept free for it.
        const ssize_t len = readlink(next.c_str(), target, sizeof target - 1);
        if (len <= 0) return false;
        target[len] = '\0';
        std::deque<std::string> inner = Components(target);
        // With "/a/l/f" and l pointing to "../b", rest turns from f into .., b, f while dir stays
        // "/a". An absolute target restarts from the root instead.
        rest.insert(rest.begin(), inner.begin(), inner.end());
        if (target[0] == '/') dir.clear();
    }
    return false;
}

UserFile::~UserFile() {
    if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so the descriptor has one owner and is closed once.
UserFile::UserFile(UserFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), reason_(std::move(other.reason_)) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        reason_ = std::move(other.reason_);
    }
    return *this;
}

// The name holds only while this object keeps the descriptor open; after a close the number may
// stand for another file.
std::string UserFile::ProcPath() const {
    return fd_ >= 0 ? "/proc/self/fd/" + std::to_string(fd_) : std::string();
}

// Hands the descriptor to the stream, whose fclose then closes it. The object ends up not opened
// either way. The mode must suit the access the file was opened with.
std::FILE* UserFile::ReleaseStream(const char* mode) {
    if (fd_ < 0) return nullptr;
    std::FILE* f = fdopen(fd_, mode);
    if (f == nullptr) {
        // Read before the close, which may change errno.
        reason_ = SystemText(errno);
        close(fd_);
    }
    fd_ = -1;
    return f;
}

// Checks the path for links, opens without waiting, judges the open descriptor, empties the file
// if asked and only then restores blocking mode. fd_ is set at the very end, so each earlier
// return closes fd itself and hands back a file that is not opened.
UserFile Open(const char* path, Use use) {
    UserFile file;
    if (path == nullptr || *path == '\0') {
        file.error_ = ENOENT;
        file.reason_ = SystemText(ENOENT);
        return file;
    }
    if (LinkRefused(path)) {
        file.reason_ = kLinkReason;
        return file;
    }
    const bool reading = use == Use::Read || use == Use::Library;
    // O_NONBLOCK keeps a FIFO from holding up the open, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. O_TRUNC is left out because nothing may be emptied before
    // fstat has judged it.
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    flags |= reading ? O_RDONLY : O_WRONLY;
    if (use == Use::Append || use == Use::AppendExisting) flags |= O_APPEND;
    // In a shared folder a link may appear after the check: never follow it.
    if (SharedFolder(FolderOf(path))) flags |= O_NOFOLLOW;
    const bool mayCreate = use == Use::Write || use == Use::WriteRegular || use == Use::Append;

    int fd = -1;
    bool created = false;
    // An existing file is tried first, then an exclusive create. EEXIST means the name appeared
    // between the two calls, so the next round opens it as an existing file; after four rounds the
    // last error is reported.
    for (int tries = 0; fd < 0 && tries < kMaxCreateTries; ++tries) {
        fd = open(path, flags);
        if (fd >= 0 || errno != ENOENT || !mayCreate) break;
        // A new file: O_EXCL never follows a link that appeared meanwhile.
        fd = open(path, flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        file.error_ = errno;
        file.reason_ = (errno == ELOOP && (flags & O_NOFOLLOW) != 0) ? std::string(kLinkReason)
                                                                     : OpenFailureText(path, errno);
        return file;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file judged is the one used even if the name is
    // replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        file.reason_ = SystemText(errno);
        close(fd);
        return file;
    }
    if (!ModeFits(st.st_mode, use)) {
        file.reason_ = S_ISDIR(st.st_mode) ? SystemText(EISDIR) : "not a regular file";
        close(fd);
        return file;
    }
    // Emptied only now that it is known to be a regular file of ours to write.
    if ((use == Use::Write || use == Use::WriteRegular) && S_ISREG(st.st_mode) && !created && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        file.reason_ = SystemText(errno);
        close(fd);
        return file;
    }
    // Later reads and writes must wait as usual. Starting from the current flags keeps O_APPEND.
    const int current = fcntl(fd, F_GETFL);
    if (current < 0 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) {
        file.reason_ = SystemText(errno);
        close(fd);
        return file;
    }
    file.fd_ = fd;
    return file;
}

std::FILE* OpenStream(const char* path, Use use, std::string* pReason) {
    UserFile file = Open(path, use);
    // fdopen with "w" does not truncate; Open has already emptied the file.
    const char* mode = (use == Use::Read || use == Use::Library) ? "rb"
                       : use == Use::Write || use == Use::WriteRegular ? "w"
                                                                  : "a";
    std::FILE* f = file.ReleaseStream(mode);
    if (f == nullptr && pReason != nullptr) *pReason = file.Reason();
    return f;
}

// Stays unusable for a null or empty name and for a path that Open refuses.
LibraryFile::LibraryFile(const char* nameOrPath) {
    if (nameOrPath == nullptr || *nameOrPath == '\0') return;
    if (std::strchr(nameOrPath, '/') == nullptr) {
        name_ = nameOrPath;
        usable_ = true;
        return;
    }
    file_ = Open(nameOrPath, Use::Library);
    if (!file_.Opened()) return;
    // file_ stays open as a member, which keeps this name valid for the object's life.
    name_ = file_.ProcPath();
    usable_ = true;
}

s32 StatusOf(const UserFile& file) {
    if (file.Opened()) return SM_STATUS_SUCCESS;
    if (file.Error() == ENOENT || file.Error() == ENOTDIR) return SM_STATUS_INI_FILE_NOT_FOUND;
    // A link refused before the open leaves Error() at 0, so it is recognised by its reason.
    if (file.Error() == EACCES || file.Error() == EPERM || file.Reason() == kLinkReason) return SM_STATUS_ACCESS_DENIED;
    return SM_STATUS_FILE_IO_ERROR;
}

s32 CheckByName(const char* path, bool mayBeMissing, std::string* pWhy) {
    if (LinkRefused(path)) {
        if (pWhy != nullptr) *pWhy = kLinkReason;
        return SM_STATUS_ACCESS_DENIED;
    }
    struct stat st {};
    // lstat sees the link itself, so a link with a missing target doesn't pass as a missing file;
    // Open then fails on it with ENOENT.
    if (path != nullptr && mayBeMissing && lstat(path, &st) != 0 && errno == ENOENT) return SM_STATUS_SUCCESS;
    const UserFile file = Open(path, Use::Read);
    if (!file.Opened() && pWhy != nullptr) *pWhy = file.Reason();
    return StatusOf(file);
}

// The object outlives the loader's call, so the descriptor's name is valid throughout it; the
// descriptor is closed on return.
void* LibLoad(const char* nameOrPath) {
    const LibraryFile lib(nameOrPath);
    return lib.Usable() ? SMLibLoad(lib.LoaderName()) : nullptr;
}

void* FLibLinkToExportFN(const char* clientTag, const char* nameOrPath, const char* symbol) {
    const LibraryFile lib(nameOrPath);
    return lib.Usable() ? SMFLibLinkToExportFN(clientTag, lib.LoaderName(), symbol) : nullptr;
}

}  // namespace vncmdfile
