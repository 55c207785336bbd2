// SEL record decoder: turns one 16-byte SEL record into the time stamp text,
// the message text and the severity of the SEL listing.
//
// The decoder names sensors from the SDR repository, which it walks through
// the callbacks given to CSLFAttach. The repository is indexed on the first
// decode that needs it and reused until the next CSLFAttach or CSLFDetach.
// Not reentrant: one decode at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "css.h"
#include "selmsg.h"

// The IPMI SEL event record as the host library delivers it.
struct SelEventRecord {
    uint8_t recordId[2];
    uint8_t recordType;    // 2 system event; 0xC0-0xDF OEM with time stamp; 0xE0-0xFF without
    uint8_t timeStamp[4];  // little-endian seconds since 1970
    uint8_t generatorId[2];
    uint8_t evmRevision;
    uint8_t sensorType;
    uint8_t sensorNumber;
    uint8_t eventDirType;  // bit 7 deassertion, bits 0-6 event/reading type
    uint8_t eventData1;
    uint8_t eventData2;
    uint8_t eventData3;
};
static_assert(sizeof(SelEventRecord) == kSelRecordSize);
static_assert(offsetof(SelEventRecord, timeStamp) == 3);
static_assert(offsetof(SelEventRecord, generatorId) == 7);
static_assert(offsetof(SelEventRecord, sensorType) == 10);
static_assert(offsetof(SelEventRecord, eventDirType) == 12);
static_assert(offsetof(SelEventRecord, eventData1) == 13);

// The three callbacks, in this order.
struct CSLFCallbacks {
    CSSFirstSdrFn firstSdr;
    CSSNextSdrFn nextSdr;
    CSSConvertSdrFn convertSdr;  // null: records are read as they are
};

// Decoding settings. The decoder reads the platform code, the manufacturer
// id (little-endian) and the time-stamp byte order flag (1 little-endian).
struct CSLFDecodingMethod {
    uint8_t bytes[16];
};
constexpr size_t kDecodingPlatformCode = 5;
constexpr size_t kDecodingManufacturerId = 7;
constexpr size_t kDecodingTimeByteOrder = 9;
// The manufacturer id of the default decoding method is the Kiv maker's
// enterprise number (IPMI_KIV_ENTERPRISE_NUMBER, kivext.h): OEM detail
// texts only while the method names that maker.

// Text sizes of the decoder.
constexpr size_t kCslfTimeBufferMin = 32;   // a smaller time buffer is refused
constexpr size_t kCslfTemplateMax = 255;    // characters of a message template
constexpr size_t kCslfNameMax = 127;        // characters of a substitution text

// Sets the SDR callbacks (copied) and drops the SDR index. 0; 1 for null.
int CSLFAttach(const CSLFCallbacks* callbacks);
// Drops the SDR index; the callbacks stay.
void CSLFDetach();

int CSLFSetDecodingMethod(const CSLFDecodingMethod* method);
int CSLFGetDecodingMethod(CSLFDecodingMethod* method);

// Decodes a SEL record. The time part is produced when both time pointers
// are given, the message part when both message pointers are given, the
// severity written when its pointer is given and the call succeeds.
// 0 success; 2 a buffer or name is too small; 1 or 2 from CSSGetProbeName.
// The context is handed to the SDR callbacks.
int CSLFSELEntryToStr(const uint8_t* record, void* ignored, char* timeBuffer,
                      const uint16_t* timeSize, char* messageBuffer,
                      const uint16_t* messageSize, uint8_t* severity, void* context);
