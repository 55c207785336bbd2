// The message tables: their shape, and a sample of rows pinned byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "selmsg.h"

namespace {

// Row position is pinned as well as content: the later tests address rows by index, so inserting
// or moving a row breaks them too.
TEST(SelMessageTables, RowsInTableOrder) {
    // The sizes are asserted, not just expected, because row 69 and general row 9 are indexed
    // below without further bounds checks.
    ASSERT_EQ(g_SelSpecificMessages.size(), 70u);
    ASSERT_EQ(g_SelGeneralMessages.size(), 10u);
    struct Pin {
        size_t row;
        uint8_t sensorType, eventType;
        uint16_t flags;
        uint8_t count;
    };
    // A sample, not the whole table. {0, 0x01, 0x01, 15, 12} says row 0 has sensor type 0x01,
    // event type 0x01, flags 15 and twelve messages. The rows are not sorted by sensor type: row
    // 30 holds 0x13 and row 31 holds 0x10.
    const Pin specific[] = {
        {0, 0x01, 0x01, 15, 12}, {9, 0x04, 0x0B, 0, 8},   {10, 0x05, 0xF1, 0, 2},
        {12, 0x07, 0x6F, 20, 11}, {15, 0x07, 0x07, 18, 9}, {18, 0x08, 0xF6, 16, 1},
        {20, 0x08, 0xF2, 3, 7},  {26, 0x0C, 0xF3, 16, 8},  {29, 0x0F, 0x6F, 0, 3},
        {30, 0x13, 0x6F, 16, 11}, {31, 0x10, 0x6F, 16, 7}, {39, 0x23, 0x6F, 0, 9},
        {45, 0xC1, 0x6F, 19, 4}, {51, 0x15, 0x70, 2, 9},   {56, 0xC5, 0x71, 4, 4},
        {64, 0x21, 0x6F, 3, 10}, {65, 0x22, 0x6F, 3, 13},  {68, 0x2A, 0x6F, 3, 2},
        {69, 0x2C, 0x6F, 3, 8},
    };
    for (const Pin& p : specific) {
        const SelMessageRow& r = g_SelSpecificMessages[p.row];
        EXPECT_EQ(r.sensorType, p.sensorType) << "specific row " << p.row;
        EXPECT_EQ(r.eventType, p.eventType) << "specific row " << p.row;
        EXPECT_EQ(r.flags, p.flags) << "specific row " << p.row;
        EXPECT_EQ(r.messageCount, p.count) << "specific row " << p.row;
    }
    // Event type 0x03 has no general row, so from index 2 on the row number and the event type
    // differ by two.
    const uint8_t generalTypes[] = {0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(g_SelGeneralMessages[i].eventType, generalTypes[i]) << "general row " << i;
        // The last general row, event type 0x0B, carries flags 1; the nine before it carry 11.
        EXPECT_EQ(g_SelGeneralMessages[i].flags, i == 9 ? 1 : 11) << "general row " << i;
    }
}

TEST(SelMessageTables, GeneralRowsShareTheSpecificMessages) {
    const std::pair<size_t, size_t> shared[] = {{0, 6}, {5, 54}, {6, 53}, {8, 57}, {9, 58}};
    for (auto [general, specific] : shared) {
        // Compares the messages members themselves, not the texts, so a second array with
        // identical wording would fail here.
        EXPECT_EQ(g_SelGeneralMessages[general].messages, g_SelSpecificMessages[specific].messages)
            << "general row " << general;
        // The count must agree too, or the same offset could be valid through one table and out of
        // range through the other.
        EXPECT_EQ(g_SelGeneralMessages[general].messageCount,
                  g_SelSpecificMessages[specific].messageCount);
    }
}

// One side of one message: offset indexes the row's messages, and deassertion picks which text and
// severity pair is compared.
struct TextPin {
    size_t row;
    size_t offset;
    bool deassertion;
    uint8_t severity;
    std::string_view text;  // the exact bytes
};

TEST(SelMessageTables, SampleTextsByteForByte) {
    // Wording and spelling are compared exactly, so a change to a table text needs the same change
    // here. {0, 2, true, 3, ...} reads message 2 of row 0 and expects its deassertion text with
    // severity 3.
    const TextPin pins[] = {
        {0, 9, false, 4, "The %s temperature is greater than the upper critical threshold."},
        {0, 2, true, 3, "The %s temperature is less than the lower warning threshold."},
        {6, 4, false, 5, "Fan %s RPM is operating less than the lower critical threshold."},
        {7, 1, false, 4, "Fan %s RPM is operating outside of the allowable operating range"},
        {12, 6, false, 4, "Unrecoverables CPU complex error detected on CPU %s."},
        {13, 11, false, 5, "CPU %s temperature is greater than the upper critical threshold."},
        {16, 6, false, 4, "Power supply %s is incorrectly configure."},
        {18, 0, false, 4, "A power supply wattage mismatch is detected. %s"},
        {21, 7, false, 4, "Unsupported memory configuration; check memory device at location %s."},
        {30, 8, true, 2, "a bus uncorrectable error was detected on a component at %s."},
        {30, 10, true, 2, "A bus fatal error was detect on a component at %s."},
        {31, 6, true, 2, "The system event log was created or initialized succussfully."},
        {32, 3, false, 2, "An entry was added to auxilary log."},
        {37, 1, true, 2, "A runtime critical stop has occured."},
        {38, 1, false, 4, "BIOS detected an error configuring the Intel\xAE Trusted Execution Technology (TXT)."},
        {38, 4, true, 2, "SINIT Authenticated Code Module detected an Intel\xAE Trusted Execution Technology (TXT) error at boot."},
        {39, 5, true, 0, "unknown event."},
        {44, 2, false, 3, "The system performance degraded becuase of thermal protection."},
        {45, 1, true, 2, "Virtual MAC address for component at %s was successfully programed."},
        {51, 1, true, 3, "Removable Flash Media %s is not IPMI-fuction ready."},
        {51, 6, true, 2, "Removable Flash Media %s has finshed booting."},
        {61, 3, false, 4, "An interlock power down error detected on power uint %s."},
        {61, 2, true, 2, "Power unit %s is on"},
        {63, 0, true, 2, "The soft power control was successfull for %s."},
        {65, 9, false, 2, "The system is in an undermined sleep state."},
    };
    for (const TextPin& p : pins) {
        // The offset is not checked against messageCount, so a new pin must stay below it; row 0
        // has 12 messages, which allows offsets 0 to 11.
        const SelMessage& m = g_SelSpecificMessages[p.row].messages[p.offset];
        const char* text = p.deassertion ? m.deassertText : m.assertText;
        EXPECT_EQ(std::string_view(text), p.text) << "row " << p.row << " offset " << p.offset;
        EXPECT_EQ(p.deassertion ? m.deassertSeverity : m.assertSeverity, p.severity)
            << "row " << p.row << " offset " << p.offset;
    }
    // The registered sign is one byte, not a multi-byte sequence.
    const std::string_view txt = g_SelSpecificMessages[38].messages[2].assertText;
    const size_t at = txt.find("Intel");
    // Stops here when the word is absent, since at + 5 would otherwise be computed from npos.
    ASSERT_NE(at, std::string_view::npos);
    // The cast matters where plain char is signed: the byte would then be negative and never equal
    // 0xAE.
    EXPECT_EQ(static_cast<unsigned char>(txt[at + 5]), 0xAE);
    // The space directly after proves the sign takes one byte; in UTF-8 it would be the two bytes
    // 0xC2 0xAE.
    EXPECT_EQ(txt[at + 6], ' ');
    const std::string_view general = g_SelGeneralMessages[1].messages[0].assertText;
    EXPECT_EQ(general, "%s chnaged to an idle state.");
}

TEST(SelMessageTables, EveryTextIsATemplateTheDecoderCanUse) {
    for (auto table : {g_SelSpecificMessages, g_SelGeneralMessages}) {
        for (const SelMessageRow& row : table) {
            // Without this an empty row would pass unnoticed, because the loop below would not run
            // for it.
            ASSERT_GT(row.messageCount, 0);
            for (size_t o = 0; o < row.messageCount; ++o) {
                const SelMessage& m = row.messages[o];
                // Both sides of each message obey the same rules, so each severity is paired with
                // its own text.
                for (auto [sev, text] : {std::pair{m.assertSeverity, m.assertText},
                                         std::pair{m.deassertSeverity, m.deassertText}}) {
                    // Must come before the string_view, which may not be built from a null
                    // pointer.
                    ASSERT_NE(text, nullptr);
                    const std::string_view t = text;
                    EXPECT_LE(t.size(), 255u) << t;
                    const size_t first = t.find("%s");
                    // At most one %s is allowed. A text without any passes on the first test;
                    // otherwise the second search starts just past the first match and must find
                    // nothing.
                    EXPECT_TRUE(first == std::string_view::npos || t.find("%s", first + 1) == std::string_view::npos) << t;
                    EXPECT_LE(sev, 5) << t;
                    // Holds in both directions: severity 0 belongs to this text alone, and this
                    // text may carry no other severity.
                    EXPECT_EQ(sev == 0, t == "unknown event.") << t;
                }
            }
        }
    }
}

}  // namespace
