// prepfileaccess: has the support library prepare the files of a directory
// for access by the Vantor's components; deviceevt: appends one device event
// to the device-event log.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "vanconf.hpp"

namespace {

// Implements two separate commands: one walks a directory and has chosen files prepared through a
// library read, the other appends a line to an existing event log. The first handles a named file
// ahead of the directory scan, counts successes in a shared total and stops at the first failure.
// The second checks its text completely before opening the log, then locks, writes, flushes and
// unlocks in that order.
constexpr size_t kFilePathSize = 256;    // path of one file, NUL included
constexpr size_t kEventLogPathSize = 275;
// Counts the event text alone, without the newline added on writing.
constexpr size_t kMaxEventLen = 254;
constexpr s32 kEventLockWaitMsecs = 30000;

const VNCmdParamRow kPrepRows[] = {
    {"dirpath", SM_VT_ASTRING, "(required) absolute path of directory that contains files"},
    {"fileext", SM_VT_ASTRING, "(optional) extension of files to prepare"},
    {"filename", SM_VT_ASTRING, "(optional) name of specific file to prepare"},
};
const VNCmdHelpRecord kPrepHelp = {
    "Prepare files in specified directory for access",
    "The files in the specified directory are prepared for proper access by\n"
    "Vantor components.  If a file extension is specified, files with\n"
    "with that extension are prepared.  If a file name is specified, that specific\n"
    "file is prepared.  Both file extension and file name can be specified.  If\n"
    "both are specifed, the union of the files is prepared.  If no file extension\n"
    "or file name is specified, all files in the directory are prepared.",
    kPrepRows, 3};

const VNCmdParamRow kDeviceEvtRows[] = {{"evtdata", SM_VT_ASTRING, "Event data"}};
const VNCmdHelpRecord kDeviceEvtHelp = {"Handles device event", "None.", kDeviceEvtRows, 1};

// A present parameter must not be empty; false (message printed) when it is.
bool NonEmpty(VNCmdControl* pCtl, const astring* value, const char* message) {
    // A null value fails as well, so callers test optional parameters for null first and call this
    // only for those that were given.
    if (value != nullptr && *value != '\0') return true;
    VNCmdErrf(pCtl, "%s", message);
    return false;
}

// Prepares one file: 0 prepared, 270 no rights, 11 failure. A path that does
// not fit is never prepared cut.
s32 PrepareFile(const std::string& dir, const char* name) {
    std::string path = dir;
    // Both "/data" and "/data/" lead to "/data/a.ini" for the name "a.ini".
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    // The size leaves out the NUL, so 255 characters still fit and 256 are refused.
    if (path.size() >= kFilePathSize) return SM_STATUS_GENERIC_FAILURE;
    u32 value = 0;
    const u32 dflt = 0;
    u32 size = sizeof value;
    // The value read is discarded; only the status matters. Access denied and generic failure are
    // passed on, while any other status, such as one for an absent key, counts as prepared.
    const s32 st = SMReadINIPathFileValue(SM_INI_SECTION_VANCONF, SM_INI_KEY_PREPFILEACCESS, SM_INI_TYPE_U32, &value,
                                          &size, &dflt, sizeof dflt, path.c_str(), TRUE);
    if (st == SM_STATUS_ACCESS_DENIED || st == SM_STATUS_GENERIC_FAILURE) return st;
    return SM_STATUS_SUCCESS;
}

bool IsRegularFile(int dirFd, const dirent* entry) {
    if (entry->d_type == DT_REG) return true;
    // Some file systems do not report the type in the directory entry, and only then is the extra
    // fstatat made. It does not follow links, so a symbolic link is refused on both routes.
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Compares what follows the last dot, with case. "a.tar.gz" matches "gz" but not "tar.gz", an
// extension given as ".gz" matches nothing, and a name without a dot never matches.
bool HasExtension(const char* name, const char* ext) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && std::strcmp(dot + 1, ext) == 0;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// With neither name nor extension all regular files are taken; with both, the named file and those
// with the extension. The scan does not descend into subdirectories.
s32 CmdPrepFileAccess(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kPrepHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kPrepHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* dirPath = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "dirpath", TRUE);
    const astring* fileExt = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "fileext", TRUE);
    const astring* fileName = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "filename", TRUE);
    if (!NonEmpty(pCtl, dirPath, "Error! dirpath value not specified\n") ||
        (fileExt != nullptr && !NonEmpty(pCtl, fileExt, "Error! fileext value not specified\n")) ||
        (fileName != nullptr && !NonEmpty(pCtl, fileName, "Error! filename value not specified\n")))
        return SM_STATUS_BAD_PARAMETER;

    // file-open: a directory only (O_DIRECTORY), which never holds the caller
    const std::unique_ptr<DIR, DirCloser> dir(opendir(dirPath));
    if (!dir) {
        // Copied at once, because later library calls may change errno.
        const int e = errno;
        if (e == ENOENT) {
            VNCmdErrf(pCtl, "Error! Directory not found\n");
            return SM_STATUS_NOT_FOUND;
        }
        if (e == EACCES) {
            VNCmdErrf(pCtl, "Error! Directory access denied\n");
            return SM_STATUS_ACCESS_DENIED;
        }
        VNCmdErrf(pCtl, "Error! Failed to open directory\n");
        return VNCMD_STATUS_FAILURE;
    }
    u32 prepared = 0;
    s32 st = SM_STATUS_SUCCESS;
    // A named file that is not there is not prepared, and the command fails
    // once the others are done.
    bool missing = false;
    if (fileName != nullptr) {
        struct stat named {};
        // A path that does not fit is not reported as missing; it goes on to PrepareFile, which
        // refuses it by length.
        const bool fits = std::strlen(dirPath) + 1 + std::strlen(fileName) < kFilePathSize;
        // The name itself is examined without following links, so a dangling link counts as
        // present. Errors other than ENOENT also leave missing false and let PrepareFile decide.
        missing = fits && fstatat(dirfd(dir.get()), fileName, &named, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        if (missing) VNCmdErrf(pCtl, "Error! File not found: %s\n", fileName);
        else st = PrepareFile(dirPath, fileName);
        if (!missing && st == SM_STATUS_SUCCESS) ++prepared;
    }
    // A failure on the named file skips the scan entirely, while a missing one leaves st at
    // success and lets it run.
    while (st == SM_STATUS_SUCCESS) {
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        if (!IsRegularFile(dirfd(dir.get()), entry)) continue;
        // The named file was already dealt with above; without this test it would be prepared and
        // counted twice when its extension matches too.
        if (fileName != nullptr && std::strcmp(entry->d_name, fileName) == 0) continue;
        // An extension decides alone when given. Without one, files are wanted only if no name was
        // given either, so a name on its own adds nothing from the scan.
        const bool wanted = fileExt != nullptr ? HasExtension(entry->d_name, fileExt) : fileName == nullptr;
        if (!wanted) continue;
        st = PrepareFile(dirPath, entry->d_name);
        if (st == SM_STATUS_SUCCESS) ++prepared;
    }
    if (st == SM_STATUS_ACCESS_DENIED) {
        VNCmdErrf(pCtl, "Error! User has insufficient rights\n");
        return st;
    }
    if (st != SM_STATUS_SUCCESS) {
        VNCmdErrf(pCtl, "Error! Failed to complete command\n");
        return st;
    }
    // Printed for a missing named file too, with the count of the others, before the not-found
    // status is returned.
    VNCmdOutf(pCtl, "%u file%s processed\n", prepared, prepared == 1 ? "" : "s");
    return missing ? SM_STATUS_NOT_FOUND : SM_STATUS_SUCCESS;
}

// One event, one line: a control character in the data would break the
// log's lines and is refused.
s32 CmdDeviceEvt(VNCmdControl* pCtl, s32 n, astring** pp) {
    if (VNCmdPrintHelpCmdParamList(pCtl, &kDeviceEvtHelp)) return 0;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &kDeviceEvtHelp)) return SM_STATUS_BAD_PARAMETER;
    const astring* data = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "evtdata", TRUE);
    // The scan stops after 255 bytes however long the text is: 254 bytes are accepted, 255 are
    // refused.
    if (data == nullptr || *data == '\0' || strnlen(data, kMaxEventLen + 1) > kMaxEventLen)
        return SM_STATUS_BAD_PARAMETER;
    for (const char* c = data; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return SM_STATUS_BAD_PARAMETER;

    char path[kEventLogPathSize];
    u32 size = sizeof path;
    const s32 st = SMGetPathByProductIDandType(SM_PRODUCT_ID_VANTOR, SM_PATH_TYPE_VDAT, path, &size);
    if (st != SM_STATUS_SUCCESS) return st;
    const size_t used = std::strlen(path);
    const int more = std::snprintf(path + used, sizeof path - used, "/log/deviceadd.evt");
    // snprintf returns the length it wanted without the NUL, so a result equal to the room left is
    // already a cut path. The suffix has 18 characters, so a folder of 256 just fits into the 275
    // bytes.
    if (more < 0 || static_cast<size_t>(more) >= sizeof path - used) return SM_STATUS_DATA_OVERRUN;

    // Never created here: the log must already be there.
    vncmdfile::UserFile log = vncmdfile::Open(path, vncmdfile::Use::AppendExisting);
    if (!log.Opened()) return log.Error() == ENOENT ? SM_STATUS_NOT_FOUND : SM_STATUS_FILE_IO_ERROR;
    // Taken before ReleaseStream hands the file over to the stream; the lock calls below still
    // need the descriptor, which stays valid while file is open.
    const int fd = log.Fd();
    const std::unique_ptr<FILE, FileCloser> file(log.ReleaseStream("a"));
    if (!file) return SM_STATUS_FILE_IO_ERROR;
    // Instances started by several device events at once wait for each
    // other, each for a bounded time.
    if (OSSuptLockFileByFD(fd, TRUE, kEventLockWaitMsecs) != SM_STATUS_SUCCESS) return SM_STATUS_FILE_LOCK_FAILED;
    // The flush must come before the unlock. Otherwise the buffered line would go out only when
    // the stream closes, after another instance could have taken the lock.
    const bool written = std::fprintf(file.get(), "%s\n", data) > 0 && std::fflush(file.get()) == 0;
    OSSuptUnLockFileByFD(fd);
    return written ? SM_STATUS_SUCCESS : SM_STATUS_FILE_IO_ERROR;
}
