// The power accessors against a fake controller interface table whose
// slots answer from one record and count their calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kivext_power.h"
#include "power.h"
#include "tracelog.h"

namespace {

// One record drives every slot, and several readings share a field, so a test can hold only one
// value at a time for all getters that answer from watts or seconds. The vectors work the other
// way: the fakes append to them and the tests read them.
struct FakePower {
    uint32_t status = 0;         // answer of every slot
    uint16_t cap = 0, max = 0, min = 0;
    uint16_t watts = 0;          // every u16 reading
    uint32_t seconds = 0;        // every u32 reading
    uint8_t byte = 0;            // switch, power state, supply status
    uint16_t type = 0;
    uint8_t version[8] = {};
    std::vector<std::string> calls;
    std::vector<uint16_t> caps;  // sent
    std::vector<uint8_t> bytes;  // sent
};
FakePower g_fake;

// The fakes fill their output before calling this, so a slot that answers with a failing status
// has still delivered a value. That is how the tests notice a getter that prints a reading without
// looking at the status.
uint32_t Answer(const char* name) {
    g_fake.calls.emplace_back(name);
    return g_fake.status;
}

// The one name makes both the function and the string kept in calls, so the two cannot drift
// apart.
#define FAKE_U16(name, member) \
    uint32_t Fake_##name(KivIpmi*, uint16_t* v) { *v = g_fake.member; return Answer(#name); }
#define FAKE_U32(name) \
    uint32_t Fake_##name(KivIpmi*, uint32_t* v) { *v = g_fake.seconds; return Answer(#name); }
FAKE_U16(getKivPowerGroupCapWatts, cap)
FAKE_U16(getKivPowerGroupMax, max)
FAKE_U16(getKivPowerGroupMin, min)
FAKE_U16(getKivPowerGroupConsumption, watts)
FAKE_U16(getKivPowerGetLastDayAvg, watts)
FAKE_U16(getKivPowerActualAmperage, watts)
FAKE_U32(getKivPowerGetLastWeekMaxTime)
FAKE_U32(getKivPowerCumulPower)

uint32_t Fake_setKivPowerGroupCapWatts(KivIpmi*, const uint16_t* cap) {
    // Recorded before the status is known, so caps holds what was sent, whether or not the slot
    // then reports success.
    g_fake.caps.push_back(*cap);
    return Answer("setKivPowerGroupCapWatts");
}
uint32_t Fake_clearKivPowerData(KivIpmi*, const uint8_t* b) {
    g_fake.bytes.push_back(*b);
    return Answer("clearKivPowerData");
}
uint32_t Fake_getKivPowerSupplyStatus(KivIpmi*, uint8_t, uint8_t* b) {
    *b = g_fake.byte;
    return Answer("getKivPowerSupplyStatus");
}
uint32_t Fake_getKivPowerSupplyType(KivIpmi*, uint8_t, uint16_t* t) {
    *t = g_fake.type;
    return Answer("getKivPowerSupplyType");
}
uint32_t Fake_getKivPowerSupplyFwVer(KivIpmi*, uint8_t, uint8_t* v) {
    // All 8 bytes are copied and no terminator is added, so ending the text is left to the
    // accessor.
    std::memcpy(v, g_fake.version, 8);
    return Answer("getKivPowerSupplyFwVer");
}
uint32_t Fake_getKivPowerSupplyCurrDraw(KivIpmi*, uint8_t, uint16_t* v) {
    *v = g_fake.watts;
    return Answer("getKivPowerSupplyCurrDraw");
}

class PowerAccessors : public ::testing::Test {
protected:
    KivIpmi table{};

    template <class F>
    void Fill(uint32_t slot, F* fn) {
        // The cast drops the signature, so the compiler no longer checks a fake against its slot.
        // The parameters must match the type the slot is called through, or the call is undefined.
        table.slot[slot].op = reinterpret_cast<KivIpmiSlotFn>(fn);
    }
// Pastes one name into both the slot constant and the fake, which rules out filling a slot with
// another slot's function.
#define FILL(name) Fill(KIVIPMI_SLOT_##name, Fake_##name)
    void SetUp() override {
        // The record is global and outlives each fixture, so leftovers from an earlier test are
        // dropped here.
        g_fake = FakePower{};
        FILL(getKivPowerGroupCapWatts);
        FILL(getKivPowerGroupMax);
        FILL(getKivPowerGroupMin);
        FILL(getKivPowerGroupConsumption);
        FILL(getKivPowerGetLastDayAvg);
        FILL(getKivPowerActualAmperage);
        FILL(getKivPowerGetLastWeekMaxTime);
        FILL(getKivPowerCumulPower);
        FILL(setKivPowerGroupCapWatts);
        FILL(clearKivPowerData);
        FILL(getKivPowerSupplyStatus);
        FILL(getKivPowerSupplyType);
        FILL(getKivPowerSupplyFwVer);
        FILL(getKivPowerSupplyCurrDraw);
        // The global now points into this fixture object. TearDown has to clear it, since the
        // table is destroyed with the fixture.
        g_pKivIpmi = &table;
        TraceLogResetSettings();
    }
#undef FILL
    void TearDown() override { g_pKivIpmi = nullptr; }

    // The getter's status, and its text ("<untouched>" when it wrote nothing).
    template <class Getter>
    std::string Run(Getter getter, SyscoreStatus* status, uint16_t size = 64) {
        // The whole array is filled with '#' and only the first byte is looked at afterwards. This
        // works as long as no expected text begins with '#'. The size is only what the getter is
        // told, so a test must not pass more than 256.
        char out[256];
        std::memset(out, '#', sizeof out);
        *status = getter(out, size);
        return out[0] == '#' ? "<untouched>" : std::string(out);
    }
    std::string RunSupply(SyscoreStatus (*getter)(uint8_t, char*, uint16_t), uint8_t index, SyscoreStatus* status,
                          uint16_t size = 64) {
        // The lambda binds the supply index, which gives supply getters the two-argument form that
        // Run expects.
        return Run([&](char* out, uint16_t n) { return getter(index, out, n); }, status, size);
    }
};

TEST(PowerConversions, WattsAndBtu) {
    // The figures follow rounding to the nearest whole number, not truncation: 300 W is about
    // 1023.9 Btu/hr and gives 1024, while 2 Btu/hr is about 0.59 W and gives 1.
    const std::vector<std::pair<float, int32_t>> toBtu = {{0, 0}, {1, 3}, {100, 341}, {250, 853}, {300, 1024}};
    for (const auto& [w, b] : toBtu) EXPECT_EQ(Watt2Btu(w), b) << w;
    const std::vector<std::pair<float, int32_t>> toWatt = {{1, 0}, {2, 1}, {341, 100}, {853, 250}, {1024, 300}};
    for (const auto& [b, w] : toWatt) EXPECT_EQ(Btu2Watt(b), w) << b;
}

TEST_F(PowerAccessors, CapPercent) {
    // The percentage is the cap's place within the range: (350 - 200) / (500 - 200) is 50, and 100
    // / 300 gives 33. Three calls read cap, maximum and minimum. A cap of 0 or 65535 is settled by
    // the first call alone, the former as "0", the latter as status 1 with no text.
    struct Case {
        uint16_t cap, max, min;
        SyscoreStatus status;
        const char* text;
        size_t calls;
    } cases[] = {
        {350, 500, 200, 0, "50", 3},  {300, 500, 200, 0, "33", 3},  {200, 500, 200, 0, "0", 3},
        {500, 500, 200, 0, "100", 3}, {0, 500, 200, 0, "0", 1},     {65535, 500, 200, 1, "<untouched>", 1},
        // An empty range: no percentage, nothing written.
        {300, 300, 300, 15, "<untouched>", 3},
    };
    for (const Case& c : cases) {
        g_fake = FakePower{};
        g_fake.cap = c.cap;
        g_fake.max = c.max;
        g_fake.min = c.min;
        SyscoreStatus status = 99;
        EXPECT_EQ(Run(PowerGetCapPercent, &status), c.text) << c.cap;
        EXPECT_EQ(status, c.status) << c.cap;
        EXPECT_EQ(g_fake.calls.size(), c.calls) << c.cap;
    }
    g_fake = FakePower{};
    // A failing slot status of 11 comes back unchanged, and the buffer stays as it was.
    g_fake.status = 11;
    SyscoreStatus status = 0;
    EXPECT_EQ(Run(PowerGetCapPercent, &status), "<untouched>");
    EXPECT_EQ(status, 11u);
}

TEST_F(PowerAccessors, CapSetters) {
    g_fake.max = 500;
    g_fake.min = 200;
    // Refused values are those that would not survive as a 16-bit cap: 70000 would wrap to 4464
    // and -1 would become 65535. The check follows the conversion to watts, so 1 Btu/hr is refused
    // because it rounds to 0 W. A percentage is mapped back onto the range: 50 gives 200 + 150 =
    // 350.
    struct Case {
        SyscoreStatus (*setter)(const char*);
        const char* text;
        SyscoreStatus status;
        // An int, so that -1 stays distinct from every 16-bit cap, 65534 included.
        int cap;   // -1: nothing sent
    } cases[] = {
        {PowerSetCapWatts, "300", 0, 300},     {PowerSetCapWatts, " +300W", 0, 300},
        {PowerSetCapWatts, "65534", 0, 65534}, {PowerSetCapWatts, "1", 0, 1},
        {PowerSetCapWatts, "70000", 2, -1},    {PowerSetCapWatts, "65535", 2, -1},
        {PowerSetCapWatts, "-1", 2, -1},       {PowerSetCapWatts, "0", 2, -1},
        {PowerSetCapWatts, "abc", 2, -1},      {PowerSetCapWatts, "", 2, -1},
        {PowerSetCapWatts, "99999999999999999999", 2, -1},
        {PowerSetCapBtu, "1024", 0, 300},      {PowerSetCapBtu, "1", 2, -1},
        {PowerSetCapBtu, "-1024", 2, -1},      {PowerSetCapBtu, "250000", 2, -1},
        {PowerSetCapPercent, "50", 0, 350},    {PowerSetCapPercent, "0", 0, 200},
        {PowerSetCapPercent, "100", 0, 500},   {PowerSetCapPercent, "101", 2, -1},
        {PowerSetCapPercent, "-1", 2, -1},     {PowerSetCapPercent, "x", 2, -1},
    };
    for (const Case& c : cases) {
        // Only the recordings are cleared. The maximum and minimum set above must stay for the
        // percentage rows.
        g_fake.caps.clear();
        g_fake.calls.clear();
        EXPECT_EQ(c.setter(c.text), c.status) << c.text;
        if (c.cap < 0) {
            EXPECT_TRUE(g_fake.caps.empty()) << c.text;
        } else {
            // ASSERT rather than EXPECT, because the next line indexes the vector and must not run
            // when it is empty.
            ASSERT_EQ(g_fake.caps.size(), 1u) << c.text;
            EXPECT_EQ(g_fake.caps[0], c.cap) << c.text;
        }
    }
    // A percentage of an empty range from 0 would be a cap of 0.
    g_fake.max = 0;
    g_fake.min = 0;
    g_fake.caps.clear();
    EXPECT_EQ(PowerSetCapPercent("50"), 2u);
    EXPECT_TRUE(g_fake.caps.empty());
    EXPECT_EQ(PowerSetCapWatts(nullptr), 2u);
}

TEST_F(PowerAccessors, RangeBtuFigures) {
    // The figures bracket the plain conversion. For 100 W, which converts to 341, the maximum
    // shows 343 and the minimum 340; for 300 W, 1024 becomes 1025 and 1023. Zero stays 0 on both
    // sides and never turns negative.
    struct Case {
        uint16_t watts;
        const char* max;
        const char* min;
    } cases[] = {
        {100, "100 AC W | 343 Btu/hr", "100 AC W | 340 Btu/hr"},
        {300, "300 AC W | 1025 Btu/hr", "300 AC W | 1023 Btu/hr"},
        {1, "1 AC W | 5 Btu/hr", "1 AC W | 2 Btu/hr"},
        {0, "0 AC W | 0 Btu/hr", "0 AC W | 0 Btu/hr"},
    };
    for (const Case& c : cases) {
        g_fake.max = g_fake.min = c.watts;
        SyscoreStatus status = 99;
        EXPECT_EQ(Run(PowerDrawMax, &status), c.max);
        EXPECT_EQ(Run(PowerRemaining, &status), c.min);
        EXPECT_EQ(status, 0u);
    }
}

TEST_F(PowerAccessors, TextFormsAndBuffers) {
    SyscoreStatus status = 99;
    g_fake.watts = 300;
    EXPECT_EQ(Run(PowerConsumption, &status), "300 AC W | 1024 Btu/hr");
    // A buffer too small for the text: 10, nothing written, also where the
    // size is not otherwise tested.
    EXPECT_EQ(Run(PowerConsumption, &status, 22), "<untouched>");
    EXPECT_EQ(status, 10u);
    // The text has 22 characters, so 23 bytes with the terminator is the smallest size that works.
    EXPECT_EQ(Run(PowerConsumption, &status, 23), "300 AC W | 1024 Btu/hr");
    // A tested size below 2: 2 and no call.
    g_fake.calls.clear();
    EXPECT_EQ(Run(PowerGetLastDayAvg, &status, 1), "<untouched>");
    EXPECT_EQ(status, 2u);
    EXPECT_TRUE(g_fake.calls.empty());

    // The reading is in tenths of an ampere: 15 prints as 1.50.
    g_fake.watts = 15;
    EXPECT_EQ(Run(PowerGetActualAmperage, &status), "1.50 Amps");
    g_fake.watts = 0;
    EXPECT_EQ(Run(PowerGetActualAmperage, &status), "0.00 Amps");

    g_fake.seconds = 60;
    EXPECT_EQ(Run(PowerGetLastWeekMaxTime, &status), "Thu Jan  1 00:01:00 1970");
    g_fake.seconds = 0x80000000u;   // past 2038, not before 1970
    EXPECT_EQ(Run(PowerGetLastWeekMaxTime, &status), "Tue Jan 19 03:14:08 2038");
    // The date text is 24 characters long, so a size of 24 leaves no room for the terminator.
    EXPECT_EQ(Run(PowerGetLastWeekMaxTime, &status, 24), "<untouched>");
    EXPECT_EQ(status, 10u);

    // The Btu figure exceeds 32 bits, so this getter cannot go through Watt2Btu, whose result is
    // an int32_t.
    g_fake.seconds = 0xFFFFFFFFu;
    EXPECT_EQ(Run(PowerGetCumulativePower, &status), "4294967295 AC W | 14658723378 Btu/hr");

    // A failed reading writes nothing.
    g_fake.status = 11;
    for (SyscoreStatus (*getter)(char*, uint16_t) :
         {PowerConsumption, PowerGetActualAmperage, PowerGetLastWeekMaxTime, PowerGetCumulativePower,
          PowerGetCapWatts, PowerDrawMax}) {
        EXPECT_EQ(Run(getter, &status), "<untouched>");
        EXPECT_EQ(status, 11u);
    }
}

TEST_F(PowerAccessors, Clears) {
    EXPECT_EQ(PowerConsumptionClear("1"), 0u);
    EXPECT_EQ(PowerConsumptionClear("0"), 0u);
    EXPECT_EQ(g_fake.bytes, (std::vector<uint8_t>{1, 0}));
    // "10" is refused although it starts with a valid digit, so the whole text has to match, not
    // just its first character.
    for (const char* bad : {"yes", "", "2", "10"}) EXPECT_EQ(PowerConsumptionClear(bad), 2u) << bad;
    EXPECT_EQ(g_fake.bytes.size(), 2u);
    // The slot's status 1 is reported as 11 here, not passed on as it is.
    g_fake.status = 1;
    EXPECT_EQ(PowerConsumptionClear("1"), 11u);
}

TEST_F(PowerAccessors, Supplies) {
    SyscoreStatus status = 99;
    // Each set bit adds its name, joined by '|'. "Absent" stands for a byte of 0, not merely for a
    // clear lowest bit: 0x80 yields its own name alone.
    struct Case {
        uint8_t bits;
        const char* text;
    } cases[] = {
        {0x01, "Present"},
        {0x03, "Present|PSU failure"},
        {0x41, "Present|Configuration error"},
        {0x80, "Low input voltage"},
        {0x00, "Absent"},
    };
    for (const Case& c : cases) {
        g_fake.byte = c.bits;
        EXPECT_EQ(RunSupply(PowerSupplyGetPowStatus, 1, &status), c.text);
    }
    g_fake.byte = 0xFF;
    // Eight names and seven separators do not fit the default 64 bytes, hence the larger size.
    std::string all = RunSupply(PowerSupplyGetPowStatus, 8, &status, 160);
    EXPECT_EQ(std::count(all.begin(), all.end(), '|'), 7);
    EXPECT_EQ(all.rfind("Present|", 0), 0u);
    EXPECT_EQ(RunSupply(PowerSupplyGetPowStatus, 8, &status, 20), "<untouched>");
    EXPECT_EQ(status, 10u);

    g_fake.type = 1;
    EXPECT_EQ(RunSupply(PowerSupplyGetType, 1, &status), "DC");
    g_fake.type = 2;
    // Type 2 has no text, yet the status is 0. A caller cannot take success as proof that its
    // buffer was written.
    EXPECT_EQ(RunSupply(PowerSupplyGetType, 1, &status), "<untouched>");
    EXPECT_EQ(status, 0u);

    std::memcpy(g_fake.version, "ABCDEFGH", 8);
    EXPECT_EQ(RunSupply(PowerSupplyGetFwVer, 1, &status), "ABCDEFGH");
    // A version may use all 8 bytes, so the buffer needs 9. Shorter versions are padded with zeros
    // and end at the first one.
    EXPECT_EQ(RunSupply(PowerSupplyGetFwVer, 1, &status, 8), "<untouched>");
    EXPECT_EQ(RunSupply(PowerSupplyGetFwVer, 1, &status, 9), "ABCDEFGH");
    std::memcpy(g_fake.version, "A01\0\0\0\0\0", 8);
    EXPECT_EQ(RunSupply(PowerSupplyGetFwVer, 1, &status), "A01");

    g_fake.watts = 125;
    EXPECT_EQ(RunSupply(PowerSupplyGetCurrentDraw, 1, &status), "12.50 Amps");

    g_fake.calls.clear();
    // The values just outside the accepted range of 1 to 8. They are refused before the table is
    // touched, as the empty call list shows.
    for (uint8_t index : {0, 9}) {
        EXPECT_EQ(RunSupply(PowerSupplyGetPowStatus, index, &status), "<untouched>");
        EXPECT_EQ(status, 2u);
    }
    EXPECT_TRUE(g_fake.calls.empty());
    // The refusal comes from a minimum size of 4, not from the text, since "7" would fit in 2
    // bytes.
    EXPECT_EQ(RunSupply(PowerSupplyGetIndex, 7, &status, 3), "<untouched>");
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(RunSupply(PowerSupplyGetIndex, 7, &status, 4), "7");

    g_fake.status = 11;
    EXPECT_EQ(RunSupply(PowerSupplyGetPowStatus, 1, &status), "<untouched>");
    EXPECT_EQ(status, 11u);
}

TEST(PowerReplies, FieldPick) {
    // Fields are little-endian and given as offset and width: bytes 0x2C 0x01 at offset 1 make
    // 0x012C, or 300. The field at offset 7 with width 4 ends exactly at the reply's eleventh
    // byte, so it is still accepted.
    const uint8_t reply[] = {0x01, 0x2C, 0x01, 0x58, 0x02, 0xC8, 0x00, 0x80, 0x51, 0x01, 0x00};
    uint32_t v = 0;
    EXPECT_TRUE(KivPowerPick(reply, sizeof reply, {1, 2}, &v));
    EXPECT_EQ(v, 300u);
    EXPECT_TRUE(KivPowerPick(reply, sizeof reply, {7, 4}, &v));
    EXPECT_EQ(v, 86400u);
    EXPECT_TRUE(KivPowerPick(reply, sizeof reply, {0, 1, true}, &v));
    EXPECT_EQ(v, 1u);
    v = 7;
    EXPECT_FALSE(KivPowerPick(reply, sizeof reply, {8, 4}, &v));   // runs past the reply
    // Five bytes lie within the reply but do not fit the uint32_t result. A refused pick leaves v
    // alone, so it still holds 7.
    EXPECT_FALSE(KivPowerPick(reply, sizeof reply, {0, 5}, &v));
    EXPECT_EQ(v, 7u);
}

}  // namespace
