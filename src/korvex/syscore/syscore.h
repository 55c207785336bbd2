// Controller access core: the one controller interface record of the
// process, its start and stop for the object layer, the firmware middleware
// wrappers, and the conventions every typed accessor follows (signatures,
// status codes, the middleware command shape).
#pragma once

#include <cstdint>
#include <string_view>

struct KivIpmi;

// Result of every accessor; 0 is success.
using SyscoreStatus = uint32_t;

enum SyscoreStatusCode : SyscoreStatus {
    SYSCORE_OK = 0,
    SYSCORE_NOT_SUPPORTED = 1,       // stub, no value, no row, other start-up status
    SYSCORE_BAD_ARGUMENT = 2,        // null, index or value out of range, short buffer, "ERROR: " reply
    SYSCORE_PEF_UNREADABLE = 4,      // a PEF filter entry cannot be read
    SYSCORE_REFUSED = 7,             // locked by another setting
    SYSCORE_VALUE_TOO_LONG = 9,      // text too long for its field in the record
    SYSCORE_NO_ROOM = 10,            // stored text does not fit the caller's buffer
    SYSCORE_FAILED = 11,             // the controller operation failed
    SYSCORE_NO_MEMORY = 12,
    SYSCORE_CONVERSION = 14,         // number or address unreadable, formatting failed
    SYSCORE_UNEXPECTED = 15,         // value outside the expected set
    SYSCORE_FILE_EXAMINE = 16,
    SYSCORE_FILE_OPEN = 17,
    SYSCORE_FILE_READ = 18,
    SYSCORE_FILE_WRITE = 19,
    SYSCORE_KIV_ABSENT = 20,         // start-up: Kiv not detected
    SYSCORE_KIV_NOT_READY = 22,      // start-up: Kiv not ready for IPMI commands
    SYSCORE_NO_HOST_LIBRARY = 23,    // start-up: host IPMI library cannot be reached
    SYSCORE_SD_REFUSED = 26,         // SD card absent, write-protected or refusing
    SYSCORE_NO_CERTIFICATE = 27,
};

// Accessor signatures. A getter writes a NUL-terminated text and never more
// than size bytes (10 and nothing written when it does not fit); a setter
// takes the value text as the object manager validated it. Keyed classes
// pass the 1-based instance index first; the SD-card accessors hand the
// controller's status word back through a trailing pointer.
using SyscoreGetter = SyscoreStatus (*)(char* out, uint16_t size);
using SyscoreSetter = SyscoreStatus (*)(const char* value);
using SyscoreIndexedGetter = SyscoreStatus (*)(uint8_t index, char* out, uint16_t size);
using SyscoreIndexedSetter = SyscoreStatus (*)(uint8_t index, const char* value);
using SyscoreCardGetter = SyscoreStatus (*)(char* out, uint16_t size, uint32_t* status);
using SyscoreCardSetter = SyscoreStatus (*)(const char* value, uint32_t* status);
using SyscorePartitionGetter = SyscoreStatus (*)(uint8_t index, char* out, uint16_t size, uint32_t* status);
using SyscorePartitionSetter = SyscoreStatus (*)(uint8_t index, const char* value, uint32_t* status);

constexpr uint32_t KIVIPMI_PARAMS_SIZE = 80;

// The controller interface record and the parameter block handed to its
// start-up; null before FwcoreInit and after FwcoreUninit.
extern KivIpmi* g_pKivIpmi;
extern uint8_t* g_pKivIpmiParams;

// Start and stop of the controller layer (object layer start-up only).
SyscoreStatus FwcoreInit();
SyscoreStatus FwcoreUninit();

// Maps a start-up status of the controller layer to a SyscoreStatus.
SyscoreStatus FwcoreMapStartStatus(uint32_t kivIpmiStatus);

// Firmware command middleware.
// 0 when the Kiv's middleware answers, 1 when it does not or cannot be asked.
uint32_t KivMwCheckAvail();
// Runs a whole command line on the middleware; its text answer goes into
// reply[replySize] NUL-terminated. The controller layer's status unchanged.
uint32_t KivMwProcessCmd(const char* command, char* reply, uint32_t replySize);
// Uploads length bytes as a middleware file of the given type.
uint32_t KcsPtSendFile(const uint8_t* data, uint8_t fileType, uint32_t length);
// Downloads the middleware file of the given type into buffer[size].
uint32_t KcsPtReceiveFile(uint8_t* buffer, uint8_t fileType, uint32_t size);
// Hex dumps of every pass-through exchange into the trace from now on.
uint32_t KivMwSetDebug();

// Middleware file types: KCSPT_FILE_* of the extension layer (kivext.h).

// The middleware command shape of the accessors: the command line and the
// reply live in 512-byte buffers.
constexpr uint32_t SYSCORE_MW_BUFFER_SIZE = 512;

// A value that can stay one plain argument of a middleware command line:
// no double quote, backslash or control character, and a leading '-' only
// in a whole decimal number (a time-zone offset such as "-300").
bool SyscoreMwPlainArgument(std::string_view value);

// Setter: sends command, a blank and the value (in double quotes when
// quoted). A value that could not stay one plain argument (a double quote,
// a backslash, a control character, a leading '-' but
// in a decimal number such as "-300") or a line that does not
// fit its buffer: 2 before anything is sent. Slot failure 11; a reply that
// holds "ERROR: " 2; else 0.
SyscoreStatus SyscoreMwSetValue(const char* command, const char* value, bool quoted);
// Getter: sends the command and copies the reply without its two-character
// line end into out[size]; a reply shorter than two characters gives an
// empty text, one that does not fit 10. Slot failure 11, and so is a reply
// that holds "ERROR: " (its text goes to the trace, nothing is written).
SyscoreStatus SyscoreMwGetValue(const char* command, char* out, uint16_t size);

// The trace log of the Kiv cannot be cleared from here: the assert line and 2.
SyscoreStatus TracelogClear();
