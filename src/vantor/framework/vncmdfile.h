// Every file a Vantor tool is told to open goes through here: it is opened
// once, without waiting (a FIFO or a device never holds the tool), judged by
// fstat on that descriptor and used through it to the end.
//
// - A file that is read (Use::Read, Use::Library) must be a regular file.
// - An output file (Use::Write, Use::Append) is a regular file, created when
//   missing, or a FIFO or character device that a reader holds open; a FIFO
//   without a reader, a directory or any other kind of node is refused.
// - A symbolic link whose own folder anyone may write to is never followed
//   (LinkRefused), wherever that folder is: someone else may have planted it.
#pragma once

#include <cstdio>
#include <string>

#include "platsvc.h"

namespace vncmdfile {

enum class Use {
    Read,            // a regular file, read
    Library,         // a regular file handed to the loader by ProcPath()
    Write,           // created or emptied as fopen "w" does
    WriteRegular,    // the same, but only ever a regular file
    Append,          // created when missing, written at its end
    AppendExisting,  // written at its end; must exist
};

// The reason of a refused link (the tools print it after the path).
inline constexpr const char kLinkReason[] = "a symbolic link in a shared folder is not followed";

// True when following path would follow a symbolic link whose own folder
// anyone may write to (a folder with the other-write or the sticky bit).
// Every link on the way is judged, those inside a link's target too.
bool LinkRefused(const char* path);

// One open file of the user's, closed when the object goes.
class UserFile {
public:
    UserFile() = default;
    ~UserFile();
    UserFile(UserFile&& other) noexcept;
    UserFile& operator=(UserFile&& other) noexcept;
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Why the open was refused: the system's error text or the rule that
    // refused it ("not a regular file", "no process reads from it", ...).
    const std::string& Reason() const { return reason_; }
    // The system's error number of a failed open (ENOENT: no such file), 0
    // when a rule refused the file.
    int Error() const { return error_; }
    // The descriptor's name under /proc/self/fd, for an interface that takes
    // a path (the library loader): it names this open file, whatever the
    // user's path names by then.
    std::string ProcPath() const;
    // A stream over the descriptor (the object lets go of it); none when
    // not opened or the stream cannot be made (the descriptor then closed).
    std::FILE* ReleaseStream(const char* mode);

private:
    friend UserFile Open(const char* path, Use use);
    int fd_ = -1;
    int error_ = 0;
    std::string reason_;
};

UserFile Open(const char* path, Use use);

// Open as a stream: "rb" for the read uses, "w" or "a" for the others.
// none when refused, the reason then in *pReason when that is given.
std::FILE* OpenStream(const char* path, Use use, std::string* pReason = nullptr);

// For a name the loader is to find: a name without '/' is searched for by
// the loader in its own folders and is handed over as it is; a path is
// opened as Use::Library and handed over by its descriptor's name.
class LibraryFile {
public:
    explicit LibraryFile(const char* nameOrPath);
    bool Usable() const { return usable_; }
    // What to hand to the loader (valid while the object lives).
    const char* LoaderName() const { return name_.c_str(); }
    const std::string& Reason() const { return file_.Reason(); }

private:
    UserFile file_;
    std::string name_;
    bool usable_ = false;
};

// The status that stands for a refused open: SM_STATUS_INI_FILE_NOT_FOUND
// (no such file), SM_STATUS_ACCESS_DENIED (a refused link or no right) or
// SM_STATUS_FILE_IO_ERROR (anything else).
s32 StatusOf(const UserFile& file);

// For a file that an interface opens by its name (the support library's
// INI writer replaces a file in one rename): 0 when the name leads to a
// regular file, or to nothing when mayBeMissing, by no refused link; else
// the status of StatusOf, the reason in *pWhy. The name is judged, not kept
// open.
s32 CheckByName(const char* path, bool mayBeMissing, std::string* pWhy);

// The support library's loaders, given a library as LibraryFile takes it:
// none (nothing handed to the loader) when a path names no regular file.
void* LibLoad(const char* nameOrPath);
void* FLibLinkToExportFN(const char* clientTag, const char* nameOrPath, const char* symbol);

}  // namespace vncmdfile
