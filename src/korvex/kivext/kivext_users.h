// Directory-login groups, sessions and the users' Kiv privilege word: the
// operations of the controller interface table (slots 114, 115, 120 to 131,
// 166, 290, 291, 296) and the decoders of their replies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivipmi.h"

extern "C" {

uint32_t getKivAdCfg(KivIpmi* t, KivAdCfg* out);
uint32_t setKivAdCfg(KivIpmi* t, uint16_t mask, const KivAdCfg* record);
uint32_t getKivAdSrvLookUp(KivIpmi* t, KivAdSrvLookUp* out);
uint32_t setKivAdSrvLookUp(KivIpmi* t, uint16_t mask, const KivAdSrvLookUp* record);
uint32_t getKivLDAPCfg(KivIpmi* t, KivLDAPCfg* out);
uint32_t setKivLDAPCfg(KivIpmi* t, uint16_t mask, const KivLDAPCfg* record);
uint32_t getKivLDAPRoleGroupCfg(KivIpmi* t, uint8_t group, KivLDAPRoleGroupCfg* out);
uint32_t setKivLDAPRoleGroupCfg(KivIpmi* t, uint8_t group, uint16_t mask, const KivLDAPRoleGroupCfg* record);
uint32_t getKivSsadCfg(KivIpmi* t, uint8_t group, KivSsadCfg* out);
uint32_t setKivSsadCfg(KivIpmi* t, uint8_t group, uint16_t mask, const KivSsadCfg* record);
uint32_t getKivUdCfg(KivIpmi* t, uint8_t entry, KivUdCfg* out);
uint32_t setKivUdCfg(KivIpmi* t, uint8_t entry, uint16_t mask, const KivUdCfg* record);
uint32_t getKivSmartCardCfg(KivIpmi* t, KivSmartCardCfg* out);
uint32_t setKivSmartCardCfg(KivIpmi* t, uint16_t mask, const KivSmartCardCfg* record);

// The records decoded stand also when the list did not end whole: 13 when
// an entry could not be decoded, 5 when more than 32 entries were sent.
uint32_t getKivSessionInfo(KivIpmi* t, uint16_t* count, KivSessionRecord* records);
uint32_t setKivSessionClose(KivIpmi* t, uint16_t mask, const KivSessionClose* request, uint32_t* closeStatus);
uint32_t getKivUserPriv(KivIpmi* t, uint8_t user, uint32_t* privilege);
uint32_t setKivUserPriv(KivIpmi* t, uint8_t user, uint32_t privilege);

}  // extern "C"

// Reply payloads (n bytes) into records: 0, or 13 when a length runs past
// its field or the bytes, the bytes end inside a field, or a text holds a
// control character. An empty payload is an all-zero record.
uint32_t KivExtDecodeAdCfg(const uint8_t* wire, size_t n, KivAdCfg* record);
uint32_t KivExtDecodeAdSrvLookUp(const uint8_t* wire, size_t n, KivAdSrvLookUp* record);

// How a session list ended: after its last entry, before an entry that
// could not be decoded, or at `max` entries with more behind them.
enum KivSessionListEnd : uint8_t { KIV_SESSION_LIST_WHOLE, KIV_SESSION_LIST_UNREADABLE, KIV_SESSION_LIST_MORE };

// The session list (n bytes) into at most `max` records; returns the count.
// An entry is taken only when all its bytes lie in the data and its address
// fits its field; the list ends before any other (traced), and `end` (when
// given) says which way it ended.
uint16_t KivExtDecodeSessions(const uint8_t* wire, size_t n, KivSessionRecord* records, uint16_t max,
                              KivSessionListEnd* end = nullptr);
