// Message tables of the SEL listing. The wording, including its slips, is
// what administrators and their scripts have always seen: keep it byte for
// byte. The registered sign is the Latin-1 byte 0xAE.
#include "selmsg.h"

namespace {

// The twelve messages of a threshold sensor, from the subject S
// ("The %s temperature is" and so on).
#define KORVEX_SEL_THRESHOLD_SET(S)                                                     \
    {                                                                                   \
        {3, S " less than the lower warning threshold.", 2, S " within the allowable range."}, \
        {4, S " less than the lower critical threshold.", 2, S " within the allowable range."}, \
        {4, S " less than the lower critical threshold.", 3, S " less than the lower warning threshold."}, \
        {3, S " less than the lower warning threshold.", 2, S " within the allowable range."}, \
        {5, S " less than the lower critical threshold.", 2, S " within the allowable range."}, \
        {2, S " within the allowable range.", 2, S " within the allowable range."},            \
        {2, S " within the allowable range.", 2, S " within the allowable range."},            \
        {3, S " greater than the upper warning threshold.", 2, S " within the allowable range."}, \
        {3, S " greater than the upper warning threshold.", 2, S " within the allowable range."}, \
        {4, S " greater than the upper critical threshold.", 3, S " greater than the upper warning threshold."}, \
        {4, S " greater than the upper critical threshold.", 2, S " within the allowable range."}, \
        {5, S " greater than the upper critical threshold.", 2, S " within the allowable range."}, \
    }

// Each entry holds a severity number and text for a state being entered, then a number and text
// for the opposite change. Position carries the meaning: the texts follow the order of the IPMI
// event offsets, counted from 0, so inserting, removing or sorting entries would attach texts to
// the wrong events. The numbers rise with gravity: 2 goes with "within the allowable range", 3
// with a warning threshold, 4 with a critical one. Entries 4 and 11 reuse the critical wording,
// and the 5 marks them as worse than entries 2 and 9.
constexpr SelMessage kMsgTemperature01[] = KORVEX_SEL_THRESHOLD_SET("The %s temperature is");
// Two-state form of the temperature messages: entry 0 is the good state, entry 1 the bad one, and
// each second half words the other entry's state. The number belongs to the half, not to the text:
// "outside of the allowable range" carries 4 as the first half of entry 1 but 2 as the second half
// of entry 0. Text and number must therefore be taken from the same half.
constexpr SelMessage kMsgTemperature03[] = {
    {2, "The %s temperature is within the allowable range.",
     2, "The %s temperature is outside of the allowable range."},
    {4, "The %s temperature is outside of the allowable range.",
     2, "The %s temperature is within the allowable range."},
};
// The macro joins its argument to each ending as adjacent string literals, so the argument must be
// a literal and must not end in a blank, since each ending starts with one. Entry 7, for example,
// becomes "The %s voltage is greater than the upper warning threshold." with 3, and its second
// half "The %s voltage is within the allowable range." with 2.
constexpr SelMessage kMsgVoltage01[] = KORVEX_SEL_THRESHOLD_SET("The %s voltage is");
// Entry 0 must stay the in-range state. With the two entries swapped, a voltage that left its
// range would be listed as fine with a 2, and a healthy one would get the 4.
constexpr SelMessage kMsgVoltage03[] = {
    {2, "The %s voltage is within the allowable range.",
     2, "The %s voltage is outside of the allowable range."},
    {4, "The %s voltage is outside of the allowable range.",
     2, "The %s voltage is within the allowable range."},
};
// Entries 2 and 9 are the two whose second half is not a return to normal. Leaving the upper
// critical state of entry 9 gives 3 and "The %s current is greater than the upper warning
// threshold.", because a current that drops below the critical limit can still be above the
// warning limit.
constexpr SelMessage kMsgCurrent01[] = KORVEX_SEL_THRESHOLD_SET("The %s current is");
// Same layout and numbers as the two-state voltage table, with only the subject changed. It is
// written out because the threshold macro yields twelve entries and this event type has two.
constexpr SelMessage kMsgCurrent03[] = {
    {2, "The %s current is within the allowable range.",
     2, "The %s current is outside of the allowable range."},
    {4, "The %s current is outside of the allowable range.",
     2, "The %s current is within the allowable range."},
};
// The subject ends in "operating", which gives lines such as "Fan %s RPM is operating less than
// the lower warning threshold." Two rows refer to this table, number 6 of the specific list and
// number 0 of the general list, so an edit here shows up in both.
constexpr SelMessage kMsgFan01[] = KORVEX_SEL_THRESHOLD_SET("Fan %s RPM is operating");
// The out-of-range texts say "allowable operating range", unlike the temperature, voltage and
// current tables. Building all the two-state tables from one shared pattern would therefore change
// the listed text.
constexpr SelMessage kMsgFan03[] = {
    {2, "Fan %s RPM is operating within the allowable range.",
     2, "Fan %s RPM is operating outside of the allowable operating range."},
    {4, "Fan %s RPM is operating outside of the allowable operating range",
     2, "Fan %s RPM is operating within the allowable range."},
};
// Absence comes first here, the reverse of the two-state range tables: entry 0 is the removed fan
// with 4, entry 1 the inserted fan with 2. The second half of entry 1 also reports a removal, but
// with 2.
constexpr SelMessage kMsgFan08[] = {
    {4, "Fan %s is removed.",
     2, "Fan %s was inserted."},
    {2, "Fan %s was inserted.",
     2, "Fan %s is removed."},
};
// Eight redundancy states, picked by position alone. Entries 3 and 4 read the same, and so do
// entries 2, 6 and 7, because they are distinct IPMI states that share a wording; merging them
// would shift the ones behind. Both halves of an entry have the same text, so only the number
// tells them apart: lost redundancy is 4 in the first half and 2 in the second. No text has a
// "%s", as the message concerns the fans as a group.
constexpr SelMessage kMsgFan0B[] = {
    {2, "The fans are redundant.", 2, "The fans are redundant."},
    {4, "Fan redundancy is lost.", 2, "Fan redundancy is lost."},
    {3, "Fan redundancy is degraded.", 2, "Fan redundancy is degraded."},
    {2, "The fans are not redundant.", 2, "The fans are not redundant."},
    {2, "The fans are not redundant.", 2, "The fans are not redundant."},
    {4, "The fans are not redundant. Insufficient resources to maintain normal operations.", 2, "The fans are not redundant. Insufficient resources to maintain normal operations."},
    {3, "Fan redundancy is degraded.", 2, "Fan redundancy is degraded."},
    {3, "Fan redundancy is degraded.", 2, "Fan redundancy is degraded."},
};
// The two entries differ only in whether the power was on or off when the chassis was opened. The
// second halves keep that distinction, so an opening and its closing can be paired in the listing.
constexpr SelMessage kMsgIntrusionF1[] = {
    {4, "The chassis is open while the power is on.",
     2, "The chassis is closed while the power is on."},
    {4, "The chassis is open while the power is off.",
     2, "The chassis is closed while the power is off."},
};
// None of these texts has a "%s", so position is the only link between a state and the area it
// names: entry 0 is the chassis as a whole, entry 2 the I/O card area, entry 6 the fan area. A
// reordered entry would send the administrator to the wrong part of the machine.
constexpr SelMessage kMsgIntrusion6F[] = {
    {4, "The chassis is open.",
     2, "The chassis is closed."},
    {4, "The drive bay is open.",
     2, "The drive bay is closed."},
    {4, "The I/O card area is open.",
     2, "The I/O card area is closed."},
    {4, "The processor area is open.",
     2, "The processor area is closed."},
    {4, "The LAN is connected.",
     2, "The LAN is disconnected."},
    {4, "Unauthorized docking is detected.",
     2, "The docking is authorized."},
    {4, "The fan area is open.",
     2, "The fan area is closed."},
};
// The second half is not bound to be the milder one. Entry 7 gives 2 for a CPU that is present and
// 4 for one that is absent, while entry 8 goes from 3 for disabled down to 2 for enabled. Most
// faults share the recovery text "CPU %s is operating correctly.", so that line alone does not
// tell which fault ended.
constexpr SelMessage kMsgProcessor6F[] = {
    {4, "CPU %s has an internal error (IERR).",
     2, "CPU %s is operating correctly."},
    {4, "CPU %s has a thermal trip (over-temperature) event.",
     2, "CPU %s is operating correctly."},
    {4, "CPU %s has failed the built-in self-test (BIST).",
     2, "CPU %s is operating correctly."},
    {4, "CPU %s is stuck in POST.",
     2, "CPU %s is operating correctly."},
    {4, "CPU %s failed to initialize or start.",
     2, "CPU %s is operating correctly."},
    {4, "CPU %s configuration is unsupported.",
     2, "CPU %s is configured correctly."},
    {4, "Unrecoverables CPU complex error detected on CPU %s.",
     2, "CPU %s is operating correctly."},
    {2, "CPU %s is present.",
     4, "CPU %s is absent."},
    {3, "CPU %s is disabled.",
     2, "CPU %s is enabled."},
    {2, "CPU %s terminator is present.",
     2, "CPU %s terminator is absent."},
    {3, "CPU %s is throttled.",
     2, "CPU %s is operating correctly."},
};
// The subject has no leading "The", unlike the general temperature table, so the value is read as
// the CPU's designation. Entry 11, for instance, becomes "CPU %s temperature is greater than the
// upper critical threshold." with 5.
constexpr SelMessage kMsgProcessor01[] = KORVEX_SEL_THRESHOLD_SET("CPU %s temperature is");
// Two-state companion of the CPU threshold table. It follows the general temperature table in
// order and numbers, with entry 0 in range and entry 1 out of range, and differs in the subject.
constexpr SelMessage kMsgProcessor03[] = {
    {2, "CPU %s temperature is within the allowable range.",
     2, "CPU %s temperature is outside of the allowable range."},
    {4, "CPU %s temperature is outside of the allowable range.",
     2, "CPU %s temperature is within the allowable range."},
};
// The value supplies nearly the whole sentence here, so the number is what mainly separates the
// entries. The first-half numbers run 2, 3, 4, 5, 3, 4, 5, 1, 1: normal, three steps of worsening,
// two states reached from a more severe one, a non-recoverable state and two informational ones.
// kMsgModule07 uses the same sequence and spells the transitions out, which makes it the key to
// this table. Entry 6 alone adds a word, "detected".
constexpr SelMessage kMsgProcessor07[] = {
    {2, "%s.", 2, "%s."},
    {3, "%s.", 2, "%s."},
    {4, "%s.", 2, "%s."},
    {5, "%s.", 2, "%s."},
    {3, "%s.", 2, "%s."},
    {4, "%s.", 2, "%s."},
    {5, "%s detected.",
     2, "%s."},
    {1, "%s.", 1, "%s."},
    {1, "%s.", 1, "%s."},
};
// Entries 4 and 5 both report input power out of range. Entry 5 adds that the supply is still
// attached and drops from 4 to 3. Entries 3, 4 and 5 share one recovery text. In entry 0 the
// second half is the serious one, with 4 for an absent supply, and in entry 7 the second half
// reports a user's acknowledgement, not a repaired fault.
constexpr SelMessage kMsgPowerSupply6F[] = {
    {2, "Power supply %s is present.",
     4, "Power supply %s is absent."},
    {4, "Power supply %s failed.",
     2, "Power supply %s is operating normally."},
    {3, "A predictive failure detected on power supply %s.",
     2, "Power supply %s is operating normally."},
    {4, "The power input for power supply %s is lost.",
     2, "The power input for power supply %s has been restored."},
    {4, "The power input for power supply %s is outside of the allowable range.",
     2, "The power input for power supply %s has been restored."},
    {3, "The power input for power supply %s is outside of the allowable range, but it is attached to the system.",
     2, "The power input for power supply %s has been restored."},
    {4, "Power supply %s is incorrectly configure.",
     2, "Power supply %s is configured correctly."},
    {3, "Power supply %s is operating at 110 volts, and could cause a circuit breaker fault.",
     2, "Power supply %s operating at 110 volts has been acknowledged by user."},
};
// Entries 2 and 3 have the same text and differ only in the number, 3 against 4, so a listing
// without severities shows them alike. Seven of the eight entries return to "operating normally";
// entry 1 reports restored communications instead.
constexpr SelMessage kMsgPowerSupplyF1[] = {
    {4, "Power supply %s failed.",
     2, "Power supply %s is operating normally."},
    {4, "Can not communicate with power supply %s.",
     2, "Communications are restored for power supply %s."},
    {3, "The temperature for power supply %s is outside of the allowable range.",
     2, "Power supply %s is operating normally."},
    {4, "The temperature for power supply %s is outside of the allowable range.",
     2, "Power supply %s is operating normally."},
    {4, "An under voltage fault detected on power supply %s.",
     2, "Power supply %s is operating normally."},
    {4, "An over voltage fault detected on power supply %s.",
     2, "Power supply %s is operating normally."},
    {4, "An over current fault detected on power supply %s.",
     2, "Power supply %s is operating normally."},
    {4, "Fan failure detected on power supply %s.",
     2, "Power supply %s is operating normally."},
};
// A table with a single state. The "%s" stands after the full stop, so the value reads as an added
// remark and not as the name of a supply. The second half has no "%s", so a value has no place to
// go there.
constexpr SelMessage kMsgPowerSupplyF6[] = {
    {4, "A power supply wattage mismatch is detected. %s",
     2, "Power supply wattage mismatch was corrected."},
};
// Unlike the fan redundancy table, most entries here have a real recovery text: lost, degraded and
// insufficient-resource states (1, 2, 5, 6 and 7) return to "The power supplies are redundant."
// Entry 0 turns into the non-redundant text, and entries 3 and 4 repeat themselves in both halves.
constexpr SelMessage kMsgPowerSupply0B[] = {
    {2, "The power supplies are redundant.",
     2, "The power supplies are not redundant."},
    {4, "Power supply redundancy is lost.",
     2, "The power supplies are redundant."},
    {3, "Power supply redundancy is degraded.",
     2, "The power supplies are redundant."},
    {2, "The power supplies are not redundant.", 2, "The power supplies are not redundant."},
    {2, "The power supplies are not redundant.", 2, "The power supplies are not redundant."},
    {4, "The power supplies are not redundant. Insufficient resources to maintain normal operations.",
     2, "The power supplies are redundant."},
    {3, "Power supply redundancy is degraded.",
     2, "The power supplies are redundant."},
    {3, "Power supply redundancy is degraded.",
     2, "The power supplies are redundant."},
};
// Follows the first seven entries of kMsgPowerSupply6F in order and numbers, but with a bare "%s"
// where that table says "power supply %s". The value has to bring its own noun and, as it opens
// several of the sentences, read well at the start of a line.
constexpr SelMessage kMsgPowerSupplyF2[] = {
    {2, "%s is present.",
     4, "%s is absent."},
    {4, "%s failed.",
     2, "%s is operating normally."},
    {3, "A predictive failure detected on %s.",
     2, "%s is operating normally."},
    {4, "The power input for %s is lost.",
     2, "The power input for %s has been restored."},
    {4, "The power input for %s is outside of the allowable range.",
     2, "The power input for %s has been restored."},
    {3, "The power input for %s is outside of the allowable range, but it is attached to the system.",
     2, "The power input for %s has been restored."},
    {4, "%s is incorrectly configure.",
     2, "%s is configured correctly."},
};
// Entries 0 and 5 concern the same kind of error: correctable errors are a 3 when they persist and
// a 4 once their limit is reached. Entry 6 has its graver half second, with 3 for an absent
// device, where the CPU table uses 4. Entries 8 and 9 separate spare memory, an ordinary state
// with 2, from throttled memory, which gets 3.
constexpr SelMessage kMsgMemory6F[] = {
    {3, "Persistent correctable memory errors detected on a memory device at location %s.",
     2, "Memory device at location %s is operating correctly."},
    {4, "Multi-bit memory errors detected on a memory device at location %s.",
     2, "Memory device at location %s is operating correctly."},
    {4, "Parity memory errors detected on a memory device at location %s.",
     2, "Memory device at location %s is operating correctly."},
    {4, "Stuck bit memory error detected on a memory device at location %s.",
     2, "Memory device at location %s is operating correctly."},
    {4, "Memory device at location %s is disabled.",
     2, "Memory device at location %s is enabled."},
    {4, "Persistent correctable memory error limit reached for a memory device at location %s.",
     2, "Persistent correctable memory error limit reset for a memory device at location %s."},
    {2, "Memory device at location %s is present.",
     3, "Memory device at location %s is absent."},
    {4, "Unsupported memory configuration; check memory device at location %s.",
     2, "Memory device at location %s is operating correctly."},
    {2, "Memory device at location %s is spare memory.",
     2, "Memory device at location %s is no longer spare memory."},
    {3, "Memory device at location %s is throttled.",
     2, "Memory device at location %s is operating correctly."},
    {4, "Memory device at location %s is over heating.",
     2, "Memory device at location %s is operating correctly."},
};
// Entries 1 to 6 share one text, so the numbers 3, 4, 5, 3, 4, 5 are all that separates them in
// the first half. They follow the same state order as kMsgProcessor07 but stop before its two
// informational entries, so the table has seven entries and positions 7 and 8 do not exist here.
constexpr SelMessage kMsgMemory07[] = {
    {2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s.", 2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {3, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {4, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {5, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {3, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {4, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
    {5, "Persistent correctable memory error rate has increased for a memory device at location %s.",
     2, "The persistent correctable memory error rate is at normal levels for a memory device at location %s."},
};
// The first halves of the lost and degraded states (1, 2, 6 and 7) name a location to check, while
// their second halves leave it out. The other entries have no "%s" at all. A location value can
// therefore be present and still not appear in the listed text.
constexpr SelMessage kMsgMemory0B[] = {
    {2, "The memory is redundant.", 2, "The memory is redundant."},
    {4, "Memory redundancy is lost. Check memory device at location %s.",
     2, "Memory redundancy is lost."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.",
     2, "Memory redundancy is degraded."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {4, "The memory is not redundant. Insufficient resources to maintain normal operations.", 2, "The memory is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.",
     2, "Memory redundancy is degraded."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.",
     2, "Memory redundancy is degraded."},
};
// Spare-memory variant of kMsgMemory0B with the same eight positions and numbers. Entries 3, 4 and
// 5 are word for word those of the plain table and do not mention the spare, so such a line does
// not show which of the memory redundancy tables it came from.
constexpr SelMessage kMsgMemoryF1[] = {
    {2, "Memory spare is redundant.", 2, "Memory spare is redundant."},
    {4, "Memory spare redundancy is lost. Check memory device at location %s.",
     2, "Memory spare redundancy is lost."},
    {3, "Memory spare redundancy is degraded. Check memory device at location %s.",
     2, "Memory spare redundancy is degraded."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {4, "The memory is not redundant. Insufficient resources to maintain normal operations.", 2, "The memory is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Memory spare redundancy is degraded. Check memory device at location %s.",
     2, "Memory spare redundancy is degraded."},
    {3, "Memory spare redundancy is degraded. Check memory device at location %s.",
     2, "Memory spare redundancy is degraded."},
};
// Mirror variant of the same eight states. The tables for the spare, the mirror and RAID have
// parallel positions, and the event type of their rows (0xF1, 0xF2, 0xF3) is what chooses between
// them; exchanging two rows would still compile and name the wrong memory mode.
constexpr SelMessage kMsgMemoryF2[] = {
    {2, "Memory mirror is redundant.", 2, "Memory mirror is redundant."},
    {4, "Memory mirror redundancy is lost. Check memory device at location %s.",
     2, "Memory mirror redundancy is lost."},
    {3, "Memory mirror redundancy is degraded. Check memory device at location %s.",
     2, "Memory mirror redundancy is degraded."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {4, "The memory is not redundant. Insufficient resources to maintain normal operations.", 2, "The memory is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Memory mirror redundancy is degraded. Check memory device at location %s.",
     2, "Memory mirror redundancy is degraded."},
    {3, "Memory mirror redundancy is degraded. Check memory device at location %s.",
     2, "Memory mirror redundancy is degraded."},
};
// RAID variant, kept in step with the spare and mirror tables. A change to a state's number or
// position in one of the three probably belongs in the other two; entry 1 is 4 and entry 2 is 3 in
// each.
constexpr SelMessage kMsgMemoryF3[] = {
    {2, "Memory RAID is redundant.", 2, "Memory RAID is redundant."},
    {4, "Memory RAID redundancy is lost. Check memory device at location %s.",
     2, "Memory RAID redundancy is lost."},
    {3, "Memory RAID redundancy is degraded. Check memory device at location %s.",
     2, "Memory RAID redundancy is degraded."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {4, "The memory is not redundant. Insufficient resources to maintain normal operations.", 2, "The memory is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Memory RAID redundancy is degraded. Check memory device at location %s.",
     2, "Memory RAID redundancy is degraded."},
    {3, "Memory RAID redundancy is degraded. Check memory device at location %s.",
     2, "Memory RAID redundancy is degraded."},
};
// Nine availability states. In entries 0 to 4 the second half reports a transition that failed, so
// it carries the higher number: 4, or 3 for entering the test state. From entry 5 on, the second
// half names the opposite state instead, such as "on-duty" for "off-duty", and has a 2.
// kMsgAddInCard0A covers the same states without this difference.
constexpr SelMessage kMsgMemory0A[] = {
    {2, "Memory device at location %s transition to a running state.",
     4, "Memory device at location %s failed to transition to a running state."},
    {2, "Memory device at location %s is in test.",
     3, "Memory device at location %s failed to transition to in test."},
    {2, "Memory device at location %s is powered off.",
     4, "Memory device at location %s failed to power off."},
    {2, "Memory device at location %s is online.",
     4, "Memory device at location %s failed to transition to online."},
    {2, "Memory device at location %s is offline.",
     4, "Memory device at location %s failed to transition to offline."},
    {2, "Memory device at location %s is off-duty.",
     2, "Memory device at location %s is on-duty."},
    {3, "Memory device at location %s is in a degraded state.",
     2, "Memory device at location %s is in a full state."},
    {2, "Memory device at location %s is in a power save state.",
     2, "Memory device at location %s is in a power active state."},
    {4, "Memory device at location %s is not installed correctly.",
     2, "Memory device at location %s is installed correctly."},
};
// The second halves mean different things: a removal with 4 in entry 0, a cleared fault in entries
// 1 and 2, and the end of a normal job in entries 4 and 7, where a check or rebuild completed. An
// aborted rebuild, entry 8, has no opposite and repeats its text with 2.
constexpr SelMessage kMsgDriveSlot6F[] = {
    {2, "%s is installed.",
     4, "%s is removed."},
    {4, "Fault detected on %s.",
     2, "%s is operating normally."},
    {3, "A predictive failure detected on %s.",
     2, "%s is operating normally."},
    {3, "%s is the hot-spare drive.",
     2, "%s is no longer the hot-spare drive."},
    {3, "Consistency check is in progress for %s.",
     2, "Consistency check for %s completed."},
    {4, "%s is in the critical array.",
     2, "%s is no longer in the critical array."},
    {4, "%s is in the failed array.",
     2, "%s is no longer in the failed array."},
    {2, "Rebuild is in progress for %s.",
     2, "Rebuild completed for %s."},
    {3, "Rebuild was aborted for %s.", 2, "Rebuild was aborted for %s."},
};
// The entries tell a POST error from a firmware hang and from firmware progress, but carry no POST
// code. The code texts live in g_PostMessages, with severities of their own, and are reached
// through CSSGetPostCodeString.
constexpr SelMessage kMsgPost6F[] = {
    {4, "POST error.", 2, "POST error."},
    {4, "System firmware hang.", 2, "System firmware hang."},
    {4, "System firmware in progress.", 2, "System firmware in progress."},
};
// The first halves all have 4, even the correctable bus error of entry 7. Entries 0 and 6 have no
// "%s", so a component location cannot appear in them. The second halves of entries 8 and 10 are
// not copies of the first ones; generating them from the first halves would alter the listing.
constexpr SelMessage kMsgCriticalEvent6F[] = {
    {4, "The front panel NMI diagnostic interrupt was detected.", 2, "The front panel NMI diagnostic interrupt was detected."},
    {4, "A bus time-out was detected on a component at %s.", 2, "A bus time-out was detected on a component at %s."},
    {4, "An I/O channel check NMI was detected on a component at %s.", 2, "An I/O channel check NMI was detected on a component at %s."},
    {4, "A software NMI was detected on a component at %s.", 2, "A software NMI was detected on a component at %s."},
    {4, "A PCI parity error was detected on a component at %s.", 2, "A PCI parity error was detected on a component at %s."},
    {4, "A PCI system error was detected on a component at %s.", 2, "A PCI system error was detected on a component at %s."},
    {4, "An EISA fail-safe time-out was detected.", 2, "An EISA fail-safe time-out was detected."},
    {4, "A bus correctable error was detected on a component at %s.", 2, "A bus correctable error was detected on a component at %s."},
    {4, "A bus uncorrectable error was detected on a component at %s.",
     2, "a bus uncorrectable error was detected on a component at %s."},
    {4, "A fatal NMI was detected on a component at %s.", 2, "A fatal NMI was detected on a component at %s."},
    {4, "A bus fatal error was detected on a component at %s.",
     2, "A bus fatal error was detect on a component at %s."},
};
// Only entry 0 has a "%s", for the memory device whose error logging was switched off; the other
// entries concern the log as a whole. A log that is almost full is a 3, a full one a 4. Clearing
// the log is an ordinary event, with 2 in both halves.
constexpr SelMessage kMsgEventLog6F[] = {
    {4, "Persistent correctable memory error logging disabled for a memory device at location %s.",
     2, "Persistent correctable memory error logging enabled for a memory device at location %s."},
    {4, "Logging is disabled.",
     2, "Logging is enabled."},
    {2, "Log cleared.", 2, "Log cleared."},
    {4, "All event logging is disabled.",
     2, "All event logging is enabled."},
    {4, "Log is full.", 2, "Log is full."},
    {3, "Log is almost full.", 2, "Log is almost full."},
    {4, "Could not create or initialize the system event log.",
     2, "The system event log was created or initialized succussfully."},
};
// In entries 4 and 5 the second half reports that an action failed, with the same 2 as the success
// in the first half. The severity does not separate those two outcomes, the text does.
constexpr SelMessage kMsgSystemEvent6F[] = {
    {2, "The system was reconfigured.", 2, "The system was reconfigured."},
    {2, "OEM system boot.", 2, "OEM system boot."},
    {4, "An unknown system hardware failure detected.",
     2, "The unknown system hardware failure was corrected."},
    {2, "An entry was added to auxilary log.",
     2, "An entry was removed from auxilary log."},
    {2, "A platform event filter action was executed.",
     2, "The platform event filter action failed."},
    {2, "The time-stamp clock is synchronized.",
     2, "The time-stamp clock could not be synchronized."},
};
// Entry 0 is the connected cable and entry 1 the faulty connection, each worded the other way
// round in its second half. As in the range tables, the bad state gets 4 only when it is the first
// half of entry 1.
constexpr SelMessage kMsgCable6F[] = {
    {2, "The %s cable is connected.",
     2, "The %s cable is not connected, or is improperly connected."},
    {4, "The %s cable is not connected, or is improperly connected.",
     2, "The %s cable is connected."},
};
// A start or reset is over once it has happened and has no opposite, so each entry repeats its
// text and uses 2 in both halves. The position still matters: entries 1 and 5 are both hard
// resets, the latter requested by the running operating system, and entries 2 and 6 pair up in the
// same way for warm resets.
constexpr SelMessage kMsgSystemBoot6F[] = {
    {2, "The system powered up.", 2, "The system powered up."},
    {2, "The system hard reset.", 2, "The system hard reset."},
    {2, "The system warm reset.", 2, "The system warm reset."},
    {2, "User requested a PXE boot.", 2, "User requested a PXE boot."},
    {2, "System booted automatically into diagnostics.", 2, "System booted automatically into diagnostics."},
    {2, "The OS run-time software initiated a hard reset.", 2, "The OS run-time software initiated a hard reset."},
    {2, "The OS run-time software initiated a warm reset.", 2, "The OS run-time software initiated a warm reset."},
    {2, "System restarted.", 2, "System restarted."},
};
// These failures have no recovery message. Both halves read the same and only the number changes,
// from 4 to 2, so the severity is the sole sign that an entry came from the second half.
constexpr SelMessage kMsgBootError6F[] = {
    {4, "No bootable media found.", 2, "No bootable media found."},
    {4, "Non-bootable diskette detected.", 2, "Non-bootable diskette detected."},
    {4, "The PXE server not found.", 2, "The PXE server not found."},
    {4, "Invalid boot sector found.", 2, "Invalid boot sector found."},
    {4, "Time out occured while waiting for user to select a boot source.", 2, "Time out occured while waiting for user to select a boot source."},
};
// Success comes first throughout, with 2, and failure second, with 4. Code that took the first
// half for the problem and the second for its end would read this table backwards. Entry 6 covers
// a boot whose source is not named.
constexpr SelMessage kMsgOsEvent6F[] = {
    {2, "A: boot completed.",
     4, "Failed to boot from A."},
    {2, "C: boot completed.",
     4, "Failed to boot from C."},
    {2, "PXE boot completed.",
     4, "PXE boot failed."},
    {2, "Diagnostic boot completed.",
     4, "Diagnostic boot failed."},
    {2, "CD-ROM boot completed.",
     4, "Failed to boot from CD-ROM."},
    {2, "ROM boot completed.",
     4, "Failed to boot from ROM."},
    {2, "Boot completed.",
     4, "Failed to boot."},
};
// The number separates stops that were asked for from those that were not: the graceful stop and
// shutdown in entries 2 and 3 have 2, the other entries 4. That includes entry 4, an orderly
// shutdown, but one started by the platform event filter.
constexpr SelMessage kMsgOsStop6F[] = {
    {4, "A critical stop occured during OS load.", 2, "A critical stop occured during OS load."},
    {4, "A runtime critical stop occured.",
     2, "A runtime critical stop has occured."},
    {2, "An OS graceful stop occured.", 2, "An OS graceful stop occured."},
    {2, "An OS graceful shut-down occured.", 2, "An OS graceful shut-down occured."},
    {4, "A soft shut-down initiated by platform event filter.", 2, "A soft shut-down initiated by platform event filter."},
    {4, "Agent is not responding.", 2, "Agent is not responding."},
};
// A hexadecimal escape in C++ takes in as many hex digits as follow it, so the blank after \xAE is
// what ends the escape. A letter from A to F or a digit placed directly behind it would become
// part of the number. Typing the sign itself in a UTF-8 source would normally give two bytes
// instead of the one expected. Entry 0 repeats entry 0 of kMsgOsStop6F; the others cover
// trusted-boot errors, where the first-half numbers are 4, 2, 2 and 4.
constexpr SelMessage kMsgOsStopF1[] = {
    {4, "A critical stop occured during OS load.", 2, "A critical stop occured during OS load."},
    {4, "BIOS detected an error configuring the Intel\xAE Trusted Execution Technology (TXT).", 2, "BIOS detected an error configuring the Intel\xAE Trusted Execution Technology (TXT)."},
    {2, "Processor detected an error while performing an Intel\xAE Trusted Execution Technology (TXT) operation.", 2, "Processor detected an error while performing an Intel\xAE Trusted Execution Technology (TXT) operation."},
    {2, "BIOS Authenticated Code Module detected an Intel\xAE Trusted Execution Technology (TXT) error during POST.", 2, "BIOS Authenticated Code Module detected an Intel\xAE Trusted Execution Technology (TXT) error during POST."},
    {4, "SINIT Authenticated Code Module detected an Intel\xAE Trusted Execution Technology (TXT) error at boot.", 2, "SINIT Authenticated Code Module detected an Intel\xAE Trusted Execution Technology (TXT) error at boot."},
};
// Entries 4 to 7 are fillers with severity 0. They keep the timer interrupt at position 8, the
// offset IPMI gives it, as the offsets between are reserved. Without them the interrupt would sit
// at 4 and an event with offset 8 would lie beyond the end of the table.
constexpr SelMessage kMsgWatchdog6F[] = {
    {4, "The watchdog timer expired.", 2, "The watchdog timer expired."},
    {4, "The watchdog timer reset the system.", 2, "The watchdog timer reset the system."},
    {4, "The watchdog timer powered off the system.", 2, "The watchdog timer powered off the system."},
    {4, "The watchdog timer power cycled the system.", 2, "The watchdog timer power cycled the system."},
    {0, "unknown event.", 0, "unknown event."},
    {0, "unknown event.", 0, "unknown event."},
    {0, "unknown event.", 0, "unknown event."},
    {0, "unknown event.", 0, "unknown event."},
    {4, "The watchdog timer interrupt was initiated.", 2, "The watchdog timer interrupt was initiated."},
};
// Three states: present, absent, disabled. An absent device has 4 when entry 1 reports it and 2
// when it is the end of the presence reported by entry 0, so the number depends on which state the
// sensor signals and not on the wording.
constexpr SelMessage kMsgPresence6F[] = {
    {2, "The %s is present.",
     2, "The %s is absent."},
    {4, "The %s is absent.",
     2, "The %s is present."},
    {2, "The %s is disabled.",
     2, "The %s is enabled."},
};
// The bad state comes first here: entry 0 is the lost heartbeat with 4, entry 1 the detected one
// with 2. The order is the reverse of the two-state range tables and must not be aligned with
// them.
constexpr SelMessage kMsgLan6F[] = {
    {4, "%s LAN heartbeat is lost.",
     2, "%s LAN heartbeat is detected."},
    {2, "%s LAN heartbeat is detected.",
     2, "%s LAN heartbeat is lost."},
};
// A low battery is a 3 and a failed one a 4, and both return to the same "operating normally"
// text. Entry 2 reports presence and uses 2 in both halves, so a missing battery is not raised as
// a problem by this table.
constexpr SelMessage kMsgBattery6F[] = {
    {3, "The %s battery is low.",
     2, "The %s battery is operating normally."},
    {4, "The %s battery has failed.",
     2, "The %s battery is operating normally."},
    {2, "The %s battery is present.",
     2, "The %s battery is absent."},
};
// Even positions concern hardware and odd ones firmware or software, in four steps: changed,
// incompatible, invalid or unsupported, and changed successfully. Entries 2 to 5 have the "%s";
// the others name no component. In entries 6 and 7 the second half is the unsuccessful change and
// rises to 3.
constexpr SelMessage kMsgVersionChange6F[] = {
    {2, "Hardware version changed.", 2, "Hardware version changed."},
    {2, "Firmware or software version changed.", 2, "Firmware or software version changed."},
    {4, "A hardware incompatibility detected %s.",
     2, "A hardware incompatibility was corrected %s."},
    {3, "A firmware or software incompatibility detected %s.",
     2, "A firmware or software incompatibility was corrected %s."},
    {4, "The %s is an invalid or unsupported hardware version.",
     2, "The %s is a valid hardware version."},
    {4, "The %s is an invalid or unsupported firmware or software version.",
     2, "The %s is a valid firmware or software version."},
    {2, "Hardware was changed successfully.",
     3, "Hardware change was unsuccessful."},
    {2, "Software or firmware changed successfully.",
     3, "Software or firmware change was unsuccessful."},
};
// Entries 1 to 8 each give a different cause but share one recovery text, so a "restored" line
// does not tell which cause went away. Most causes are a 3. Entries 6 and 8 have 4: the system
// halting for lack of power capacity, and the power draw passing its threshold.
constexpr SelMessage kMsgPerformanceStatus6F[] = {
    {2, "The system performance restored.", 2, "The system performance restored."},
    {3, "The system performance degraded.",
     2, "The system performance restored."},
    {3, "The system performance degraded becuase of thermal protection.",
     2, "The system performance restored."},
    {3, "The system performance degraded because cooling capacity has changed.",
     2, "The system performance restored."},
    {3, "The system performance degraded because power capacity has changed.",
     2, "The system performance restored."},
    {3, "The system performance degraded because of user-defined power capacity has changed.",
     2, "The system performance restored."},
    {4, "The system halted becuase system power exceeds capacity.",
     2, "The system performance restored."},
    {3, "The system performance degraded because power exceeds capacity.",
     2, "The system performance restored."},
    {4, "The system performance degraded because power draw exceeds the power threshold.",
     2, "The system performance restored."},
};
// Entries 1 and 2 name a component in both halves, entries 0 and 3 in neither, so whether a
// location shows depends on the state. Entry 0 is the successful update, with 2; the three
// failures behind it have 4.
constexpr SelMessage kMsgLinkTuning6F[] = {
    {2, "Link Tuning or Mavex updated successfully.", 2, "Link Tuning or Mavex updated successfully."},
    {4, "Failed to program virtual MAC address on a component at %s.",
     2, "Virtual MAC address for component at %s was successfully programed."},
    {4, "Device option ROM on %s failed to support Link Tuning or Mavex.",
     2, "Link Tuning or Mavex was successfully updated for %s."},
    {4, "Failed to get Link Tuning or Mavex data from Pelta.",
     2, "Link Tuning or Mavex data successfully obtained."},
};
// The first halves have 3 where the fatal table has 4. Entry 2 describes the width of the
// processor interconnect and names no component, so a location supplied with that event is not
// shown.
constexpr SelMessage kMsgNonFatalIoGroup6F[] = {
    {3, "A PCIe error detected on a component at %s.",
     2, "PCIe is operating normally on a component at %s."},
    {3, "A non-fatal IO error detected on a component at %s.",
     2, "The component at %s recovered from a non-fatal IO error."},
    {3, "The QuickPath Interconnect (QPI) width degraded.",
     2, "The QuickPath Interconnect (QPI) width regained."},
};
// The three entries are identical in all their fields. They cover three separate states that are
// listed alike; folding them into one would cut the table's count to 1 and leave positions 1 and 2
// without a message.
constexpr SelMessage kMsgFatalIoGroup6F[] = {
    {4, "A fatal IO error detected on a component at %s.",
     2, "The component at %s recovered from a fatal IO error."},
    {4, "A fatal IO error detected on a component at %s.",
     2, "The component at %s recovered from a fatal IO error."},
    {4, "A fatal IO error detected on a component at %s.",
     2, "The component at %s recovered from a fatal IO error."},
};
// Entry 0 is the success and entry 1 the failure, each the other's second half. A failed upgrade
// has 4 when entry 1 reports it directly and 2 as the second half of entry 0.
constexpr SelMessage kMsgUpgrade6F[] = {
    {2, "%s upgrade was successful.",
     2, "%s upgrade failed."},
    {4, "%s upgrade failed.",
     2, "%s upgrade was successful."},
};
// The value is the name of a group member. The second halves of entries 1 and 2 are not plain
// recoveries: the member has joined in the one and was removed from the group in the other.
constexpr SelMessage kMsgChassisGroup6F[] = {
    {3, "Lost communications with Chassis Group Member %s.",
     2, "Communications restored with Chassis Group Member %s."},
    {3, "Member %s could not join the Chassis Group.",
     2, "Member %s has joined the Chassis Group."},
    {3, "An authentication error detected for Chassis Group Member %s.",
     2, "Member %s removed from the Chassis Group."},
};
// The mismatch has 4 in both places it appears, as the second half of entry 0 and the first half
// of entry 1. In the cable table, by contrast, the bad state gets only 2 in entry 0. There is no
// "%s", so the riser is not identified.
constexpr SelMessage kMsgMemoryRiser6F[] = {
    {2, "The correct memory riser is installed.",
     4, "A hardware mismatch detected for memory riser."},
    {4, "A hardware mismatch detected for memory riser.",
     2, "The memory riser mismatch was corrected."},
};
// Nine states of a flash card, mixing conditions and faults. Entries 1 and 2 start with the good
// state, so their second halves are the worse ones, with 3. Entry 4, a failure, and entry 8,
// missing media, have 4. Entry 0 reports an absent card, which counts as ordinary and has 2 in
// both halves.
constexpr SelMessage kMsgModule70[] = {
    {2, "Removable Flash Media %s is absent.",
     2, "Removable Flash Media %s is present."},
    {2, "Removable Flash Media %s is IPMI-fuction ready.",
     3, "Removable Flash Media %s is not IPMI-fuction ready."},
    {2, "Removable Flash Media %s is ready.",
     3, "Removable Flash Media %s is not ready."},
    {3, "Removable Flash Media %s is offline.",
     2, "Removable Flash Media %s is online."},
    {4, "Failure detected on Removable Flash Media %s.",
     2, "Removable Flash Media %s is operating normally."},
    {2, "Removable Flash Media %s was activated.",
     2, "Removable Flash Media %s was deactivated."},
    {2, "Removable Flash Media %s is booting.",
     2, "Removable Flash Media %s has finshed booting."},
    {3, "Removable Flash Media %s is write protected.",
     2, "Removable Flash Media %s is writable."},
    {4, "Media not present for Removable Flash Media %s.",
     2, "Media is present for Removable Flash Media %s."},
};
// The usual eight redundancy positions, for the flash media as a group and without a "%s". Entry
// 1, lost redundancy, is the one with a recovery text of its own; the others repeat the first half
// and lower the number to 2 where it was higher.
constexpr SelMessage kMsgModule0B[] = {
    {2, "Removable Flash Media is redundant.", 2, "Removable Flash Media is redundant."},
    {4, "Removable Flash Media redundancy is lost.",
     2, "Removable Flash Media is redundant."},
    {3, "Removable Flash Media redundancy is degraded.", 2, "Removable Flash Media redundancy is degraded."},
    {2, "Removable Flash Media is not redundant.", 2, "Removable Flash Media is not redundant."},
    {2, "Removable Flash Media is not redundant.", 2, "Removable Flash Media is not redundant."},
    {4, "Removable Flash Media is not redundant. Insufficient resources to maintain normal operations.", 2, "Removable Flash Media is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Removable Flash Media redundancy is degraded.", 2, "Removable Flash Media redundancy is degraded."},
    {3, "Removable Flash Media redundancy is degraded.", 2, "Removable Flash Media redundancy is degraded."},
};
// Insertion and removal for anything the value names, in the order of the fan table: removed
// first, with 4. Row 53 of the specific list and row 6 of the general list both refer to it, so
// the wording has to stay neutral and not mention modules.
constexpr SelMessage kMsgModule08[] = {
    {4, "The %s is removed.",
     2, "The %s was inserted."},
    {2, "The %s was inserted.",
     2, "The %s is removed."},
};
// Spells out the severity transitions that kMsgProcessor07 leaves to its value. Entries 1 and 4
// are both warnings with 3, reached from a normal and from a more severe state; entries 2 and 5 do
// the same for critical with 4. The monitoring and informational states, 7 and 8, have 1 in both
// halves. Row 54 of the specific list and row 5 of the general list share this table.
constexpr SelMessage kMsgModule07[] = {
    {2, "%s changed to a normal state.", 2, "%s changed to a normal state."},
    {3, "%s changed to a warning state from a normal state.", 2, "%s changed to a warning state from a normal state."},
    {4, "%s changed to a critical state from either a normal or warning state.", 2, "%s changed to a critical state from either a normal or warning state."},
    {5, "%s changed to a non-recoverable state from a less severe state.",
     2, "%s changed to a non-recoverable state from less severe state."},
    {3, "%s changed to a warning state from more severe state.", 2, "%s changed to a warning state from more severe state."},
    {4, "%s changed to a critical state from a non-recoverable state.", 2, "%s changed to a critical state from a non-recoverable state."},
    {5, "%s changed to a non-recoverable state.", 2, "%s changed to a non-recoverable state."},
    {1, "%s is in monitoring mode.", 1, "%s is in monitoring mode."},
    {1, "%s is in informational mode.", 1, "%s is in informational mode."},
};
// Entry 0 is the normal state, so its second half, offline, is the worse one with 3. The other
// entries are faults that share a single recovery text, and their numbers grade them: 3 for a
// mismatch, a tuning failure or an unavailable console, 4 for real failures, and 5 for a module
// that has been powered off.
constexpr SelMessage kMsgModule6F[] = {
    {2, "%s online.",
     3, "%s is offline."},
    {3, "A fabric mismatch detected on %s.",
     2, "%s is operating correctly."},
    {3, "A link tuning failure detected on %s.",
     2, "%s is operating correctly."},
    {4, "A failure is detected on %s.",
     2, "%s is operating correctly."},
    {3, "Console is not available for the %s.",
     2, "%s is operating correctly."},
    {4, "%s can not detect any hosts.",
     2, "%s is operating correctly."},
    {4, "DEDOR, on screen display is not functional for the %s.",
     2, "%s is operating correctly."},
    {5, "%s is not functional, and is powered off.",
     2, "%s is operating correctly."},
};
// The recovery texts of entries 0 and 1 speak of the key management service, those of entries 2
// and 3 of the server. No text has a "%s", so the server concerned is not named in the line.
constexpr SelMessage kMsgKeyManagement71[] = {
    {4, "A network problem detected. Can not contact key management server.",
     2, "The key management service is operating correctly."},
    {4, "Key management server certificate problem detected.",
     2, "The key management service is operating correctly."},
    {4, "The key management server received a bad request.",
     2, "The key management server is operating correctly."},
    {4, "Key management server error detected.",
     2, "The key management server is operating correctly."},
};
// Covers the same nine states as kMsgMemory0A but grades them differently: powered off and offline
// are a 4 here and a 2 there, and all second halves here have 2, as they name the opposite state
// and not a failed transition. Row 57 of the specific list and row 8 of the general list share the
// table, hence the neutral "The %s".
constexpr SelMessage kMsgAddInCard0A[] = {
    {2, "The %s is in a running state.",
     2, "The %s is not in a running state."},
    {2, "The %s is in test.",
     2, "The %s is not in test."},
    {4, "The %s is powered off.",
     2, "The %s is not powered off."},
    {2, "The %s is online.",
     2, "The %s is offline."},
    {4, "The %s is offline.",
     2, "The %s is online."},
    {2, "The %s is off-duty.",
     2, "The %s is on-duty."},
    {3, "The %s is in a degraded state.",
     2, "The %s is in a full state."},
    {2, "The %s is in a power save state.",
     2, "The %s is in a power active state."},
    {4, "The %s is not installed correctly.",
     2, "The %s is installed correctly."},
};
// Redundancy states for a named device, in the usual eight positions. The second half of entry 5
// says "non-redundant" where the first says "not redundant", so it cannot be produced by copying.
// Row 58 of the specific list and row 9 of the general list both refer to this table.
constexpr SelMessage kMsgMicroController0B[] = {
    {2, "%s is redundant.", 2, "%s is redundant."},
    {4, "%s redundancy is lost.", 2, "%s redundancy is lost."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
    {2, "%s is not redundant.", 2, "%s is not redundant."},
    {2, "%s is not redundant.", 2, "%s is not redundant."},
    {4, "%s is not redundant. Insufficient resources to maintain normal operations.",
     2, "%s is non-redundant. Insufficient resources to maintain normal operations."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
};
// Being offline or held in boot mode is a 3, lost communication a 4. The value follows "The" in
// the first two entries but stands bare in the last one, so it should not contain an article
// itself.
constexpr SelMessage kMsgMicroController6F[] = {
    {3, "The %s is offline.",
     2, "The %s is online."},
    {3, "The %s is stuck in boot mode.",
     2, "The %s is booting."},
    {4, "Can not communicate with %s.",
     2, "Communications restored for %s."},
};
// Six kinds of access violation, all 3 when reported and 2 when corrected. Entry 0 is the general
// violation, entries 1 to 3 name the user, setup and network boot password, entry 4 covers
// passwords without a more exact state, and entry 5 is access out of band.
constexpr SelMessage kMsgSecureMode6F[] = {
    {3, "A secure mode violation detected.",
     2, "A secure mode violation was corrected."},
    {3, "User password violation detected.",
     2, "User password violation was corrected."},
    {3, "A setup password violation detected.",
     2, "A setup password violation was corrected."},
    {3, "The network boot password violation detected.",
     2, "The network boot password violation was corrected."},
    {3, "A password violation detected.",
     2, "A password violation was corrected."},
    {3, "An Out-of-band password violation detected.",
     2, "An Out-of-band password violation was corrected."},
};
// Switching off and power cycling are ordinary acts, so entries 0 and 1 use 1, below the 2 that
// marks a return to normal in entries 2 to 7. A predicted failure in entry 7 has 3, against 4 for
// the actual failure in entry 6.
constexpr SelMessage kMsgPowerUnit6F[] = {
    {1, "Power unit %s is off.",
     1, "Power unit %s is on."},
    {1, "Power unit %s was power cycled.", 1, "Power unit %s was power cycled."},
    {4, "Could not power down 240VA on power unit %s.",
     2, "Power unit %s is on"},
    {4, "An interlock power down error detected on power uint %s.",
     2, "An interlock power down error was corrected for power unit %s."},
    {4, "Power lost on power uint %s.",
     2, "Power restored on power uint %s."},
    {4, "Soft power control failure detected on power unit %s.",
     2, "Soft power control restored on power uint %s."},
    {4, "A failure detected on power unit %s.",
     2, "Power unit %s is operating normally."},
    {3, "A predictive failure detected on power unit %s.",
     2, "Power unit %s is operating normally."},
};
// Pressing and releasing are both normal, so each half has 2. The first three entries name fixed
// buttons; entries 3 and 4, the latch and the service request, need a value to say what they refer
// to.
constexpr SelMessage kMsgButton6F[] = {
    {2, "The power button was pressed.",
     2, "The power button was released."},
    {2, "The sleep button was pressed.",
     2, "The sleep button was released."},
    {2, "The reset button was pressed.",
     2, "The reset button was released."},
    {2, "The %s is latched.",
     2, "The %s is unlatched."},
    {2, "The %s service was requested.",
     2, "The %s service has completed."},
};
// A single state, stored as an array all the same, because SelRow takes its message count from the
// array's type and yields a count of 1 here.
constexpr SelMessage kMsgChipSet6F[] = {
    {4, "A soft power control failure was detected for %s.",
     2, "The soft power control was successfull for %s."},
};
// Ten slot conditions, of which only two stand out: a fault with 4 and a disabled slot with 3. The
// rest are steps of normal handling, such as identifying, inserting and removing a device, and
// keep 2 in both halves.
constexpr SelMessage kMsgSlot6F[] = {
    {4, "The %s is in a fault state.",
     2, "The %s has recovered from a fault state."},
    {2, "The %s is in an identify status.",
     2, "The %s is no longer in an identify status."},
    {2, "The %s is installed or attached.",
     2, "The %s is removed or detached."},
    {2, "The %s is ready for installation.",
     2, "The %s is not ready for installation."},
    {2, "The %s is ready for removal.",
     2, "The %s is not ready for removal."},
    {2, "The %s is powered off.",
     2, "The %s is powered on."},
    {2, "Removal requested for %s.",
     2, "Removal request is completed for %s."},
    {2, "The %s interlock is active.",
     2, "The %s interlock is deactivated."},
    {3, "The %s is disabled.",
     2, "The %s is enabled."},
    {2, "The %s is a spare device.",
     2, "The %s is no longer a spare device."},
};
// Entries 5 and 6 have the same text because IPMI has separate offsets for the soft-off state and
// for a soft-off whose exact kind cannot be told. Dropping one would move the mechanical off state
// and the ones after it. A power state is replaced by another rather than cleared, so both halves
// are equal and use 2.
constexpr SelMessage kMsgAcpi6F[] = {
    {2, "The system is in the ON state.", 2, "The system is in the ON state."},
    {2, "The system is sleeping with system hardware and processor context maintained.", 2, "The system is sleeping with system hardware and processor context maintained."},
    {2, "The system is sleeping with lost processor context.", 2, "The system is sleeping with lost processor context."},
    {2, "The system is sleeping with system hardware and processor context lost.", 2, "The system is sleeping with system hardware and processor context lost."},
    {2, "The system is in a non-volatile sleep state.", 2, "The system is in a non-volatile sleep state."},
    {2, "The system is in a soft-off state.", 2, "The system is in a soft-off state."},
    {2, "The system is in a soft-off state.", 2, "The system is in a soft-off state."},
    {2, "The system is in a mechanical off state.", 2, "The system is in a mechanical off state."},
    {2, "The system is in a sleep state.", 2, "The system is in a sleep state."},
    {2, "The system is in an undermined sleep state.", 2, "The system is in an undermined sleep state."},
    {2, "The system was forced into a soft-off state.", 2, "The system was forced into a soft-off state."},
    {2, "The system is in legacy ON state.", 2, "The system is in legacy ON state."},
    {2, "The system is in legacy OFF state.", 2, "The system is in legacy OFF state."},
};
// Each entry records that an alert was sent, which cannot be undone, so the text is the same in
// both halves and the number falls from 4 to 2. The position tells the kind of alert: page, LAN,
// event trap, SNMP trap.
constexpr SelMessage kMsgPlatform6F[] = {
    {4, "The platform generated a page alert.", 2, "The platform generated a page alert."},
    {4, "The platform generated a LAN alert.", 2, "The platform generated a LAN alert."},
    {4, "A platform event trap (PET) was generated.", 2, "A platform event trap (PET) was generated."},
    {4, "The platform generated a SNMP trap.", 2, "The platform generated a SNMP trap."},
};
// The numbers separate a loss of access from a defect: entries 0 to 3 report something degraded,
// offline or unavailable with 3, entries 4 and 5 an actual failure of a sensor or device with 4.
constexpr SelMessage kMsgHealth6F[] = {
    {3, "The management subsystem sensor access is degraded or unavailable.",
     2, "The management subsystem sensor access is now available."},
    {3, "The management subsystem controller access is degraded or unavailable.",
     2, "The management subsystem controller access is now available."},
    {3, "The management subsystem controller is offline.",
     2, "The management subsystem controller is online."},
    {3, "The management subsystem controller is unavailable.",
     2, "The management subsystem controller is available."},
    {4, "The management subsystem sensor failure detected.",
     2, "The management subsystem sensor is available."},
    {4, "Failure detected on management subsystem device %s.",
     2, "The management subsystem device %s is available."},
};
// The two entries are mirror images with 2 throughout, so an ended session is reported alike
// whether it is signalled by entry 1 or as the end of entry 0.
constexpr SelMessage kMsgSessionAudit6F[] = {
    {2, "%s session is active.",
     2, "%s session is inactive."},
    {2, "%s session is inactive.",
     2, "%s session is active."},
};
// The entries follow the life of a replaceable unit: not installed, standby, activation requested,
// activating, active, deactivation requested, deactivating, and communication lost. In entries 2
// and 5 the second half means that the request failed, with 3; in entries 3 and 6 it means that
// the step was completed, with 2.
constexpr SelMessage kMsgFru6F[] = {
    {3, "The %s was not installed.",
     2, "The %s is installed."},
    {2, "The %s is in standby.",
     2, "The %s is active."},
    {2, "Activation was requested for %s.",
     3, "The activation request for %s failed."},
    {2, "The activation for %s is in progress.",
     2, "The activation for %s is completed."},
    {2, "The %s is active.",
     2, "The %s is inactive."},
    {2, "The deactivation requested for %s.",
     3, "The deactivation request for %s failed."},
    {2, "The deactivation request is in progress for %s.",
     2, "The deactivation for %s is completed."},
    {4, "Lost communications with %s.",
     2, "Communications with %s regained."},
};
// Idle, active and busy, with 3 for busy alone. The two texts of entry 0 are not the same string,
// so the second must not be filled in from the first.
constexpr SelMessage kMsgGeneral02[] = {
    {2, "%s chnaged to an idle state.",
     2, "%s changed to an idle state."},
    {2, "%s changed to an active state.", 2, "%s changed to an active state."},
    {3, "%s changed to a busy state.", 2, "%s changed to a busy state."},
};
// Position 0 is the cleared prediction and position 1 the predicted failure, with 3. The value
// opens the recovery sentence but closes the other one after a comma, so it has to read well in
// both places.
constexpr SelMessage kMsgGeneral04[] = {
    {2, "%s recovered from a predictive failure.",
     2, "Predictive failure detected, %s."},
    {3, "Predictive failure detected, %s.",
     2, "%s recovered from a predictive failure."},
};
// Same two-state layout as the predictive failure table: the good state first with 2, the exceeded
// limit second with 3. The value stands directly before "limit" and so acts as its description.
constexpr SelMessage kMsgGeneral05[] = {
    {2, "%s limit is not exceeded.",
     2, "%s limit exceeded."},
    {3, "%s limit exceeded.",
     2, "%s limit is not exceeded."},
};
// Performance that is met comes first, performance that lags second with 3. As in the limit table,
// the bad state has 2 when it is only the second half of entry 0.
constexpr SelMessage kMsgGeneral06[] = {
    {2, "%s performance is met.",
     2, "%s performance lags."},
    {3, "%s performance lags.",
     2, "%s performance is met."},
};
// The order is reversed against the three tables before it: entry 0 is the disabled device with 4,
// entry 1 the enabled one with 2. This matches the IPMI event type, whose offset 0 stands for
// disabled.
constexpr SelMessage kMsgGeneral09[] = {
    {4, "The %s is disabled.",
     2, "The %s is enabled."},
    {2, "The %s is enabled.",
     2, "The %s is disabled."},
};

#undef KORVEX_SEL_THRESHOLD_SET

// Builds one row from its two keys, its flags and a message table. Taking the array by reference
// lets the compiler deduce N, so the stored count cannot drift from the table when entries are
// added; a pointer parameter would lose the length. The row refers to the table and does not copy
// it, which holds because the tables are namespace-scope constants that live as long as the
// program.
template <size_t N>
constexpr SelMessageRow SelRow(uint8_t sensorType, uint8_t eventType, uint16_t flags,
                               const SelMessage (&messages)[N]) {
    // The count is stored in a uint8_t. A table of 256 entries would be stored as 0 and one of 260
    // as 4, hiding messages without any error; the check turns that into a failed build.
    static_assert(N > 0 && N < 256);
    // The cast is needed because list initialization rejects a narrowing conversion from size_t
    // that the compiler cannot prove harmless; the check above makes sure that no value is lost.
    return SelMessageRow{sensorType, eventType, flags, static_cast<uint8_t>(N), messages};
}

// Rows keyed by sensor type and event type, with each pair appearing once. Event type 0x01 goes
// with the twelve-entry threshold tables and 0x6F with states particular to the sensor type, as in
// IPMI. The rows are not sorted: 0x13 comes before 0x10, and 0xC0 to 0xC7 stand between lower
// types, so a binary search would miss rows. The trailing numbers are positions from 0 to 69 and
// need updating when a row is inserted. One sensor type can have several rows; memory has seven,
// told apart by event type.
constexpr SelMessageRow kSpecificRows[] = {
    SelRow(0x01, 0x01, 15, kMsgTemperature01),  // 0 Temperature
    SelRow(0x01, 0x03, 15, kMsgTemperature03),  // 1 Temperature
    SelRow(0x02, 0x01, 3, kMsgVoltage01),  // 2 Voltage
    SelRow(0x02, 0x03, 3, kMsgVoltage03),  // 3 Voltage
    SelRow(0x03, 0x01, 3, kMsgCurrent01),  // 4 Current
    SelRow(0x03, 0x03, 3, kMsgCurrent03),  // 5 Current
    SelRow(0x04, 0x01, 2, kMsgFan01),  // 6 Fan
    SelRow(0x04, 0x03, 2, kMsgFan03),  // 7 Fan
    SelRow(0x04, 0x08, 2, kMsgFan08),  // 8 Fan
    SelRow(0x04, 0x0B, 0, kMsgFan0B),  // 9 Fan
    SelRow(0x05, 0xF1, 0, kMsgIntrusionF1),  // 10 Intrusion
    SelRow(0x05, 0x6F, 0, kMsgIntrusion6F),  // 11 Intrusion
    SelRow(0x07, 0x6F, 20, kMsgProcessor6F),  // 12 Processor
    SelRow(0x07, 0x01, 4, kMsgProcessor01),  // 13 Processor
    SelRow(0x07, 0x03, 4, kMsgProcessor03),  // 14 Processor
    SelRow(0x07, 0x07, 18, kMsgProcessor07),  // 15 Processor
    SelRow(0x08, 0x6F, 6, kMsgPowerSupply6F),  // 16 Power Supply
    SelRow(0x08, 0xF1, 6, kMsgPowerSupplyF1),  // 17 Power Supply
    SelRow(0x08, 0xF6, 16, kMsgPowerSupplyF6),  // 18 Power Supply
    SelRow(0x08, 0x0B, 0, kMsgPowerSupply0B),  // 19 Power Supply
    SelRow(0x08, 0xF2, 3, kMsgPowerSupplyF2),  // 20 Power Supply
    SelRow(0x0C, 0x6F, 16, kMsgMemory6F),  // 21 Memory
    SelRow(0x0C, 0x07, 16, kMsgMemory07),  // 22 Memory
    SelRow(0x0C, 0x0B, 16, kMsgMemory0B),  // 23 Memory
    SelRow(0x0C, 0xF1, 16, kMsgMemoryF1),  // 24 Memory
    SelRow(0x0C, 0xF2, 16, kMsgMemoryF2),  // 25 Memory
    SelRow(0x0C, 0xF3, 16, kMsgMemoryF3),  // 26 Memory
    SelRow(0x0C, 0x0A, 16, kMsgMemory0A),  // 27 Memory
    SelRow(0x0D, 0x6F, 10, kMsgDriveSlot6F),  // 28 Drive Slot
    SelRow(0x0F, 0x6F, 0, kMsgPost6F),  // 29 Post
    SelRow(0x13, 0x6F, 16, kMsgCriticalEvent6F),  // 30 Critical Event
    SelRow(0x10, 0x6F, 16, kMsgEventLog6F),  // 31 Event Log
    SelRow(0x12, 0x6F, 0, kMsgSystemEvent6F),  // 32 System Event
    SelRow(0x1B, 0x6F, 3, kMsgCable6F),  // 33 Cable
    SelRow(0x1D, 0x6F, 0, kMsgSystemBoot6F),  // 34 System Boot
    SelRow(0x1E, 0x6F, 0, kMsgBootError6F),  // 35 Boot Error
    SelRow(0x1F, 0x6F, 0, kMsgOsEvent6F),  // 36 OS Event
    SelRow(0x20, 0x6F, 0, kMsgOsStop6F),  // 37 OS Stop
    SelRow(0x20, 0xF1, 0, kMsgOsStopF1),  // 38 OS Stop
    SelRow(0x23, 0x6F, 0, kMsgWatchdog6F),  // 39 Watchdog
    SelRow(0x25, 0x6F, 3, kMsgPresence6F),  // 40 Presence
    SelRow(0x27, 0x6F, 3, kMsgLan6F),  // 41 LAN
    SelRow(0x29, 0x6F, 3, kMsgBattery6F),  // 42 Battery
    SelRow(0x2B, 0x6F, 16, kMsgVersionChange6F),  // 43 Version Change
    SelRow(0xC0, 0x6F, 0, kMsgPerformanceStatus6F),  // 44 Performance status
    SelRow(0xC1, 0x6F, 19, kMsgLinkTuning6F),  // 45 Link Tuning
    SelRow(0xC2, 0x6F, 16, kMsgNonFatalIoGroup6F),  // 46 Non Fatal IO Group
    SelRow(0xC3, 0x6F, 16, kMsgFatalIoGroup6F),  // 47 Fatal IO Group
    SelRow(0xC4, 0x6F, 2, kMsgUpgrade6F),  // 48 Upgrade
    SelRow(0xC6, 0x6F, 16, kMsgChassisGroup6F),  // 49 Chassis Group
    SelRow(0xC7, 0x6F, 0, kMsgMemoryRiser6F),  // 50 Memory Riser
    SelRow(0x15, 0x70, 2, kMsgModule70),  // 51 Module
    SelRow(0x15, 0x0B, 0, kMsgModule0B),  // 52 Module
    SelRow(0x15, 0x08, 3, kMsgModule08),  // 53 Module
    SelRow(0x15, 0x07, 3, kMsgModule07),  // 54 Module
    SelRow(0x15, 0x6F, 3, kMsgModule6F),  // 55 Module
    SelRow(0xC5, 0x71, 4, kMsgKeyManagement71),  // 56 Key Management
    SelRow(0x17, 0x0A, 1, kMsgAddInCard0A),  // 57 Add-in Card
    SelRow(0x16, 0x0B, 1, kMsgMicroController0B),  // 58 Micro Controller
    SelRow(0x16, 0x6F, 3, kMsgMicroController6F),  // 59 Micro Controller
    SelRow(0x06, 0x6F, 0, kMsgSecureMode6F),  // 60 Secure Mode
    SelRow(0x09, 0x6F, 3, kMsgPowerUnit6F),  // 61 Power Unit
    SelRow(0x14, 0x6F, 0, kMsgButton6F),  // 62 Button
    SelRow(0x19, 0x6F, 3, kMsgChipSet6F),  // 63 Chip Set
    SelRow(0x21, 0x6F, 3, kMsgSlot6F),  // 64 Slot 
    SelRow(0x22, 0x6F, 3, kMsgAcpi6F),  // 65 ACPI
    SelRow(0x24, 0x6F, 0, kMsgPlatform6F),  // 66 Platform
    SelRow(0x28, 0x6F, 0, kMsgHealth6F),  // 67 Health
    SelRow(0x2A, 0x6F, 3, kMsgSessionAudit6F),  // 68 Session Audit
    SelRow(0x2C, 0x6F, 3, kMsgFru6F),  // 69 FRU
};

// Rows for the generic event types, all with sensor type 0x00, so the event type alone tells them
// apart. There is no row for event type 0x03; the two-state range messages exist only in the
// specific list. Five of the ten rows reuse tables of that list: kMsgFan01, kMsgModule07,
// kMsgModule08, kMsgAddInCard0A and kMsgMicroController0B. Rewording one of those for its own
// sensor type changes the general messages too.
constexpr SelMessageRow kGeneralRows[] = {
    SelRow(0x00, 0x01, 11, kMsgFan01),  // 0
    SelRow(0x00, 0x02, 11, kMsgGeneral02),  // 1
    SelRow(0x00, 0x04, 11, kMsgGeneral04),  // 2
    SelRow(0x00, 0x05, 11, kMsgGeneral05),  // 3
    SelRow(0x00, 0x06, 11, kMsgGeneral06),  // 4
    SelRow(0x00, 0x07, 11, kMsgModule07),  // 5
    SelRow(0x00, 0x08, 11, kMsgModule08),  // 6
    SelRow(0x00, 0x09, 11, kMsgGeneral09),  // 7
    SelRow(0x00, 0x0A, 11, kMsgAddInCard0A),  // 8
    SelRow(0x00, 0x0B, 1, kMsgMicroController0B),  // 9
};

}  // namespace

// The span takes its length from the array, so a new row is included without further edits. It is
// a view and owns nothing; the rows stay in static storage. A const object at namespace scope is
// local to its source file unless an earlier declaration makes it extern, so other files can use
// this one only through such a declaration in the included header.
const std::span<const SelMessageRow> g_SelSpecificMessages{kSpecificRows};
// Kept apart from the specific rows because its sensor type key is 0x00 throughout: a search for a
// sensor's real type finds nothing here, so this list has to be searched by event type. Both spans
// are built from constant arrays by a constexpr constructor and are ready before any dynamic
// initialization runs.
const std::span<const SelMessageRow> g_SelGeneralMessages{kGeneralRows};
