// Small helpers of the configuration accessors: dotted IPv4 text and its
// four bytes, the boolean check of setters, a tokenizer, and the call of a
// controller interface slot that may not be filled.
#pragma once

#include <cstdint>

#include "kivipmi.h"
#include "syscore.h"

// Text to four bytes in text order: 0, 14 (not four numbers) or 2 (a number
// above 255). Characters after the fourth number are not looked at.
SyscoreStatus SscanfIPaddress(const char* text, uint8_t* address);
// Four bytes to dotted text into out (at least 16 bytes): 0 or 14.
SyscoreStatus SprintfIPaddress(char* out, const uint8_t* address);
// 1 when the text is exactly "0" or "1", else 0 (also for null).
uint32_t ValidateBooleanValue(const char* text);

struct SyscoreTokenList {
    uint32_t count;
    char** tokens;   // count separately allocated texts
};

// Splits text at the delimiter; counting stops at the first empty token.
// 0, 2 (null text or list, delimiter 0) or 12. Release with FreeTokens.
SyscoreStatus TokenizeString(const char* text, char delimiter, SyscoreTokenList* list);
void FreeTokens(SyscoreTokenList* list);

// The operation in a slot of the controller interface, or null when the
// interface is not started or the controller layer has not filled the slot.
inline KivIpmiSlotFn SyscoreSlot(uint32_t slot)
{
    return g_pKivIpmi != nullptr ? g_pKivIpmi->slot[slot].op : nullptr;
}

// Calls slot `name` with the interface first; an empty slot answers as a
// failed request.
#define SYSCORE_KIV_CALL(name, ...)                                     \
    (SyscoreSlot(KIVIPMI_SLOT_##name) != nullptr                        \
         ? KIVIPMI_OP(g_pKivIpmi, name)(g_pKivIpmi, __VA_ARGS__)        \
         : static_cast<uint32_t>(KIVIPMI_COMMAND_FAILED))
