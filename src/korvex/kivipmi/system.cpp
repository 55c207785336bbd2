// System Info parameters 1, 2, 4 and the maker's 0xD1, 0xC5, 0xF4, and the
// manufacturer name of the FRU product info area.
#include "system.h"

#include <array>
#include <cstring>

#include "ipmicall.h"

namespace {

// Reads system texts, the service tag, the system revision and the FRU manufacturer name from the
// controller. Longer texts arrive in sets of 16 bytes, which getSysInfoParamType1 joins into one
// zeroed buffer before copyString turns them into a terminated text. Short values take a single
// read through getSysInfoParamType2. getSysInfo combines both with a FRU read to fill one record,
// and it treats a missing system revision as acceptable while other failed reads end the call.
enum SysInfoParam : uint8_t {
    kFirmwareVersion = 1,
    kSystemName = 2,
    kPrimaryOsName = 3,
    kOsName = 4,
    kServiceTag = 0xC5,
    kDescription = 0xD1,
    kSystemRevision = 0xF4,
};

constexpr uint8_t kBlockReplyLength = 18;   // revision, set selector, 16 data bytes
constexpr size_t kBlockData = 16;
constexpr size_t kBlockDataOffset = 2;
// The first set spends two of its 16 data bytes on the encoding and the length, so 14 are left for
// characters.
constexpr uint8_t kFirstSetChars = 14;
constexpr uint8_t kLastSet = 15;
constexpr uint8_t kOsNameLimit = 62;        // parameters 3 and 4 are read to 62 characters
// Two bytes of the text buffer are never filled, so a terminating zero always remains.
constexpr size_t kMaxTextChars = kSysInfoTextSize - 2;
constexpr uint8_t kEncodingMask = 0x0F;

constexpr uint8_t kServiceTagLength = 8;
constexpr size_t kServiceTagChars = 7;
constexpr uint8_t kRevisionUnknown = 0xFF;

// FRU product info area.
constexpr uint8_t kFruProductArea = 4;
constexpr size_t kFruAreaUnit = 8;
constexpr size_t kFruManufacturerOffset = 3;
constexpr uint8_t kFruTypeBinary = 0;
constexpr uint8_t kFruTypeBcdPlus = 1;
constexpr uint8_t kFruTypePacked6 = 2;
constexpr uint8_t kFruLengthMask = 0x3F;

using Blocks = std::array<uint8_t, kSysInfoBlockBufferSize>;

// One string System Info parameter as text: 0 with the encoding and text,
// else `failStatus` (0 keeps the helper's own status).
uint32_t GetStringParam(KivIpmi* t, const char* name, uint8_t parameter, uint32_t failStatus, uint32_t* encoding,
                        char* text)
{
    return IpmiOperation(TULO_SITE, name, t, encoding && text, [&](KivIpmiPrivateData* priv) {
        Blocks blocks{};
        uint32_t status = getSysInfoParamType1(priv, parameter, blocks.data());
        // A non-zero failStatus hides the real cause from the caller. The BIOS and OS name getters
        // use that; getHostname passes on the status it got.
        if (status != KIVIPMI_SUCCESS) return failStatus ? failStatus : status;
        TraceHexDump(TRACE_LEVEL_DEBUG, "getSysInfoParamType1 returned data:\n", blocks.data(), blocks[1] + 1);
        *encoding = blocks[0] & kEncodingMask;
        // The source starts at blocks[1], the length byte, because copyString expects the length
        // followed by the characters.
        return copyString(text, static_cast<uint8_t>(*encoding), blocks.data() + 1);
    });
}

char BcdPlusChar(uint8_t nibble)
{
    // 0xD to 0xF are reserved by the FRU format.
    static constexpr char kChars[] = "0123456789 -.???";
    // Values 0 to 9 give digits, 10 a space, 11 a dash and 12 a dot. The mask keeps the index
    // inside the table for any input.
    return kChars[nibble & 0x0F];
}

}  // namespace

// The reply length counts the leading parameter revision byte, so callers ask for more than the
// data they want and skip the start of the reply. The reply buffer must hold replyLength bytes.
uint32_t SysInfoRead(const TuloTable* tulo, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                     uint8_t replyLength, uint8_t* reply)
{
    return IpmiFetch(
        tulo, TULO_SITE, "HBRIDGEGetSystemInfoParameter",
        [&] {
            TuloTraceRequest(TULO_SITE, "HBRIDGEGetSystemInfoParameter",
                             {{"parameterID", parameter}, {"setSelector", setSelector},
                              {"blockSelector", blockSelector}, {"parameterDataLen", replyLength}});
        },
        [&](HBRIDGEStatus* s) {
            return tulo->HBRIDGEGetSystemInfoParameter(0, 0, parameter, setSelector, blockSelector, replyLength, s,
                                                       HBRIDGE_CALL_TIMEOUT);
        },
        reply, replyLength);
}

// On success the buffer holds the encoding in blocks[0], the length in blocks[1] and the
// characters from blocks[2] on. It must have kSysInfoBlockBufferSize bytes, since set 15 ends at
// byte 255.
uint32_t getSysInfoParamType1(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t* blocks)
{
    if (!priv || !priv->pTulo || !blocks)
        return KivIpmiTraceFailure(TULO_SITE, "getSysInfoParamType1", KIVIPMI_INVALID_PARAMETER);
    // The zeros matter to copyString, which stops at the first zero. Where fewer characters were
    // read than blocks[1] claims, the text ends there.
    std::memset(blocks, 0, kSysInfoBlockBufferSize);

    std::array<uint8_t, kBlockReplyLength> reply{};
    // Set n's 16 data bytes go to blocks[16n .. 16n + 15].
    auto readSet = [&](uint8_t set) {
        uint32_t status = SysInfoRead(priv->pTulo, parameter, set, 0, kBlockReplyLength, reply.data());
        // The first two reply bytes, revision and set selector, are dropped. The copy happens only
        // after a successful read, so a failed set leaves its part of the buffer at zero.
        if (status == KIVIPMI_SUCCESS) std::memcpy(blocks + kBlockData * set, reply.data() + kBlockDataOffset, kBlockData);
        return status;
    };

    uint32_t status = readSet(0);
    if (status != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, "getSysInfoParamType1", status);

    uint32_t length = blocks[1];
    if (parameter == kPrimaryOsName || parameter == kOsName) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: String Len = 0x%02X\n\n", TRACE_FILE, __LINE__, length);
        // The limit fills whole sets: 14 characters in set 0 and 48 in sets 1 to 3.
        if (length > kOsNameLimit) length = kOsNameLimit;   // the Kiv's length stays in blocks[1]
    }
    if (length <= kFirstSetChars) return KIVIPMI_SUCCESS;
    uint32_t remaining = length - kFirstSetChars;
    // A length of 40 leaves 26 after set 0. Set 1 brings that to 10, and set 2 covers the rest and
    // ends the loop. The bound on the set number keeps the largest length bytes from running past
    // the last set.
    for (uint8_t set = 1; set <= kLastSet; ++set) {
        status = readSet(set);
        if (status != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, "getSysInfoParamType1", status);
        if (remaining <= kBlockData) break;
        remaining -= kBlockData;
    }
    return KIVIPMI_SUCCESS;
}

uint32_t getSysInfoParamType2(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, uint8_t* out)
{
    std::array<uint8_t, kServiceTagLength + 1> reply{};
    // The reply has one byte more than the data, for the revision. The array holds 9 bytes, so
    // lengths up to 8 pass and larger ones are refused before the output is touched.
    if (!priv || !priv->pTulo || !out || length + 1u > reply.size())
        return KivIpmiTraceFailure(TULO_SITE, "getSysInfoParamType2", KIVIPMI_INVALID_PARAMETER);
    std::memset(out, 0, length);
    uint32_t status = SysInfoRead(priv->pTulo, parameter, 0, 0, static_cast<uint8_t>(length + 1), reply.data());
    if (status != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, "getSysInfoParamType2", status);
    std::memcpy(out, reply.data() + 1, length);
    return KIVIPMI_SUCCESS;
}

// The text buffer must hold kSysInfoTextSize bytes, and the source starts with its length byte.
// With a non-zero encoding, kMaxTextChars bytes are copied whatever that length says, so the
// source must be readable that far.
uint32_t copyString(char* text, uint8_t encoding, const uint8_t* source)
{
    if (!text || !source) return KivIpmiTraceFailure(TULO_SITE, "copyString", KIVIPMI_INVALID_PARAMETER);
    std::memset(text, 0, kSysInfoTextSize);
    if (encoding != 0) {
        // Not a text korvex shows: the length byte and the raw bytes.
        std::memcpy(text, source, kMaxTextChars);
        return KIVIPMI_SUCCESS;
    }
    // The length is capped to the text buffer, and the loop also stops at a zero byte, so padding
    // does not end up in the text.
    const size_t length = source[0] < kMaxTextChars ? source[0] : kMaxTextChars;
    for (size_t i = 0; i < length && source[1 + i] != 0; ++i) text[i] = static_cast<char>(source[1 + i]);
    return KIVIPMI_SUCCESS;
}

// Turns one FRU field into a terminated text. The first byte holds the type in bits 7:6 and the
// length in bits 5:0; `available` counts the bytes after it. The output must hold
// kResellerNameSize bytes.
void decodeString(const uint8_t* field, size_t available, char* out)
{
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: \n decodeString:\n\n", TRACE_FILE, __LINE__);
    std::memset(out, 0, kResellerNameSize);
    const uint8_t type = field[0] >> 6;
    size_t count = field[0] & kFruLengthMask;
    if (count > available) count = available;   // never beyond the area the Kiv returned
    const uint8_t* data = field + 1;

    size_t used = 0;
    auto put = [&](char c) {
        // Characters beyond the buffer are dropped here, and the last byte stays zero as the
        // terminator. The loops below can therefore run over the whole field without their own
        // bounds check on the output.
        if (used < kResellerNameSize - 1) out[used++] = c;
    };
    if (type == kFruTypeBcdPlus) {
        for (size_t i = 0; i < count; ++i) {
            put(BcdPlusChar(data[i] & 0x0F));
            put(BcdPlusChar(data[i] >> 4));
        }
    } else if (type == kFruTypePacked6) {
        // Three bytes carry four 6-bit characters, lowest bits first, each offset by 0x20. The
        // bytes 0xA1, 0x38, 0x92 give 0x21, 0x22, 0x23, 0x24, which is "ABCD". Missing bytes of a
        // last short group count as zero and come out as spaces unless bits of an earlier byte
        // fill them.
        for (size_t i = 0; i < count; i += 3) {
            const uint8_t b0 = data[i];
            const uint8_t b1 = i + 1 < count ? data[i + 1] : 0;
            const uint8_t b2 = i + 2 < count ? data[i + 2] : 0;
            put(static_cast<char>((b0 & 0x3F) + 0x20));
            put(static_cast<char>(((b0 >> 6) | ((b1 & 0x0F) << 2)) + 0x20));
            put(static_cast<char>(((b1 >> 4) | ((b2 & 0x03) << 4)) + 0x20));
            put(static_cast<char>((b2 >> 2) + 0x20));
        }
    } else {
        static_assert(kFruTypeBinary == 0, "binary and 8-bit text are copied as they are");
        for (size_t i = 0; i < count; ++i) put(static_cast<char>(data[i]));
    }
}

extern "C" {

uint32_t getBiosVersion(KivIpmi* t, uint32_t* encoding, char* text)
{
    return GetStringParam(t, "getBiosVersion", kFirmwareVersion, KIVIPMI_COMMAND_FAILED, encoding, text);
}

uint32_t getHostname(KivIpmi* t, uint32_t* encoding, char* text)
{
    return GetStringParam(t, "getHostname", kSystemName, 0, encoding, text);
}

uint32_t getOsName(KivIpmi* t, uint32_t* encoding, char* text)
{
    return GetStringParam(t, "getOsName", kOsName, KIVIPMI_COMMAND_FAILED, encoding, text);
}

uint32_t getSysInfo(KivIpmi* t, SysInfoRecord* record)
{
    return IpmiOperation(TULO_SITE, "getSysInfo", t, record != nullptr, [&](KivIpmiPrivateData* priv) {
        // Clearing the record first keeps its texts terminated and empty where nothing is filled
        // in. If a later read fails, the parts already filled stay in the record.
        std::memset(record, 0, sizeof *record);
        const TuloTable* tulo = priv->pTulo;

        const uint8_t slave = static_cast<uint8_t>(tulo->HBRIDGEGetBMCSlaveAddress());
        HBRIDGEStatus fruStatus = 0;
        uint8_t* area = TuloFetch(
            tulo, &fruStatus, TULO_SITE, {"HBRIDGEReadFRUData"},
            [&] {
                TuloTraceRequest(TULO_SITE, "HBRIDGEReadFRUData",
                                 {{"slaveAddress", slave}, {"channel", 0}, {"fruDeviceId", 0},
                                  {"areaType", kFruProductArea}, {"recordId", 0}});
            },
            [&](HBRIDGEStatus* s) {
                return tulo->HBRIDGEReadFRUData(slave, 0, 0, kFruProductArea, 0, s, HBRIDGE_CALL_TIMEOUT);
            });
        if (fruStatus != HBRIDGE_STATUS_OK) {
            TuloTraceCompletion(TULO_SITE, "HBRIDGEReadFRUData", fruStatus);
            TuloFree(tulo, area);
            return static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED);
        }
        // A successful status without data is accepted, and the manufacturer name then stays
        // empty.
        if (area) {
            // The area is as long as its length byte says, and no longer.
            const size_t areaLength = size_t{area[1]} * kFruAreaUnit;
            TraceHexDump(TRACE_LEVEL_DEBUG, "Returned data:\n", area, static_cast<int32_t>(areaLength));
            // The name field starts at offset 3, and its type byte is not counted as data. An area
            // of 8 bytes thus leaves 4 for the name; a length byte of 0 skips the decoding.
            if (areaLength > kFruManufacturerOffset + 1) {
                decodeString(area + kFruManufacturerOffset, areaLength - kFruManufacturerOffset - 1,
                             record->resellerName);
            }
            // The area belongs to the host library, so it is released on this path as well as on
            // the failed one, and only after the name has been copied out.
            TuloFree(tulo, area);
        }

        Blocks buffer{};
        uint32_t status = getSysInfoParamType1(priv, kDescription, buffer.data());
        if (status != KIVIPMI_SUCCESS) return status;
        record->descriptionEncoding = buffer[0] & kEncodingMask;
        copyString(record->description, record->descriptionEncoding, buffer.data() + 1);

        buffer.fill(0);
        status = getSysInfoParamType2(priv, kServiceTag, kServiceTagLength, buffer.data());
        if (status != KIVIPMI_SUCCESS) return status;
        TraceHexDump(TRACE_LEVEL_DEBUG, "getSysInfoParamType2 returned data:\n", buffer.data(), kServiceTagLength);
        // The first of the 8 bytes is the tag's length and up to 7 characters follow. A larger
        // length is cut to 7, which keeps the loop inside the bytes that were read.
        const size_t tagLength = buffer[0] < kServiceTagChars ? buffer[0] : kServiceTagChars;
        for (size_t i = 0; i < tagLength && buffer[1 + i] != 0; ++i)
            record->serviceTag[i] = static_cast<char>(buffer[1 + i]);

        buffer.fill(0);
        // This read may fail without failing the call: the revision becomes 0xFF and the rest of
        // the record is still returned as a success.
        if (getSysInfoParamType2(priv, kSystemRevision, 1, buffer.data()) == KIVIPMI_SUCCESS) {
            record->systemRevision = buffer[0];
        } else {
            TraceLogMessage(TRACE_LEVEL_ERROR,
                            "ERROR: %s [%d]: \nSystem Revision returned error, setting revision number to default "
                            "val\n\n",
                            TRACE_FILE, __LINE__);
            record->systemRevision = kRevisionUnknown;
        }
        return static_cast<uint32_t>(KIVIPMI_SUCCESS);
    });
}

}  // extern "C"
