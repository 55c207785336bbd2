// A file fetched from the Kiv, written as it arrives into a mkstemp file
// beside the target (mode 0600) and renamed into place only when the whole
// transfer is in: a failed or partial fetch leaves an earlier file as it was.
// Only a regular file (or a path not there yet) is replaced, never a link.
#pragma once

#include <cstddef>
#include <string>

namespace libkiv {

class FetchFile {
public:
    FetchFile() = default;
    ~FetchFile() { Discard(); }
    FetchFile(const FetchFile&) = delete;
    FetchFile& operator=(const FetchFile&) = delete;

    // false (errno set) when the target is a link or no regular file, or
    // no file can be made beside it.
    bool Open(const char* target);
    // false unless every byte was written.
    bool Write(const void* data, size_t length);
    // Syncs, closes and renames the file into place; false (and the file
    // gone) on any failure.
    bool Commit();
    // Drops the file written so far.
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::string target_, temp_;
    int fd_ = -1;
};

}  // namespace libkiv
