// The replies of the IPsec, IKE and security groups (tokens 0x21, 0x22 and
// 0x13) take any bytes: the first input byte picks the group and its entry,
// the rest is the record the Kiv sends. A record the read accepts holds no
// text longer than its field and is then answered from its cache; a record
// it refuses fails with 13 (or 5 when longer than the record) and leaves the
// entry's cache invalid.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_kiv.h"
#include "kivext.h"

namespace {

std::vector<uint8_t> g_record;
int g_reads = 0;

uint32_t Slave() { return 0x20; }

uint8_t* Bytes(const uint8_t* data, size_t n) {
    // Freed through Free, the library's release.
    auto* p = static_cast<uint8_t*>(std::malloc(n + 1));
    if (!p) std::abort();
    p[0] = static_cast<uint8_t>(n);
    if (n) std::memcpy(p + 1, data, n);
    return p;
}

uint8_t* Sensor(uint8_t, uint8_t, uint8_t, HBRIDGEStatus* status, uint32_t) {
    *status = 0;
    const uint8_t reading[4] = {0x00, 0xC0, 0x01, 0x00};
    auto* p = static_cast<uint8_t*>(std::malloc(4));
    if (!p) std::abort();
    std::memcpy(p, reading, 4);
    return p;
}

uint8_t* Get(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t, uint8_t, uint16_t offset,
             uint8_t count, HBRIDGEStatus* status, uint32_t) {
    *status = 0;
    if (offset == 0) ++g_reads;
    std::vector<uint8_t> frame{static_cast<uint8_t>((g_record.size() + 5) & 0xFF),
                               static_cast<uint8_t>((g_record.size() + 5) >> 8), 0, 0, 0};
    frame.insert(frame.end(), g_record.begin(), g_record.end());
    size_t from = offset < frame.size() ? offset : frame.size();
    size_t n = count < frame.size() - from ? count : frame.size() - from;
    return Bytes(frame.data() + from, n);
}

void Free(void* p) { std::free(p); }

template <class R>
void Check(uint32_t rc, uint32_t valid, const R& record, bool texts) {
    if (rc != KIVIPMI_SUCCESS) {
        if (rc != KIVIPMI_INVALID_DATA_FORMAT && rc != KIVIPMI_BUFFER_TOO_SMALL) std::abort();
        if (valid != 0) std::abort();
        return;
    }
    if (valid == 0) std::abort();
    if (texts) {
        // Both entry records begin with the filter name (20) and the remote address (40).
        const auto* b = reinterpret_cast<const uint8_t*>(&record);
        if (b[0] > 20 || b[21] > 40) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    g_record.assign(data + 1, data + size);
    g_reads = 0;
    TuloTable tulo{};
    tulo.HBRIDGEGetBMCSlaveAddress = Slave;
    tulo.HBRIDGEGetSensorReading = Sensor;
    tulo.HBRIDGEGetKIVExtendedConfigParameter = Get;
    tulo.HBRIDGEIFreeGeneric = Free;
    KivIpmiPrivateData* priv = fuzzkiv::FreshPrivate(&tulo);
    auto table = std::make_unique<KivIpmi>();
    std::memset(table.get(), 0, sizeof *table);
    table->slot[KIVIPMI_SLOT_pPrivateData].data = priv;

    const uint8_t pick = data[0];
    for (int round = 0; round < 2; ++round) {
        if (pick % 3 == 0) {
            uint8_t entry = static_cast<uint8_t>(1 + (pick / 3) % 16);
            KivIPSecGroup r;
            std::memset(&r, 0x5A, sizeof r);
            uint32_t rc = getKivIPSecGroup(table.get(), entry, &r);
            Check(rc, priv->ext.ipSecValid[entry], r, true);
            if (rc == KIVIPMI_SUCCESS && r.tunnelAddressLen > 40) std::abort();
        } else if (pick % 3 == 1) {
            uint8_t entry = static_cast<uint8_t>(1 + (pick / 3) % 4);
            KivIkeGroup r;
            std::memset(&r, 0x5A, sizeof r);
            Check(getKivIkeGroup(table.get(), entry, &r), priv->ext.ikeValid[entry], r, true);
        } else {
            KivOobSecurity r;
            std::memset(&r, 0x5A, sizeof r);
            Check(getKivOobSecurity(table.get(), &r), priv->ext.oobSecurity.valid, r, false);
        }
    }
    // An accepted record is read once, then answered from its cache.
    if (g_reads == 0 || g_reads > 2) std::abort();
    return 0;
}
