// A setter's own check without its writes: while a check scope lives, the
// controller interface the accessors call is a copy of the real one in
// which every operation that changes the Kiv is held back. A setter then
// runs exactly as for a set up to its first write, so that config -c, the
// validation pass of a file and the set refuse the same values through the
// same code. Reads go through as they are; a middleware command line that
// would store a value is sent as a check ("config -c"), which the firmware
// answers without storing.
#pragma once

#include <cstdint>

struct SyscoreCheckOutcome {
    bool reachedWrite = false;   // the setter came to a write: its checks passed
    bool readFailed = false;     // a read of the Kiv failed on the way
};

class SyscoreCheckScope {
public:
    SyscoreCheckScope();
    ~SyscoreCheckScope();
    SyscoreCheckScope(const SyscoreCheckScope&) = delete;
    SyscoreCheckScope& operator=(const SyscoreCheckScope&) = delete;

    // False when there is no controller interface to check against (the
    // object layer without the controller layer), or a check runs already.
    bool Active() const { return active_; }
    SyscoreCheckOutcome Outcome() const;

private:
    bool active_ = false;
};

// While it lives, a check does not ask the firmware: a middleware command
// line that would store a value is held back like any write (a saved
// file's values, which the Kiv holds, are judged by this side's checks).
class SyscoreCheckLocalOnly {
public:
    SyscoreCheckLocalOnly();
    ~SyscoreCheckLocalOnly();
    SyscoreCheckLocalOnly(const SyscoreCheckLocalOnly&) = delete;
    SyscoreCheckLocalOnly& operator=(const SyscoreCheckLocalOnly&) = delete;

private:
    bool saved_;
};

// True while a check scope is active.
bool SyscoreCheckOnly();

// For a write an accessor sends other than through the controller
// interface: true, and the write counted as reached, while a check runs.
bool SyscoreCheckHoldsWrite();

// What the check scope does with a slot's operation: 0 passes it through
// (a read), 1 holds it back (a write or an action), 2 passes a middleware
// command line only when it reads or checks. Exposed for the tests.
uint32_t SyscoreCheckSlotKind(uint32_t slot);

// The line a middleware command becomes inside a check, into out[size]:
// a read as it is, "korvex config ..." as "korvex config -c ...". False
// when the line would change the Kiv any other way or does not fit.
bool SyscoreCheckCommandLine(const char* command, char* out, uint32_t size);
