// Lists from comma-separated values, record locks on open files, and the
// file-access preparation behind the [VANCONF] "prepfileaccess" pseudo-key.
#include "internal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "faults.hpp"
#include "simstate.hpp"

namespace {

// Keep this a multiple of 1000: OSSuptLockFileByFD counts kLockPollUsec / 1000 ms per pause, and a
// value under 1000 would count as 0, so a positive timeout would never be reached.
constexpr useconds_t kLockPollUsec = 10000;

// Sets or, with F_UNLCK, drops a record lock on the whole file. On false, errno still holds the
// reason from fcntl, which OSSuptLockFileByFD reads. These locks belong to the process, so a
// second descriptor in the same process meets no conflict.
bool TryLock(int fd, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however far it grows
    while (fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

namespace platsvc {

s32 SimCall(std::string_view face, std::string_view op, const kivsim::kiv::Args& args) {
    return SimCallAnswer(face, op, args, SM_STATUS_SUCCESS);
}

s32 SimCallAnswer(std::string_view face, std::string_view op, const kivsim::kiv::Args& args, s32 answer) {
    s32 status = answer;
    {
        // The inner block ends the transaction before the request is logged.
        kivsim::kiv::Txn txn;
        if (const auto fault = kivsim::kiv::TakeFault(txn, op, args)) {
            if (fault->kind == "status") status = static_cast<s32>(fault->value);
            else if (fault->kind == "timeout") status = SM_STATUS_TIMEOUT;
            else status = SM_STATUS_GENERIC_FAILURE;
        }
    }
    kivsim::LogRequest(face, op, args, status);
    return status;
}

// Nothing on the machine changes: the request is logged and answered by
// the fault rules (kivctl fault add prepfileaccess status=10E).
bool HasRule(std::string_view op, std::string_view kind) {
    kivsim::kiv::Txn txn;
    for (const auto& r : kivsim::kiv::FaultRules(txn))
        if (r.op == op && r.kind == kind) return true;
    return false;
}

s32 PrepareFileAccess(const std::string& path) { return SimCall("platsvc", "prepfileaccess", {{"file", path}}); }

}  // namespace platsvc

extern "C" {

// Builds NUL-ended entries plus one closing NUL: "a, b,,c" gives "a\0b\0\0c\0\0" and a count of 4.
// An empty entry looks like the end of the list, so readers must go by the count. An empty text
// gives one empty entry.
astring* SMUTF8CSVToUTF8List(const astring* pCSV, u32* pCount) {
    if (pCSV == nullptr || pCount == nullptr) return nullptr;
    std::string block;
    u32 count = 0;
    std::string_view rest(pCSV);
    while (true) {
        const size_t comma = rest.find(',');
        block += platsvc::Trim(rest.substr(0, comma));
        block += '\0';
        ++count;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    block += '\0';
    auto* out = static_cast<astring*>(SMAllocMem(block.size()));
    // *pCount is left untouched on failure.
    if (out == nullptr) return nullptr;
    std::memcpy(out, block.data(), block.size());
    *pCount = count;
    return out;
}

s32 OSSuptLockFileByFD(s32 fd, booln exclusive, s32 msecs) {
    if (fd < 0) return SM_STATUS_BAD_PARAMETER;
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    // Tested before the negative check, so the infinite constant passes whatever its sign.
    if (msecs == SM_WAIT_MSECS_INFINITE) return TryLock(fd, type, true) ? SM_STATUS_SUCCESS : SM_STATUS_FILE_LOCK_FAILED;
    if (msecs < 0) return SM_STATUS_BAD_PARAMETER;
    // Counts pauses, not clock time: 25 ms means tries at 0, 10, 20 and 30, then a timeout; 0
    // means a single try.
    for (s64 waited = 0;; waited += kLockPollUsec / 1000) {
        if (TryLock(fd, type, false)) return SM_STATUS_SUCCESS;
        // POSIX allows either errno for a lock held by another process; anything else won't clear
        // by waiting.
        if (errno != EACCES && errno != EAGAIN) return SM_STATUS_FILE_LOCK_FAILED;
        if (waited >= msecs) return SM_STATUS_TIMEOUT;
        usleep(kLockPollUsec);
    }
}

s32 OSSuptUnLockFileByFD(s32 fd) {
    if (fd < 0) return SM_STATUS_BAD_PARAMETER;
    return TryLock(fd, F_UNLCK, false) ? SM_STATUS_SUCCESS : SM_STATUS_FILE_LOCK_FAILED;
}

}  // extern "C"
