// The alert, trap, event filter, serial-over-LAN, redundancy and watchdog
// accessors through a fake controller interface table: what each sends,
// what it refuses before sending, and that a getter never writes past the
// caller's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "kivext.h"
#include "kivipmi.h"
#include "pef.h"
#include "pet.h"
#include "petipv6.h"
#include "remotesyslog.h"
#include "sensor.h"
#include "sensred.h"
#include "sol.h"
#include "watchdog.h"

namespace {

// What the fake Kiv holds and what it was asked.
struct Fake {
    uint32_t status = 0;                 // answer of every slot
    std::vector<std::string> calls;      // "slot(args)"
    uint8_t redundancy = 0;              // value of the three redundancy reads
    // Handed out whole by GetWd; the tests set single bytes of it between reads.
    uint8_t watchdog[8] = {};
    // Filled by Entry() and returned for whatever filter number is asked, so the number a test
    // passes does not change the name it gets.
    uint8_t pefEntry[PEF_ENTRY_SIZE] = {};
    uint32_t policyState = 0;
    // SetAlert stores here and GetAlert reads from here, so a test can write through one accessor
    // and read back through another. There is one record for all indexes.
    KivEmailAlertCfg alert{};
    uint16_t alertMask = 0;
    KivRemoteSysLogGroup syslog{};
    uint16_t syslogMask = 0;
    uint8_t petAddress[4] = {};
};
// The slots are plain function pointers with no room for a context, so the fakes share their state
// through this global. SetUp resets it, which keeps one test's calls and status out of the next.
Fake g;

// Turns a byte into digits; appending a uint8_t straight to a string would add a character
// instead.
std::string N(unsigned v) { return std::to_string(v); }

// Like the other fake getters, this stores its value even when the status is a failure. An
// accessor that looked at the value without checking the status would therefore return a plausible
// text, and the failure tests would catch it.
uint32_t GetRed(KivIpmi*, uint32_t unit, uint8_t* v) { g.calls.push_back("getred(" + N(unit) + ")"); *v = g.redundancy; return g.status; }
uint32_t SetRed(KivIpmi*, uint32_t unit, uint8_t v) { g.calls.push_back("setred(" + N(unit) + "," + N(v) + ")"); return g.status; }
// Logs nothing, so the watchdog test checks texts and not calls.
uint32_t GetWd(KivIpmi*, uint8_t* d) { std::memcpy(d, g.watchdog, 8); return g.status; }
uint32_t GetEntry(KivIpmi*, uint8_t f, uint8_t* e) { g.calls.push_back("entry(" + N(f) + ")"); std::memcpy(e, g.pefEntry, PEF_ENTRY_SIZE); return g.status; }
uint32_t SetEntryState(KivIpmi*, uint8_t f, uint32_t s) { g.calls.push_back("filterstate(" + N(f) + "," + N(s) + ")"); return g.status; }
uint32_t SetAction(KivIpmi*, uint8_t f, uint8_t a) { g.calls.push_back("action(" + N(f) + "," + N(a) + ")"); return g.status; }
uint32_t GetPolicy(KivIpmi*, uint8_t e, uint32_t* s) { g.calls.push_back("getpolicy(" + N(e) + ")"); *s = g.policyState; return g.status; }
uint32_t SetPolicy(KivIpmi*, uint8_t e, uint32_t s) { g.calls.push_back("setpolicy(" + N(e) + "," + N(s) + ")"); return g.status; }
uint32_t GetDest(KivIpmi*, uint8_t d, uint8_t* a) { g.calls.push_back("getdest(" + N(d) + ")"); std::memcpy(a, g.petAddress, 4); return g.status; }
// The address is logged byte by byte, so a wrong byte order would show in the expected call list.
uint32_t SetDest(KivIpmi*, uint8_t d, const uint8_t* a) {
    g.calls.push_back("setdest(" + N(d) + "," + N(a[0]) + "." + N(a[1]) + "." + N(a[2]) + "." + N(a[3]) + ")");
    return g.status;
}
// Writes 8 bytes, the text and its NUL, so the accessor must pass a buffer at least that large.
uint32_t GetDest6(KivIpmi*, uint8_t d, char* t) { g.calls.push_back("getdest6(" + N(d) + ")"); std::strcpy(t, "fe80::1"); return g.status; }
uint32_t SetDest6(KivIpmi*, uint8_t d, const char* t) { g.calls.push_back("setdest6(" + N(d) + "," + t + ")"); return g.status; }
uint32_t GetAlert(KivIpmi*, uint8_t i, KivEmailAlertCfg* r) { g.calls.push_back("getalert(" + N(i) + ")"); *r = g.alert; return g.status; }
// The mask is logged but not applied: the whole record replaces the stored one, including fields
// the mask does not name. After two writes just the last one's fields can be relied on.
uint32_t SetAlert(KivIpmi*, uint8_t i, uint16_t m, const KivEmailAlertCfg* r) {
    g.calls.push_back("setalert(" + N(i) + "," + N(m) + ")");
    g.alert = *r;
    return g.status;
}
// Reads are not logged here, so the call lists of the syslog test hold writes alone.
uint32_t GetSyslog(KivIpmi*, KivRemoteSysLogGroup* r) { *r = g.syslog; return g.status; }
uint32_t SetSyslog(KivIpmi*, uint16_t m, const KivRemoteSysLogGroup* r) {
    g.calls.push_back("setsyslog(" + N(m) + ")");
    g.syslog = *r;
    return g.status;
}
uint32_t SetSolThld(KivIpmi*, uint8_t v) { g.calls.push_back("sendthld(" + N(v) + ")"); return g.status; }
// The cast means a negative privilege would be logged as a large number, -1 as 4294967295.
uint32_t SetSolPriv(KivIpmi*, int32_t v) { g.calls.push_back("solpriv(" + N(static_cast<unsigned>(v)) + ")"); return g.status; }
uint32_t SetSolRate(KivIpmi*, uint32_t v) { g.calls.push_back("solrate(" + N(v) + ")"); return g.status; }

class AlertsAccessors : public ::testing::Test {
protected:
    // The order matters: the state and the table are cleared first, then the slots are filled, and
    // the table is published last. Slots not listed here stay zero, so an accessor that needs
    // another slot needs another FILL line and a fake for it.
    void SetUp() override {
        g = Fake{};
        std::memset(&table, 0, sizeof table);
// The cast drops the signature, so the compiler cannot tell when a fake's parameters differ from
// what the accessor casts the slot back to. Such a mismatch is undefined behaviour at the call, so
// each fake must match its slot exactly.
#define FILL(name, fn) table.slot[KIVIPMI_SLOT_##name].op = reinterpret_cast<KivIpmiSlotFn>(&fn)
        FILL(getKivSensorRedundancyPolicy, GetRed);
        // All three redundancy reads share one fake, so the logged "getred" does not tell which
        // slot was used.
        FILL(getKivSensorRedundancyCap, GetRed);
        FILL(getKivSensorRedundancyStatus, GetRed);
        FILL(setKivSensorRedundancyPolicy, SetRed);
        FILL(getWatchdogTimer, GetWd);
        FILL(getPefTblEntry, GetEntry);
        FILL(setPefTblEntryState, SetEntryState);
        FILL(setPefTblEntryAction, SetAction);
        FILL(getPefAlertPolicyTblEntryState, GetPolicy);
        FILL(setPefAlertPolicyTblEntryState, SetPolicy);
        FILL(getPetAlertDest, GetDest);
        FILL(setPetAlertDest, SetDest);
        FILL(getPetIpv6AlertDest, GetDest6);
        FILL(setPetIpv6AlertDest, SetDest6);
        FILL(getKivEmailAlertCfg, GetAlert);
        FILL(setKivEmailAlertCfg, SetAlert);
        FILL(getKivRemoteSysLogGroup, GetSyslog);
        FILL(setKivRemoteSysLogGroup, SetSyslog);
        FILL(setSolSendThld, SetSolThld);
        FILL(setSolMinReqPriv, SetSolPriv);
        FILL(setSolBaudRate, SetSolRate);
#undef FILL
        g_pKivIpmi = &table;
    }
    // The table is a member of the fixture and dies with it, so the global pointer is cleared
    // before it can dangle.
    void TearDown() override { g_pKivIpmi = nullptr; }

    // Calls a getter on a buffer filled with '#' and returns the text when success is expected. On
    // an expected failure it returns an empty string, so a caller wanting to know that the buffer
    // stayed untouched must use its own. The size must not exceed the 600 bytes of the buffer.
    // Getters that may succeed without writing do not belong here, because the fill has no NUL to
    // end the string.
    template <typename Getter>
    std::string Read(Getter getter, SyscoreStatus expect = SYSCORE_OK, uint16_t size = 256) {
        char out[600];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(getter(out, size), expect);
        return expect == SYSCORE_OK ? std::string(out) : std::string();
    }

    KivIpmi table;
};

// An entry of the event filter table with the bytes the name is built from.
void Entry(uint8_t severity, uint8_t type, uint8_t number, uint8_t trigger, uint8_t mask) {
    // Clearing the whole entry first keeps bytes of an earlier case out of the next one.
    std::memset(g.pefEntry, 0, sizeof g.pefEntry);
    g.pefEntry[3] = severity;
    g.pefEntry[6] = type;
    g.pefEntry[7] = number;
    g.pefEntry[8] = trigger;
    g.pefEntry[9] = mask;
}

TEST_F(AlertsAccessors, FilterNamesAndTheDisplayRule) {
    // The columns after the severity are the bytes Entry() places; a null name means that the row
    // tests the display rule alone. The two redundancy rows differ just in the mask, where 0x02
    // gives Lost and 0x04 gives Degraded, and their names carry no severity word. The 0x15 rows
    // differ in bit 7 of the trigger: 0xF0 is shown and 0x70 is not. Trigger 0xFF is shown for
    // type 0x08 but not for 0x02.
    struct Case {
        uint8_t severity, type, number, trigger, mask;
        const char* name;
        const char* shown;
    } cases[] = {
        {0x10, 0x01, 0x00, 0x01, 0x00, "Unknown", "1"},                               // sensor number 0
        {0x08, 0x03, 0x01, 0x01, 0x00, "System Power Warning Assert Filter", "1"},
        {0x10, 0x08, 0x01, 0x0B, 0x02, "Redundancy Lost Filter", "1"},
        {0x10, 0x08, 0x01, 0x0B, 0x04, "Redundancy Degraded Filter", "1"},
        {0x20, 0x03, 0x01, 0x01, 0x00, "System Power Non-Recoverable Assert Filter", "1"},
        {0x01, 0x03, 0x01, 0x01, 0x00, "System Power Unknown Assert Filter", "1"},
        {0x10, 0x03, 0x01, 0xEF, 0x00, "System Power Absent Critical Assert Filter", "0"},   // 0x6F with bit 7
        {0x04, 0x03, 0x01, 0x01, 0x00, "System Power Normal Assert Filter", "0"},    // severity 0x04 never
        {0x02, 0x15, 0x01, 0xF0, 0x00, nullptr, "1"},
        {0x02, 0x15, 0x01, 0x70, 0x00, nullptr, "0"},
        {0x10, 0x08, 0x01, 0xFF, 0x00, nullptr, "1"},
        {0x10, 0x02, 0x01, 0xFF, 0x00, nullptr, "0"},
    };
    for (const Case& c : cases) {
        Entry(c.severity, c.type, c.number, c.trigger, c.mask);
        if (c.name != nullptr) {
            EXPECT_EQ(Read([](char* o, uint16_t s) { return PefGetFilterName(3, o, s); }), c.name);
        }
        // The bytes are streamed as int, since a uint8_t would print as a character.
        EXPECT_EQ(Read([](char* o, uint16_t s) { return PefGetFilterDisplayable(3, o, s); }), c.shown)
            << int(c.severity) << " " << int(c.type) << " " << int(c.trigger);
    }
    // Sensor type 0x15 with severity 0x02 is named absent, from the
    // sensor-type texts.
    Entry(0x02, 0x15, 0x01, 0x01, 0x00);
    std::string name = Read([](char* o, uint16_t s) { return PefGetFilterName(3, o, s); });
    EXPECT_NE(name.find(" Absent Informational Assert Filter"), std::string::npos) << name;
}

TEST_F(AlertsAccessors, AFilterNameIsBuiltInTheCallersStorageAndNeverPastIt) {
    // The longest name the sensor-type texts give, with the longest severity.
    std::string longest;
    // Remembers which sensor type gave the longest name, so that the entry can be rebuilt after
    // the loop.
    uint8_t type = 0;
    // Covers types 0x00 to 0x2C. The sensor number stays 1 because 0 would turn each name into
    // "Unknown".
    for (unsigned t = 0; t < 0x2D; ++t) {
        Entry(0x20, static_cast<uint8_t>(t), 0x01, 0x01, 0x00);
        std::string n = Read([](char* o, uint16_t s) { return PefGetFilterName(3, o, s); });
        if (n.size() > longest.size()) {
            longest = n;
            type = static_cast<uint8_t>(t);
        }
    }
    Entry(0x20, type, 0x01, 0x01, 0x00);
    char name[PEF_NAME_SIZE];
    // The size counts the NUL: a room equal to the text's length is refused, and one byte more is
    // enough.
    EXPECT_FALSE(CPDCGetPEFName(g.pefEntry, name, longest.size()));
    EXPECT_TRUE(CPDCGetPEFName(g.pefEntry, name, longest.size() + 1));
    EXPECT_EQ(std::string(name), longest);
    // Two names read one after the other each keep their own text.
    char first[64], second[64];
    EXPECT_EQ(PefGetFilterName(3, first, sizeof first), SYSCORE_OK);
    // The entry changes between the two reads, so if both names were built in shared storage the
    // first would now hold the second's text.
    Entry(0x10, 0x08, 0x01, 0x0B, 0x02);
    EXPECT_EQ(PefGetFilterName(4, second, sizeof second), SYSCORE_OK);
    EXPECT_EQ(std::string(first), longest);
    EXPECT_STREQ(second, "Redundancy Lost Filter");

    char out[80];
    std::memset(out, '#', sizeof out);
    // A fixed minimum of 64 bytes applies whatever the name's length: 63 is refused even for an
    // entry whose name is short.
    EXPECT_EQ(PefGetFilterName(3, out, 63), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PefGetFilterName(40, out, 64), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(out[0], '#');
    // The fake still fills in an entry along with the failure, so the accessor has to stop at the
    // status and not build a name. The result is a code of its own, not the general failure.
    g.status = 11;
    EXPECT_EQ(PefGetFilterName(3, out, 64), SYSCORE_PEF_UNREADABLE);
    EXPECT_EQ(out[0], '#');
}

TEST_F(AlertsAccessors, FilterSwitchAndActionGoToTheKiv) {
    EXPECT_EQ(PefSetFilterEnable(45, "1"), SYSCORE_OK);  // the Kiv judges the number
    EXPECT_EQ(PefSetFilterEnable(3, "yes"), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PefSetEventFilterAction(3, "2"), SYSCORE_OK);
    // Unlike the switch above, which passes on number 45, the action setter checks the filter
    // number itself.
    EXPECT_EQ(PefSetEventFilterAction(40, "2"), SYSCORE_BAD_ARGUMENT);
    // The refused calls are absent, which shows that they were stopped before a slot was reached.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"filterstate(45,1)", "action(3,2)"}));
    g.status = 11;
    EXPECT_EQ(PefSetFilterEnable(45, "0"), SYSCORE_FAILED);
    char out[8];
    EXPECT_EQ(PefGetFilterKeyValue(1, out, sizeof out), SYSCORE_NOT_SUPPORTED);
}

TEST_F(AlertsAccessors, RedundancyReadingsNamesAndRefusals) {
    // Capabilities are a set of bits: 1 NonRedundant, 2 1+1, 4 2+1 and 8 2+2. So 5 is 1 + 4 and
    // gives two names, 12 is 4 + 8, and 15 gives all four in rising order. A policy is a single
    // one of these, which is why 2 has a name and 6, though 2 + 4, fails. A status of 8 succeeds
    // with an empty text, unlike 224, which gives "N/A".
    struct Case {
        SyscoreStatus (*getter)(char*, uint16_t);
        uint8_t value;
        SyscoreStatus status;
        const char* text;
    } cases[] = {
        {SensorRedundancyGetCapabilities, 5, SYSCORE_OK, "NonRedundant,2+1Redundant"},
        {SensorRedundancyGetCapabilities, 12, SYSCORE_OK, "2+1Redundant,2+2Redundant"},
        {SensorRedundancyGetCapabilities, 15, SYSCORE_OK, "NonRedundant,1+1Redundant,2+1Redundant,2+2Redundant"},
        {SensorRedundancyGetCapabilities, 0, SYSCORE_OK, "N/A"},
        {SensorRedundancyGetCapabilities, 128, SYSCORE_OK, "N/A"},
        {SensorRedundancyGetStatus, 3, SYSCORE_OK, "Full"},
        {SensorRedundancyGetStatus, 6, SYSCORE_OK, "Lost"},
        {SensorRedundancyGetStatus, 4, SYSCORE_OK, "Degraded"},
        {SensorRedundancyGetStatus, 8, SYSCORE_OK, ""},
        {SensorRedundancyGetStatus, 224, SYSCORE_OK, "N/A"},
        {SensorRedundancyGetPolicy, 128, SYSCORE_OK, "N/A"},
        {SensorRedundancyGetPolicy, 2, SYSCORE_OK, "1+1Redundant"},
        {SensorRedundancyGetPolicy, 6, SYSCORE_FAILED, nullptr},   // no policy of that id
        {SensorRedundancyGetIndex, 0, SYSCORE_OK, "1"},
    };
    for (const Case& c : cases) {
        g.redundancy = c.value;
        // For a failing row Read() returns an empty string, so a null text is compared as empty.
        EXPECT_EQ(Read(c.getter, c.status), c.text != nullptr ? c.text : "") << int(c.value);
    }
    // A refused reading is a failure, never "N/A" or empty.
    g.status = 11;
    // The last row left the value at 0, which the capabilities getter turns into "N/A" on success.
    // The status alone must decide here.
    for (auto getter : {SensorRedundancyGetCapabilities, SensorRedundancyGetStatus, SensorRedundancyGetPolicy}) {
        Read(getter, SYSCORE_FAILED);
    }
    // The caller's size holds: one byte short of text and NUL is 10, the
    // buffer untouched.
    g.status = 0;
    g.redundancy = 5;
    char out[32];
    std::memset(out, '#', sizeof out);
    // "NonRedundant,2+1Redundant" is 12 + 1 + 12 = 25 characters, so 26 bytes are the least that
    // hold it with its NUL.
    EXPECT_EQ(SensorRedundancyGetCapabilities(out, 25), SYSCORE_NO_ROOM);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(SensorRedundancyGetCapabilities(out, 26), SYSCORE_OK);
    EXPECT_EQ(SensorRedundancyGetIndex(out, 1), SYSCORE_NO_ROOM);
}

TEST_F(AlertsAccessors, RedundancyPolicyWrites) {
    // The text the getters give for no value is accepted back in any case, and nothing is written
    // for it.
    EXPECT_EQ(SensorRedundancySetPolicy("n/a"), SYSCORE_OK);
    EXPECT_TRUE(g.calls.empty());
    // A policy can be given by name in any case, in hex or in decimal. The number is passed on as
    // it is: 3 is sent although it is no single policy.
    for (const char* v : {"2+1redundant", "0x08", "3"}) EXPECT_EQ(SensorRedundancySetPolicy(v), SYSCORE_OK) << v;
    EXPECT_EQ(SensorRedundancySetPolicy("Redundant"), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setred(1,4)", "setred(1,8)", "setred(1,3)"}));
    g.status = 11;
    EXPECT_EQ(SensorRedundancySetPolicy("NonRedundant"), SYSCORE_FAILED);
    // 77 is a marker: an unknown name returns 1 and must leave the caller's id alone.
    uint8_t id = 77;
    EXPECT_EQ(SensorRedNameToId("nothing", &id), 1u);
    EXPECT_EQ(id, 77);
}

TEST_F(AlertsAccessors, WatchdogCountdownsInWholeSeconds) {
    // The countdowns are in tenths of a second, low byte first. Bytes 4 and 5 give 0x0258 = 600,
    // or 60 seconds; bytes 6 and 7 give 155, cut down to 15. The action is in the low bits of byte
    // 1, so 0x31 counts as 1.
    const uint8_t record[8] = {0x04, 0x31, 0x00, 0x00, 0x58, 0x02, 155, 0x00};  // pre-timeout bits, action 1
    std::memcpy(g.watchdog, record, 8);
    EXPECT_EQ(Read(WatchdogGetPresentCountdown), "15");
    EXPECT_EQ(Read(WatchdogGetInitialCountdown), "60");
    EXPECT_EQ(Read(WatchdogGetRecoveryAction), "Reboot");
    // Nine tenths round down to 0, so a countdown of "0" need not mean that the timer has run out.
    g.watchdog[6] = 9;
    EXPECT_EQ(Read(WatchdogGetPresentCountdown), "0");
    // The getter asks for 65 bytes whatever the text needs; "0" would fit in 2.
    Read(WatchdogGetPresentCountdown, SYSCORE_BAD_ARGUMENT, 64);
    EXPECT_EQ(Read(WatchdogGetPresentCountdown, SYSCORE_OK, 65), "0");
    g.watchdog[1] = 0x05;  // a reserved action: nothing written, 0
    // The buffer is preset because this getter succeeds without writing. A caller that does not
    // set its buffer beforehand would read whatever was in it.
    char out[80] = "kept";
    EXPECT_EQ(WatchdogGetRecoveryAction(out, sizeof out), SYSCORE_OK);
    EXPECT_STREQ(out, "kept");
    g.status = 11;
    Read(WatchdogGetInitialCountdown, SYSCORE_FAILED);
}

TEST_F(AlertsAccessors, EmailAlertsByIndex) {
    const std::string address64(64, 'a');
    EXPECT_EQ(AlertEnable(4, "1"), SYSCORE_OK);
    EXPECT_EQ(AlertSetEmailAddress(2, address64.c_str()), SYSCORE_OK);
    // The stored length sets the end of the text; the comparison does not count on a NUL after 64
    // characters.
    EXPECT_EQ(std::string(g.alert.address, g.alert.addressLen), address64);
    EXPECT_EQ(AlertSetEmailAddress(0, (address64 + "a").c_str()), SYSCORE_VALUE_TOO_LONG);  // length first
    EXPECT_EQ(AlertSetCustomMessage(1, std::string(33, 'm').c_str()), SYSCORE_VALUE_TOO_LONG);
    // The two values just outside the valid indexes 1 to 4.
    for (uint8_t bad : {0, 5}) {
        EXPECT_EQ(AlertEnable(bad, "1"), SYSCORE_BAD_ARGUMENT);
        EXPECT_EQ(AlertSetCustomMessage(bad, "hi"), SYSCORE_BAD_ARGUMENT);
        char out[80];
        EXPECT_EQ(AlertEnabled(bad, out, sizeof out), SYSCORE_BAD_ARGUMENT);
        EXPECT_EQ(AlertGetAlertID(bad, out, sizeof out), SYSCORE_BAD_ARGUMENT);
    }
    // The mask names the field to change, 1 for the switch and 2 for the address. None of the
    // refused calls got this far.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setalert(4,1)", "setalert(2,2)"}));
    EXPECT_EQ(Read([](char* o, uint16_t s) { return AlertGetAlertID(3, o, s); }), "3");
    // A stored address of 64 characters needs 65 bytes.
    EXPECT_EQ(Read([](char* o, uint16_t s) { return AlertGetEmailAddress(2, o, s); }, SYSCORE_NO_ROOM, 64), "");
    EXPECT_EQ(Read([](char* o, uint16_t s) { return AlertGetEmailAddress(2, o, s); }, SYSCORE_OK, 65), address64);
}

TEST_F(AlertsAccessors, TrapDestinationsAndTheirPolicies) {
    EXPECT_EQ(PetSetDestinationAddress(2, "10.1.1.7"), SYSCORE_OK);
    EXPECT_EQ(PetSetDestinationAddress(5, "10.1.1.7"), SYSCORE_BAD_ARGUMENT);
    // A malformed address fails in conversion, while the 33-character text below is refused for
    // its length with a different code.
    EXPECT_EQ(PetSetDestinationAddress(1, "1.2.3"), SYSCORE_CONVERSION);
    EXPECT_EQ(PetSetDestinationAddress(1, "256.0.0.1"), SYSCORE_CONVERSION);  // never sent as 0.0.0.1
    EXPECT_EQ(PetSetDestinationAddress(1, std::string(33, '1').c_str()), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PetSetAlertEnable(40, "1"), SYSCORE_OK);  // passed on, the Kiv judges it
    char out[64];
    // The getter checks the number although the setter above passes 40 on.
    EXPECT_EQ(PetGetAlertEnable(40, out, sizeof out), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PetGetDestinationAddress(1, out, 32), SYSCORE_BAD_ARGUMENT);
    g.petAddress[0] = 192;
    g.petAddress[3] = 9;
    EXPECT_EQ(Read([](char* o, uint16_t s) { return PetGetDestinationAddress(4, o, s); }), "192.0.0.9");
    EXPECT_EQ(Read([](char* o, uint16_t s) { return PetGetEventIndex(4, o, s); }), "4");

    // IPv6 destination n is policy entry n + 4; 1 to 4 only when written.
    EXPECT_EQ(PetIpv6SetAlertEnable(2, "1"), SYSCORE_OK);
    // The policy number is a byte, and 253 + 4 is 257, which wraps to 1: without the range check
    // this would switch on the entry of another destination.
    EXPECT_EQ(PetIpv6SetAlertEnable(253, "1"), SYSCORE_BAD_ARGUMENT);
    // 0 + 4 would land on entry 4, which belongs to the fourth IPv4 destination.
    EXPECT_EQ(PetIpv6SetAlertEnable(0, "1"), SYSCORE_BAD_ARGUMENT);
    g.policyState = 1;
    EXPECT_EQ(Read([](char* o, uint16_t s) { return PetIpv6GetAlertEnable(2, o, s); }), "1");
    // 39 characters are the longest plain IPv6 text, eight groups of four digits and seven colons.
    // The setter checks the length alone here, as a row of f's is passed on.
    EXPECT_EQ(PetIpv6SetDestinationAddress(1, std::string(39, 'f').c_str()), SYSCORE_OK);
    EXPECT_EQ(PetIpv6SetDestinationAddress(1, std::string(40, 'f').c_str()), SYSCORE_BAD_ARGUMENT);
    // One byte short of 39 characters and the NUL. The event index getter has the same minimum,
    // though its text is much shorter.
    EXPECT_EQ(PetIpv6GetDestinationAddress(1, out, 39), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(PetIpv6GetEventIndex(1, out, 39), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(Read([](char* o, uint16_t s) { return PetIpv6GetDestinationAddress(3, o, s); }), "fe80::1");
    // Destination 2 appears as policy entry 6 for both the write and the read. The refused calls
    // left no line.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setdest(2,10.1.1.7)", "setpolicy(40,1)", "getdest(4)",
                                                 "setpolicy(6,1)", "getpolicy(6)",
                                                 "setdest6(1," + std::string(39, 'f') + ")", "getdest6(3)"}));
}

TEST_F(AlertsAccessors, SyslogPortAndSwitch) {
    // Text with no leading digits fails as a conversion, whereas a number followed by other
    // characters, or one outside 1 to 65535, is a bad argument. 65536 has to be caught before it
    // is narrowed to 16 bits, where it would become 0.
    struct Case {
        const char* value;
        SyscoreStatus status;
    } cases[] = {{"514", SYSCORE_OK},           {"65535", SYSCORE_OK},        {"1", SYSCORE_OK},
                 {"65536", SYSCORE_BAD_ARGUMENT}, {"0", SYSCORE_BAD_ARGUMENT}, {"-1", SYSCORE_BAD_ARGUMENT},
                 {"123456", SYSCORE_BAD_ARGUMENT}, {"51x", SYSCORE_BAD_ARGUMENT}, {"abc", SYSCORE_CONVERSION},
                 {"", SYSCORE_CONVERSION}};
    for (const Case& c : cases) {
        // Cleared for each row so that the count below belongs to that row alone.
        g.calls.clear();
        EXPECT_EQ(RemoteSysLogSetPortNumber(c.value), c.status) << c.value;
        EXPECT_EQ(g.calls.size(), c.status == SYSCORE_OK ? 1u : 0u) << c.value;
    }
    // The last row is refused, so nothing is left over from the loop.
    EXPECT_EQ(g.calls, (std::vector<std::string>{}));
    EXPECT_EQ(RemoteSysLogSetPortNumber("514"), SYSCORE_OK);
    EXPECT_EQ(uint16_t{g.syslog.port}, 514);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"setsyslog(2)"}));
    // Anything but "1" of at most one character stores 0 and succeeds, so "x" and an empty text
    // switch the log off without an error. Two characters are refused, as "10" shows below.
    for (auto [value, stored] : {std::pair{"1", 1}, {"0", 0}, {"x", 0}, {"", 0}}) {
        EXPECT_EQ(RemoteSysLogSetEnable(value), SYSCORE_OK);
        EXPECT_EQ(g.syslog.enabled, stored) << value;
    }
    EXPECT_EQ(RemoteSysLogSetEnable("10"), SYSCORE_BAD_ARGUMENT);
    // 512 characters is the longest server name taken; one more is refused, and reading it back
    // takes 513 bytes.
    const std::string server(512, 's');
    EXPECT_EQ(RemoteSysLogSetServer2(server.c_str()), SYSCORE_OK);
    EXPECT_EQ(uint16_t{g.syslog.server2Len}, 512);
    EXPECT_EQ(RemoteSysLogSetServer2((server + "s").c_str()), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(Read(RemoteSysLogGetServer2, SYSCORE_NO_ROOM, 512), "");
    EXPECT_EQ(Read(RemoteSysLogGetServer2, SYSCORE_OK, 513), server);
    EXPECT_EQ(Read(RemoteSysLogGetServer1), "");
    // An empty text would fit in one byte, but a size of 1 is refused as a bad argument before
    // that counts.
    Read(RemoteSysLogGetServer1, SYSCORE_BAD_ARGUMENT, 1);
}

TEST_F(AlertsAccessors, SerialOverLanValuesAreSentAsConverted) {
    // The 0x prefix is understood, so 16 is sent.
    EXPECT_EQ(SolSetSendThreshold("0x10"), SYSCORE_OK);
    EXPECT_EQ(SolSetChannelPrivilegeLimit("1"), SYSCORE_OK);  // logged, sent, the Kiv refuses it
    EXPECT_EQ(SolSetBaudRate("57600"), SYSCORE_OK);
    // Refused for its length, so no rate goes out and the call list below has a single solrate.
    EXPECT_EQ(SolSetBaudRate(std::string(64, '1').c_str()), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"sendthld(16)", "solpriv(1)", "solrate(57600)"}));
    char out[8];
    // SetUp fills no slot for serial-over-LAN reads, so this refusal has to come from the size
    // before a slot is used.
    EXPECT_EQ(SolGetBaudRate(out, 6), SYSCORE_BAD_ARGUMENT);
    g.status = 11;
    EXPECT_EQ(SolSetBaudRate("4800"), SYSCORE_FAILED);
}

TEST_F(AlertsAccessors, SensorOperationsOfferNoSensors) {
    // Preset to 9 to show that the count is set to 0 even though the call is refused; a caller
    // that ignores the result then loops over nothing.
    uint16_t count = 9;
    EXPECT_EQ(SensorGetNumSensors(&count), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(count, 0);
    SensorInfo info;
    // The fill makes sure that the 0 found in the status afterwards was written by the call.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(SensorGetInfo(1, &info), SYSCORE_BAD_ARGUMENT);
    EXPECT_EQ(info.status, 0);
    // 256 does not fit in a byte, where it would turn into 0, and it is refused like any other
    // number.
    EXPECT_EQ(SensorGetInfo(256, &info), SYSCORE_BAD_ARGUMENT);
}

}  // namespace
