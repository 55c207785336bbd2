// A subcommand that writes several settings checks every value it is about
// to write before the first write, with the check each write would meet
// (nothing is changed when one of them is refused), and then writes them in
// its own order. Every such subcommand goes through these two.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "korvex.h"

// One property of an object-manager class and the text to be written to it.
// `lifted`: a refusal the command lifts itself before this write (a switch
// it turns off first, as DHCP before a static address), which passes here.
struct KorvexPlannedWrite {
    const char* className;
    const char* property;
    const char* value;
    CIM_STATUS lifted = CIM_OK;
};

// The object manager's check of each value (client slot 17, the check its
// SetProperty applies first), in order: CIM_OK, or the first refusal's
// status with *refused (when given) its position. Nothing is written.
CIM_STATUS KorvexCheckWrites(const KorvexExecutionContext* context, std::initializer_list<KorvexPlannedWrite> writes,
                             size_t* refused = nullptr);

// One object of a configuration group and its text.
struct KorvexPlannedObject {
    const char* object;
    const char* value;
};

// config -c's check of each object of `group` (KorvexConfigSetObjectValue
// with validation), in order: 0, or the exit code of the first refusal with
// its message written as the set would write it ("The specified object
// value is not valid.", 2). Nothing is written.
int KorvexCheckConfigWrites(KorvexExecutionContext* context, const char* group, uint16_t index,
                            std::initializer_list<KorvexPlannedObject> objects);
