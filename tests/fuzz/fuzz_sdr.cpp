// SDR records as the host library hands them over, and the sensor fields
// the decoder reads from them. Byte 0 picks the name buffer size and the
// entry count the library claims; every following 64 bytes are one record,
// each in an allocation of exactly 64 bytes so that a read past a record
// trips the sanitizer. The records are read field by field, named, searched
// for their FRU locator and walked through the controller interface's SDR
// walk over a fake library whose handle list holds what it claims. A name
// ends within its buffer and is no longer than the record's ID string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "css.h"
#include "kivipmi.h"
#include "sdr_sel.h"
#include "fuzz_support.h"

namespace {

struct Library {
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> handleList;
    uint32_t claimed = 0;
    size_t pos = 0;
    int outstanding = 0;
};
Library g_lib;

const uint8_t* First(void*)
{
    g_lib.pos = 0;
    return g_lib.records.empty() ? nullptr : g_lib.records[0].data();
}

const uint8_t* Next(const uint8_t*, void*)
{
    return ++g_lib.pos < g_lib.records.size() ? g_lib.records[g_lib.pos].data() : nullptr;
}

// The conversion callback of the decoder: a plain copy of the record.
int Copy(const uint8_t* record, uint8_t* copy)
{
    std::memcpy(copy, record, kSdrRecordSize);
    return 0;
}

uint32_t Zero() { return 0; }
uint32_t NumSdr() { return g_lib.claimed; }
uint8_t* HandleList()
{
    ++g_lib.outstanding;
    return g_lib.handleList.data();
}
uint8_t* Sdr(uint16_t handle)
{
    return handle < g_lib.records.size() ? g_lib.records[handle].data() : nullptr;
}
void Free(void* reply)
{
    if (reply != nullptr) {
        --g_lib.outstanding;
    }
}
uint8_t* SdrByIndex(uint16_t index)
{
    // The fetch returns a copy the caller frees.
    if (index >= g_lib.records.size()) {
        return nullptr;
    }
    ++g_lib.outstanding;
    return g_lib.records[index].data();
}

bool IsRecord(const uint8_t* p)
{
    for (const auto& r : g_lib.records) {
        if (r.data() == p) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    g_lib = Library{};
    for (size_t at = 1; at + kSdrRecordSize <= size && g_lib.records.size() < 64; at += kSdrRecordSize) {
        g_lib.records.emplace_back(data + at, data + at + kSdrRecordSize);
    }
    const uint8_t control = data[0];
    const uint16_t nameSize = static_cast<uint16_t>(1 + (control & 0x3F));

    for (const auto& record : g_lib.records) {
        for (uint8_t attribute = 0; attribute < 20; ++attribute) {
            Require(CSSSDRGetAttribute(record.data(), attribute, nullptr) ==
                    CSSSDRGetAttribute(record.data(), attribute, Copy));
        }
        std::vector<char> name(nameSize, 'x');
        if (CSSGetProbeName(record.data(), nullptr, name.data(), nameSize, (control & 0x40) ? Copy : nullptr) == 0) {
            const size_t length = strnlen(name.data(), nameSize);
            Require(length < nameSize && length < kSdrRecordSize);
        }
        const uint8_t* fru = CSSFindEntitySDRRecord(First, Next, nullptr, record.data(), nullptr);
        Require(fru == nullptr || IsRecord(fru));
        const uint32_t type = CSSSDRGetAttribute(record.data(), kSdrAttrSensorType, nullptr);
        Require(CSSGetSensorTypeStr(static_cast<uint8_t>(type),
                                    static_cast<uint8_t>(CSSSDRGetAttribute(record.data(), kSdrAttrEventType,
                                                                            nullptr))) != nullptr);
        Require(CSSGetEntityStr(static_cast<uint8_t>(CSSSDRGetAttribute(record.data(), kSdrAttrEntityId,
                                                                        nullptr))) != nullptr);
    }

    // The walk through the controller interface: the library claims a count
    // of entries of its own (byte 0's top bits) beside a handle list that
    // holds one handle per record, in the input's order reversed.
    const uint32_t records = static_cast<uint32_t>(g_lib.records.size());
    g_lib.claimed = (control >> 6) == 3 ? 0x10000u + records : records + (control >> 6) - 1;
    g_lib.handleList.assign(4 + 2 * records, 0);
    std::memcpy(g_lib.handleList.data(), &records, 4);
    for (uint32_t i = 0; i < records; ++i) {
        g_lib.handleList[4 + 2 * i] = static_cast<uint8_t>(records - 1 - i);
    }
    TuloTable tulo{};
    tulo.HBRIDGESDRCacheAttach = Zero;
    tulo.HBRIDGESDRCacheDetach = Zero;
    tulo.HBRIDGEGetNumSDREntries = NumSdr;
    tulo.HBRIDGEGetSDRHandleList = HandleList;
    tulo.HBRIDGEGetSDR = Sdr;
    tulo.HBRIDGEGetSDRByIndex = SdrByIndex;
    tulo.HBRIDGEIFreeGeneric = Free;
    KivIpmiPrivateData priv{};
    priv.pTulo = &tulo;
    KivIpmi table{};
    table.slot[KIVIPMI_SLOT_pPrivateData].data = &priv;
    g_pPrivateData = &priv;
    size_t walked = 0;
    for (const uint8_t* r = getFirstSDR(nullptr); r != nullptr && walked <= 0x10000; r = getNextSDR(r, nullptr)) {
        Require(IsRecord(r));
        ++walked;
    }
    Require(walked <= records);
    uint16_t count = 0;
    getNumbOfSdrEntries(&table, &count);
    uint8_t copy[kSdrRecordSize];
    uint16_t next = 0;
    for (uint16_t i = 0; i < records + 2u; ++i) {
        if (getSdr(&table, i, copy, &next) == KIVIPMI_SUCCESS) {
            Require(i < records && std::memcmp(copy, g_lib.records[i].data(), kSdrRecordSize) == 0);
        }
    }
    g_pPrivateData = nullptr;
    Require(g_lib.outstanding == 0);
    return 0;
}
