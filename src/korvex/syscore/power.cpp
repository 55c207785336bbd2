// OEM_QARN_POWER: the power readings, history, totals and cap of the server
// as text. Each accessor calls one power operation of the controller layer
// (the cap percentage and the range reads excepted) and formats its value.
#include "power.h"

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "kivext_power.h"
#include "strlib.h"
#include "tracelog.h"
#include "util.h"

namespace {

constexpr double kBtuPerWatt = 3.413;
constexpr float kHalf = 0.5f;
constexpr float kHundred = 100.0f;
constexpr double kTenth = 0.1;
// One character and its NUL, enough for "0" or "1".
constexpr uint16_t kMinTextBuffer = 2;
// A cap travels as 16 bits; the two end values, 0 and 65535, are never sent.
constexpr int64_t kLowestCap = 1, kHighestCap = 65534;

// The middleware lines of the PCIe allocation.
constexpr const char* kPcieRead = "korvex getconfig -g cfgServerPower -o cfgServerPowerPCIeAllocation";
constexpr const char* kPcieWrite = "korvex config -g cfgServerPower -o cfgServerPowerPCIeAllocation";

// Logs the failure and hands the status back, so a caller can log and return in one expression.
// POWER_FAIL supplies the file and line of the place that failed.
SyscoreStatus Fail(const char* file, int line, SyscoreStatus status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", file, line);
    return status;
}
#define POWER_FAIL(status) Fail(TRACE_FILE, __LINE__, (status))

// The whole text or nothing.
SyscoreStatus Put(char* out, uint16_t size, const char* text) {
    // A text of 15 characters needs a size of 16. On failure out is left untouched, so a caller
    // never sees a cut-off reading.
    if (std::strlen(text) >= size) return POWER_FAIL(SYSCORE_NO_ROOM);
    std::memcpy(out, text, std::strlen(text) + 1);
    return SYSCORE_OK;
}

// Shows a reading in both units: 100 W gives "100 AC W | 341 Btu/hr".
SyscoreStatus PutWatts(char* out, uint16_t size, uint32_t watts) {
    char text[64];
    StrFormatBounded(text, sizeof text, "%d AC W | %d Btu/hr", static_cast<int>(watts),
                     Watt2Btu(static_cast<float>(watts)));
    return Put(out, size, text);
}

// The date of a time stamp: seconds since 1970 as an unsigned number, so
// stamps past 2038 stay after 2038.
SyscoreStatus PutDate(char* out, uint16_t size, uint32_t seconds) {
    const time_t when = static_cast<time_t>(seconds);
    struct tm utc {};
    // asctime_r takes no size and needs at least 26 bytes. The time is shown in UTC, so a stamp of
    // 0 reads "Thu Jan  1 00:00:00 1970".
    char text[64] = {};
    if (gmtime_r(&when, &utc) == nullptr || asctime_r(&utc, text) == nullptr) return POWER_FAIL(SYSCORE_CONVERSION);
    size_t n = std::strlen(text);
    // asctime_r ends its text with a newline, which must not become part of the value.
    if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
    return Put(out, size, text);
}

// The format must take exactly one int, since nothing else is passed to it.
SyscoreStatus PutNumber(char* out, uint16_t size, const char* format, int value) {
    char text[32];
    StrFormatBounded(text, sizeof text, format, value);
    return Put(out, size, text);
}

// The leading decimal number of a setter's text (blanks, a sign, digits),
// saturated at the 64-bit limits; false when the text holds no digits there.
bool LeadingNumber(const char* text, int64_t* value) {
    if (text == nullptr) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Below INT64_MAX / 10 another digit cannot overflow. Once v reaches that bound further
        // digits are skipped, which leaves a number far above every limit the validators test.
        if (v < INT64_MAX / 10) v = v * 10 + (*p - '0');
    }
    *value = negative ? -v : v;
    // Whatever follows the digits is ignored, so "50%" yields 50.
    return true;
}

// A value getter: the operation's reading, then its text form. The slot's
// type is checked against the value it writes.
template <class T>
using PowerRead = uint32_t (*)(KivIpmi*, T*);

// Reads one value through the Kiv's slot table. POWER_READ derives both the function type and the
// slot number from one operation name, so the two cannot drift apart.
template <class Fn, class T>
SyscoreStatus ReadSlot(uint32_t slot, T* value) {
    // The slot holds a generic function pointer and the cast below would accept any type. Without
    // this check, an operation that writes 32 bits could be given a 16-bit variable and overwrite
    // what lies next to it.
    static_assert(std::is_same_v<Fn, PowerRead<T>>, "the operation writes this type");
    *value = 0;
    KivIpmiSlotFn fn = SyscoreSlot(slot);
    // A slot without a function and an operation that reports an error look the same to the
    // caller: SYSCORE_FAILED.
    if (fn == nullptr || reinterpret_cast<Fn>(fn)(g_pKivIpmi, value) != 0) return POWER_FAIL(SYSCORE_FAILED);
    return SYSCORE_OK;
}

// Reads slot `name` into a value of the type the operation writes.
#define POWER_READ(name, value) ReadSlot<decltype(&::name)>(KIVIPMI_SLOT_##name, (value))

// With testsSize, a buffer of 0 or 1 bytes is a bad argument and the Kiv is not asked. Without it
// the reading is made first, and Put then reports SYSCORE_NO_ROOM.
bool OutOk(const char* out, uint16_t size, bool testsSize) {
    return out != nullptr && (!testsSize || size >= kMinTextBuffer);
}

enum class Form { Watts, Date, Amperes };

// The 16-bit readings widen to the uint32_t that all three formatters take, so one switch serves
// both value types.
template <class T>
SyscoreStatus Format(char* out, uint16_t size, Form form, T value) {
    switch (form) {
        case Form::Watts: return PutWatts(out, size, value);
        case Form::Date: return PutDate(out, size, value);
        case Form::Amperes: return PowerPutAmperes(out, size, value);
    }
    // Reached only for a number that is none of the Form values.
    return POWER_FAIL(SYSCORE_UNEXPECTED);
}

// Reads the cap range; 0 or the status to return.
SyscoreStatus ReadRange(uint16_t* max, uint16_t* min) {
    // The maximum is read first; if that fails, the minimum is not asked for and stays as the
    // caller set it.
    SyscoreStatus rc = POWER_READ(getKivPowerGroupMax, max);
    return rc != SYSCORE_OK ? rc : POWER_READ(getKivPowerGroupMin, min);
}

SyscoreStatus SendCap(int64_t watts) {
    // Tested in 64 bits before the value is narrowed: 65537 cut to 16 bits would otherwise be sent
    // as a cap of 1 W.
    if (watts < kLowestCap || watts > kHighestCap) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    const uint16_t cap = static_cast<uint16_t>(watts);
    if (SYSCORE_KIV_CALL(setKivPowerGroupCapWatts, &cap) != 0) return POWER_FAIL(SYSCORE_FAILED);
    return SYSCORE_OK;
}

// The writing counterpart of ReadSlot for operations that take one byte: the same compile-time
// type check, and the same SYSCORE_FAILED for an empty slot or a refused call.
template <class Fn>
SyscoreStatus SendByte(const char* value, uint32_t slot) {
    static_assert(std::is_same_v<Fn, uint32_t (*)(KivIpmi*, const uint8_t*)>, "the operation takes a byte");
    if (value == nullptr || ValidateBooleanValue(value) == 0) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    // The first character decides: '1' sends 1, any other value that passed the check sends 0.
    const uint8_t byte = value[0] == '1' ? 1 : 0;
    KivIpmiSlotFn fn = SyscoreSlot(slot);
    if (fn == nullptr || reinterpret_cast<Fn>(fn)(g_pKivIpmi, &byte) != 0) return POWER_FAIL(SYSCORE_FAILED);
    return SYSCORE_OK;
}
#define POWER_SEND_BYTE(value, name) SendByte<decltype(&::name)>((value), KIVIPMI_SLOT_##name)

// The BTU figure of the cap range: adjusted upward for the maximum and
// downward for the minimum, so that it converts back into the range.
int RangeBtu(uint16_t watts, bool upward) {
    const int32_t b = Watt2Btu(static_cast<float>(watts));
    // Zero watts stay at zero; the downward adjustment below would otherwise turn them into -1.
    if (b == 0) return 0;
    // For 100 W, b is 341 and x is 341 / 3.413 + 0.5 = 100.412, so f is 0.412. Upward adds 3.413 *
    // 0.588, cut to 2, and gives 343; downward subtracts 3.413 * 0.412, cut to 1, and gives 340.
    // Btu2Watt turns both back into 100, while 344 would give 101 and 339 would give 99.
    const float x = static_cast<float>(b / kBtuPerWatt + kHalf);
    const double f = static_cast<double>(x) - static_cast<double>(static_cast<int64_t>(x));
    const int32_t y = static_cast<int32_t>(kBtuPerWatt * (upward ? 1.0 - f : f));
    // In full width: 65535 W is some 223,700 Btu/hr.
    return upward ? b + y : b - y;
}

// Has the same layout as PutWatts but takes its second figure from RangeBtu: a maximum of 100 W
// shows 343 Btu/hr where a plain reading shows 341.
SyscoreStatus RangeText(char* out, uint16_t size, uint16_t watts, bool upward) {
    char text[64];
    StrFormatBounded(text, sizeof text, "%d AC W | %d Btu/hr", static_cast<int>(watts), RangeBtu(watts, upward));
    return Put(out, size, text);
}

}  // namespace

// Rounds to the nearest whole number by adding one half and cutting, which is right for values
// that are not negative. 100 W gives 341.8, so 341. A float holds every 16-bit wattage exactly.
int32_t Watt2Btu(float watts) {
    return static_cast<int32_t>(kBtuPerWatt * static_cast<double>(watts) + static_cast<double>(kHalf));
}

// The inverse, rounded the same way: 341 Btu/hr gives 100.41, so 100 W. Several BTU figures share
// one watt value, so converting a BTU figure to watts and back need not return it.
int32_t Btu2Watt(float btu) {
    return static_cast<int32_t>(static_cast<double>(btu) / kBtuPerWatt + static_cast<double>(kHalf));
}

// The reading counts tenths of an ampere: 15 is shown as "1.50 Amps".
SyscoreStatus PowerPutAmperes(char* out, uint16_t size, uint32_t tenths) {
    char text[32];
    const float amperes = static_cast<float>(tenths * kTenth);
    StrFormatBounded(text, sizeof text, "%01.02f Amps", static_cast<double>(amperes));
    return Put(out, size, text);
}

// ---- Readings and history --------------------------------------------------------

#define POWER_VALUE_GETTER(accessor, op, T, form, testsSize)                    \
    SyscoreStatus accessor(char* out, uint16_t size) {                          \
        if (!OutOk(out, size, testsSize)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT); \
        T value = 0;                                                            \
        SyscoreStatus rc = POWER_READ(op, &value);                              \
        return rc != SYSCORE_OK ? rc : Format(out, size, form, value);          \
    }

// Each row names the accessor, the Kiv operation, the type that operation writes, the text form
// and whether a buffer under 2 bytes is refused before the read. A wrong type in a row fails to
// compile, through the check in ReadSlot.
POWER_VALUE_GETTER(PowerAvailable, getKivPowerGroupAvailable, uint16_t, Form::Watts, false)
POWER_VALUE_GETTER(PowerConsumption, getKivPowerGroupConsumption, uint16_t, Form::Watts, false)
POWER_VALUE_GETTER(PowerConsumptionPeak, getKivPowerGroupPeakPower, uint16_t, Form::Watts, false)
POWER_VALUE_GETTER(PowerConsumptionPeakTimestamp, getKivPowerGroupPeakTime, uint32_t, Form::Date, false)
POWER_VALUE_GETTER(PowerGetLastMinAvg, getKivPowerGetLastMinAvg, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastHourAvg, getKivPowerGetLastHourAvg, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastDayAvg, getKivPowerGetLastDayAvg, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastWeekAvg, getKivPowerGetLastWeekAvg, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastHourMinPower, getKivPowerGetLastHourMinPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastHourMinTime, getKivPowerGetLastHourMinTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetLastHourMaxPower, getKivPowerGetLastHourMaxPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastHourMaxTime, getKivPowerGetLastHourMaxTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetLastDayMinPower, getKivPowerGetLastDayMinPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastDayMinTime, getKivPowerGetLastDayMinTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetLastDayMaxPower, getKivPowerGetLastDayMaxPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastDayMaxTime, getKivPowerGetLastDayMaxTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetLastWeekMinPower, getKivPowerGetLastWeekMinPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastWeekMinTime, getKivPowerGetLastWeekMinTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetLastWeekMaxPower, getKivPowerGetLastWeekMaxPower, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetLastWeekMaxTime, getKivPowerGetLastWeekMaxTime, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetInstHeadroom, getKivPowerGetInstHeadroom, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetPeakHeadroom, getKivPowerGetPeakHeadroom, uint16_t, Form::Watts, true)
POWER_VALUE_GETTER(PowerGetActualAmperage, getKivPowerActualAmperage, uint16_t, Form::Amperes, true)
POWER_VALUE_GETTER(PowerGetCumulativePowerTimeStamp, getKivPowerCumulPowTimeStamp, uint32_t, Form::Date, true)
POWER_VALUE_GETTER(PowerGetPeakAmperage, getKivPowerPeakAmp, uint16_t, Form::Amperes, true)
POWER_VALUE_GETTER(PowerGetPeakAmperageTimeStamp, getKivPowerPeakAmpTimeStamp, uint32_t, Form::Date, true)

#undef POWER_VALUE_GETTER

SyscoreStatus PowerStatus(char* out, uint16_t size) {
    if (!OutOk(out, size, true)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint8_t on = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupStatus, &on);
    // Only 1 counts as on; any other byte is shown as "0".
    return rc != SYSCORE_OK ? rc : Put(out, size, on == 1 ? "1" : "0");
}

// The cumulative value is unsigned and may be large: "%u", and its BTU
// figure in 64 bits.
SyscoreStatus PowerGetCumulativePower(char* out, uint16_t size) {
    if (!OutOk(out, size, true)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint32_t value = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerCumulPower, &value);
    if (rc != SYSCORE_OK) return rc;
    // Watt2Btu would not do here, as its int32_t result ends near 629 million watts: a total of
    // 1,000,000,000 already gives 3,413,000,000.
    const int64_t btu = static_cast<int64_t>(kBtuPerWatt * static_cast<double>(value) + static_cast<double>(kHalf));
    char text[64];
    StrFormatBounded(text, sizeof text, "%u AC W | %" PRId64 " Btu/hr", value, btu);
    return Put(out, size, text);
}

// The clear operations send their byte for "0" as well as for "1"; what a 0 does is left to the
// Kiv.
SyscoreStatus PowerConsumptionClear(const char* value) { return POWER_SEND_BYTE(value, clearKivPowerData); }
SyscoreStatus PowerSetPeakPowerClear(const char* value) { return POWER_SEND_BYTE(value, setPowerPeakPowerClear); }
SyscoreStatus PowerSetCumulativePowerClear(const char* value) {
    return POWER_SEND_BYTE(value, setKivPowerCumulPowerClear);
}

// ---- The cap ---------------------------------------------------------------------------

namespace {

// The percentage a cap shows within its range (max != min).
int CapPercentOf(uint16_t cap, uint16_t max, uint16_t min) {
    // The percentage is the position between min and max, not a share of max. With a range of 200
    // to 600, a cap of 301 gives 101 / 400 = 25.25, plus one half and cut: 25. Signed 32-bit
    // differences keep a cap below the minimum negative instead of letting it wrap. Callers must
    // rule out max == min first, or this divides by zero.
    const int32_t above = int32_t{cap} - int32_t{min}, span = int32_t{max} - int32_t{min};
    const double percent = static_cast<double>(above) / static_cast<double>(span) * static_cast<double>(kHundred) +
                           static_cast<double>(kHalf);
    return static_cast<int>(percent);
}

// The cap the Kiv holds now, or false when it has none or cannot say.
bool CurrentCap(uint16_t* cap) {
    // The read comes first, so the two tests never judge a value that was not delivered. Setters
    // use the result only to skip a needless write, so false simply means that the cap gets sent.
    return POWER_READ(getKivPowerGroupCapWatts, cap) == SYSCORE_OK && *cap != kKivPowerNoCap && *cap != 0;
}

}  // namespace

SyscoreStatus PowerGetCapWatts(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t cap = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupCapWatts, &cap);
    // The number is shown as the Kiv holds it, the no-cap value included; the BTU and percentage
    // getters answer SYSCORE_NOT_SUPPORTED for that value.
    return rc != SYSCORE_OK ? rc : PutNumber(out, size, "%d AC W", cap);
}

SyscoreStatus PowerGetCapBtu(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t cap = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupCapWatts, &cap);
    if (rc != SYSCORE_OK) return rc;
    // Tested before the conversion, so the marker for no cap is never shown as a BTU figure.
    if (cap == kKivPowerNoCap) return POWER_FAIL(SYSCORE_NOT_SUPPORTED);
    return PutNumber(out, size, "%d Btu/hr", Watt2Btu(cap));
}

SyscoreStatus PowerGetCapPercent(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t cap = 0, max = 0, min = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupCapWatts, &cap);
    if (rc != SYSCORE_OK) return rc;
    if (cap == kKivPowerNoCap) return POWER_FAIL(SYSCORE_NOT_SUPPORTED);
    // A cap of 0 is shown as 0 without reading the range, so it works even when the range cannot
    // be read.
    if (cap == 0) return PutNumber(out, size, "%d", 0);
    if ((rc = ReadRange(&max, &min)) != SYSCORE_OK) return rc;
    // An empty range has no percentage.
    if (max == min) return POWER_FAIL(SYSCORE_UNEXPECTED);
    return PutNumber(out, size, "%d", CapPercentOf(cap, max, min));
}

// Null and text without leading digits fail in LeadingNumber, so no separate null test is needed.
bool PowerCapWattsValid(const char* value) {
    int64_t watts = 0;
    return LeadingNumber(value, &watts) && watts >= kLowestCap && watts <= kHighestCap;
}

bool PowerCapBtuValid(const char* value) {
    int64_t btu = 0;
    // The upper bound keeps the conversion within int32_t: UINT32_MAX Btu/hr is about 1.26 billion
    // watts.
    if (!LeadingNumber(value, &btu) || btu < 0 || btu > UINT32_MAX) return false;
    // The limits apply to the watts, not to the BTU figure. 1 Btu/hr rounds to 0 W and is refused,
    // while 2 rounds to 1 W and passes.
    const int64_t watts = Btu2Watt(static_cast<float>(btu));
    return watts >= kLowestCap && watts <= kHighestCap;
}

bool PowerCapPercentValid(const char* value) {
    int64_t percent = 0;
    return LeadingNumber(value, &percent) && percent >= 0 && percent <= 100;
}

// Tells whether the forms given describe the same cap; null stands for a form that was not given.
// Watts take precedence, then BTU, and the other forms are compared with what the getters would
// show for that wattage.
bool PowerCapFormsAgree(const char* watts, const char* btu, const char* percent, uint16_t max, uint16_t min) {
    int64_t w = 0, b = 0, p = 0;
    // A form that is given but holds no number makes the whole set disagree.
    if ((watts && !LeadingNumber(watts, &w)) || (btu && !LeadingNumber(btu, &b)) ||
        (percent && !LeadingNumber(percent, &p)))
        return false;
    // The cap the most exact form names, then what the others show for it.
    if (!watts && btu) w = Btu2Watt(static_cast<float>(b));
    // A percentage alone has nothing to be compared with. With no form at all, w is still 0 and
    // the next test returns false.
    if (!watts && !btu && percent) return true;
    if (w < kLowestCap || w > kHighestCap) return false;
    // The BTU figure must be the one a whole watt shows: 341 agrees with 100 W and 342 does not.
    // This holds for a BTU form on its own too, since w was then derived from it.
    if (btu && Watt2Btu(static_cast<float>(w)) != b) return false;
    // An empty range has no percentage to agree with, and testing it first keeps CapPercentOf from
    // dividing by zero.
    if (percent && (max == min || CapPercentOf(static_cast<uint16_t>(w), max, min) != p)) return false;
    return true;
}

SyscoreStatus PowerSetCapWatts(const char* value) {
    int64_t watts = 0;
    // The validator only answers yes or no, so the number is parsed a second time to obtain it.
    // Watts are exact, so there is no comparison with the current cap as in the two setters below.
    if (!PowerCapWattsValid(value) || !LeadingNumber(value, &watts)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    return SendCap(watts);
}

SyscoreStatus PowerSetCapBtu(const char* value) {
    int64_t btu = 0;
    if (!PowerCapBtuValid(value) || !LeadingNumber(value, &btu)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    // The BTU and percentage forms are rounded: a cap that already shows the
    // value asked for is left as it is, so loading a saved file (which holds
    // all three forms) never moves it by a watt.
    uint16_t cap = 0;
    if (CurrentCap(&cap) && Watt2Btu(cap) == btu) return SYSCORE_OK;
    // The validator made this same conversion and found the result within the cap limits.
    return SendCap(Btu2Watt(static_cast<float>(btu)));
}

SyscoreStatus PowerSetCapPercent(const char* value) {
    int64_t percent = 0;
    if (!PowerCapPercentValid(value) || !LeadingNumber(value, &percent)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t max = 0, min = 0;
    // The range is needed even for 0 percent, which means the minimum and not a cap of 0 W.
    SyscoreStatus rc = ReadRange(&max, &min);
    if (rc != SYSCORE_OK) return rc;
    uint16_t current = 0;
    // With a range of 200 to 600, a cap of 301 shows 25 percent, but 25 percent converts to 300.
    // Without this test, writing back the value just read would lower the cap by 1 W. An empty
    // range skips the test and goes on to send the minimum.
    if (max != min && CurrentCap(&current) && CapPercentOf(current, max, min) == percent) return SYSCORE_OK;
    const int32_t span = int32_t{max} - int32_t{min};
    const double cap = static_cast<double>(span) *
                           static_cast<double>(static_cast<float>(percent) / kHundred) +
                       static_cast<double>(min);
    // The fraction is cut off: 50 percent of a range from 200 to 501 is 350.5 and is sent as 350.
    // SendCap still checks the result, so 0 percent of a range that starts at 0 is refused.
    return SendCap(static_cast<int64_t>(cap));
}

SyscoreStatus PowerGetCapEnabled(char* out, uint16_t size) {
    if (!OutOk(out, size, true)) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint8_t on = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupEnabled, &on);
    return rc != SYSCORE_OK ? rc : Put(out, size, on == 1 ? "1" : "0");
}

SyscoreStatus PowerSetCapEnable(const char* value) { return POWER_SEND_BYTE(value, enableKivPowerGroupCap); }

// Shows the top of the cap range. Its BTU figure is adjusted upward, so entering that figure as a
// cap gives the maximum again.
SyscoreStatus PowerDrawMax(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t max = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupMax, &max);
    return rc != SYSCORE_OK ? rc : RangeText(out, size, max, true);
}

// Shows the bottom of the cap range, the value getKivPowerGroupMin returns, with its BTU figure
// adjusted downward.
SyscoreStatus PowerRemaining(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    uint16_t min = 0;
    SyscoreStatus rc = POWER_READ(getKivPowerGroupMin, &min);
    return rc != SYSCORE_OK ? rc : RangeText(out, size, min, false);
}

// ---- PCIe allocation (middleware only) ---------------------------------------------------

SyscoreStatus PowerGetPCIeAllocation(char* out, uint16_t size) {
    if (out == nullptr) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    // Only the middleware knows the allocation: without it the object is
    // not supported here (1), which the provider reports as such.
    if (KivMwCheckAvail() != 0) return POWER_FAIL(SYSCORE_NOT_SUPPORTED);
    return SyscoreMwGetValue(kPcieRead, out, size);
}

SyscoreStatus PowerSetPCIeAllocation(const char* value) {
    // The value is the text's leading run of digits; a text that does not
    // start with one has none to send.
    if (value == nullptr || !std::isdigit(static_cast<unsigned char>(value[0])))
        return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    // Zeroed, so the digits copied in below are already terminated.
    char digits[SYSCORE_MW_BUFFER_SIZE] = {};
    const size_t n = std::strspn(value, "0123456789");
    // At least one byte must stay free for the NUL; a longer run of digits is refused rather than
    // shortened into another number.
    if (n >= sizeof digits) return POWER_FAIL(SYSCORE_BAD_ARGUMENT);
    std::memcpy(digits, value, n);
    // Checked only after the value, so a malformed text is a bad argument whether or not the
    // middleware is there. A missing middleware gives SYSCORE_REFUSED here, where the getter gives
    // SYSCORE_NOT_SUPPORTED.
    if (KivMwCheckAvail() != 0) return POWER_FAIL(SYSCORE_REFUSED);
    // Only the digits are passed on: "25W" is sent as "25".
    return SyscoreMwSetValue(kPcieWrite, digits, false);
}
