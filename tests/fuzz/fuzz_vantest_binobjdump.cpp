// The object dump file reader over any bytes: the header check, then every
// record until the reader stops, each record's name and data read as a
// caller would.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vantest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (fp == nullptr) return 0;
    BinObjDumpIO* io = BinObjDumpIOReadOpenStream(fp, VNBINOBJDUMP_TAG);
    if (io == nullptr) return 0;
    size_t sum = 0;
    while (void* rec = BinObjDumpIORead(io)) {
        const astring* name = BinObjDumpGetObjectName(rec);
        u32 len = 0;
        const auto* bin = static_cast<const uint8_t*>(BinObjDumpGetBinary(rec, &len));
        sum += std::strlen(name) + BinObjDumpGetObjectType(rec);
        for (u32 i = 0; i < len; ++i) sum += bin[i];
        SMFreeMem(rec);
    }
    BinObjDumpIOReadWriteClose(io);
    return sum == 0xFFFFFFFF ? 1 : 0;
}
