// The pass-through operations of the controller interface (slots 299 to 303)
// as this layer calls them. The controller extension layer defines them and
// fills their slots; a slot left empty reads as a failed exchange.
#pragma once

#include <cstdint>

struct KivIpmi;

extern "C" {

// *available: 0 when the firmware middleware answers, else 1.
uint32_t KcsPtKivCheckMw(KivIpmi* t, uint32_t* available);
// Runs the command line; its text answer goes into reply[replySize].
uint32_t KcsPtKivProcessCmd(KivIpmi* t, const char* command, char* reply, uint32_t replySize);
uint32_t KcsPtKivTransferFile(KivIpmi* t, const uint8_t* data, uint8_t fileType, uint32_t length);
// Downloads the file of that type into buffer[size].
uint32_t KcsPtKivReceiveFile(KivIpmi* t, uint8_t* buffer, uint8_t fileType, uint32_t size);
uint32_t KcsPtSetDebug(void);

}  // extern "C"
