// Names, SDR fields and small text routines of the SEL record decoder.
//
// Every text returned here is constant and owned by the decoder; callers copy
// it. SDR records are the first 64 bytes of a sensor data record as the host
// library delivers them; nothing here reads past those 64 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kSelRecordSize = 16;
constexpr size_t kSdrRecordSize = 64;

// SDR record types the decoder knows.
constexpr uint8_t kSdrTypeFullSensor = 0x01;
constexpr uint8_t kSdrTypeCompactSensor = 0x02;
constexpr uint8_t kSdrTypeEntityAssociation = 0x08;
constexpr uint8_t kSdrTypeFruLocator = 0x11;
constexpr uint8_t kSdrTypeControllerLocator = 0x12;
constexpr uint8_t kSdrTypeOem = 0xC0;

// Record conversion callback: fills the 64-byte copy from the record;
// 0 when done.
using CSSConvertSdrFn = int (*)(const uint8_t* record, uint8_t* copy);
// SDR walk callbacks: the first record, then the one after the previous;
// null at the end.
using CSSFirstSdrFn = const uint8_t* (*)(void* context);
using CSSNextSdrFn = const uint8_t* (*)(const uint8_t* previous, void* context);

// Sensor type names indexed by sensor type code 0x00-0x2C.
extern const std::array<const char*, 45> g_SensorTypesTable;
// Entity names indexed by entity id 0x00-0x42.
extern const std::array<const char*, 67> g_EntityTable;

struct CSSPostMessage {
    uint8_t code;
    const char* text;
    uint8_t severity;
};
// POST codes, searched in this order.
extern const std::array<CSSPostMessage, 40> g_PostMessages;

// Sensor type name; never null.
const char* CSSGetSensorTypeStr(uint8_t sensorType, uint8_t eventType);

// Entity table name of an entity id; ids beyond the table name entry 0.
const char* CSSGetEntityStr(uint8_t entityId);

// POST code text; the severity is written only for a code of the table.
const char* CSSGetPostCodeString(uint8_t code, uint8_t* severity);

// SDR attribute numbers of CSSSDRGetAttribute.
enum CSSSdrAttribute : uint8_t {
    kSdrAttrRecordType = 0,
    kSdrAttrEntityId = 6,
    kSdrAttrEntityInstance = 7,
    kSdrAttrEventType = 8,
    kSdrAttrSensorType = 9,
    kSdrAttrShareCount = 10,
    kSdrAttrOwnerId = 11,
    kSdrAttrReadableThresholds = 12,
    kSdrAttrSettableThresholds = 13,
    kSdrAttrHysteresis = 14,
    kSdrAttrSensorNumber = 15,
};
uint32_t CSSSDRGetAttribute(const uint8_t* record, uint8_t attribute, CSSConvertSdrFn conversion);

// First FRU device locator of the walk with the record's entity id and
// instance; null when there is none or a callback is missing.
const uint8_t* CSSFindEntitySDRRecord(CSSFirstSdrFn first, CSSNextSdrFn next,
                                      CSSConvertSdrFn conversion, const uint8_t* record,
                                      void* context);

// The record's ID string, cleaned up for display. 0 success; 1 null record or
// buffer, or a record type without a name; 2 the name does not fit.
int CSSGetProbeName(const uint8_t* record, void* unused, char* buffer, uint16_t size,
                    CSSConvertSdrFn conversion);

// Copies the template into the buffer with "%s" replaced by the value.
// Returns the buffer bytes left over after the text (at least 1 for the
// terminator), 0 when the text had to be cut.
uint16_t CSSFormatString(char* buffer, uint16_t size, const char* tmpl, const char* value);

// Digits of the value in the base (2 to 36, lower-case letters above 9), a
// "-" first and the value negated when negative is non-zero. Returns the
// number of characters written before the terminator; 0 (and an empty
// buffer) when they do not fit or the base is invalid.
int CSSlongToAscii(int32_t value, char* buffer, size_t size, uint32_t base, int negative);

// Leading blanks, one optional sign, decimal digits; 0 without digits.
// Values beyond 32 bits wrap.
int32_t CSSAsciiToLong(const char* text);

struct CSSLongDivResult {
    int32_t quot;
    int32_t rem;
};
// Signed division rounded toward zero. 0 done; 1 for a null result or a zero
// divisor (the result is then quotient 0, remainder the dividend).
int CSSLongDiv(CSSLongDivResult* result, int32_t dividend, int32_t divisor);

// First occurrence of the pattern, the text itself for an empty pattern,
// null when absent or for a null argument.
const char* FindSubString(const char* text, const char* pattern);
