// The simulated Kiv's answers to standard IPMI requests, as plain functions
// over the model. Every function returns an Answer: a status word in the form
// the host library reports it (0, or 0x1000 | completion code) and, for
// requests that fetch, the reply data (completion code removed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kivmodel.hpp"

namespace kivsim::kiv {

namespace cc {
constexpr uint8_t kInvalidCommand = 0xC1;
constexpr uint8_t kRequestLength = 0xC7;
constexpr uint8_t kOutOfRange = 0xC9;
constexpr uint8_t kCannotReturn = 0xCA;
constexpr uint8_t kNotPresent = 0xCB;
constexpr uint8_t kInvalidField = 0xCC;
constexpr uint8_t kParamNotSupported = 0x80;
constexpr uint8_t kReadOnly = 0x82;
constexpr uint8_t kPasswordMismatch = 0x80;
constexpr uint8_t kPasswordSize = 0x81;
}  // namespace cc

constexpr uint32_t kStatusCcFlag = 0x1000;
constexpr uint8_t kParamRevision = 0x11;

struct Answer {
    uint32_t status = 0;
    std::optional<Bytes> data;
};

inline Answer Ok() { return {}; }
inline Answer Ok(Bytes data) { return {0, std::move(data)}; }
inline Answer Cc(uint8_t code) { return {kStatusCcFlag | code, std::nullopt}; }

// Channels and channel access.
bool ChannelExists(Area& a, unsigned ch);
unsigned ChannelMedium(Area& a, unsigned ch);   // 0 when absent
Answer GetChannelInfo(Txn& t, unsigned ch);
Answer GetChannelAccess(Txn& t, unsigned ch, unsigned which);
Answer SetChannelAccess(Txn& t, unsigned ch, uint8_t access, uint8_t privilege);

// Configuration parameters. `family` is "lan", "serial" or "sol".
Answer GetConfigParam(Txn& t, std::string_view family, unsigned ch, unsigned param, unsigned set,
                      unsigned replyLength);
Answer SetConfigParam(Txn& t, std::string_view family, unsigned ch, unsigned param,
                      const Bytes& data);
Answer GetPefParam(Txn& t, unsigned param, unsigned set, unsigned replyLength);
Answer SetPefParam(Txn& t, unsigned param, const Bytes& data);
Answer GetSysInfoParam(Txn& t, bool revisionOnly, unsigned param, unsigned set, unsigned block,
                       unsigned replyLength);
Answer SetSysInfoParam(Txn& t, unsigned param, const Bytes& data);

// Channel security keys: operation 0 read, 1 set.
Answer ChannelKeys(Txn& t, unsigned ch, unsigned operation, unsigned keyId, const Bytes& key,
                   unsigned length);

// Users and sessions.
Answer GetUserName(Txn& t, unsigned user);
Answer SetUserName(Txn& t, unsigned user, const Bytes& name16);
Answer SetUserPassword(Txn& t, uint8_t userIdByte, unsigned operation, const Bytes& password);
Answer GetUserAccess(Txn& t, unsigned ch, unsigned user);
Answer SetUserAccess(Txn& t, uint8_t requestByte1, unsigned user, uint8_t limits);
Answer GetUserPayload(Txn& t, unsigned ch, unsigned user);
Answer SetUserPayload(Txn& t, unsigned ch, uint8_t opUser, const Bytes& enables);
Answer GetSessionInfo(Txn& t, unsigned index, unsigned replyLength);
// Stored form of a password (digest), shared with kivctl.
Bytes PasswordDigest(bool form20, const Bytes& password20);

// Device, chassis, sensors, FRU, alerts.
Answer GetDeviceId(Txn& t, unsigned slave, unsigned channel);
Answer GetFixed(Txn& t, std::string_view key, size_t length);   // bmc.watchdog and the like
Answer ChassisControl(Txn& t, unsigned control);
Answer GetSensorReading(Txn& t, unsigned slave, unsigned sensor);
Answer ReadFru(Txn& t, unsigned slave, unsigned device, unsigned area);
Answer AlertImmediate(Txn& t, unsigned ch, unsigned destination, unsigned string);
unsigned SlaveAddress(Txn& t);

// SEL and SDR stores (the host library keeps its own caches of them).
std::vector<Bytes> SelRecords(Txn& t);
void AddSelRecord(Txn& t, const Bytes& record16);
void ClearSel(Txn& t);
uint32_t SelTime(Txn& t);
void SetSelTime(Txn& t, uint32_t seconds);
std::vector<Bytes> SdrRecords(Txn& t);
void AddSdrRecord(Txn& t, const Bytes& record64);
void ClearSdr(Txn& t);

// Controller type byte of the readiness sensor.
uint8_t ControllerType(Txn& t);
void SetControllerType(Txn& t, uint8_t type);

}  // namespace kivsim::kiv
