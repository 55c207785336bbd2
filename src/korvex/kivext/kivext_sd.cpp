// The SD card request family (0x30/0xA4): card information, enable and
// initialise, the boot partition, progress records and the partition
// operations. One readiness check and at most one request per call (the
// progress of all partitions excepted), no retry: create, delete,
// initialise, attach and the boot writes act on the card.
#include "kivext_sd.h"

#include <cstring>

#include "kivext.h"
#include "tracelog.h"

namespace {

// The first byte of each request picks the operation, so these values are part of the wire format.
// SUB_SET_BOOT serves both setting and resetting the boot partition; the two bytes after it tell
// them apart.
enum : uint8_t {
    SUB_CARD_INFO = 0x00,
    SUB_CARD_ENABLE = 0x01,
    SUB_PART_LIST = 0x10,
    SUB_PART_INFO = 0x11,
    SUB_PART_ATTACH = 0x12,
    SUB_PART_DETACH = 0x13,
    SUB_SET_BOOT = 0x14,
    SUB_GET_BOOT = 0x15,
    SUB_PART_CREATE = 0x20,
    SUB_PART_ACCESS = 0x22,
    SUB_PART_DELETE = 0x23,
    SUB_PROGRESS = 0x25,
};

// The Rsp values are the response lengths asked for, the Need values the fewest data bytes
// accepted with completion code 0. The decoders test against the same Need values, so a decoder
// that reads further needs its Need raised with it.
constexpr uint8_t kCardRsp = 15, kCardNeed = 10;          // reply bytes 0-9 are read
constexpr uint8_t kInfoRsp = 17, kInfoNeed = 13;          // bytes 0-12
constexpr uint8_t kProgressRsp = 17, kProgressNeed = 8;   // bytes 0-7

// Reads four bytes low byte first: 00 04 00 00 gives 1024. Each byte is widened to uint32_t before
// the shift, so a top byte of 0x80 or more cannot overflow a signed int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One delivered reply of the family.
struct SdReply {
    // A copy held by value. data() points into it, so the pointer is good only as long as this
    // SdReply lives.
    HBRIDGECommandBlock block{};
    uint32_t word = 0;
    // Counts the bytes behind the completion code, which is the length the decoders expect.
    size_t n = 0;
    const uint8_t* data() const { return block.data + kKivReplyData; }
};

// Readiness check, one request, the delivery test. A reply answered with
// completion code 0 must hold the `need` bytes the member reads, else it
// counts as not delivered; a refusal (completion code not 0) may carry
// nothing after its code, as the IPMI frame allows.
uint32_t Send(KivIpmi* t, const char* name, const uint8_t* data, uint8_t length, uint8_t responseLength,
              unsigned need, SdReply* out) {
    KivIpmiTraceBanner(TULO_SITE, name);
    // When this fails no request is sent, `out` stays as it was and the readiness code itself goes
    // back to the caller.
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    TraceHexDump(TRACE_LEVEL_DEBUG, "Request data:\n", data, length);
    KivRawResult r = KivExtRawRequest(KivIpmiPriv(t), KIV_NETFN_OEM, kNorbalSDCommand, data, length, responseLength);
    // The completion code is read only once answered() holds. With need 10, a code 0 reply of 6
    // bytes fails here, while a refusal with no data at all passes and reaches the caller through
    // its status word.
    const bool complete = r.answered() && (r.completion() != 0 || r.has(need));
    if (!complete) {
        TraceLogMessage(TRACE_LEVEL_DEBUG,
                        "DEBUG: %s [%d]: %s: result %u, response status 0x%X, completion code 0x%02X, driver "
                        "status 0x%X, response length %u\n",
                        TRACE_FILE, __LINE__, name, r.delivered, r.response.responseStatus,
                        r.answered() ? r.completion() : 0, r.response.driverStatus, r.response.responseLength);
        return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_COMMAND_FAILED);
    }
    TraceHexDump(TRACE_LEVEL_DEBUG, "Response data:\n", r.response.data, r.response.responseLength);
    out->block = r.response;
    // The subtraction is unsigned, so it needs a response of at least kKivReplyData bytes; a
    // shorter one would wrap to a huge count.
    out->n = r.response.responseLength - kKivReplyData;
    // Status byte 1 with completion code 0 gives 0x10000, the value of kNorbalWordNoCard. A
    // refusal without data leaves the upper half 0, so only its completion code shows.
    out->word = (out->n >= 1 ? uint32_t{out->data()[0]} << 16 : 0u) | r.completion();
    return KIVIPMI_SUCCESS;
}

// The card information request, one flag or field of it.
template <class Pick>
uint32_t CardInfo(KivIpmi* t, const char* name, uint32_t* value, uint32_t* word, Pick pick) {
    const uint8_t req[] = {SUB_CARD_INFO, 0, 0};
    SdReply r;
    uint32_t rc = Send(t, name, req, sizeof req, kCardRsp, kCardNeed, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    NorbalCardInfo info{};
    // A refusal too short to decode leaves *value as the caller set it, although the call still
    // returns success. The status word has to be looked at before the value is used.
    if (NorbalDecodeCardInfo(r.data(), r.n, &info)) *value = pick(info);
    return KIVIPMI_SUCCESS;
}

// Fetches the whole record of one partition and lets `pick` choose a single member, so two
// accessors called in a row make two requests and may see different states. The index is sent
// without a range check.
template <class Pick>
uint32_t PartInfo(KivIpmi* t, const char* name, uint8_t index, uint32_t* value, uint32_t* word, Pick pick) {
    const uint8_t req[] = {SUB_PART_INFO, index, 0, 0};
    SdReply r;
    uint32_t rc = Send(t, name, req, sizeof req, kInfoRsp, kInfoNeed, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    NorbalPartitionInfo info{};
    if (NorbalDecodePartitionInfo(r.data(), r.n, &info)) *value = pick(info);
    return KIVIPMI_SUCCESS;
}

// A request that only acts: the status word is all it hands back.
uint32_t Act(KivIpmi* t, const char* name, const uint8_t* req, uint8_t length, uint8_t responseLength,
             uint32_t* word) {
    SdReply r;
    // One byte is needed because the status byte makes up the upper half of the word. A code 0
    // reply without it is reported as not delivered.
    uint32_t rc = Send(t, name, req, length, responseLength, 1, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    return KIVIPMI_SUCCESS;
}

// The partition mask travels high byte first, unlike the sizes in this family: 0x0102 is sent as
// 01 02. Bits above 15 are dropped.
uint32_t MaskRequest(KivIpmi* t, const char* name, uint8_t sub, uint32_t mask, uint8_t responseLength,
                     uint32_t* word) {
    const uint8_t req[] = {sub, static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask), 0, 0};
    return Act(t, name, req, sizeof req, responseLength, word);
}

// `index` goes out in the request, while `partition` only decides byte 3 of the record. They are
// separate because the card's own progress asks for index 0 but takes that byte from the reply.
uint32_t Progress(KivIpmi* t, const char* name, uint8_t index, uint32_t partition, uint8_t* record8,
                  uint32_t* word) {
    const uint8_t req[] = {SUB_PROGRESS, index, 0, 0};
    SdReply r;
    uint32_t rc = Send(t, name, req, sizeof req, kProgressRsp, kProgressNeed, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    // The result can be ignored: with completion code 0 Send has already made sure of the 8 bytes.
    // Only a short refusal fails here, and it leaves record8 unchanged.
    NorbalDecodeProgress(r.data(), r.n, partition, record8);
    return KIVIPMI_SUCCESS;
}

}  // namespace

// Nothing is written to *out unless all ten bytes are there. Both sizes are low byte first, so 00
// 40 00 00 in bytes 2-5 means 16384 MB.
bool NorbalDecodeCardInfo(const uint8_t* reply, size_t n, NorbalCardInfo* out) {
    if (!reply || !out || n < kCardNeed) return false;
    out->status = reply[0];
    out->flags = reply[1];
    out->sizeMB = Le32(reply + 2);
    out->freeMB = Le32(reply + 6);
    return true;
}

bool NorbalDecodePartitionInfo(const uint8_t* reply, size_t n, NorbalPartitionInfo* out) {
    if (!reply || !out || n < kInfoNeed) return false;
    out->status = reply[0];
    // Six raw bytes without a terminator, so the label must not be handed to string functions as
    // it is.
    std::memcpy(out->label, reply + 1, kNorbalLabelLength);
    // Byte 7 packs three values: 0x49 gives emulation 1 from bits 0-2, access 1 from bits 3-4 and
    // attach 1 from bits 6-7. Bit 5 is not read.
    out->emulation = reply[7] & 0x07;
    out->access = (reply[7] >> 3) & 0x03;
    out->attach = (reply[7] >> 6) & 0x03;
    out->sizeMB = Le32(reply + 8);
    // The format sits in the top three bits of the last byte read: 0x80 gives 4, which is FAT32.
    out->format = (reply[12] >> 5) & 0x07;
    return true;
}

// The mask arrives high byte first, the order MaskRequest sends it in: 01 02 gives 0x0102. The
// status byte in front of it is skipped, not judged.
bool NorbalDecodePartitionList(const uint8_t* reply, size_t n, uint16_t* mask) {
    if (!reply || !mask || n < 3) return false;
    *mask = static_cast<uint16_t>(reply[1] << 8 | reply[2]);
    return true;
}

// Eight bytes are needed because the label fills bytes 2-7.
bool NorbalDecodeBootPartition(const uint8_t* reply, size_t n, uint8_t* flag, uint8_t* label6) {
    if (!reply || !flag || !label6 || n < 8) return false;
    *flag = reply[1];
    std::memcpy(label6, reply + 2, kNorbalLabelLength);
    return true;
}

// Reorders the reply rather than copying it: bytes 2-5 move to the end of the record and byte 6
// moves up to position 2. For partition 3, the reply 00 11 A0 A1 A2 A3 22 05 becomes 00 11 22 03
// A0 A1 A2 A3.
bool NorbalDecodeProgress(const uint8_t* reply, size_t n, uint32_t partition, uint8_t* record8) {
    if (!reply || !record8 || n < kProgressNeed) return false;
    record8[0] = reply[0];
    record8[1] = reply[1];
    record8[2] = reply[6];
    record8[3] = partition == 0xFFFF ? reply[7] : static_cast<uint8_t>(partition);
    // The four bytes are moved unconverted, so they keep the order they had on the wire.
    std::memcpy(record8 + 4, reply + 2, 4);
    return true;
}

extern "C" {

// Like the other card getters, this makes its own request, so the size and the free space may come
// from different moments.
uint32_t getKivNorbalSDSize(KivIpmi* t, uint32_t* size, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDSize", size, word, [](const NorbalCardInfo& i) { return i.sizeMB; });
}
uint32_t getKivNorbalSDAvailableSize(KivIpmi* t, uint32_t* freeMB, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDAvailableSize", freeMB, word, [](const NorbalCardInfo& i) { return i.freeMB; });
}
// Several getters cut their value out of the same flags byte: 0x15 gives health 1, present 1,
// write latch 0 and enabled 1.
uint32_t getKivNorbalSDHealth(KivIpmi* t, uint32_t* health, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDHealth", health, word,
                    [](const NorbalCardInfo& i) { return uint32_t{i.flags & 0x03u}; });
}
uint32_t getKivNorbalSDType(KivIpmi* t, uint32_t* type, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDType", type, word,
                    [](const NorbalCardInfo& i) { return uint32_t{(i.flags >> 7) & 1u}; });
}
uint32_t getKivNorbalSDEnabled(KivIpmi* t, uint32_t* enabled, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDEnabled", enabled, word,
                    [](const NorbalCardInfo& i) { return uint32_t{(i.flags >> 4) & 1u}; });
}
// Shifting before masking makes the result 0 or 1 instead of the bit's own weight of 8.
uint32_t getKivNorbalSDWriteProtect(KivIpmi* t, uint32_t* latched, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDWriteProtect", latched, word,
                    [](const NorbalCardInfo& i) { return uint32_t{(i.flags >> 3) & 1u}; });
}
uint32_t getKivNorbalSDInitialized(KivIpmi* t, uint32_t* initialised, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDInitialized", initialised, word,
                    [](const NorbalCardInfo& i) { return uint32_t{(i.flags >> 7) & 1u}; });
}
uint32_t getKivNorbalSDPresent(KivIpmi* t, uint32_t* present, uint32_t* word) {
    return CardInfo(t, "getKivNorbalSDPresent", present, word,
                    [](const NorbalCardInfo& i) { return uint32_t{(i.flags >> 2) & 1u}; });
}

// The action is passed by pointer but only read, and just its low byte is sent.
uint32_t setKivNorbalSDEnable(KivIpmi* t, uint32_t* action, uint32_t* word) {
    const uint8_t req[] = {SUB_CARD_ENABLE, static_cast<uint8_t>(*action), 0, 0};
    return Act(t, "setKivNorbalSDEnable", req, sizeof req, 11, word);
}

uint32_t getKivNorbalSDBootPartition(KivIpmi* t, uint32_t* flag, uint8_t* label6, uint32_t* word) {
    const uint8_t req[] = {SUB_GET_BOOT, 0, 0};
    SdReply r;
    uint32_t rc = Send(t, "getKivNorbalSDBootPartition", req, sizeof req, 15, 8, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    // The decoder writes a single byte while the caller's flag is a uint32_t, so the value passes
    // through a local.
    uint8_t f = 0;
    uint8_t label[kNorbalLabelLength] = {};
    // Stricter than the card and partition getters: both the status byte and the completion code
    // must be 0, else flag and label stay untouched and only the word tells why.
    if (r.word == 0 && NorbalDecodeBootPartition(r.data(), r.n, &f, label)) {
        *flag = f;
        std::memcpy(label6, label, sizeof label);
    }
    return KIVIPMI_SUCCESS;
}

uint32_t setKivNorbalSDBootPartition(KivIpmi* t, uint32_t* selector, const uint8_t* label6, uint32_t* word) {
    // Selector 0 sets byte 1 to 1 and byte 2 to 0; selector 3 sends 0 and 3. The bytes not named
    // here start as zero.
    uint8_t req[11] = {SUB_SET_BOOT, static_cast<uint8_t>(*selector == 0 ? 1 : 0), static_cast<uint8_t>(*selector)};
    // Six bytes are read from label6 whatever they hold, so a shorter string must be padded by the
    // caller. Bytes 9 and 10 stay zero.
    std::memcpy(req + 3, label6, kNorbalLabelLength);
    return Act(t, "setKivNorbalSDBootPartition", req, sizeof req, 7, word);
}

uint32_t setKivNorbalSDResetBootDevice(KivIpmi* t, uint32_t* word) {
    // Everything behind the sub-command is zero. Byte 1 is what sets this apart from setting the
    // boot partition with selector 0, which sends 1 there.
    const uint8_t req[11] = {SUB_SET_BOOT};
    return Act(t, "setKivNorbalSDResetBootDevice", req, sizeof req, 7, word);
}

// Index 0 asks for the card's own progress, and 0xFFFF makes the decoder take record byte 3 from
// the reply.
uint32_t getKivNorbalSDStatus(KivIpmi* t, uint8_t* record8, uint32_t* word) {
    return Progress(t, "getKivNorbalSDStatus", 0, 0xFFFF, record8, word);
}

uint32_t getNorbalPartitionSize(KivIpmi* t, uint8_t index, uint32_t* size, uint32_t* word) {
    return PartInfo(t, "getNorbalPartitionSize", index, size, word,
                    [](const NorbalPartitionInfo& i) { return i.sizeMB; });
}
uint32_t getNorbalPartitionEmulationType(KivIpmi* t, uint8_t index, uint32_t* emulation, uint32_t* word) {
    return PartInfo(t, "getNorbalPartitionEmulationType", index, emulation, word,
                    [](const NorbalPartitionInfo& i) { return uint32_t{i.emulation}; });
}
uint32_t getNorbalPartitionFormatType(KivIpmi* t, uint8_t index, uint32_t* format, uint32_t* word) {
    return PartInfo(t, "getNorbalPartitionFormatType", index, format, word,
                    [](const NorbalPartitionInfo& i) { return uint32_t{i.format}; });
}
uint32_t getNorbalPartitionAccessType(KivIpmi* t, uint8_t index, uint32_t* access, uint32_t* word) {
    return PartInfo(t, "getNorbalPartitionAccessType", index, access, word,
                    [](const NorbalPartitionInfo& i) { return uint32_t{i.access}; });
}
uint32_t getNorbalPartitionAttachState(KivIpmi* t, uint8_t index, uint32_t* state, uint32_t* word) {
    return PartInfo(t, "getNorbalPartitionAttachState", index, state, word,
                    [](const NorbalPartitionInfo& i) { return uint32_t{i.attach}; });
}

// Sends a shorter request than PartInfo and needs only 7 bytes, since the label ends at byte 6.
// NorbalDecodePartitionInfo would turn down a reply of 7 to 12 bytes, so the label is copied
// directly.
uint32_t getNorbalPartitionOSVolLabel(KivIpmi* t, uint8_t index, uint8_t* label6, uint32_t* word) {
    const uint8_t req[] = {SUB_PART_INFO, index};
    SdReply r;
    uint32_t rc = Send(t, "getNorbalPartitionOSVolLabel", req, sizeof req, 21, 7, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    // Send lets a refusal through with fewer bytes, so the length is tested again before the copy.
    if (r.n >= 7) std::memcpy(label6, r.data() + 1, kNorbalLabelLength);
    return KIVIPMI_SUCCESS;
}

// Builds its own request because the access type takes the fourth byte, where MaskRequest puts a
// zero.
uint32_t setNorbalPartitionAccessType(KivIpmi* t, uint8_t access, uint32_t* mask, uint32_t* word) {
    const uint8_t req[] = {SUB_PART_ACCESS, static_cast<uint8_t>(*mask >> 8), static_cast<uint8_t>(*mask), access};
    return Act(t, "setNorbalPartitionAccessType", req, sizeof req, 7, word);
}

uint32_t setNorbalPartitionAttach(KivIpmi* t, uint32_t mask, uint32_t* word) {
    return MaskRequest(t, "setNorbalPartitionAttach", SUB_PART_ATTACH, mask, 11, word);
}
uint32_t setNorbalPartitionDetach(KivIpmi* t, uint32_t mask, uint32_t* word) {
    return MaskRequest(t, "setNorbalPartitionDetach", SUB_PART_DETACH, mask, 11, word);
}
// One request covers all partitions whose bits are set in the mask.
uint32_t NorbalPartitionDelete(KivIpmi* t, uint32_t mask, uint32_t* word) {
    return MaskRequest(t, "NorbalPartitionDelete", SUB_PART_DELETE, mask, 7, word);
}

// Goes past Send so that the banner and the readiness check happen once for all 16 requests. A
// request that is not delivered ends the loop: records before it are already written, but *word is
// not.
uint32_t getKivNorbalPartitionStatus(KivIpmi* t, uint8_t* records, uint32_t* word) {
    const char* name = "getKivNorbalPartitionStatus";
    KivIpmiTraceBanner(TULO_SITE, name);
    uint32_t rc = KivExtCheckReady(t);
    if (rc != KIVIPMI_SUCCESS) return KivIpmiTraceFailure(TULO_SITE, name, rc);
    uint32_t last = 0;
    for (uint8_t index = 1; index <= kNorbalPartitions; ++index) {
        const uint8_t req[] = {SUB_PROGRESS, index, 0, 0};
        KivRawResult r = KivExtRawRequest(KivIpmiPriv(t), KIV_NETFN_OEM, kNorbalSDCommand, req, sizeof req,
                                          kProgressRsp);
        // The same delivery rule as in Send, and it must stay in step with it.
        if (!r.answered() || (r.completion() == 0 && !r.has(kProgressNeed)))
            return KivIpmiTraceFailure(TULO_SITE, name, KIVIPMI_COMMAND_FAILED);
        const size_t n = r.response.responseLength - kKivReplyData;
        // Overwritten on each turn, so the word handed back belongs to the last partition.
        last = (n >= 1 ? uint32_t{r.reply()[0]} << 16 : 0u) | r.completion();
        // Indexes start at 1 but the records at offset 0: partition 1 goes to byte 0 and partition
        // 16 to byte 120, which fills the 128 bytes the caller provides.
        NorbalDecodeProgress(r.reply(), n, index, records + (index - 1) * kNorbalRecordSize);
    }
    *word = last;
    return KIVIPMI_SUCCESS;
}

// The index serves twice, in the request and as record byte 3, so the record names the partition
// asked for.
uint32_t getKivNorbalPartitionStatusIndex(KivIpmi* t, uint8_t* record8, uint8_t index, uint32_t* word) {
    return Progress(t, "getKivNorbalPartitionStatusIndex", index, index, record8, word);
}

uint32_t getKivNorbalPartitionIndexInfo(KivIpmi* t, uint16_t* mask, uint32_t* word) {
    const uint8_t req[] = {SUB_PART_LIST, 0, 0};
    SdReply r;
    uint32_t rc = Send(t, "getKivNorbalPartitionIndexInfo", req, sizeof req, 8, 3, &r);
    if (rc != KIVIPMI_SUCCESS) return rc;
    *word = r.word;
    // A refusal with fewer than three bytes leaves *mask unchanged.
    NorbalDecodePartitionList(r.data(), r.n, mask);
    return KIVIPMI_SUCCESS;
}

uint32_t NorbalPartitionCreate(KivIpmi* t, uint32_t index, const uint8_t* label6, uint8_t emulation, uint8_t format,
                               uint8_t access, uint32_t sizeMB, uint32_t* word) {
    uint8_t req[15] = {SUB_PART_CREATE, static_cast<uint8_t>(index)};
    std::memcpy(req + 2, label6, kNorbalLabelLength);
    // Emulation 1, format 4 and access 1 give 0x01 | 0x20 | 0x80 = 0xA1. This is not the layout of
    // the information reply, where access sits in bits 3-4 and the format in another byte.
    req[8] = static_cast<uint8_t>((emulation & 7) | (format & 7) << 3 | (access & 1) << 7);
    // The size goes low byte first, as the information replies carry it: 1024 MB is sent as 00 04
    // 00 00. Bytes 13 and 14 stay zero.
    req[9] = static_cast<uint8_t>(sizeMB);
    req[10] = static_cast<uint8_t>(sizeMB >> 8);
    req[11] = static_cast<uint8_t>(sizeMB >> 16);
    req[12] = static_cast<uint8_t>(sizeMB >> 24);
    return Act(t, "NorbalPartitionCreate", req, sizeof req, 11, word);
}

uint32_t getNorbalPartitionName(KivIpmi* t, uint8_t index, char*, uint32_t* word) {
    const uint8_t req[] = {SUB_PART_LIST, index, 0, 0};
    return Act(t, "getNorbalPartitionName", req, sizeof req, 17, word);
}

}  // extern "C"
