// LAN channel access and alerting state.
#include "lanaccess.h"

#include <array>

#include "ipmicall.h"

namespace {

// Access byte.
constexpr uint8_t kAlertingDisabled = 0x20;
constexpr uint8_t kAuthBits = 0x18;           // per-message and user-level authentication disabled
constexpr uint8_t kAccessModeMask = 0x07;
constexpr uint8_t kAccessAlways = 2;
constexpr uint8_t kAccessDisabled = 0;
// Command fields (bits 7:6) of both request bytes.
constexpr uint8_t kSetNonVolatile = 0x40;
constexpr uint8_t kSetVolatile = 0x80;
constexpr uint8_t kCommandMask = 0xC0;
constexpr uint8_t kPrivilegeMask = 0x0F;

using Access = std::array<uint8_t, HBRIDGE_CHANNEL_ACCESS_LEN>;

// The non-volatile access data of the LAN channel, handed to `use`.
template <class Use>
uint32_t WithLanAccess(KivIpmiPrivateData* priv, Use use)
{
    uint8_t channel = 0;
    uint32_t status = IpmiLanChannel(priv, &channel);
    Access access{};
    if (status == KIVIPMI_SUCCESS) status = IpmiChannelAccessRead(priv->pTulo, channel, access.data());
    return status == KIVIPMI_SUCCESS ? use(channel, access) : status;
}

uint32_t GetLan(KivIpmi* t, const char* name, uint32_t* out, uint32_t (*value)(const Access&))
{
    return IpmiOperation(TULO_SITE, name, t, out != nullptr, [&](KivIpmiPrivateData* priv) {
        return WithLanAccess(priv, [&](uint8_t, const Access& access) {
            *out = value(access);
            return static_cast<uint32_t>(KIVIPMI_SUCCESS);
        });
    });
}

// The non-volatile write, then, only when it succeeded, the volatile one.
// `access` and `limit` are the request bytes of the non-volatile write; a
// byte whose command field asks for the non-volatile setting asks for the
// volatile one in the second write.
uint32_t WriteLan(const TuloTable* tulo, uint8_t channel, uint8_t access, uint8_t limit, const char* failEntry)
{
    uint32_t status = IpmiChannelAccessWrite(tulo, channel, access, limit, failEntry);
    auto toVolatile = [](uint8_t b) {
        return (b & kCommandMask) == kSetNonVolatile ? static_cast<uint8_t>((b & ~kSetNonVolatile) | kSetVolatile)
                                                      : b;
    };
    if (status == KIVIPMI_SUCCESS)
        status = IpmiChannelAccessWrite(tulo, channel, toVolatile(access), toVolatile(limit), failEntry);
    return status;
}

}  // namespace

extern "C" {

uint32_t setLanChanState(KivIpmi* t, uint32_t enable)
{
    return IpmiOperation(TULO_SITE, "setLanChanState", t, true, [&](KivIpmiPrivateData* priv) {
        return WithLanAccess(priv, [&](uint8_t channel, const Access& b) {
            // Alerting and authentication stay; the access mode is replaced.
            const uint8_t mode = enable != 0 ? kAccessAlways : kAccessDisabled;
            const uint8_t access = (b[0] & (kAlertingDisabled | kAuthBits)) | mode | kSetNonVolatile;
            return WriteLan(priv->pTulo, channel, access, b[1] & kPrivilegeMask, "HBRIDGESetChannelAccessInfo");
        });
    });
}

uint32_t getLanChanState(KivIpmi* t, uint32_t* enabled)
{
    return GetLan(t, "getLanChanState", enabled,
                  [](const Access& b) -> uint32_t { return (b[0] & kAccessModeMask) != 0 ? 1 : 0; });
}

uint32_t setLanChanPrivLimit(KivIpmi* t, uint32_t limit)
{
    // The limit field is 4 bits; a limit of 0 is refused.
    const uint8_t value = static_cast<uint8_t>(limit) & kPrivilegeMask;
    return IpmiOperation(TULO_SITE, "setLanChanPrivLimit", t, limit != 0 && value != 0,
                         [&](KivIpmiPrivateData* priv) {
                             return WithLanAccess(priv, [&](uint8_t channel, const Access& b) {
                                 const uint8_t keep = b[0] & static_cast<uint8_t>(~kCommandMask);
                                 return WriteLan(priv->pTulo, channel, keep, value | kSetNonVolatile,
                                                 "HBRIDGESetChannelAccessInfo");
                             });
                         });
}

uint32_t getLanChanPrivLimit(KivIpmi* t, uint32_t* limit)
{
    return GetLan(t, "getLanChanPrivLimit", limit, [](const Access& b) -> uint32_t { return b[1] & kPrivilegeMask; });
}

uint32_t setPetState(KivIpmi* t, uint32_t enable)
{
    return IpmiOperation(TULO_SITE, "setPetState", t, true, [&](KivIpmiPrivateData* priv) {
        return WithLanAccess(priv, [&](uint8_t channel, const Access& b) {
            // Authentication and access mode stay; bit 5 is replaced.
            uint8_t access = (b[0] & (kAuthBits | kAccessModeMask)) | kSetNonVolatile;
            if (enable == 0) access |= kAlertingDisabled;
            return WriteLan(priv->pTulo, channel, access, b[1] & kPrivilegeMask,
                            "HBRIDGESetChannelAccessInfo TULO");
        });
    });
}

uint32_t getPetState(KivIpmi* t, uint32_t* enabled)
{
    return GetLan(t, "getPetState", enabled,
                  [](const Access& b) -> uint32_t { return (b[0] & kAlertingDisabled) ? 0 : 1; });
}

}  // extern "C"
