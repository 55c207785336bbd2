/*
 * Keeps the simulated platform's state as small files in one directory and lets threads and
 * processes take turns at it. The directory is chosen once, and the paths used here are built from
 * it. StateLock pairs an in-process mutex with a file lock, while the read, write and log helpers
 * take no lock themselves, so a caller that reads, changes and writes back must hold a StateLock
 * throughout. Writers replace a state file by rename, and the request log only grows.
 */
#include "simstate.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace kivsim {

namespace {
// Kept in a trivially destructible buffer: stand-in libraries write their
// state from destructors at process exit, after function-local std::string
// objects would already be gone.
char g_stateDir[4096];
std::once_flag g_stateDirOnce;
}  // namespace

std::string StateDir() {
    // The environment is read at the first call only; a later change of KIVSIM_STATE has no effect
    // in this process.
    std::call_once(g_stateDirOnce, [] {
        const char* env = std::getenv("KIVSIM_STATE");
        std::string d = (env && *env) ? env : "/var/lib/kivsim";
        if (d.size() >= sizeof g_stateDir) d = "/var/lib/kivsim";
        // mkdir -p with mode 0700 for the levels we create.
        std::string partial;
        // For "/a/b" the slash at index 0 finds partial empty and creates nothing, the slash at 2
        // creates "/a", and the end of the string creates "/a/b". Levels that exist already make
        // mkdir fail, which is ignored, and keep their mode.
        for (size_t i = 0; i <= d.size(); ++i) {
            if (i == d.size() || d[i] == '/') {
                if (!partial.empty()) mkdir(partial.c_str(), 0700);
            }
            if (i < d.size()) partial.push_back(d[i]);
        }
        d.copy(g_stateDir, d.size());
        g_stateDir[d.size()] = '\0';
    });
    return g_stateDir;
}

std::string StatePath(std::string_view name) {
    return StateDir() + "/" + std::string(name);
}

namespace {
std::recursive_mutex g_lockMutex;
thread_local int g_lockDepth = 0;
int g_lockFd = -1;
}  // namespace

StateLock::StateLock() {
    g_lockMutex.lock();
    // The depth is counted because flock belongs to the open file: a nested lock that opened the
    // file again would wait for its own thread forever.
    if (g_lockDepth++ == 0) {
        g_lockFd = open(StatePath("lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (g_lockFd >= 0) {
            while (flock(g_lockFd, LOCK_EX) != 0 && errno == EINTR) {}
        }
    }
}

StateLock::~StateLock() {
    // The file lock goes before the mutex, so g_lockFd is never touched without the mutex held.
    if (--g_lockDepth == 0 && g_lockFd >= 0) {
        flock(g_lockFd, LOCK_UN);
        close(g_lockFd);
        g_lockFd = -1;
    }
    g_lockMutex.unlock();
}

std::optional<std::string> ReadStateFile(std::string_view name) {
    int fd = open(StatePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A file that cannot be opened gives nullopt, while an empty file gives an empty string.
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) { out.append(buf, static_cast<size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    return out;
}

bool WriteStateFile(std::string_view name, std::string_view content) {
    std::string tmpl = StatePath(std::string(name) + ".XXXXXX");
    std::string buf = tmpl;
    // mkstemp writes the chosen name into buf, which the clean-up and the rename below rely on.
    int fd = mkstemp(buf.data());
    if (fd < 0) return false;
    fchmod(fd, 0600);
    size_t off = 0;
    while (off < content.size()) {
        ssize_t n = write(fd, content.data() + off, content.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { close(fd); unlink(buf.c_str()); return false; }
        off += static_cast<size_t>(n);
    }
    close(fd);
    if (rename(buf.c_str(), StatePath(name).c_str()) != 0) { unlink(buf.c_str()); return false; }
    return true;
}

std::string JsonEscape(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

void LogRequest(std::string_view face, std::string_view op,
                const std::vector<std::pair<std::string, std::string>>& args,
                long status) {
    std::string line = "{\"face\":\"" + JsonEscape(face) + "\",\"op\":\"" + JsonEscape(op) + "\",\"args\":{";
    bool first = true;
    for (const auto& [k, v] : args) {
        if (!first) line += ",";
        first = false;
        line.append("\"").append(JsonEscape(k)).append("\":\"").append(JsonEscape(v)).append("\"");
    }
    line += "},\"status\":" + std::to_string(status) + "}\n";
    int fd = open(StatePath("requests.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // One write per line: O_APPEND keeps concurrent writers' lines whole.
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

std::string HexBytes(const void* data, size_t len) {
    static const char* hex = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(len * 2);
    for (size_t i = 0; i < len; ++i) {
        out += hex[p[i] >> 4];
        out += hex[p[i] & 15];
    }
    return out;
}

}  // namespace kivsim
