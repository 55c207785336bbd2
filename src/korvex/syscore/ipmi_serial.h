// IPMI serial accessors (class OEM_QARN_IPMISerial): the serial channel's
// IPMI serial/modem settings, one value per typed slot of the controller
// interface.
#pragma once

#include "syscore.h"

// Reads and sets the serial channel's settings as text, one setting per call and without an entry
// number, since there is a single serial channel. Getters fill the caller's buffer and setters
// take a text; both return a status that must be checked before the result is used.
SyscoreStatus IpmiSerialGetConnectionMode(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetConnectionMode(const char* value);
SyscoreStatus IpmiSerialGetBaudRate(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetBaudRate(const char* value);
// Flow control is exchanged as an index from 0 to 2, not as the bits sent to the controller.
SyscoreStatus IpmiSerialGetFlowControl(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetFlowControl(const char* value);
SyscoreStatus IpmiSerialGetChannelPrivilegeLimit(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetChannelPrivilegeLimit(const char* value);
SyscoreStatus IpmiSerialGetLineEditing(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetLineEditing(const char* value);
SyscoreStatus IpmiSerialGetDeleteControl(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetDeleteControl(const char* value);
SyscoreStatus IpmiSerialGetEchoControl(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetEchoControl(const char* value);
SyscoreStatus IpmiSerialGetHandshakeControl(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetHandshakeControl(const char* value);
// The output sequence may be set from 0 to 5, the input sequence only to 1 or 2. Their getters ask
// for at least 5 and 3 bytes.
SyscoreStatus IpmiSerialGetNewlineSequence(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetNewlineSequence(const char* value);
SyscoreStatus IpmiSerialGetInputNLSequence(char* out, uint16_t size);
SyscoreStatus IpmiSerialSetInputNLSequence(const char* value);
