/*
 * Reads and writes the properties of one indexed KMS profile by building a korvex command line for
 * the property and handing it to the middleware. The plain getters and setters only supply an
 * object name to Get or Set, which both build the line with Command and report failures under the
 * caller's site. The index getter prints its own argument without a command. The device-group
 * getter runs its first command itself, because it has to look at the raw reply before it decides
 * whether to ask again. Nothing is kept between calls.
 */
#include "kmsprofile.h"

#include <string_view>

#include "dirfield.h"

namespace {

// Index 2 with cfgKMSProfileTimeout becomes "korvex getconfig -g cfgKMSProfile -i 2 -o
// cfgKMSProfileTimeout".
constexpr const char* kGet = "korvex getconfig -g cfgKMSProfile -i %d -o %s";
// The new value has no place in this format: Set hands it to SyscoreMwSetValue separately from the
// line.
constexpr const char* kSet = "korvex config -g cfgKMSProfile -i %d -o %s";
constexpr const char* kInvalidObject = "Invalid object name";

// The array reference keeps sizeof line the full buffer size. A line that does not fit is refused
// as a bad argument and has already gone through SyscoreFail here, so callers return that status
// as it is.
SyscoreStatus Command(SyscoreSite site, const char* format, uint8_t index, const char* object,
                      char (&line)[SYSCORE_MW_BUFFER_SIZE])
{
    memset(line, 0, sizeof line);
    if (!StrFormatBounded(line, sizeof line, format, static_cast<int>(index), object)) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    return SYSCORE_OK;
}

SyscoreStatus Get(SyscoreSite site, uint8_t index, const char* object, char* out, uint16_t size)
{
    char line[SYSCORE_MW_BUFFER_SIZE];
    if (SyscoreStatus status = Command(site, kGet, index, object, line); status != SYSCORE_OK) {
        return status;
    }
    if (SyscoreStatus status = SyscoreMwGetValue(line, out, size); status != SYSCORE_OK) {
        return SyscoreFail(site, status);
    }
    return SYSCORE_OK;
}

SyscoreStatus Set(SyscoreSite site, uint8_t index, const char* object, const char* value)
{
    char line[SYSCORE_MW_BUFFER_SIZE];
    if (SyscoreStatus status = Command(site, kSet, index, object, line); status != SYSCORE_OK) {
        return status;
    }
    if (SyscoreStatus status = SyscoreMwSetValue(line, value, true); status != SYSCORE_OK) {
        return SyscoreFail(site, status);
    }
    return SYSCORE_OK;
}

// A reply in hand as the getters take it: an "ERROR: " text is a failed
// read (11), else the reply without its two-character line end (10 when it
// does not fit).
SyscoreStatus FromReply(SyscoreSite site, std::string_view text, char* out, uint16_t size)
{
    if (text.find("ERROR: ") != std::string_view::npos) {
        return SyscoreFail(site, SYSCORE_FAILED);
    }
    // The last two characters are dropped without being looked at. A reply of 0 or 1 characters
    // counts as empty, since size() - 2 would wrap around.
    text = text.size() < 2 ? std::string_view() : text.substr(0, text.size() - 2);
    return SyscorePutText(site, out, size, text);
}

}  // namespace

SyscoreStatus KMSProfileGetIndex(uint8_t index, char* out, uint16_t size)
{
    // An 8-bit index has at most three digits, so 255 and its NUL take 4 of the 8 bytes.
    char text[8];
    if (out == nullptr || !StrFormatBounded(text, sizeof text, "%d", static_cast<int>(index))) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscorePutText(SYSCORE_SITE, out, size, text);
}

SyscoreStatus KMSProfileGetIPAddress(uint8_t index, char* out, uint16_t size)
{
    return Get(SYSCORE_SITE, index, "cfgKMSProfileIPAddress", out, size);
}

SyscoreStatus KMSProfileSetIPAddress(uint8_t index, const char* value)
{
    return Set(SYSCORE_SITE, index, "cfgKMSProfileIPAddress", value);
}

SyscoreStatus KMSProfileGetPortNumber(uint8_t index, char* out, uint16_t size)
{
    return Get(SYSCORE_SITE, index, "cfgKMSProfilePortNumber", out, size);
}

SyscoreStatus KMSProfileSetPortNumber(uint8_t index, const char* value)
{
    return Set(SYSCORE_SITE, index, "cfgKMSProfilePortNumber", value);
}

SyscoreStatus KMSProfileGetTimeout(uint8_t index, char* out, uint16_t size)
{
    return Get(SYSCORE_SITE, index, "cfgKMSProfileTimeout", out, size);
}

SyscoreStatus KMSProfileSetTimeout(uint8_t index, const char* value)
{
    return Set(SYSCORE_SITE, index, "cfgKMSProfileTimeout", value);
}

// The device group has had three object names: a firmware that does not
// know the first is asked once more by the name of its controller type.
SyscoreStatus KMSProfileGetDevGroup(uint8_t index, char* out, uint16_t size)
{
    if (out == nullptr || size == 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char line[SYSCORE_MW_BUFFER_SIZE];
    if (SyscoreStatus status = Command(SYSCORE_SITE, kGet, index, "cfgKMSProfileDeviceGroup", line);
        status != SYSCORE_OK) {
        return status;
    }
    char reply[SYSCORE_MW_BUFFER_SIZE] = {};
    if (KivMwProcessCmd(line, reply, sizeof reply) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // Only this text leads to a second command. A reply with another error goes to FromReply and
    // ends as a failed read.
    if (strstr(reply, kInvalidObject) == nullptr) {
        return FromReply(SYSCORE_SITE, reply, out, size);
    }
    // The second try goes through Get, so its result is final whatever the firmware answers.
    const char* fallback = getKivType() != 0 ? "cfgDevGroup" : "cfgKMSProfileDevGroup";
    return Get(SYSCORE_SITE, index, fallback, out, size);
}

SyscoreStatus KMSProfileSetDevGroup(uint8_t index, const char* value)
{
    return Set(SYSCORE_SITE, index, "cfgKMSProfileDeviceGroup", value);
}
