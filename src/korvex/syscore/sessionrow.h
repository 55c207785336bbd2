// One session as the controller accessors show it to getssninfo: the rows
// of the array that travels as the method memory of "GetSessionInfo".
#pragma once

#include <cstdint>

inline constexpr uint32_t KIV_SESSION_FIELD = 41;
inline constexpr uint32_t KIV_SESSION_ROWS = 32;

struct KivSessionRow {
    char userName[KIV_SESSION_FIELD];
    char type[KIV_SESSION_FIELD];
    char address[KIV_SESSION_FIELD];
    char loginTime[KIV_SESSION_FIELD];
    char virtualMedia[KIV_SESSION_FIELD];
    char sessionId[KIV_SESSION_FIELD];
};
static_assert(sizeof(KivSessionRow) == 246);
static_assert(sizeof(KivSessionRow) * KIV_SESSION_ROWS == 7872);
