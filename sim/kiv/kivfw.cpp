/*
 * Intercepts writes and reads of two controller tokens and keeps their state in the ipmi area.
 * ControllerWrite counts each accepted action and applies its effect; action 14 marks the update
 * as running at step 0. From then on ControllerBeforeRead puts one script step into the record per
 * read at offset 0 and moves the stored step on. SetFwScript stores a script and ends a running
 * update, so a new action 14 must follow it.
 */
#include "kivfw.hpp"

#include <cstdio>

#include "certs.hpp"
#include "extcfg.hpp"

namespace kivsim::kiv {

namespace {

constexpr unsigned kActionToken = 0x14;
constexpr unsigned kFwStatusToken = 0xF1;
constexpr uint8_t kClearKivlog = 5;
constexpr uint8_t kClearCoredump = 6;
constexpr uint8_t kTftpUpdate = 14;
constexpr uint8_t kGenerateCsr = 10;
constexpr uint32_t kNoUpdate = 0x40060009;

// Least significant byte first: 0x40060009 becomes 09 00 06 40, which GetU32 turns back.
void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bytes past the end count as zero, so a short or empty value still gives a number.
uint32_t GetU32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

}  // namespace

std::vector<FwStep> FwScript(Txn& t) {
    Bytes raw = t.ipmi().GetOr("fwupdate.script", {});
    std::vector<FwStep> steps;
    // A step takes 12 bytes; a shorter remainder is ignored, so 30 bytes give two steps.
    for (size_t at = 0; at + 12 <= raw.size(); at += 12) steps.push_back({GetU32(raw, at), GetU32(raw, at + 4), GetU32(raw, at + 8)});
    // ControllerBeforeRead indexes with size() - 1, so the result must not be empty.
    if (steps.empty()) steps.push_back({kNoUpdate, 0, 0});
    return steps;
}

void SetFwScript(Txn& t, const std::vector<FwStep>& steps) {
    Bytes raw;
    for (const FwStep& s : steps) {
        PutU32(raw, s.state);
        PutU32(raw, s.done);
        PutU32(raw, s.total);
    }
    t.ipmi().Set("fwupdate.script", raw);
    t.ipmi().Erase("fwupdate.running");
    t.ipmi().Erase("fwupdate.step");
}

std::string FwShow(Txn& t) {
    std::string out = "script";
    // The longest step takes 33 characters and the terminator: 11 for the state, 11 for each
    // number with its colon.
    char buf[48];
    for (const FwStep& s : FwScript(t)) {
        if (s.state == kFwFailStep)
            std::snprintf(buf, sizeof buf, " fail");
        else
            std::snprintf(buf, sizeof buf, " 0x%08X:%u:%u", s.state, s.done, s.total);
        out += buf;
    }
    Area& a = t.ipmi();
    out += "\nrunning " + std::string(a.Has("fwupdate.running") ? "1" : "0");
    out += "\nstep " + std::to_string(GetU32(a.GetOr("fwupdate.step", Bytes(4, 0)), 0));
    out += "\nrollback " + Hex(a.GetOr("fwupdate.rollback", {})) + "\n";
    return out;
}

std::optional<Answer> ControllerWrite(Txn& t, unsigned token, unsigned index, const Bytes& payload) {
    Area& a = t.ipmi();
    if (token == kFwStatusToken) {
        // The rollback request: one byte, every one kept.
        if (index != 0 || payload.size() != 1) return Cc(cc::kInvalidField);
        Bytes kept = a.GetOr("fwupdate.rollback", {});
        kept.push_back(payload[0]);
        a.Set("fwupdate.rollback", kept);
        return Ok();
    }
    if (token != kActionToken) return std::nullopt;
    // Refused before anything is stored, so a bad request leaves the counts unchanged.
    if (index > 4 || payload.size() != 1) return Cc(cc::kInvalidField);
    const uint8_t code = payload[0];
    a.Set("action.last", {code});
    std::string count = Key("action.count", code);
    uint32_t n = GetU32(a.GetOr(count, Bytes(4, 0)), 0) + 1;
    Bytes nb;
    PutU32(nb, n);
    a.Set(count, nb);
    if (code == kClearKivlog) SetExtCfgRecord(t, kLogToken, kKivlogIndex, {});
    if (code == kClearCoredump) SetExtCfgRecord(t, kLogToken, kCoredumpIndex, {});
    if (code == kTftpUpdate) {
        a.Set("fwupdate.running", {1});
        a.Set("fwupdate.step", Bytes(4, 0));
    }
    SetExtCfgRecord(t, token, index, payload);
    if (code == kGenerateCsr) CsrGenerateAction(t);
    return Ok();
}

std::optional<Answer> ControllerBeforeRead(Txn& t, unsigned token, unsigned index, unsigned offset) {
    if (token != kFwStatusToken || index != 0 || offset != 0) return std::nullopt;
    Area& a = t.ipmi();
    std::vector<FwStep> steps = FwScript(t);
    FwStep s{kNoUpdate, 0, 0};
    if (a.Has("fwupdate.running")) {
        uint32_t step = GetU32(a.GetOr("fwupdate.step", Bytes(4, 0)), 0);
        s = steps[step < steps.size() ? step : steps.size() - 1];
        Bytes next;
        // The last step repeats: with three steps the stored step runs 0, 1, 2, 2.
        PutU32(next, step + 1 < steps.size() ? step + 1 : static_cast<uint32_t>(steps.size() - 1));
        // Stored before the failure return below, so a fail step is used up and the next read gets
        // the step after it, if there is one.
        a.Set("fwupdate.step", next);
        if (s.state == kFwFailStep) return Cc(cc::kInvalidCommand);
    }
    Bytes record;
    PutU32(record, s.state);
    PutU32(record, s.done);
    PutU32(record, s.total);
    PutU32(record, 0);
    SetExtCfgRecord(t, token, index, record);
    return std::nullopt;
}

}  // namespace kivsim::kiv
