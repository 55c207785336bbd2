// OEM_QARN_PowerSupply: each power supply's record as text. Every getter but
// the number's reads the supply's record once through the controller layer.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "kivext_power.h"
#include "power.h"
#include "strlib.h"
#include "tracelog.h"
#include "util.h"

namespace {

// The status bits of a supply, bit 0 first (offsets 0 to 6 of the IPMI
// power-supply sensor type, then the Kiv's low-input bit).
constexpr std::array<const char*, 8> g_PsSensorStatus = {
    "Present",
    "PSU failure",
    "Predictive failure",
    "Input lost",
    "Input lost or out-of-range",
    "Input present but out-of-range",
    "Configuration error",
    "Low input voltage",
};

// Supplies are numbered from 1, so Valid refuses 0 as well as 9 and above.
constexpr uint8_t kFirstSupply = 1, kLastSupply = 8;
// Four bytes hold any uint8_t in decimal, "255" and its NUL. A smaller buffer is refused as a bad
// argument, although the numbers Valid admits need only two bytes.
constexpr uint16_t kIndexBuffer = 4;

// Hands the status back unchanged after logging it, so a failing check can log and return in one
// statement.
SyscoreStatus Fail(const char* file, int line, SyscoreStatus status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", file, line);
    return status;
}
// A macro, so that __LINE__ gives the place of the failing check and not a line inside Fail. A
// failure in ReadSlot logs the same line for every operation.
#define SUPPLY_FAIL(status) Fail(TRACE_FILE, __LINE__, (status))

// The text and its NUL must fit whole: "Absent" needs a size of 7, and with 6 nothing is written.
// The test also covers a size of 0. The NUL is added here because a string_view need not end in
// one.
SyscoreStatus Put(char* out, uint16_t size, std::string_view text) {
    if (text.size() >= size) return SUPPLY_FAIL(SYSCORE_NO_ROOM);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return SYSCORE_OK;
}

// Checks the pointer and the number but not the size, which is left to the function that writes
// the text.
bool Valid(uint8_t index, const char* out) { return out != nullptr && index >= kFirstSupply && index <= kLastSupply; }

// One field of the supply's record.
template <class Fn, class T>
SyscoreStatus ReadSlot(uint32_t slot, uint8_t index, T* value) {
    // The slot hands out a generic function pointer, and the cast below would accept any
    // signature. This stops the build when T is not the type the operation is declared to write.
    // It says nothing about how many elements are written, so a caller that passes an array must
    // make it long enough.
    static_assert(std::is_same_v<Fn, uint32_t (*)(KivIpmi*, uint8_t, T*)>, "the operation writes this type");
    KivIpmiSlotFn fn = SyscoreSlot(slot);
    // The null test must come before the call. An empty slot and a non-zero result both end as
    // SYSCORE_FAILED, so a caller cannot tell them apart.
    if (fn == nullptr || reinterpret_cast<Fn>(fn)(g_pKivIpmi, index, value) != 0)
        return SUPPLY_FAIL(SYSCORE_FAILED);
    return SYSCORE_OK;
}
// Takes the operation's name once for both its declared type and its slot number, so the two
// cannot drift apart.
#define SUPPLY_READ(name, index, value) ReadSlot<decltype(&::name)>(KIVIPMI_SLOT_##name, (index), (value))

// The largest value, 65535, gives "65535 W", which takes 8 of the 16 bytes with its NUL.
SyscoreStatus PutPower(char* out, uint16_t size, uint16_t watts) {
    char text[16];
    StrFormatBounded(text, sizeof text, "%d W", static_cast<int>(watts));
    return Put(out, size, text);
}

}  // namespace

SyscoreStatus PowerSupplyGetIndex(uint8_t index, char* out, uint16_t size) {
    if (!Valid(index, out) || size < kIndexBuffer) return SUPPLY_FAIL(SYSCORE_BAD_ARGUMENT);
    return Put(out, size, std::to_string(index));
}

// A numeric field of the supply's record in its text form.
#define SUPPLY_VALUE_GETTER(accessor, op, T, put)                                  \
    SyscoreStatus accessor(uint8_t index, char* out, uint16_t size) {              \
        if (!Valid(index, out)) return SUPPLY_FAIL(SYSCORE_BAD_ARGUMENT);          \
        T value = 0;                                                               \
        SyscoreStatus rc = SUPPLY_READ(op, index, &value);                         \
        return rc != SYSCORE_OK ? rc : put(out, size, value);                      \
    }

// These getters differ only in the operation and the function that forms the text: a value of 750
// becomes "750 W" through PutPower, while the current draw is widened to the uint32_t that
// PowerPutAmperes takes. That function runs only after a good read.
SUPPLY_VALUE_GETTER(PowerSupplyGetMaxInPow, getKivPowerSupplyMaxInPower, uint16_t, PutPower)
SUPPLY_VALUE_GETTER(PowerSupplyGetMaxOpPow, getKivPowerSupplyMaxOpPower, uint16_t, PutPower)
SUPPLY_VALUE_GETTER(PowerSupplyGetCurrentDraw, getKivPowerSupplyCurrDraw, uint16_t, PowerPutAmperes)

#undef SUPPLY_VALUE_GETTER

SyscoreStatus PowerSupplyGetPowStatus(uint8_t index, char* out, uint16_t size) {
    if (!Valid(index, out)) return SUPPLY_FAIL(SYSCORE_BAD_ARGUMENT);
    uint8_t bits = 0;
    SyscoreStatus rc = SUPPLY_READ(getKivPowerSupplyStatus, index, &bits);
    // Must come before the test for 0: bits starts as 0, so a failed read would otherwise be shown
    // as "Absent".
    if (rc != SYSCORE_OK) return rc;
    // A supply that answers with no bit set is not there.
    if (bits == 0) return Put(out, size, "Absent");
    std::string text;
    for (unsigned bit = 0; bit < g_PsSensorStatus.size(); ++bit) {
        // Names are joined in bit order with '|' between them: 0x09 has bits 0 and 3 set and gives
        // "Present|Input lost".
        if ((bits & (1u << bit)) == 0) continue;
        if (!text.empty()) text += '|';
        text += g_PsSensorStatus[bit];
    }
    return Put(out, size, text);
}

SyscoreStatus PowerSupplyGetFwVer(uint8_t index, char* out, uint16_t size) {
    if (!Valid(index, out)) return SUPPLY_FAIL(SYSCORE_BAD_ARGUMENT);
    uint8_t version[8] = {};
    SyscoreStatus rc = SUPPLY_READ(getKivPowerSupplyFwVer, index, version);
    if (rc != SYSCORE_OK) return rc;
    const char* text = reinterpret_cast<const char*>(version);
    // The version may fill all eight bytes and leave no NUL, so the length is bounded by the array
    // and not searched for beyond it.
    return Put(out, size, std::string_view(text, strnlen(text, sizeof version)));
}

SyscoreStatus PowerSupplyGetType(uint8_t index, char* out, uint16_t size) {
    if (!Valid(index, out)) return SUPPLY_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t type = 0;
    SyscoreStatus rc = SUPPLY_READ(getKivPowerSupplyType, index, &type);
    // The early return matters because type starts as 0, which would read as "AC" after a failed
    // call.
    if (rc != SYSCORE_OK) return rc;
    // A type the Kiv does not name writes nothing.
    if (type == 0) return Put(out, size, "AC");
    if (type == 1) return Put(out, size, "DC");
    return SYSCORE_OK;
}
