// A folder that refuses every write, also to the superuser: a tmpfs mounted
// read-only in a mount namespace of this test process (the programs it runs
// inherit the namespace), unmounted again when the folder goes.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "proc.hpp"

namespace honesttest {

class ReadOnlyFolder {
public:
    // `dir` becomes such a folder holding the file `name` with `content`.
    ReadOnlyFolder(std::string dir, const std::string& name, const std::string& content) : dir_(std::move(dir))
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        if (mkdir(dir_.c_str(), 0700) != 0 || mount("none", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        mounted_ = true;
        testsupport::WriteFile(dir_ + "/" + name, content);
        ready_ = mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ready() const { return ready_; }

private:
    std::string dir_;
    bool mounted_ = false, ready_ = false;
};

}  // namespace honesttest
