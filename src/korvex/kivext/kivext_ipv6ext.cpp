// Token 0x20, the IPv6 address group: the reply and the request payloads do
// not follow the record. The reply carries record bytes 250 to 267 as one
// fixed block of which only five bytes count; the request carries the
// writable fields alone, with zero bytes in place of the read-only ones.
#include <cstring>

#include "kivext.h"

namespace {

constexpr size_t kText = 40;
constexpr size_t kBlock = 18;

// Reads the payload front to back; every step fails once a byte is missing.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    bool ok = true;

    uint8_t Byte() {
        if (!ok || pos >= n) {
            ok = false;
            return 0;
        }
        return p[pos++];
    }
    // length characters of a text of kText capacity into area.
    void Text(uint8_t length, char* area) {
        if (!ok || length > kText || n - pos < length) {
            ok = false;
            return;
        }
        std::memcpy(area, p + pos, length);
        pos += length;
    }
    void LengthAndText(uint8_t* length, char* area) {
        *length = Byte();
        Text(*length, area);
    }
};

struct Writer {
    uint8_t* out;
    size_t pos = 0;
    void Byte(uint8_t b) { out[pos++] = b; }
    // false when the masked text is longer than its field.
    bool Text(bool set, uint8_t length, const char* area) {
        if (!set) {
            Byte(0);
            return true;
        }
        if (length > kText) return false;
        Byte(length);
        std::memcpy(out + pos, area, length);
        pos += length;
        return true;
    }
};

}  // namespace

uint32_t KivExtDecodeIPv6Ext(const uint8_t* wire, size_t n, KivIPv6ExtGroup* r) {
    if (!r || (n && !wire)) return KIVIPMI_INVALID_PARAMETER;
    std::memset(r, 0, sizeof *r);
    if (n == 0) return KIVIPMI_SUCCESS;
    Reader in{wire, n};
    r->enabled = in.Byte();
    in.LengthAndText(&r->addressLen, r->address);
    in.LengthAndText(&r->gatewayLen, r->gateway);
    r->prefixLen = in.Byte();
    r->autoConfig = in.Byte();
    in.LengthAndText(&r->linkLocalLen, r->linkLocal);
    in.LengthAndText(&r->ext2Len, r->ext2);
    r->autoDns = in.Byte();
    in.LengthAndText(&r->dns1Len, r->dns1);
    in.LengthAndText(&r->dns2Len, r->dns2);
    // Record bytes 250 to 267: reserved, the two prefix lengths, twelve
    // reserved bytes, the reserved byte 265, then the prefix length and the
    // length byte of extended address 3.
    uint8_t block[kBlock] = {};
    for (uint8_t& b : block) b = in.Byte();
    r->ext2PrefixLength = block[1];
    r->linkLocalPrefixLength = block[2];
    r->reserved265 = block[15];
    r->ext[0].prefixLength = block[16];
    r->ext[0].addressLen = block[17];
    in.Text(r->ext[0].addressLen, r->ext[0].address);
    for (size_t i = 1; i < sizeof r->ext / sizeof r->ext[0]; ++i) {
        r->ext[i].prefixLength = in.Byte();
        in.LengthAndText(&r->ext[i].addressLen, r->ext[i].address);
    }
    if (!in.ok) {
        std::memset(r, 0, sizeof *r);
        return KIVIPMI_INVALID_DATA_FORMAT;
    }
    return KIVIPMI_SUCCESS;
}

uint32_t KivExtEncodeIPv6Ext(const KivIPv6ExtGroup* r, uint16_t mask, uint8_t* out, size_t* length) {
    if (!r || !out || !length) return KIVIPMI_INVALID_PARAMETER;
    *length = 0;
    Writer w{out};
    auto on = [mask](uint16_t bit) { return (mask & bit) != 0; };
    w.Byte(on(0x001) ? r->enabled : 0);
    if (!w.Text(on(0x002), r->addressLen, r->address)) return KIVIPMI_INVALID_LENGTH;
    if (!w.Text(on(0x004), r->gatewayLen, r->gateway)) return KIVIPMI_INVALID_LENGTH;
    w.Byte(on(0x008) ? r->prefixLen : 0);
    w.Byte(on(0x010) ? r->autoConfig : 0);
    w.Byte(0);   // in place of the link-local length
    w.Byte(0);   // in place of the extended-address-2 length
    w.Byte(on(0x080) ? r->autoDns : 0);
    if (!w.Text(on(0x100), r->dns1Len, r->dns1)) return KIVIPMI_INVALID_LENGTH;
    if (!w.Text(on(0x200), r->dns2Len, r->dns2)) return KIVIPMI_INVALID_LENGTH;
    for (int i = 0; i < 6; ++i) w.Byte(0);
    *length = w.pos;
    return KIVIPMI_SUCCESS;
}
