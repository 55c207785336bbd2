// The object dump file: a 13-byte tag, then records {u32 length, u16 type,
// u16 reserved, u32 data offset, NUL-terminated name, data}, little-endian
// and packed. The reader takes the file as outside input: every length and
// offset is checked before use.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vantest.hpp"

namespace {

// Writes and reads dump files as self-contained records behind a fixed header. Both ways of
// opening build a BinObjDumpIO that owns its stream, and BinObjDumpIOReadWriteClose releases the
// two together. BinObjDumpIOWrite assembles a record in memory before writing it; BinObjDumpIORead
// checks the fixed part, then loads the record into one block that passes to the caller. The
// BinObjDumpGet functions compute positions inside such a block without bounds checks, so they
// rely on what the reader has verified.
constexpr size_t kMaxTagLen = VNBINOBJDUMP_HEADER_SIZE - 1;
constexpr size_t kMaxNameLen = 65534;

// Storing byte by byte makes the file independent of the host's byte order: 0x12345678 becomes 78
// 56 34 12.
void Put32(unsigned char* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, u16 v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// The top byte is widened to u32 before the shift; as an int, a value of 0x80 or more would be
// shifted into the sign bit.
u32 Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Zeroing the handle makes the header bytes behind a shorter tag NUL. On failure fp stays open and
// is the caller's to close.
BinObjDumpIO* NewHandle(FILE* fp) {
    auto* io = static_cast<BinObjDumpIO*>(SMAllocMem(sizeof(BinObjDumpIO)));
    if (io == nullptr) return nullptr;
    std::memset(io, 0, sizeof *io);
    io->fp = fp;
    return io;
}

}  // namespace

BinObjDumpIO* BinObjDumpIOWriteOpen(const astring* pPath, const astring* pTag) {
    // The limit leaves at least one NUL behind the tag in the header, and strnlen stops the scan
    // just past that limit.
    if (pPath == nullptr || *pPath == '\0' || pTag == nullptr || strnlen(pTag, kMaxTagLen + 1) > kMaxTagLen)
        return nullptr;
    FILE* fp = vncmdfile::OpenStream(pPath, vncmdfile::Use::Write);
    if (fp == nullptr) return nullptr;
    BinObjDumpIO* io = NewHandle(fp);
    if (io == nullptr) {
        std::fclose(fp);
        return nullptr;
    }
    std::memcpy(io->header, pTag, std::strlen(pTag));
    if (std::fwrite(io->header, 1, sizeof io->header, fp) != sizeof io->header) {
        // This closes fp and frees the handle, so no separate fclose follows.
        BinObjDumpIOReadWriteClose(io);
        return nullptr;
    }
    return io;
}

s32 BinObjDumpIOWrite(BinObjDumpIO* pIO, const astring* pName, u16 type, const void* pData, u32 dataLen) {
    if (pIO == nullptr || pIO->fp == nullptr || pData == nullptr) return SM_STATUS_BAD_PARAMETER;
    const char* name = pName != nullptr ? pName : "";
    const size_t nameLen = strnlen(name, kMaxNameLen + 1);
    if (nameLen > kMaxNameLen) return SM_STATUS_BAD_PARAMETER;
    // A name "abc" with 5 data bytes gives offset 12 + 3 + 1 = 16 and length 21. The sums are 64
    // bits wide, so a large dataLen cannot wrap around before the limit is tested.
    const u64 offset = VNBINOBJDUMP_RECORD_FIXED + nameLen + 1;
    const u64 length = offset + dataLen;
    if (length > VNBINOBJDUMP_MAX_RECORD) return SM_STATUS_BAD_PARAMETER;
    std::vector<unsigned char> rec;
    try {
        // The zero fill supplies the reserved word and the NUL behind the name.
        rec.assign(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return SM_STATUS_NO_MEMORY;
    }
    Put32(rec.data(), static_cast<u32>(length));
    Put16(rec.data() + 4, type);
    Put32(rec.data() + 8, static_cast<u32>(offset));
    std::memcpy(rec.data() + VNBINOBJDUMP_RECORD_FIXED, name, nameLen);
    if (dataLen != 0) std::memcpy(rec.data() + offset, pData, dataLen);
    std::fwrite(rec.data(), 1, rec.size(), pIO->fp);
    return SM_STATUS_SUCCESS;
}

BinObjDumpIO* BinObjDumpIOReadOpen(const astring* pPath, const astring* pExpectedTag) {
    if (pPath == nullptr || *pPath == '\0') return nullptr;
    FILE* fp = vncmdfile::OpenStream(pPath, vncmdfile::Use::Read);
    if (fp == nullptr) return nullptr;
    return BinObjDumpIOReadOpenStream(fp, pExpectedTag);
}

// Takes over fp: when opening fails the stream is closed here, and the caller must not close it
// again.
BinObjDumpIO* BinObjDumpIOReadOpenStream(FILE* fp, const astring* pExpectedTag) {
    if (fp == nullptr) return nullptr;
    BinObjDumpIO* io = NewHandle(fp);
    if (io == nullptr) {
        std::fclose(fp);
        return nullptr;
    }
    const bool whole = std::fread(io->header, 1, sizeof io->header, fp) == sizeof io->header;
    // The header need not hold a NUL, so the tag's length is bounded by the header size.
    const std::string tag(io->header, strnlen(io->header, sizeof io->header));
    if (!whole || pExpectedTag == nullptr || strcasecmp(tag.c_str(), pExpectedTag) != 0) {
        BinObjDumpIOReadWriteClose(io);
        return nullptr;
    }
    return io;
}

void* BinObjDumpIORead(BinObjDumpIO* pIO) {
    if (pIO == nullptr || pIO->fp == nullptr) return nullptr;
    unsigned char fixed[VNBINOBJDUMP_RECORD_FIXED];
    // The end of the file and a cut-off record both give null.
    if (std::fread(fixed, 1, sizeof fixed, pIO->fp) != sizeof fixed) return nullptr;
    const u32 length = Get32(fixed);
    const u32 offset = Get32(fixed + 8);
    // The name takes at least its NUL; the data may be empty.
    if (length <= VNBINOBJDUMP_RECORD_FIXED || length > VNBINOBJDUMP_MAX_RECORD) return nullptr;
    // An offset equal to length is accepted and means that the record has no data.
    if (offset <= VNBINOBJDUMP_RECORD_FIXED || offset > length) return nullptr;
    auto* rec = static_cast<unsigned char*>(SMAllocMem(length));
    if (rec == nullptr) return nullptr;
    std::memcpy(rec, fixed, sizeof fixed);
    const size_t rest = length - VNBINOBJDUMP_RECORD_FIXED;
    // The NUL must lie before the data, so that BinObjDumpGetObjectName can return the name as a
    // plain C string.
    if (std::fread(rec + VNBINOBJDUMP_RECORD_FIXED, 1, rest, pIO->fp) != rest ||
        std::memchr(rec + VNBINOBJDUMP_RECORD_FIXED, '\0', offset - VNBINOBJDUMP_RECORD_FIXED) == nullptr) {
        SMFreeMem(rec);
        return nullptr;
    }
    // The reserved word reads as 0.
    rec[6] = rec[7] = 0;
    return rec;
}

void BinObjDumpIOReadWriteClose(BinObjDumpIO* pIO) {
    if (pIO == nullptr) return;
    if (pIO->fp != nullptr) {
        std::fflush(pIO->fp);
        std::fclose(pIO->fp);
    }
    SMFreeMem(pIO);
}

const astring* BinObjDumpGetObjectName(const void* pRecord) {
    return pRecord == nullptr ? nullptr : static_cast<const astring*>(pRecord) + VNBINOBJDUMP_RECORD_FIXED;
}

u16 BinObjDumpGetObjectType(const void* pRecord) {
    if (pRecord == nullptr) return 0;
    const auto* p = static_cast<const unsigned char*>(pRecord);
    return static_cast<u16>(p[4] | p[5] << 8);
}

const void* BinObjDumpGetBinary(const void* pRecord, u32* pDataLen) {
    if (pRecord == nullptr) return nullptr;
    const auto* p = static_cast<const unsigned char*>(pRecord);
    const u32 length = Get32(p), offset = Get32(p + 8);
    // Cannot wrap for a record from BinObjDumpIORead, which has checked that offset is not above
    // length.
    if (pDataLen != nullptr) *pDataLen = length - offset;
    return p + offset;
}
