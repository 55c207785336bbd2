// SSH public-key accessors (class OEM_QARN_PKSSH): upload a key from a file
// or a text into one of the four key slots of a Kiv user (2 to 16), show one
// key, delete one key. Each hands the Kiv's key status (0x81 to 0x85, or 0)
// back through its last argument.
#pragma once

#include "syscore.h"

SyscoreStatus PKSSHKeyFileUpload(uint8_t user, uint8_t key, const char* path, uint32_t* keyStatus);
SyscoreStatus PKSSHKeyTextUpload(uint8_t user, uint8_t key, const char* text, uint32_t* keyStatus);
// text[size], size at least 1025: the key's text; 10 when it does not fit
// with its terminator.
SyscoreStatus PKSSHKeyView(char* text, uint16_t size, uint8_t user, uint8_t key, uint32_t* keyStatus);
SyscoreStatus PKSSHKeyDelete(uint8_t user, uint8_t key, uint32_t* keyStatus);
