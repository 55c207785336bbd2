// Runs a program in a mount namespace of its own, with private directories
// in place of /var/run (the pid file of local korvex) and /var/tmp (the
// stand-alone marker), optionally as another user:
//   front_nsrun [--uid N] RUNDIR VARTMPDIR PROGRAM ARGS...
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "front_nsrun: %s: %s\n", what, std::strerror(errno));
    return 125;
}

}  // namespace

int main(int argc, char** argv)
{
    int i = 1;
    long uid = -1;
    if (argc > 2 && std::strcmp(argv[1], "--uid") == 0) {
        uid = std::strtol(argv[2], nullptr, 10);
        i = 3;
    }
    if (argc - i < 3) {
        std::fprintf(stderr, "usage: front_nsrun [--uid N] RUNDIR VARTMPDIR PROGRAM ARGS...\n");
        return 125;
    }
    if (unshare(CLONE_NEWNS) != 0) return Fail("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Fail("make / private");
    if (mount(argv[i], "/var/run", nullptr, MS_BIND, nullptr) != 0) return Fail("bind /var/run");
    if (mount(argv[i + 1], "/var/tmp", nullptr, MS_BIND, nullptr) != 0) return Fail("bind /var/tmp");
    if (uid >= 0) {
        if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
            setuid(static_cast<uid_t>(uid)) != 0)
            return Fail("drop to the user");
    }
    execv(argv[i + 2], argv + i + 2);
    return Fail("exec");
}
