/*
 * Runs a setter for its checks alone by swapping g_pKivIpmi for a shadow table. The scope's
 * constructor copies the real table and puts guards over its filled operation slots: reads go on
 * to the real operation, writes fail at once, and middleware commands are rewritten or held. The
 * guards note what they met in g_outcome, which Outcome returns. All of this is file-level state,
 * so one check runs at a time, and the destructor puts the real table back.
 */
#include "setcheck.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "chassis.h"
#include "ipv6alert.h"
#include "kivext.h"
#include "kivext_certs.h"
#include "kivext_power.h"
#include "kivext_sd.h"
#include "kivipmi.h"
#include "lanaccess.h"
#include "pet_pef.h"
#include "sdr_sel.h"
#include "serial.h"
#include "sol.h"
#include "strlib.h"
#include "syscore.h"
#include "system.h"
#include "user.h"

// The data slot has no operation; this name only gives the slot list a
// type to expand with, and is never defined.
void pPrivateData();

namespace {

enum SlotKind : uint32_t { kPass = 0, kHold = 1, kCommand = 2 };

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of text, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Reads by their names; everything else changes the Kiv or acts on it and
// is held back, so that an operation added later is held until known.
constexpr std::string_view kReadNames[] = {
    "validateUser", "convertSelToString", "KcsPtKivCheckMw", "KcsPtKivReceiveFile", "pPrivateData",
};

// getKivSerialShell passes and setKivSerialShell is held. Only the name is judged, so an operation
// that changes the Kiv must not be named with a "get" prefix.
SlotKind KindOf(std::string_view name)
{
    if (name == "KcsPtKivProcessCmd") {
        return kCommand;
    }
    if (StartsWith(name, "get") || StartsWith(name, "KivGet")) {
        return kPass;
    }
    for (std::string_view read : kReadNames) {
        if (name == read) {
            return kPass;
        }
    }
    return kHold;
}

KivIpmi g_shadow{};
KivIpmi* g_real = nullptr;
bool g_active = false;
bool g_localOnly = false;
SyscoreCheckOutcome g_outcome;

template <uint32_t N, typename Fn>
struct SlotGuard;

// N gives each slot its own pair of functions with the slot's exact signature, which find the real
// operation without an extra argument.
template <uint32_t N, typename R, typename... A>
struct SlotGuard<N, R (*)(A...)> {
    static R Read(A... args)
    {
        auto real = reinterpret_cast<R (*)(A...)>(g_real->slot[N].op);
        if constexpr (std::is_void_v<R>) {
            real(args...);
        } else {
            R status = real(args...);
            if (status != 0) {
                g_outcome.readFailed = true;
            }
            return status;
        }
    }
    static R Hold(A...)
    {
        // The failure status below normally ends the setter at its first write. A void operation
        // has none to return, so there the flag is the only trace.
        g_outcome.reachedWrite = true;
        if constexpr (!std::is_void_v<R>) {
            return static_cast<R>(KIVIPMI_COMMAND_FAILED);
        }
    }
};

uint32_t GuardedCommand(KivIpmi* table, const char* command, char* reply, uint32_t replySize)
{
    char line[SYSCORE_MW_BUFFER_SIZE * 2];
    const bool read = strncmp(command + strspn(command, " "), "korvex getconfig ", 17) == 0;
    // With local-only set, a storing line is held without asking the firmware, while getconfig
    // lines still go through.
    if ((g_localOnly && !read) || !SyscoreCheckCommandLine(command, line, sizeof line)) {
        g_outcome.reachedWrite = true;
        return KIVIPMI_COMMAND_FAILED;
    }
    auto real = reinterpret_cast<decltype(&::KcsPtKivProcessCmd)>(g_real->slot[KIVIPMI_SLOT_KcsPtKivProcessCmd].op);
    uint32_t status = real(table, line, reply, replySize);
    if (status != 0) {
        g_outcome.readFailed = true;
    }
    // An accepted "config -c" line returns 0, so the setter carries on as if the value were
    // stored, and reachedWrite is not set here.
    return status;
}

template <uint32_t N, typename Fn>
void Install(const char* name, SlotKind* kinds)
{
    SlotKind kind = N == KIVIPMI_SLOT_pPrivateData ? kPass : KindOf(name);
    // Must return before g_real is used, which is null outside a scope.
    if (kinds != nullptr) {
        kinds[N] = kind;
        return;
    }
    // An absent operation stays null in the copy, so callers still see it as absent. The data slot
    // keeps its copied value.
    if (N == KIVIPMI_SLOT_pPrivateData || g_real->slot[N].op == nullptr) {
        return;
    }
    switch (kind) {
    case kPass:
        g_shadow.slot[N].op = reinterpret_cast<KivIpmiSlotFn>(&SlotGuard<N, Fn>::Read);
        break;
    case kHold:
        g_shadow.slot[N].op = reinterpret_cast<KivIpmiSlotFn>(&SlotGuard<N, Fn>::Hold);
        break;
    case kCommand:
        if constexpr (std::is_same_v<Fn, decltype(&::KcsPtKivProcessCmd)>) {
            g_shadow.slot[N].op = reinterpret_cast<KivIpmiSlotFn>(&GuardedCommand);
        } else {
            g_shadow.slot[N].op = reinterpret_cast<KivIpmiSlotFn>(&SlotGuard<N, Fn>::Hold);
        }
        break;
    }
}

// With kinds: records each slot's kind. Without: fills the shadow table.
void WalkSlots(SlotKind* kinds)
{
// The name is used twice: as text to choose the kind and inside decltype for the signature, which
// needs a declaration but no definition.
#define SYSCORE_CHECK_SLOT(n, name) Install<n, decltype(&::name)>(#name, kinds);
    KIVIPMI_SLOT_LIST(SYSCORE_CHECK_SLOT)
#undef SYSCORE_CHECK_SLOT
}

}  // namespace

SyscoreCheckScope::SyscoreCheckScope()
{
    // A nested scope stays inert. If it took over, g_real would point at the shadow and each Read
    // guard would call itself.
    if (g_active || g_pKivIpmi == nullptr) {
        return;
    }
    // g_real is set before WalkSlots, which reads it, and the shadow is complete before accessors
    // are pointed at it.
    g_real = g_pKivIpmi;
    g_shadow = *g_real;
    WalkSlots(nullptr);
    g_outcome = {};
    g_active = true;
    active_ = true;
    g_pKivIpmi = &g_shadow;
}

SyscoreCheckScope::~SyscoreCheckScope()
{
    if (!active_) {
        return;
    }
    g_pKivIpmi = g_real;
    g_real = nullptr;
    g_active = false;
}

SyscoreCheckOutcome SyscoreCheckScope::Outcome() const
{
    return g_outcome;
}

SyscoreCheckLocalOnly::SyscoreCheckLocalOnly() : saved_(g_localOnly)
{
    // The former value is restored at the end, so an inner object does not switch off the outer
    // one.
    g_localOnly = true;
}

SyscoreCheckLocalOnly::~SyscoreCheckLocalOnly()
{
    g_localOnly = saved_;
}

bool SyscoreCheckOnly()
{
    return g_active;
}

bool SyscoreCheckHoldsWrite()
{
    if (g_active) {
        g_outcome.reachedWrite = true;
    }
    return g_active;
}

uint32_t SyscoreCheckSlotKind(uint32_t slot)
{
    static const auto kinds = [] {
        struct Kinds {
            SlotKind kind[KIVIPMI_SLOT_COUNT];
        } k{};
        // Starts at kHold because zero means kPass: a slot number missing from the list would
        // otherwise count as a read.
        for (SlotKind& kind : k.kind) {
            kind = kHold;
        }
        WalkSlots(k.kind);
        return k;
    }();
    return slot < KIVIPMI_SLOT_COUNT ? kinds.kind[slot] : kHold;
}

bool SyscoreCheckCommandLine(const char* command, char* out, uint32_t size)
{
    if (command == nullptr || out == nullptr || size == 0) {
        return false;
    }
    std::string_view line(command);
    size_t start = line.find_first_not_of(' ');
    line = start == std::string_view::npos ? std::string_view() : line.substr(start);
    // The closing blank belongs to the match, so "korvex configure" is not taken for a set
    // command.
    constexpr std::string_view kRead = "korvex getconfig ";
    constexpr std::string_view kSet = "korvex config ";
    if (StartsWith(line, kRead)) {
        return StrFormatBounded(out, size, "%.*s", static_cast<int>(line.size()), line.data());
    }
    if (StartsWith(line, kSet)) {
        std::string_view rest = line.substr(kSet.size());
        return StrFormatBounded(out, size, "korvex config -c %.*s", static_cast<int>(rest.size()), rest.data());
    }
    return false;
}
