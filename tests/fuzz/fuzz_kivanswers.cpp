// What the object layer answers the controller's action subcommands: the
// firmware update's status list and the SD card's partition rows (count in
// the answer, rows in the method memory). The first byte picks the method
// status; the rest is split between the two answers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kivmethod.h"
#include "korvexxt.h"
#include "output.h"

// The remote path in the library asks for the legacy path, which this
// program does not reach.
const korvexxtInterface* korvexxtGetInterface(int) { return nullptr; }

namespace {

const uint8_t* g_data;
size_t g_size;
uint32_t g_methodStatus;

CIM_STATUS Invoke(ObjMgrHandle*, const char*, const char* method, const char*, uint32_t size, char* out,
                  uint32_t* methodStatus, const ObjMgrMethodMemory* memory)
{
    *methodStatus = g_methodStatus;
    const size_t half = g_size / 2;
    if (std::strcmp(method, "NorbalPartitionStatusAll") == 0) {
        // The count into the answer, the rows into the method memory, each
        // within its size.
        std::memcpy(out, g_data, std::min<size_t>(half, size));
        if (memory != nullptr && memory->data != nullptr)
            std::memcpy(memory->data, g_data + half, std::min<size_t>(g_size - half, memory->size));
        return CIM_OK;
    }
    std::memcpy(out, g_data, std::min<size_t>(g_size, size));
    return CIM_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    g_methodStatus = data[0] & 0x0F;
    g_data = data + 1;
    g_size = size - 1;
    static ClientInterfaceTable table{};
    table.invokeMethod = Invoke;
    KorvexExecutionContext context{};
    context.clientInterface = &table;
    static char sink[KORVEX_PRINT_BUFFER_SIZE];
    KorvexSetOutputBuffer(sink, sizeof sink);
    uint32_t state = 0, percent = 0;
    char text[64];
    KorvexFwupdateGetStatus(&context, &state, &percent, text, sizeof text);
    bool busy = false;
    KorvexNorbalBusy(&context, (data[0] & 0x10) != 0, &busy);
    return 0;
}
