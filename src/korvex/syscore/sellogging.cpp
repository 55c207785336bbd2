/*
 * Turns each SEL logging switch into a middleware command line that reads or stores one cfgLogging
 * object. The public functions only pick the object name; SetObject and GetObject build the line
 * in a local buffer and hand it on. Bad input is refused before the middleware is called.
 */
#include "sellogging.h"

#include "groupfield.h"

namespace {

// "korvex config -g cfgLogging -o OBJECT" and the bare value, which must
// stay one argument: no blank.
SyscoreStatus SetObject(const char* object, const char* value)
{
    // The null test comes first because strchr needs a real string.
    if (value == nullptr || strchr(value, ' ') != nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    char command[SYSCORE_MW_BUFFER_SIZE];
    // A line that does not fit the buffer is refused, so a cut-off object name is not sent.
    if (!StrFormatBounded(command, sizeof command, "korvex config -g cfgLogging -o %s", object)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreMwSetValue(command, value, false);
}

SyscoreStatus GetObject(const char* object, char* out, uint16_t size)
{
    char command[SYSCORE_MW_BUFFER_SIZE];
    if (!StrFormatBounded(command, sizeof command, "korvex getconfig -g cfgLogging -o %s", object)) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    return SyscoreMwGetValue(command, out, size);
}

constexpr const char* kCircular = "cfgLoggingSELCircularLogging";
constexpr const char* kEventFilter = "cfgLoggingSELOEMEventFilterEnable";

}  // namespace

SyscoreStatus LoggingSELSLEnable(const char* value)
{
    return SetObject(kCircular, value);
}

SyscoreStatus LoggingSELSLEnabled(char* out, uint16_t size)
{
    return GetObject(kCircular, out, size);
}

SyscoreStatus LoggingSELOEFEnable(const char* value)
{
    return SetObject(kEventFilter, value);
}

SyscoreStatus LoggingSELOEFEnabled(char* out, uint16_t size)
{
    return GetObject(kEventFilter, out, size);
}
