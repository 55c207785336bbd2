// A local file written from the Kiv's data as it arrives: into a mkstemp
// file beside the target (mode 0600), synced and renamed into place by
// Commit, so that a failed or partial transfer leaves an earlier file as it
// was. A target that is a symbolic link or not a regular file is refused.
#pragma once

#include <cstddef>
#include <string>

namespace libkiv {

class LegacyLocalFile {
public:
    LegacyLocalFile() = default;
    ~LegacyLocalFile();   // an uncommitted file is removed
    LegacyLocalFile(const LegacyLocalFile&) = delete;
    LegacyLocalFile& operator=(const LegacyLocalFile&) = delete;

    // False (errno set) when no file can be made beside the target.
    bool Open(const char* target);
    // False on a short or failed write.
    bool Write(const void* data, size_t length);
    // Syncs and renames into place; false when that fails (the target is
    // then as it was).
    bool Commit();
    void Discard();

private:
    int fd_ = -1;
    std::string target_, temp_;
};

}  // namespace libkiv
