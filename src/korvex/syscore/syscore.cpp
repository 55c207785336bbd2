// The controller interface record of the process: its start and stop for
// the object layer, and the firmware middleware wrappers.
#include "syscore.h"

#include <cstring>
#include <memory>
#include <new>

#include "kcspt.h"
#include "kivipmi.h"
#include "tracelog.h"

KivIpmi* g_pKivIpmi = nullptr;
uint8_t* g_pKivIpmiParams = nullptr;

// FwcoreInit allocates the block by the first constant and hands it to the controller layer, which
// counts on the second; the build stops if they drift apart.
static_assert(KIVIPMI_PARAMS_SIZE == kKivIpmiCallerBlockSize);

namespace {

// Turns an allocation failure into a null pointer, so that FwcoreInit can answer with a status
// instead of letting the exception out.
template <typename T>
std::unique_ptr<T> Allocate()
{
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<uint8_t[]> AllocateParams()
{
    try {
        return std::make_unique<uint8_t[]>(KIVIPMI_PARAMS_SIZE);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The operation of a pass-through slot, or null when the interface is not
// started or the slot is empty.
#define KCSPT_OP(name)                                                         \
    (g_pKivIpmi != nullptr && g_pKivIpmi->slot[KIVIPMI_SLOT_##name].op != nullptr \
         ? KIVIPMI_OP(g_pKivIpmi, name)                                        \
         : nullptr)

}  // namespace

// Must succeed before the slots are used. Both allocations are handed to the globals, which own
// them until FwcoreUninit.
SyscoreStatus FwcoreInit()
{
    // A record left by an earlier failed start is released first.
    if (g_pKivIpmi != nullptr || g_pKivIpmiParams != nullptr) {
        FwcoreUninit();
    }
    std::unique_ptr<KivIpmi> table = Allocate<KivIpmi>();
    if (table == nullptr) {
        return SYSCORE_NO_MEMORY;
    }
    // Published before the second allocation: if that one fails, the next FwcoreInit finds this
    // record and releases it.
    g_pKivIpmi = table.release();
    std::unique_ptr<uint8_t[]> params = AllocateParams();
    if (params == nullptr) {
        return SYSCORE_NO_MEMORY;
    }
    g_pKivIpmiParams = params.release();
    memset(g_pKivIpmiParams, 0, KIVIPMI_PARAMS_SIZE);
    // On failure both stay allocated: the process ends.
    return FwcoreMapStartStatus(KivIpmiInit(g_pKivIpmi, g_pKivIpmiParams));
}

SyscoreStatus FwcoreUninit()
{
    // Runs while the record and the parameter block still exist; the two unique_ptr objects free
    // them only when the function returns.
    KivIpmiUninit(g_pKivIpmi);
    std::unique_ptr<KivIpmi> table(g_pKivIpmi);
    g_pKivIpmi = nullptr;
    std::unique_ptr<uint8_t[]> params(g_pKivIpmiParams);
    g_pKivIpmiParams = nullptr;
    return SYSCORE_OK;
}

uint32_t KivMwCheckAvail()
{
    TraceLogMessage(TRACE_LEVEL_DEBUG,
                    "DEBUG: %s [%d]: Checking the Kiv Middleware Availablility\n", TRACE_FILE,
                    __LINE__);
    // Starts as "not available", so an operation that succeeds without setting it still gives 1.
    uint32_t available = 1;
    auto check = KCSPT_OP(KcsPtKivCheckMw);
    if (check == nullptr || check(g_pKivIpmi, &available) != KIVIPMI_SUCCESS) {
        return 1;
    }
    return available;
}

uint32_t KivMwProcessCmd(const char* command, char* reply, uint32_t replySize)
{
    // A size of 0 has to be refused, since replySize - 1 below would wrap round.
    if (command == nullptr || reply == nullptr || replySize == 0) {
        return KIVIPMI_INVALID_PARAMETER;
    }
    // Cleared before the slot is looked up, so a missing operation leaves an empty text and not
    // old content.
    memset(reply, 0, replySize);
    auto process = KCSPT_OP(KcsPtKivProcessCmd);
    if (process == nullptr) {
        return KIVIPMI_COMMAND_FAILED;
    }
    uint32_t status = process(g_pKivIpmi, command, reply, replySize);
    // The last byte is given up for the NUL: a 512-byte buffer yields at most 511 characters of
    // answer.
    reply[replySize - 1] = '\0';
    return status;
}

// The arguments go to the slot unchecked, and its status is returned unchanged.
uint32_t KcsPtSendFile(const uint8_t* data, uint8_t fileType, uint32_t length)
{
    auto transfer = KCSPT_OP(KcsPtKivTransferFile);
    return transfer != nullptr ? transfer(g_pKivIpmi, data, fileType, length)
                               : KIVIPMI_COMMAND_FAILED;
}

uint32_t KcsPtReceiveFile(uint8_t* buffer, uint8_t fileType, uint32_t size)
{
    if (buffer == nullptr || size == 0) {
        return KIVIPMI_INVALID_PARAMETER;
    }
    // As with a command reply, the buffer is blank even when there is no slot to call.
    memset(buffer, 0, size);
    auto receive = KCSPT_OP(KcsPtKivReceiveFile);
    if (receive == nullptr) {
        return KIVIPMI_COMMAND_FAILED;
    }
    uint32_t status = receive(g_pKivIpmi, buffer, fileType, size);
    buffer[size - 1] = 0;   // the content is text
    return status;
}

uint32_t KivMwSetDebug()
{
    // Unlike the other pass-through operations, this one takes no interface record, but the record
    // must still exist for its slot to be found.
    auto setDebug = KCSPT_OP(KcsPtSetDebug);
    return setDebug != nullptr ? setDebug() : KIVIPMI_COMMAND_FAILED;
}
