// What testemail and testtrap share: the "-i <index>" rule of their
// command lines and the check of the alert index.
#pragma once

#include "korvex.h"

constexpr int KORVEX_ALERT_INDEX_MIN = 1;
constexpr int KORVEX_ALERT_INDEX_MAX = 4;

// Prints the index error and gives 2 unless the text is a decimal alert
// index of 1 to 4; 0 when it is.
int KorvexCheckAlertIndex(const char* text);
