// The network diagnostics of the Kiv (netstat, ifconfig, arp, ping): one
// method of the NIC class each, whose answer is a text printed as it came.
#pragma once

#include <cstdint>

#include "korvex.h"

struct KorvexNicTextMethod {
    const char* method;        // of "OEM_QARN_NIC"
    uint32_t bufferSize;       // of the answer
    int arguments;             // words after the subcommand
    const char* syntaxError;   // for another count of words
    const char* failureError;  // for a failed call; null: the generic refusal
};

// Runs the member; with one argument, that word is the method's input.
int KorvexNicMethodText(KorvexExecutionContext* context, int argc, char** argv, const KorvexNicTextMethod& member);

// The first help lines of a member: "NAME -- DESCRIPTION" and "Usage:".
void KorvexNicMethodHelpHead(const char* name, const char* description);
