// A network namespace of the test process's own (with its loopback up), so
// that services on fixed ports (FTP on 21) of any 127.x address can be
// started by each test without meeting another's. Needs the superuser.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace legacytest {

inline bool PrivateNetwork()
{
    static int done = 0;   // 1 ok, -1 failed
    if (done) return done > 0;
    done = -1;
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    if (ok) done = 1;
    return ok;
}

}  // namespace legacytest
