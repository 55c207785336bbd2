// System Info parameters and FRU product data (slots 0 to 3 of the
// controller interface table): the BIOS version, host name and operating
// system name the host leaves in the Kiv, and the system record of the
// maker's parameters with the FRU manufacturer. The operations and
// `SysInfoRecord` are declared with the table in kivipmi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kivipmi.h"

// Block buffer of a string parameter: the 16 data bytes of set 0 (encoding,
// length, 14 string bytes), then 16 bytes of each further set.
inline constexpr size_t kSysInfoBlockBufferSize = 256;
inline constexpr size_t kSysInfoTextSize = 256;
inline constexpr size_t kResellerNameSize = 64;

// One Get System Info Parameters request (data, not only the revision):
// `replyLength` bytes of reply, revision byte first, into `reply`.
uint32_t SysInfoRead(const TuloTable* tulo, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                     uint8_t replyLength, uint8_t* reply);

// Reads a string parameter block by block into the 256-byte block buffer.
uint32_t getSysInfoParamType1(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t* blocks256);
// Reads `length` data bytes of a short parameter (set 0, block 0).
uint32_t getSysInfoParamType2(KivIpmiPrivateData* priv, uint8_t parameter, uint8_t length, uint8_t* out);
// The text of a string parameter in the 256-byte `text`. `source` is the
// block buffer from its second byte (the length byte, then the string): 255
// bytes are there to read.
uint32_t copyString(char* text, uint8_t encoding, const uint8_t* source);
// Decodes a FRU text field: its type/length byte at field[0] and the
// `available` bytes that follow it in the data the Kiv returned. The 64-byte
// `out` always ends with a zero.
void decodeString(const uint8_t* field, size_t available, char* out);
