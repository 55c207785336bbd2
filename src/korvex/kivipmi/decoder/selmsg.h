// Message tables of the SEL listing: one row per sensor type and
// event/reading type, one message per offset, each with its assertion and
// deassertion severity and text. Texts are 8-bit Latin-1 and hold at most
// one "%s" for the substitution text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Severities of the SEL listing.
enum SelSeverity : uint8_t {
    kSelSeverityUnknown = 0,  // only with the "unknown event." texts
    kSelSeverityInformational = 1,
    kSelSeverityNormal = 2,
    kSelSeverityWarning = 3,
    kSelSeverityCritical = 4,
    kSelSeverityNonRecoverable = 5,
};

// Substitution flags of a row: which names make up the "%s" text.
enum SelSubstFlags : uint16_t {
    kSelSubstEntityName = 1,
    kSelSubstProbeName = 2,
    kSelSubstEntityInstance = 4,
    kSelSubstSensorInstance = 8,
    kSelSubstOemDetail = 16,
};

// Event/reading types the decoder assigns to events it recognises.
constexpr uint8_t kSelEventTypeOwn1 = 0xF1;  // spare, power supply detail, intrusion, OS stop
constexpr uint8_t kSelEventTypeOwn2 = 0xF2;  // mirror, processor power supply
constexpr uint8_t kSelEventTypeOwn3 = 0xF3;  // RAID
constexpr uint8_t kSelEventTypeOwn6 = 0xF6;  // supply wattage

struct SelMessage {
    uint8_t assertSeverity;
    const char* assertText;
    uint8_t deassertSeverity;
    const char* deassertText;
};

struct SelMessageRow {
    uint8_t sensorType;  // not used in the general table
    uint8_t eventType;
    uint16_t flags;      // SelSubstFlags
    uint8_t messageCount;
    const SelMessage* messages;
};

// Searched first: matches sensor type, event type and offset.
extern const std::span<const SelMessageRow> g_SelSpecificMessages;
// Searched second: matches event type and offset.
extern const std::span<const SelMessageRow> g_SelGeneralMessages;
