// The record decoder: fixture SEL records against a fixture SDR repository,
// each decoded to its exact time stamp, message and severity.
#include <gtest/gtest.h>

#include <string>

#include "cslf.h"
#include "kivext.h"
#include "strlib.h"
#include "sdr_fixture.h"

namespace {

using selfixture::Bytes;
using selfixture::Compact;
using selfixture::Event;
using selfixture::FruLocator;
using selfixture::Full;
using selfixture::Repository;
using selfixture::Sel;

// The fixture repository: one sensor per family of events, owner 0x20.
Repository FixtureSdrs() {
    // Order matters in this list: sensor number 0x30 of owner 0x20 appears twice, and the expected
    // messages name Inlet, so the earlier record wins over Shadow Temp. The 0x30 record of owner
    // 0x2C shows that the owner is part of the key. Drive covers four sensor numbers, 0x40 to
    // 0x43, with one record, so an event from 0x42 reads as Drive 2. The two locators supply
    // entity names to sensors of the same entity: Proc Module for 0x51 and the mezzanine card for
    // 0xD0. Only Inlet Temp sets a readable mask, which changes how its deasserted critical events
    // read.
    return Repository{
        Full({.number = 0x30, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01, .id = "Inlet Temp",
              .readableMask = 0x3F}),
        Full({.number = 0x30, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01, .id = "Shadow Temp"}),
        Full({.number = 0x31, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01, .id = "Exhaust Temp"}),
        Full({.number = 0x32, .entityId = 0x03, .entityInstance = 2, .sensorType = 0x01, .eventType = 0x01,
              .id = "CPU2 Temp"}),
        Compact({.number = 0x33, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01,
                 .id = "System Board Ambient Temp"}),
        Full({.number = 0x34, .entityId = 0x1D, .sensorType = 0x04, .eventType = 0x01, .id = "FAN 1 RPM"}),
        Compact({.number = 0x40, .entityId = 0x1A, .sensorType = 0x0D, .id = "Drive", .shareCount = 4}),
        Full({.number = 0x50, .entityId = 0x0A, .sensorType = 0x08, .id = "PS1 Status"}),
        Full({.number = 0x51, .entityId = 0x03, .sensorType = 0x08, .id = "CPU VRM"}),
        FruLocator(0x03, 1, "Proc Module"),
        Full({.number = 0x60, .entityId = 0x20, .sensorType = 0x0C, .id = "ECC Corr Err"}),
        Full({.number = 0x61, .entityId = 0x20, .sensorType = 0x0C, .eventType = 0x0B, .id = "Mem Redundancy"}),
        Full({.number = 0x62, .entityId = 0x20, .sensorType = 0x0C, .eventType = 0x0B, .id = "Mirrored Mem"}),
        Full({.number = 0x70, .entityId = 0x03, .sensorType = 0x07, .id = "CPU Machine Chk"}),
        Full({.number = 0x71, .entityId = 0x03, .sensorType = 0x07, .eventType = 0x07, .id = "CPU Machine Chk"}),
        Full({.number = 0x80, .entityId = 0x07, .sensorType = 0x13, .id = "PCIE Fatal Err"}),
        Full({.number = 0x81, .entityId = 0x07, .sensorType = 0xC2, .id = "PCIE Degraded"}),
        Full({.number = 0x90, .entityId = 0x22, .sensorType = 0x2B, .id = "FW Version"}),
        Full({.number = 0xA0, .entityId = 0x07, .sensorType = 0xC1, .id = "Link Tuning"}),
        Full({.number = 0xB0, .entityId = 0x17, .sensorType = 0xC6, .id = "Chassis Group"}),
        FruLocator(0x0B, 1, "Mezz NIC Card"),
        Full({.number = 0xD0, .entityId = 0x0B, .sensorType = 0x17, .eventType = 0x0A, .id = "NIC Status"}),
        Full({.number = 0xD1, .entityId = 0x07, .sensorType = 0x29, .id = "CMOS Battery"}),
        Compact({.number = 0xE0, .entityId = 0x10, .entityInstance = 3, .sensorType = 0x25, .id = "Riser",
                 .shareCount = 0}),
        Full({.owner = 0x2C, .number = 0x30, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01,
              .id = "Other Owner"}),
    };
}

// Holds one decoding result by value, so a test can compare it after the buffers are gone. Both -1
// defaults lie outside what the tests expect, and severity is wider than the decoder's byte so
// that it can hold such a value.
struct Decoded {
    int rc = -1;
    std::string time;
    std::string message;
    int severity = -1;
};

// Runs one record through the decoder with all three output parts requested. The sizes are taken
// by value because the decoder wants their addresses, and a local copy keeps one call from
// affecting the next. A caller may pass smaller sizes to provoke a failure, but not more than 256
// for the time or 512 for the message, the lengths of the arrays behind them.
Decoded Decode(const Bytes& sel, Repository* repo, uint16_t timeSize = 64, uint16_t messageSize = 256) {
    // The marker text lets a test tell an output that was never written from one that was written
    // empty. It also leaves the arrays terminated, so the string copies below are valid even when
    // the call fails early.
    char time[256] = "untouched";
    char message[512] = "untouched";
    // 0xEE is no severity that a test expects from a successful decode, so finding it afterwards
    // shows that the decoder left the byte alone.
    uint8_t severity = 0xEE;
    Decoded d;
    d.rc = CSLFSELEntryToStr(sel.data(), nullptr, time, &timeSize, message, &messageSize, &severity, repo);
    d.time = time;
    d.message = message;
    d.severity = severity;
    return d;
}

// Attachment and decoding method belong to the library and not to this object, so they would
// outlive a test. SetUp therefore attaches afresh, and TearDown puts both back, whatever the test
// body attached or set in between.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override {
        // The null third entry means that records are read without a conversion. This structure
        // ends with SetUp, so the test bodies rely on what the attach call kept of it.
        const CSLFCallbacks cb{Repository::First, Repository::Next, nullptr};
        // A fatal assertion is used because Google Test skips the test body when SetUp fails
        // fatally; decoding without callbacks would only add misleading name mismatches.
        ASSERT_EQ(CSLFAttach(&cb), 0);
    }
    // The method is written back in full from a zeroed structure, so a byte changed by a test
    // can't leak into the next one. These values must agree with those that the DecodingMethod
    // test reads as its starting state, or that test would depend on the order of execution.
    void TearDown() override {
        CSLFDetach();
        CSLFDecodingMethod defaults{};
        defaults.bytes[1] = 0x20;
        defaults.bytes[kDecodingPlatformCode] = 2;
        // The manufacturer number is stored low byte first across two neighbouring bytes. Swapping
        // them would make the fixture records count as another maker's, and their memory locations
        // would vanish from the messages.
        defaults.bytes[kDecodingManufacturerId] = IPMI_KIV_ENTERPRISE_NUMBER & 0xFF;
        defaults.bytes[kDecodingManufacturerId + 1] = (IPMI_KIV_ENTERPRISE_NUMBER >> 8) & 0xFF;
        defaults.bytes[kDecodingTimeByteOrder] = 1;
        defaults.bytes[10] = 1;
        CSLFSetDecodingMethod(&defaults);
    }
    // Google Test builds a new fixture object for each test, so the walk count starts anew and
    // records added in one test aren't seen in another.
    Repository repo_ = FixtureSdrs();
};

// Pins the range of times that are printed as dates. 0x20000000 and below read as System Boot,
// 0x20000001 is the first date, 0x7FFFFFFF the last, and from 0x80000000 on the text is System
// Boot again. Between them lie the calendar edges: a leap day, the first of March in a leap year,
// and the last second of 2000 followed by the first of 2001. The record type decides first: 0xDF
// still carries a time, while 0xE0 and 0xE5 give Not Applicable whatever the field holds.
TEST_F(Decoder, TimeStamps) {
    struct Case {
        uint8_t recordType;
        // Seconds since the start of 1970, in UTC. 0x4BED2C1D is 1273834525, which is 14743 whole
        // days and 39325 seconds, hence 14 May 2010 at 10:55:25.
        uint32_t time;
        // Fourteen digits from year to second, then a fraction that is zero in these dates because
        // the record counts whole seconds.
        const char* text;
    } cases[] = {
        {0x02, 0x4BED2C1D, "20100514105525.000000"},
        {0x02, 0x20000001, "19870105184833.000000"},
        {0x02, 0x20000000, "System Boot"},
        {0x02, 0x00000000, "System Boot"},
        {0x02, 0x80000000, "System Boot"},
        {0x02, 0xFFFFFFFF, "System Boot"},
        {0x02, 0x7FFFFFFF, "20380119031407.000000"},
        {0x02, 0x4F4E1340, "20120229120000.000000"},
        {0x02, 0x3A4FC87F, "20001231235959.000000"},
        {0x02, 0x3A4FC880, "20010101000000.000000"},
        {0x02, 0x31363E00, "19960301000000.000000"},
        {0xC1, 0x4BED2C1D, "20100514105525.000000"},
        {0xDF, 0x4BED2C1D, "20100514105525.000000"},
        {0xE0, 0x4BED2C1D, "Not Applicable"},
        {0xE5, 0x4BED2C1D, "Not Applicable"},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(Sel({.recordType = c.recordType, .time = c.time}), &repo_);
        EXPECT_EQ(d.rc, 0);
        // The raw time is added in hexadecimal because several rows share the text System Boot and
        // the text alone wouldn't identify the failing one.
        EXPECT_EQ(d.time, c.text) << std::hex << c.time;
    }
}

// One row of the message table: an event and the exact outcome expected for it. The rows are
// independent of each other, except that they share one attachment and therefore one reading of
// the repository. A new row needs a record in FixtureSdrs only if its message should contain
// names; sensor 0x01 has none, and its button event reads "The is latched."
struct MessageCase {
    // Serves only as the label in a failure report, so it should be unique enough to find the row
    // again.
    const char* name;
    // Bit 7 of dirType marks a deassertion and the other bits give the event type: 0x81 is a
    // deasserted threshold event and 0xEF a deasserted 0x6F. The low nibble of ed1 is the event
    // offset, so 0x59 and 0x09 both mean offset 9. Its upper bits say whether ed2 and ed3 carry
    // usable detail: 0xA0 announces both, 0x80 only ed2, 0x20 only ed3. That is why the PCI row
    // with ed1 0x05 ends without a location although ed2 and ed3 are filled.
    Event event;
    // Compared byte for byte, including spaces and a missing final dot. In memory rows the high
    // nibble of ed2 picks the board, its low nibble a base in steps of eight, and each bit of ed3
    // a DIMM: 0x21 with 0x02 gives board C and 8 + 2, DIMM10. High nibble 9 letters the DIMMs six
    // at a time, so bit 7 becomes B2. In PCI rows ed2 0x1A splits into device 3 and function 2,
    // and bit 7 of ed3 switches from bus to slot, so 0x05 is bus 5 and 0x83 slot 3.
    const char* message;
    // In these rows 2 goes with normal, recovered and most unrecognised events, 3 with warnings
    // and 4 with critical ones. It can't be derived from the text: threshold offsets 0x09 and 0x0B
    // share the upper critical wording, yet expect 4 and 5. A deasserted critical threshold drops
    // to 3 if the record can read the warning threshold, as Inlet does with mask 0x3F, and to 2
    // for Exhaust, which sets no mask.
    int severity;
};

// Threshold, discrete and OEM events with the names the repository gives them.
const MessageCase kMessageCases[] = {
    // Threshold sensors: entity name, probe name and instances.
    {"upper critical", {.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x01, .ed1 = 0x59},
     "The system board Inlet temperature is greater than the upper critical threshold.", 4},
    {"upper critical back to warning", {.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x81, .ed1 = 0x59},
     "The system board Inlet temperature is greater than the upper warning threshold.", 3},
    {"lower critical back to warning", {.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x81, .ed1 = 0x52},
     "The system board Inlet temperature is less than the lower warning threshold.", 3},
    {"no readable upper warning", {.sensorType = 0x01, .sensorNumber = 0x31, .dirType = 0x81, .ed1 = 0x09},
     "The system board Exhaust temperature is within the allowable range.", 2},
    {"no readable lower warning", {.sensorType = 0x01, .sensorNumber = 0x31, .dirType = 0x81, .ed1 = 0x02},
     "The system board Exhaust temperature is within the allowable range.", 2},
    {"other offsets keep their own", {.sensorType = 0x01, .sensorNumber = 0x31, .dirType = 0x81, .ed1 = 0x01},
     "The system board Exhaust temperature is within the allowable range.", 2},
    {"processor temperature", {.sensorType = 0x01, .sensorNumber = 0x32, .dirType = 0x01, .ed1 = 0x07},
     "CPU 2 temperature is greater than the upper warning threshold.", 3},
    {"cleaned compact name", {.sensorType = 0x01, .sensorNumber = 0x33, .dirType = 0x01, .ed1 = 0x00},
     "The system board system board ambient temperature is less than the lower warning threshold.", 3},
    {"fan", {.sensorType = 0x04, .sensorNumber = 0x34, .dirType = 0x01, .ed1 = 0x01},
     "Fan 1 RPM is operating less than the lower critical threshold.", 4},
    {"other owner", {.generator = 0x2C, .sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x01, .ed1 = 0x0B},
     "The system board Other Owner temperature is greater than the upper critical threshold.", 5},
    {"no record", {.generator = 0x33, .sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x01, .ed1 = 0x09},
     "The temperature is greater than the upper critical threshold.", 4},
    {"no record, no mask", {.generator = 0x33, .sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x81, .ed1 = 0x09},
     "The temperature is within the allowable range.", 2},

    // Discrete sensors.
    {"shared drive record", {.sensorType = 0x0D, .sensorNumber = 0x42, .ed1 = 0x01},
     "Fault detected on Drive 2.", 4},
    {"first drive of the record", {.sensorType = 0x0D, .sensorNumber = 0x40, .dirType = 0xEF, .ed1 = 0x01},
     "Drive 0 is operating normally.", 2},
    {"beyond the shared range", {.sensorType = 0x0D, .sensorNumber = 0x44, .ed1 = 0x01},
     "Fault detected on ", 4},
    {"power supply", {.sensorType = 0x08, .sensorNumber = 0x50, .ed1 = 0x01},
     "Power supply 1 PS1 failed.", 4},
    {"power supply detail offset", {.sensorType = 0x08, .sensorNumber = 0x50, .ed1 = 0x81, .ed2 = 0x03},
     "The temperature for power supply 1 PS1 is outside of the allowable range.", 4},
    {"power supply detail beyond the row", {.sensorType = 0x08, .sensorNumber = 0x50, .ed1 = 0x81, .ed2 = 0x08},
     "Power Supply: unknown event", 2},
    {"processor power supply", {.sensorType = 0x08, .sensorNumber = 0x51, .ed1 = 0x01},
     "Proc Module CPU VRM failed.", 4},
    {"battery with an emptied probe name", {.sensorType = 0x29, .sensorNumber = 0xD1, .ed1 = 0x00},
     "The system board battery is low.", 3},
    {"entity name from the FRU locator", {.sensorType = 0x17, .sensorNumber = 0xD0, .dirType = 0x0A, .ed1 = 0x02},
     "The mezzanine card NIC Card is powered off.", 4},
    {"compact record of share count 0", {.sensorType = 0x25, .sensorNumber = 0xE0, .ed1 = 0x00},
     "The internal expansion Riser is present.", 2},
    {"intrusion with power on", {.sensorType = 0x05, .sensorNumber = 0x01, .ed1 = 0x80},
     "The chassis is open while the power is on.", 4},
    {"intrusion", {.sensorType = 0x05, .sensorNumber = 0x01, .ed1 = 0x00}, "The chassis is open.", 4},
    {"intrusion closed", {.sensorType = 0x05, .sensorNumber = 0x01, .dirType = 0xEF, .ed1 = 0x00},
     "The chassis is closed.", 2},
    {"OS stop detail", {.sensorType = 0x20, .sensorNumber = 0x01, .ed1 = 0xA0, .ed3 = 0x01},
     "BIOS detected an error configuring the Intel\xAE Trusted Execution Technology (TXT).", 4},
    {"session audit has its row", {.sensorType = 0x2A, .sensorNumber = 0xC0, .ed1 = 0x00},
     "session is active.", 2},
    {"watchdog reserved offset", {.sensorType = 0x23, .sensorNumber = 0x01, .ed1 = 0x04}, "unknown event.", 0},
    {"button without names", {.sensorType = 0x14, .sensorNumber = 0x01, .ed1 = 0x03}, "The is latched.", 2},
    {"general row", {.sensorType = 0x25, .sensorNumber = 0x01, .dirType = 0x07, .ed1 = 0x01},
     "changed to a warning state from a normal state.", 3},
    {"general idle row", {.sensorType = 0x25, .sensorNumber = 0x01, .dirType = 0x02, .ed1 = 0x00},
     "chnaged to an idle state.", 2},
    {"unknown sensor-specific", {.sensorType = 0x0A, .sensorNumber = 0x01, .ed1 = 0x00},
     "Cooling Unit: unknown event", 2},
    {"unknown slot event", {.sensorType = 0x21, .sensorNumber = 0x01, .dirType = 0x03, .ed1 = 0x00},
     "Slot : unknown event", 2},
    {"fan redundancy beyond its row", {.sensorType = 0x04, .sensorNumber = 0x01, .dirType = 0x0B, .ed1 = 0x08},
     "Fan Redundancy: unknown event", 2},
    {"OEM sensor", {.sensorType = 0xD5, .sensorNumber = 0x01, .dirType = 0x75, .ed1 = 0x00},
     "OEM: unknown event", 2},

    // OEM records, diagnostic events and POST codes.
    {"OEM record with time stamp", {.recordType = 0xC1}, "This is an OEM record.", 2},
    {"OEM record without time stamp", {.recordType = 0xE5}, "This is an OEM record.", 2},
    {"OEM diagnostic", {.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0xFE},
     "An OEM diagnostic event has occurred.", 2},
    {"POST code 0x80", {.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0x80}, "No memory is detected.", 4},
    {"POST code 0xFE", {.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0xFE}, "General failure after video.", 4},
    {"POST code 0xC4", {.sensorType = 0x0F, .ed1 = 0x0F, .ed2 = 0xC4}, "Incorrect memory configuration.", 4},
    {"POST code unknown high", {.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0x90}, "POST fatal error detected.", 2},
    {"POST code unknown low", {.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0x10}, "No POST Code", 2},
    {"POST code spinner", {.sensorType = 0x0F, .ed1 = 0xAF, .ed2 = 0x0C}, "Extended Memory test running \\", 2},
    {"POST sensor other offset", {.sensorType = 0x0F, .ed1 = 0x01}, "System firmware hang.", 4},

    // Memory location texts.
    {"memory board and DIMMs", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0xA0, .ed2 = 0x10, .ed3 = 0x05},
     "Persistent correctable memory errors detected on a memory device at location Memory Board B DIMM1,DIMM3.", 3},
    {"DIMM base from the low nibble", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0xA0, .ed2 = 0x12, .ed3 = 0x01},
     "Persistent correctable memory errors detected on a memory device at location Memory Board B DIMM17.", 3},
    {"lettered DIMMs, 6 per letter", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0xA1, .ed2 = 0x90, .ed3 = 0x81},
     "Multi-bit memory errors detected on a memory device at location DIMM_A1,DIMM_B2.", 4},
    {"lettered DIMMs, 8 per letter", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0xA1, .ed2 = 0xA1, .ed3 = 0x03},
     "Multi-bit memory errors detected on a memory device at location DIMM_B1,DIMM_B2.", 4},
    {"DIMMs without a board", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0x24, .ed2 = 0xF0, .ed3 = 0x40},
     "Memory device at location DIMM7 is disabled.", 4},
    {"no memory location", {.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0x01},
     "Multi-bit memory errors detected on a memory device at location ", 4},
    {"memory logging", {.sensorType = 0x10, .sensorNumber = 0x01, .ed1 = 0xA0, .ed2 = 0x21, .ed3 = 0x02},
     "Persistent correctable memory error logging disabled for a memory device at location Memory Board C DIMM10.", 4},
    {"spare by event data", {.sensorType = 0x0C, .sensorNumber = 0x61, .dirType = 0x0B, .ed1 = 0x80, .ed2 = 0x04},
     "Memory spare is redundant.", 2},
    {"RAID by event data", {.sensorType = 0x0C, .sensorNumber = 0x61, .dirType = 0x0B, .ed1 = 0x80, .ed2 = 0x02},
     "Memory RAID is redundant.", 2},
    {"mirror by event data", {.sensorType = 0x0C, .sensorNumber = 0x61, .dirType = 0x0B, .ed1 = 0x80, .ed2 = 0x01},
     "Memory mirror is redundant.", 2},
    {"plain redundancy", {.sensorType = 0x0C, .sensorNumber = 0x61, .dirType = 0x0B, .ed1 = 0x80, .ed2 = 0x00},
     "The memory is redundant.", 2},
    {"bits only at offset 0", {.sensorType = 0x0C, .sensorNumber = 0x61, .dirType = 0x0B, .ed1 = 0x81, .ed2 = 0x04},
     "Memory redundancy is lost. Check memory device at location Memory Board A.", 4},
    {"mirror by probe name", {.sensorType = 0x0C, .sensorNumber = 0x62, .dirType = 0x0B, .ed1 = 0xA1, .ed2 = 0x00, .ed3 = 0x02},
     "Memory mirror redundancy is lost. Check memory device at location Memory Board A DIMM2.", 4},

    // PCI locations.
    {"PCI bus device function", {.sensorType = 0x13, .sensorNumber = 0x80, .ed1 = 0xA4, .ed2 = 0x1A, .ed3 = 0x05},
     "A PCI parity error was detected on a component at bus 5 device 3 function 2.", 4},
    {"PCI slot", {.sensorType = 0x13, .sensorNumber = 0x80, .ed1 = 0x84, .ed2 = 0x1A, .ed3 = 0x83},
     "A PCI parity error was detected on a component at slot 3.", 4},
    {"no PCI location", {.sensorType = 0x13, .sensorNumber = 0x80, .ed1 = 0x05, .ed2 = 0x1A, .ed3 = 0x83},
     "A PCI system error was detected on a component at ", 4},
    {"non-fatal IO", {.sensorType = 0xC2, .sensorNumber = 0x81, .ed1 = 0xA1, .ed2 = 0x00, .ed3 = 0x81},
     "A non-fatal IO error detected on a component at slot 1.", 3},
    {"fatal IO", {.sensorType = 0xC3, .sensorNumber = 0x01, .ed1 = 0xA2, .ed2 = 0xFF, .ed3 = 0x7F},
     "A fatal IO error detected on a component at bus 127 device 31 function 7.", 4},

    // CPU numbers.
    {"CPU from event data", {.sensorType = 0x07, .sensorNumber = 0x70, .ed1 = 0x80, .ed2 = 0x04},
     "CPU 3 has an internal error (IERR).", 4},
    {"CPU from the entity instance", {.sensorType = 0x07, .sensorNumber = 0x70, .ed1 = 0x00},
     "CPU 1 has an internal error (IERR).", 4},
    {"CPU recovered", {.sensorType = 0x07, .sensorNumber = 0x70, .dirType = 0xEF, .ed1 = 0x01},
     "CPU 1 is operating correctly.", 2},
    {"CPU machine check", {.sensorType = 0x07, .sensorNumber = 0x71, .dirType = 0x07, .ed1 = 0x82, .ed2 = 0x02},
     "CPU 2 machine check.", 4},
    {"CPU severity state by probe name", {.sensorType = 0x07, .sensorNumber = 0x71, .dirType = 0x07, .ed1 = 0x06},
     "CPU machine check detected.", 5},

    // Version changes.
    {"BIOS and BMC", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0x02, .ed3 = 0x21},
     "A firmware or software incompatibility detected between system BIOS in slot 2 and BMC1.", 3},
    {"BIOS and BMC corrected", {.sensorType = 0x2B, .sensorNumber = 0x90, .dirType = 0xEF, .ed1 = 0xA3, .ed2 = 0x02, .ed3 = 0x21},
     "A firmware or software incompatibility was corrected between system BIOS in slot 2 and BMC1.", 2},
    {"Pelta and Wuk", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0x41, .ed3 = 0x64},
     "A firmware or software incompatibility detected between Pelta in slot 1 and Wuk4.", 3},
    {"NIC and BIOS without slot", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0x84, .ed3 = 0x1F},
     "A firmware or software incompatibility detected between NIC 4 and system BIOS .", 3},
    {"BMC and Pelta", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0x23, .ed3 = 0x45},
     "A firmware or software incompatibility detected between BMC 3 and Pelta in slot 5.", 3},
    {"unknown party", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0xA0, .ed3 = 0x21},
     "A firmware or software incompatibility detected ", 3},
    {"BMC firmware and CPU", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA2, .ed2 = 0x02, .ed3 = 0x01},
     "A hardware incompatibility detected between BMC Firmware and CPU mismatch.", 4},
    {"BMC firmware and hardware", {.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA4, .ed2 = 0x02, .ed3 = 0x00},
     "The between BMC Firmware and other hardware mismatch is an invalid or unsupported hardware version.", 4},

    // Link tuning.
    {"link tuning bus", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA1, .ed2 = 0x0B, .ed3 = 0x04},
     "Failed to program virtual MAC address on a component at bus 4 device 1 function 3.", 4},
    {"mezzanine of two slots", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA2, .ed2 = 0x40, .ed3 = 0x83},
     "Device option ROM on mezzanine card B2 failed to support Link Tuning or Mavex.", 4},
    {"mezzanine of four slots", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA2, .ed2 = 0x80, .ed3 = 0x86},
     "Device option ROM on mezzanine card C2 failed to support Link Tuning or Mavex.", 4},
    {"mezzanine slot 0", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA2, .ed2 = 0x40, .ed3 = 0x80},
     "Device option ROM on mezzanine card C1 failed to support Link Tuning or Mavex.", 4},
    {"mezzanine of one slot", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA2, .ed2 = 0x00, .ed3 = 0x81},
     "Device option ROM on mezzanine card B failed to support Link Tuning or Mavex.", 4},
    {"embedded", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0xA2, .ed2 = 0x40, .ed3 = 0x02},
     "Device option ROM on embedded failed to support Link Tuning or Mavex.", 4},
    {"link tuning by names", {.sensorType = 0xC1, .sensorNumber = 0xA0, .ed1 = 0x02},
     "Device option ROM on system board Link Tuning failed to support Link Tuning or Mavex.", 4},

    // Supply wattage and chassis group.
    {"supply wattage", {.sensorType = 0x08, .sensorNumber = 0x50, .ed1 = 0xA6, .ed2 = 0x2B, .ed3 = 0x13},
     "A power supply wattage mismatch is detected. Power Supply 1 is rated for 689 watts.", 4},
    {"supply wattage unknown", {.sensorType = 0x08, .sensorNumber = 0x50, .ed1 = 0x06, .ed2 = 0x2B, .ed3 = 0x13},
     "A power supply wattage mismatch is detected. Power Supply 1 is rated for  watts.", 4},
    {"supply wattage corrected", {.sensorType = 0x08, .sensorNumber = 0x50, .dirType = 0xEF, .ed1 = 0xA6},
     "Power supply wattage mismatch was corrected.", 2},
    {"supply wattage without record", {.sensorType = 0x08, .sensorNumber = 0x01, .ed1 = 0xA6, .ed2 = 0x2B, .ed3 = 0x13},
     "A power supply wattage mismatch is detected. ", 4},
    {"chassis group member", {.sensorType = 0xC6, .sensorNumber = 0xB0, .ed1 = 0x00, .ed2 = 0x01, .ed3 = 0x02},
     "Lost communications with Chassis Group Member 258.", 3},
    {"chassis group member 0", {.sensorType = 0xC6, .sensorNumber = 0xB0, .ed1 = 0x01, .ed2 = 0x00, .ed3 = 0x00},
     "Member could not join the Chassis Group.", 3},
};

// Further details packed into ed2 and ed3 are checked here. A CPU number is the position of the
// set bit, so 0x04 is CPU 3. Wattage takes ed2 and the high nibble of ed3: 0x2B and 0x13 give
// 0x2B1, or 689. A chassis member number uses both bytes, 0x0102 being 258. A version-change party
// has its kind in the high nibble and its number in the low one, so 0x41 is Pelta in slot 1 and
// 0x64 is Wuk4.
TEST_F(Decoder, Messages) {
    for (const MessageCase& c : kMessageCases) {
        Decoded d = Decode(Sel(c.event), &repo_);
        // Non-fatal expectations let the loop go on, so one run reports every row that differs
        // instead of stopping at the first.
        EXPECT_EQ(d.rc, 0) << c.name;
        EXPECT_EQ(d.message, c.message) << c.name;
        EXPECT_EQ(d.severity, c.severity) << c.name;
    }
}

// The table includes events whose sensor has no record, such as generator 0x33, so the single walk
// also proves that a failed lookup doesn't trigger another reading.
TEST_F(Decoder, RepositoryIsWalkedOncePerAttach) {
    for (const MessageCase& c : kMessageCases) Decode(Sel(c.event), &repo_);
    EXPECT_EQ(repo_.walks(), 1u);
    // Attaching again without a detach is accepted and discards what was read before, so the next
    // decode has to walk the repository a second time.
    const CSLFCallbacks cb{Repository::First, Repository::Next, nullptr};
    ASSERT_EQ(CSLFAttach(&cb), 0);
    Decode(Sel(kMessageCases[0].event), &repo_);
    EXPECT_EQ(repo_.walks(), 2u);
}

// A reading that found no records must not be kept as final. The same repository object is decoded
// before and after a record is added, with no new attach between, and the name has to appear. If
// the empty result were remembered, the second message would still lack its entity and probe name.
// The fixture's own repository is left out so that its Inlet record can't supply a name.
TEST_F(Decoder, EmptyRepositoryIsAskedAgain) {
    Repository empty;
    // One event serves both decodes, so the added record is the only difference between the two
    // messages.
    const Event e{.sensorType = 0x01, .sensorNumber = 0x30, .dirType = 0x01, .ed1 = 0x09};
    EXPECT_EQ(Decode(Sel(e), &empty).message, "The temperature is greater than the upper critical threshold.");
    empty.Add(Full({.number = 0x30, .entityId = 0x07, .sensorType = 0x01, .eventType = 0x01, .id = "Late Temp"}));
    EXPECT_EQ(Decode(Sel(e), &empty).message,
              "The system board Late temperature is greater than the upper critical threshold.");
}

// Null entries inside the callback structure are valid and switch names off, while a null
// structure is refused with 1. Decoding still succeeds: sensor 0x42 would be Drive 2 in this
// repository, but the text stops where the name would stand.
TEST_F(Decoder, WithoutCallbacksNamesAreEmpty) {
    const CSLFCallbacks none{nullptr, nullptr, nullptr};
    ASSERT_EQ(CSLFAttach(&none), 0);
    Decoded d = Decode(Sel({.sensorType = 0x0D, .sensorNumber = 0x42, .ed1 = 0x01}), &repo_);
    EXPECT_EQ(d.message, "Fault detected on ");
    // The repository is passed to the decode above, yet without callbacks there is no way to walk
    // it.
    EXPECT_EQ(repo_.walks(), 0u);
    EXPECT_EQ(CSLFAttach(nullptr), 1);
}

// Proves that sensors are looked up by their converted number. PS1 Status moves from 0x50 to 0x51
// and CPU VRM from 0x51 to 0x52, so the event from 0x51 must name PS1. Looked up by the raw
// numbers, the same event would read "Proc Module CPU VRM failed."
TEST_F(Decoder, ConversionCallbackIsUsedForTheWalk) {
    // A conversion that renumbers every sensor record by one.
    auto convert = [](const uint8_t* in, uint8_t* out) {
        // The whole record is copied first because the decoder reads its type, entity and name
        // from the converted record too, not just the number.
        for (size_t i = 0; i < kSdrRecordSize; ++i) out[i] = in[i];
        // Byte 7 is the sensor number in full and compact records. The addition is done in int,
        // hence the cast back to a byte, which would turn 0xFF into 0.
        out[7] = static_cast<uint8_t>(out[7] + 1);
        return 0;
    };
    // A lambda without captures converts to a plain function pointer, which is what this entry
    // takes; one with captures wouldn't compile here.
    const CSLFCallbacks cb{Repository::First, Repository::Next, convert};
    ASSERT_EQ(CSLFAttach(&cb), 0);
    Decoded d = Decode(Sel({.sensorType = 0x08, .sensorNumber = 0x51, .ed1 = 0x01}), &repo_);
    EXPECT_EQ(d.message, "Power supply 1 PS1 failed.");
}

// Checks each size limit on both sides. The chassis text has 20 characters, so 21 bytes are enough
// and 20 fail with code 2; the OEM text has 22, so it needs 23.
TEST_F(Decoder, Buffers) {
    const Bytes rec = Sel({.sensorType = 0x05, .sensorNumber = 0x01, .ed1 = 0x00});
    const std::string text = "The chassis is open.";
    // The message must fit with its terminator.
    Decoded d = Decode(rec, &repo_, 64, static_cast<uint16_t>(text.size() + 1));
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.message, text);
    d = Decode(rec, &repo_, 64, static_cast<uint16_t>(text.size()));
    EXPECT_EQ(d.rc, 2);
    EXPECT_EQ(d.severity, 0xEE) << "no severity on failure";
    // The fixed text of an OEM record obeys the same limit as a message decoded from a sensor
    // event.
    d = Decode(Sel({.recordType = 0xE5}), &repo_, 64, 22);
    EXPECT_EQ(d.rc, 2);
    d = Decode(Sel({.recordType = 0xE5}), &repo_, 64, 23);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.message, "This is an OEM record.");

    // The time buffer must hold at least 32 bytes.
    d = Decode(rec, &repo_, 31, 256);
    EXPECT_EQ(d.rc, 2);
    EXPECT_EQ(d.message, "untouched");
    d = Decode(rec, &repo_, 32, 256);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.time, "20100514105525.000000");
}

// Each output is requested by its pointers: time and message need both a buffer and a size,
// severity only its own pointer. A part with one of them missing is skipped, and the call still
// returns 0.
TEST_F(Decoder, PartsAreOptional) {
    const Bytes rec = Sel({.sensorType = 0x05, .sensorNumber = 0x01, .ed1 = 0x00});
    char time[64] = "untouched";
    char message[64] = "untouched";
    uint16_t timeSize = sizeof time;
    uint16_t messageSize = sizeof message;
    uint8_t severity = 0xEE;

    // The time buffer is given without its size, which must leave it untouched while message and
    // severity are produced as usual.
    EXPECT_EQ(CSLFSELEntryToStr(rec.data(), nullptr, time, nullptr, message, &messageSize, &severity, &repo_), 0);
    EXPECT_STREQ(time, "untouched");
    EXPECT_STREQ(message, "The chassis is open.");
    EXPECT_EQ(severity, 4);

    // Here the message has a size but no buffer, and severity has no pointer; the time is still
    // written.
    EXPECT_EQ(CSLFSELEntryToStr(rec.data(), nullptr, time, &timeSize, nullptr, &messageSize, nullptr, &repo_), 0);
    EXPECT_STREQ(time, "20100514105525.000000");

    severity = 0xEE;
    // The same record gave 4 above. Severity is found while the message is decoded, so without
    // that part it keeps its starting value of 2.
    EXPECT_EQ(CSLFSELEntryToStr(rec.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &severity, &repo_), 0);
    EXPECT_EQ(severity, 2) << "no message part: the severity stays normal";

    severity = 0xEE;
    // The first call replaced the marker, so it has to be restored before the next check can prove
    // that nothing was written.
    StrCopyBounded(message, "untouched");
    // A null record is no error: the call returns 0, reports severity 2 and leaves the message
    // buffer alone.
    EXPECT_EQ(CSLFSELEntryToStr(nullptr, nullptr, time, &timeSize, message, &messageSize, &severity, &repo_), 0);
    EXPECT_EQ(severity, 2);
    EXPECT_STREQ(message, "untouched");
    EXPECT_EQ(CSLFSELEntryToStr(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// Reads the default method, then changes one setting at a time. Each variant is copied from m
// rather than from the previous one, so an earlier change can't influence a later result. A new
// method applies to the next decode without attaching again.
TEST_F(Decoder, DecodingMethod) {
    CSLFDecodingMethod m{};
    ASSERT_EQ(CSLFGetDecodingMethod(&m), 0);
    EXPECT_EQ(m.bytes[1], 0x20);
    EXPECT_EQ(m.bytes[kDecodingPlatformCode], 2);
    // Joins the two bytes low byte first; the comparison can hold only while the manufacturer
    // number fits in 16 bits.
    EXPECT_EQ(m.bytes[kDecodingManufacturerId] | (m.bytes[kDecodingManufacturerId + 1] << 8),
              IPMI_KIV_ENTERPRISE_NUMBER);
    EXPECT_EQ(m.bytes[kDecodingTimeByteOrder], 1);
    EXPECT_EQ(m.bytes[10], 1);
    // Indexes 1, 5 and 7 to 10 are left out of the list; the remaining bytes must be zero by
    // default.
    for (size_t i : {0, 2, 3, 4, 6, 11, 12, 13, 14, 15}) EXPECT_EQ(m.bytes[i], 0) << i;
    EXPECT_EQ(CSLFGetDecodingMethod(nullptr), 1);
    EXPECT_EQ(CSLFSetDecodingMethod(nullptr), 1);

    // Big-endian time stamps.
    CSLFDecodingMethod swapped = m;
    swapped.bytes[kDecodingTimeByteOrder] = 0;
    ASSERT_EQ(CSLFSetDecodingMethod(&swapped), 0);
    // The value is 0x4BED2C1D with its bytes reversed, so reading it in the other order gives the
    // familiar date again.
    EXPECT_EQ(Decode(Sel({.time = 0x1D2CED4B}), &repo_).time, "20100514105525.000000");

    // Another maker's records get no OEM detail texts.
    CSLFDecodingMethod other = m;
    // Flipping all bits of the low byte guarantees a different number whatever the constant is.
    other.bytes[kDecodingManufacturerId] ^= 0xFF;
    ASSERT_EQ(CSLFSetDecodingMethod(&other), 0);
    // The same event names Memory Board B with DIMM1 and DIMM3 under the default method. The
    // general text stays and only the location is dropped.
    EXPECT_EQ(Decode(Sel({.sensorType = 0x0C, .sensorNumber = 0x60, .ed1 = 0xA0, .ed2 = 0x10, .ed3 = 0x05}), &repo_).message,
              "Persistent correctable memory errors detected on a memory device at location ");

    // Version-change details belong to platform code 2 only.
    CSLFDecodingMethod platform = m;
    platform.bytes[kDecodingPlatformCode] = 3;
    ASSERT_EQ(CSLFSetDecodingMethod(&platform), 0);
    // Under platform code 2 this event names system BIOS in slot 2 and BMC1. The chassis group
    // event after it keeps its member number, so the platform code doesn't switch off all details.
    EXPECT_EQ(Decode(Sel({.sensorType = 0x2B, .sensorNumber = 0x90, .ed1 = 0xA3, .ed2 = 0x02, .ed3 = 0x21}), &repo_).message,
              "A firmware or software incompatibility detected ");
    EXPECT_EQ(Decode(Sel({.sensorType = 0xC6, .sensorNumber = 0xB0, .ed2 = 0x01, .ed3 = 0x02}), &repo_).message,
              "Lost communications with Chassis Group Member 258.");
}

}  // namespace
