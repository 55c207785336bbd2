// The version block of korvex.
#pragma once

constexpr const char* KORVEX_VERSION_TEXT = "8.4.0";

// Prints "KORVEX version 8.4.0" and the rights notice; 0.
int KorvexShowVersionInfo();

// The version block framed by '=' rules, with an empty line before and
// after: the head of both front ends' banners.
void KorvexShowVersionBanner();
