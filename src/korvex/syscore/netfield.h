// Helpers shared by the NIC and teaming accessors: a number read whole
// before it goes to its field, so that no value is cut to the field's width.
#pragma once

#include <cerrno>
#include <cstdint>

#include "groupfield.h"

// Reads value as an unsigned 32-bit number. 2 for a missing text or one above
// max; with errnoTest, 14 when the reading saturated.
inline SyscoreStatus NetReadNumber(SyscoreSite site, const char* value, uint32_t max, bool errnoTest,
                                   uint32_t* out)
{
    if (value == nullptr) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    errno = 0;
    uint32_t number = StrToUINT32(value);
    if (errnoTest && errno != 0) {
        return SyscoreFail(site, SYSCORE_CONVERSION);
    }
    if (number > max) {
        return SyscoreFail(site, SYSCORE_BAD_ARGUMENT);
    }
    *out = number;
    return SYSCORE_OK;
}

// A number setter of a group: the number read whole, then stored in its
// field of a zeroed record and written with its mask bit.
template <class G, typename F>
SyscoreStatus NetSetNumber(SyscoreSite site, const char* value, SyscoreField<F> field, uint16_t mask,
                           uint32_t max, bool errnoTest)
{
    uint32_t number = 0;
    if (SyscoreStatus status = NetReadNumber(site, value, max, errnoTest, &number); status != SYSCORE_OK) {
        return status;
    }
    return SyscoreSetField<G, F>(site, field, static_cast<F>(number), mask);
}
