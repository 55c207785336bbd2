// The alert index of testemail and testtrap.
#include "alerttest.h"

#include <cerrno>
#include <cstring>

#include "output.h"
#include "strlib.h"

// Turns alert index text into 0 or one printed syntax error; the text tests run before the
// conversion, so null or empty text never reaches it.
int KorvexCheckAlertIndex(const char* text)
{
    bool valid = text != nullptr && text[0] != '\0' && StrIsNumeric(text) != 0 && std::strcmp(text, "-") != 0;
    if (valid) {
        // The range test reads errno, so an ERANGE left by an earlier call must be cleared.
        errno = 0;
        const int32_t index = StrToINT32(text);
        valid = errno != ERANGE && index >= KORVEX_ALERT_INDEX_MIN && index <= KORVEX_ALERT_INDEX_MAX;
    }
    if (!valid) {
        KorvexError("Invalid index value. Only index values %d - %d are permitted.", KORVEX_ALERT_INDEX_MIN,
                    KORVEX_ALERT_INDEX_MAX);
        return KORVEX_SYNTAX_ERROR;
    }
    return 0;
}
