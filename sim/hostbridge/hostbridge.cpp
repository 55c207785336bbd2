// Stand-in for the host IPMI driver library: every entry point of
// hostbridge.h, answered by the simulated Kiv (sim/kiv). Each call takes the
// state lock, applies a fault rule when one matches, lets the model answer,
// and appends one line to the request log (keys and passwords masked).
// Reply buffers are counted until HBRIDGEIFreeGeneric releases them; the
// count is readable with HBRIDGEIOutstandingReplies and is written to the
// state directory ("hostbridge.replies") when the library is unloaded.
#include "hostbridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "extcfg.hpp"
#include "faults.hpp"
#include "ipmi.hpp"
#include "kivmodel.hpp"
#include "raw.hpp"
#include "simstate.hpp"

using namespace kivsim::kiv;

namespace {

constexpr const char* kFace = "hostbridge";

// ---- Reply buffers -----------------------------------------------------------

class Replies {
public:
    // Copies the reply into a heap buffer and files it under its own address, which is how Release
    // finds it again. Empty data still gets one zeroed byte, so the caller receives a pointer that
    // is not null and can be released like the others.
    uint8_t* Hand(const Bytes& data) {
        std::lock_guard<std::mutex> g(mu_);
        size_t n = data.empty() ? 1 : data.size();
        auto buf = std::make_unique<uint8_t[]>(n);
        if (!data.empty()) std::memcpy(buf.get(), data.data(), data.size());
        // The address is taken before the move below, which leaves buf empty.
        uint8_t* p = buf.get();
        live_.emplace(p, std::move(buf));
        ++handed_;
        return p;
    }
    // Looks the address up before freeing anything. A pointer that was not handed out, or was
    // already released, is counted as unknown and its memory is left alone, so a caller's mistake
    // shows up in the count instead of corrupting the heap.
    bool Release(void* p) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = live_.find(static_cast<uint8_t*>(p));
        if (it == live_.end()) {
            ++unknown_;
            return false;
        }
        live_.erase(it);
        ++released_;
        return true;
    }
    size_t Outstanding() {
        std::lock_guard<std::mutex> g(mu_);
        return live_.size();
    }
    // Reads the counters under one lock, so they agree with each other: handed equals released
    // plus outstanding. A leak shows as outstanding above 0, a wrong or repeated release as
    // unknown above 0.
    std::string Summary() {
        std::lock_guard<std::mutex> g(mu_);
        return "pid=" + std::to_string(getpid()) + " handed=" + std::to_string(handed_) +
               " released=" + std::to_string(released_) + " outstanding=" +
               std::to_string(live_.size()) + " unknown=" + std::to_string(unknown_);
    }

private:
    // Guards the map and the three counters together.
    std::mutex mu_;
    std::map<uint8_t*, std::unique_ptr<uint8_t[]>> live_;
    size_t handed_ = 0, released_ = 0, unknown_ = 0;
};

// Built on first use, so it exists whichever entry point is called first.
Replies& TheReplies() {
    static Replies r;
    return r;
}

// Runs when the library is unloaded (before its static objects go away):
// one line per load, appended with a single write.
__attribute__((destructor)) void WriteReplyCount() {
    // A process that never received a reply still leaves a line here, with zeros in the counts.
    std::string line = TheReplies().Summary() + "\n";
    std::string path = kivsim::StatePath("hostbridge.replies");
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

// ---- SEL and SDR caches of the library ---------------------------------------

struct Caches {
    // Guards both caches and their flags. The records are this process's own copy, taken at attach
    // time.
    std::mutex mu;
    bool selAttached = false, sdrAttached = false;
    std::vector<Bytes> sel, sdr;
};

Caches& TheCaches() {
    static Caches c;
    return c;
}

// A fault rule on a call that has no status word: the call fails.
bool Faulted(const char* op, const Args& args) {
    Txn t;
    // Any matching rule counts as a failure here, whatever its kind or value.
    return TakeFault(t, op, args).has_value();
}

// ---- Arguments as logged ------------------------------------------------------

std::string H8(unsigned v) {
    // Just the low byte is printed: 0x1B8 gives "b8" and 5 gives "05". The fixed width keeps log
    // values easy to compare as text.
    char b[8];
    std::snprintf(b, sizeof b, "%02x", v & 0xFF);
    return b;
}
// Prints the low 16 bits as four digits, so 7 gives "0007".
std::string H16(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
}
std::string H32(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// A null pointer gives empty bytes whatever n says, so the setters can pass on the caller's
// pointer and length unchecked. For a pointer that is not null, n bytes must be readable.
Bytes Copy(const uint8_t* p, size_t n) { return p ? Bytes(p, p + n) : Bytes{}; }

// The answer a fault rule forces on a typed call.
Answer FaultAnswer(const Fault& f) {
    // Status 3 is also what the raw path puts in driverStatus for a timeout, so both kinds of call
    // report it with the same number.
    if (f.kind == "timeout") return {3, std::nullopt};
    if (f.kind == "status") return {f.value, std::nullopt};
    if (f.kind == "cc") return Cc(static_cast<uint8_t>(f.value));
    if (f.kind == "reply") return Ok(f.bytes);
    return {0, std::nullopt};  // noreply (and kinds that only raw requests know)
}

void Log(const char* op, Args args, uint32_t status) {
    kivsim::LogRequest(kFace, op, args, static_cast<long>(status));
}

// A fetch: the reply goes to the caller as a library buffer.
template <class Body>
uint8_t* Fetch(const char* op, Args args, HBRIDGEStatus* status, Body body, bool logReply = true) {
    // The transaction spans the rule lookup, the model's answer and the log line, and ends when
    // the function returns.
    Txn t;
    Answer a;
    // A matching rule replaces the body altogether: the model is not asked and its state does not
    // change. The rule is looked up with the arguments as logged, before any reply is added to
    // them.
    if (auto f = TakeFault(t, op, args)) a = FaultAnswer(*f);
    else a = body(t);
    // A failed status drops the data, so a caller never gets a buffer along with an error.
    if (a.status != 0) a.data.reset();
    if (a.data && logReply) args.emplace_back("reply", Hex(*a.data));
    Log(op, std::move(args), a.status);
    // The status pointer is optional. The caller needs it to tell a failure from a forced
    // "noreply", since both return null but the latter has status 0.
    if (status) *status = a.status;
    return a.data ? TheReplies().Hand(*a.data) : nullptr;
}

// A send: only the status comes back.
template <class Body>
HBRIDGEStatus Send(const char* op, Args args, Body body) {
    // Works as Fetch does, but data in the answer is ignored. A "noreply" or "reply" rule
    // therefore does not reach the model, and "noreply" comes back as status 0, which the caller
    // sees as success.
    Txn t;
    Answer a;
    if (auto f = TakeFault(t, op, args)) a = FaultAnswer(*f);
    else a = body(t);
    Log(op, std::move(args), a.status);
    return a.status;
}

}  // namespace

extern "C" {

// Not in the bound set: the tests' view of the reply count.
__attribute__((visibility("default"))) size_t HBRIDGEIOutstandingReplies(void) {
    return TheReplies().Outstanding();
}

void HBRIDGEIFreeGeneric(void* reply) {
    // Null is ignored and does not count as an unknown release.
    if (reply) TheReplies().Release(reply);
}

// ---- Raw requests -------------------------------------------------------------

static uint16_t RawCommand(const char* op, HBRIDGECommandBlock* request,
                           HBRIDGECommandBlock* response) {
    // A missing block returns 0 before anything else happens: no rule is looked up and no line is
    // logged.
    if (!request || !response) return 0;
    Txn t;
    HBRIDGECommandBlock req = *request;  // the blocks may be one and the same
    unsigned reqLen = req.requestLength;
    unsigned rspLen = req.responseLength;
    Args args;
    // A request needs at least its netfn/LUN byte and its command byte, and the reply area needs
    // room for netfn/LUN, command and completion code. The upper bounds keep the copies below
    // inside the block.
    bool wellFormed = reqLen >= 2 && reqLen <= HBRIDGE_COMMAND_DATA_LEN &&
                      rspLen >= 3 && rspLen <= HBRIDGE_COMMAND_DATA_LEN;
    // The first byte carries the netfn in its upper six bits and the LUN in the lower two: 0x18 is
    // netfn 0x06 with LUN 0.
    unsigned netfn = req.data[0] >> 2, cmd = req.data[1];
    Bytes data;
    if (wellFormed) data = Copy(req.data + 2, reqLen - 2);
    args = {{"type", H32(req.requestType)}, {"rsSA", H8(req.responderAddress)}, {"netfn", H8(netfn)},
            {"cmd", H8(cmd)}, {"reqlen", H32(reqLen)}, {"rsplen", H32(rspLen)}};
    if (wellFormed) {
        Args view = RawLogArgs(netfn, cmd, data);
        args.insert(args.end(), view.begin(), view.end());
    }
    // Refused requests are logged as 0xFFFF but do not reach the rules or the model, and the
    // response block is left as the caller had it.
    if (!wellFormed || req.requestType != HBRIDGE_REQUEST_TYPE_RAW) {
        Log(op, args, 0xFFFF);
        return 0;
    }
    // From here on just the copy in req may be read: when both blocks are the same one, this
    // clears the request too. The paths below then set no more than the fields they need.
    std::memset(response, 0, sizeof *response);
    std::optional<Fault> fault = TakeFault(t, op, args);
    if (fault && fault->kind == "noreply") {
        Log(op, args, 0xFFFF);
        return 0;
    }
    if (fault && fault->kind == "timeout") {
        // The call itself returns 1 and the timeout is reported in the block. HBRIDGECommandRetry
        // looks for this very pair.
        response->driverStatus = 3;
        Log(op, args, 3);
        return 1;
    }
    if (fault && (fault->kind == "drvstatus" || fault->kind == "rspstatus" || fault->kind == "status")) {
        // "drvstatus" lands in the driver's field, while "rspstatus" and "status" land in the
        // response's field. In both cases no data is returned and the model is not asked.
        if (fault->kind == "drvstatus") response->driverStatus = fault->value;
        else response->responseStatus = fault->value;
        Log(op, args, fault->value);
        return 1;
    }
    RawAnswer ans;
    // This check comes after the rules that force a status but before those that shape a reply, so
    // a "cc" or "reply" rule cannot make an absent address answer.
    if (req.responderAddress != HBRIDGE_RESPONDER_BMC) {
        response->driverStatus = 3;  // nobody at that address
        Log(op, args, 3);
        return 1;
    }
    // "cc" and "reply" stand in for the model. With "short" and "long" the model still handles the
    // request, including any change it makes, and just the reply's length is altered further down.
    if (fault && fault->kind == "cc") ans.completion = static_cast<uint8_t>(fault->value);
    else if (fault && fault->kind == "reply") ans.data = fault->bytes;
    else ans = HandleRaw(t, netfn, cmd, data);
    // A reply carries the request's netfn plus one and the same LUN: request byte 0x18 is answered
    // with 0x1C, since (6 + 1) << 2 is 28.
    Bytes out{static_cast<uint8_t>(((netfn + 1) << 2) | (req.data[0] & 3)), static_cast<uint8_t>(cmd),
              ans.completion};
    // With a completion code other than 0 the reply is the three header bytes alone.
    if (ans.completion == 0) out.insert(out.end(), ans.data.begin(), ans.data.end());
    // The caller's announced room cuts the reply without an error: 18 bytes with room for 10
    // return the first 10.
    size_t n = std::min<size_t>(out.size(), rspLen);
    // The three header bytes are never cut, so a "short" rule has no effect on a reply without
    // data.
    if (fault && fault->kind == "short" && n > 3) n -= 1;
    // One byte more than the reply should have: 18 bytes become 19, with a zero at the end. If the
    // reply was cut to the caller's room, the extra byte is the next real one. The result may
    // exceed the announced room by one but stays within the block.
    if (fault && fault->kind == "long" && n < HBRIDGE_COMMAND_DATA_LEN) {
        out.resize(std::max(out.size(), n + 1), 0);
        n += 1;
    }
    std::memcpy(response->data, out.data(), n);
    response->responseLength = static_cast<uint32_t>(n);
    response->requestType = req.requestType;
    response->responderAddress = req.responderAddress;
    args.emplace_back("cc", H8(ans.completion));
    // The reply is logged without its three header bytes, and only for commands whose replies may
    // appear in the log.
    if (RawReplyLoggable(netfn, cmd, data)) args.emplace_back("reply", Hex(out.data() + 3, n > 3 ? n - 3 : 0));
    // In the log a completion code is marked with 0x1000, so 0xC1 shows as 0x10c1 (4289 in
    // decimal) and cannot be mistaken for a driver status such as 3. The caller finds the code in
    // the third data byte, and the return value is still 1.
    Log(op, args, ans.completion ? (0x1000u | ans.completion) : 0u);
    return 1;
}

uint16_t HBRIDGECommand(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response) {
    return RawCommand("HBRIDGECommand", request, response);
}

uint16_t HBRIDGECommandRetry(HBRIDGECommandBlock* request, HBRIDGECommandBlock* response,
                             uint32_t retries) {
    uint16_t r = 0;
    // Counts the first try as well, so retries = 2 means up to three requests. The limit of 8
    // holds however large the caller's number is. Tries are logged one by one.
    for (uint32_t i = 0; i <= retries && i < 8; ++i) {
        r = RawCommand("HBRIDGECommandRetry", request, response);
        // Only a timeout is worth another try. The return value is tested first because it is 0
        // when response is null, which must not be read through.
        if (r != 1 || response->driverStatus != 3) break;
    }
    return r;
}

// ---- Controller identity ----------------------------------------------------

uint32_t HBRIDGEGetBMCSlaveAddress(void) {
    Txn t;
    // No fault rule is looked up for this call, and the log line reports status 0.
    unsigned a = SlaveAddress(t);
    Log("HBRIDGEGetBMCSlaveAddress", {{"reply", H8(a)}}, 0);
    return a;
}

uint32_t HBRIDGEGetIPMIVersion(void) {
    Txn t;
    unsigned v = t.ipmi().GetOr("bmc.ipmiversion", {0x02})[0];
    Log("HBRIDGEGetIPMIVersion", {{"reply", H8(v)}}, 0);
    return v;
}

// Parameters left unnamed, here and in the calls below, are neither logged nor passed to the
// model.
uint8_t* HBRIDGEGetDeviceID(uint8_t slaveAddress, uint8_t channel, HBRIDGEStatus* status, uint32_t) {
    // The body may capture the arguments by reference because Fetch runs it before returning and
    // keeps no copy.
    return Fetch("HBRIDGEGetDeviceID", {{"slave", H8(slaveAddress)}, {"channel", H8(channel)}}, status,
                 [&](Txn& t) { return GetDeviceId(t, slaveAddress, channel); });
}

uint8_t* HBRIDGEGetSystemGUID(uint8_t, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetSystemGUID", {}, status,
                 [&](Txn& t) { return GetFixed(t, "bmc.guid", HBRIDGE_GUID_LEN); });
}

uint8_t* HBRIDGEGetWatchdogTimer(uint8_t, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetWatchdogTimer", {}, status,
                 [&](Txn& t) { return GetFixed(t, "bmc.watchdog", HBRIDGE_WATCHDOG_LEN); });
}

// The channel is logged but not passed to the model, so a sensor reads the same on whichever
// channel it is asked for.
uint8_t* HBRIDGEGetSensorReading(uint8_t slaveAddress, uint8_t channel, uint8_t sensor,
                                 HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetSensorReading",
                 {{"slave", H8(slaveAddress)}, {"channel", H8(channel)}, {"sensor", H8(sensor)}}, status,
                 [&](Txn& t) { return GetSensorReading(t, slaveAddress, sensor); });
}

HBRIDGEStatus HBRIDGEResetToDefaultConfig(uint8_t, uint32_t) {
    // The simulated controller refuses this command, so its state is never reset through here. A
    // fault rule can still force another status.
    return Send("HBRIDGEResetToDefaultConfig", {}, [](Txn&) { return Cc(cc::kInvalidCommand); });
}

// ---- Chassis and FRU ----------------------------------------------------------

HBRIDGEStatus HBRIDGEChassisControl(uint8_t, uint8_t control, uint32_t) {
    return Send("HBRIDGEChassisControl", {{"control", H8(control)}},
                [&](Txn& t) { return ChassisControl(t, control); });
}

uint8_t* HBRIDGEGetChassisStatus(uint8_t, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetChassisStatus", {}, status,
                 [&](Txn& t) { return GetFixed(t, "chassis.status", HBRIDGE_CHASSIS_STATUS_LEN); });
}

// The channel and the record id appear in the log only; the model chooses by address, device and
// area.
uint8_t* HBRIDGEReadFRUData(uint8_t slaveAddress, uint8_t channel, uint8_t fruDevice, uint8_t areaType,
                            uint8_t recordId, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEReadFRUData",
                 {{"slave", H8(slaveAddress)}, {"channel", H8(channel)}, {"device", H8(fruDevice)},
                  {"area", H8(areaType)}, {"record", H8(recordId)}},
                 status, [&](Txn& t) { return ReadFru(t, slaveAddress, fruDevice, areaType); });
}

// ---- SDR and SEL caches -------------------------------------------------------

uint32_t HBRIDGESDRCacheAttach(void) {
    Txn t;
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    // A rule fails the load: its status, and the cache stays detached.
    if (auto f = TakeFault(t, "HBRIDGESDRCacheAttach", {})) {
        // An attach must not look successful when a rule matched. A "timeout" gives 3, but
        // "noreply" has status 0 and is turned into 1. Records loaded by an earlier attach are
        // kept, since the cache is not touched on this path.
        const uint32_t status = FaultAnswer(*f).status != 0 ? FaultAnswer(*f).status : 1;
        Log("HBRIDGESDRCacheAttach", {{"records", "0"}}, status);
        return status;
    }
    // A second attach keeps the records of the first. Changes in the model become visible after a
    // detach and a new attach.
    if (!c.sdrAttached) {
        c.sdr = SdrRecords(t);
        c.sdrAttached = true;
    }
    Log("HBRIDGESDRCacheAttach", {{"records", std::to_string(c.sdr.size())}}, 0);
    return 0;
}

// Drops the records and with them the memory behind pointers that HBRIDGEGetSDR returned, so
// callers must be done with those before they detach.
uint32_t HBRIDGESDRCacheDetach(void) {
    Caches& c = TheCaches();
    {
        std::lock_guard<std::mutex> g(c.mu);
        c.sdr.clear();
        c.sdrAttached = false;
    }
    Log("HBRIDGESDRCacheDetach", {}, 0);
    return 0;
}

uint8_t* HBRIDGEGetSDRHandleList(void) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    // The flag is tested first, so a detached cache does not look up a rule.
    if (!c.sdrAttached || Faulted("HBRIDGEGetSDRHandleList", {})) {
        Log("HBRIDGEGetSDRHandleList", {{"attached", "0"}}, 0xFFFF);
        return nullptr;
    }
    uint32_t n = static_cast<uint32_t>(c.sdr.size());
    // The list starts with the count as four bytes, lowest first, followed by two bytes per
    // record. 300 records (0x12C) start with 2c 01 00 00 and make 604 bytes in all.
    Bytes list{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
               static_cast<uint8_t>(n >> 24)};
    for (const Bytes& r : c.sdr) {
        // A record too short to hold a handle still takes its two bytes, as zeros, so the count
        // and the length of the list agree.
        list.push_back(r.size() > 0 ? r[0] : 0);
        list.push_back(r.size() > 1 ? r[1] : 0);
    }
    Log("HBRIDGEGetSDRHandleList", {{"count", std::to_string(n)}}, 0);
    return TheReplies().Hand(list);
}

uint8_t* HBRIDGEGetSDR(uint16_t recordHandle) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    // The rule is looked up once, before the search, so it applies to unknown handles as well.
    bool faulted = Faulted("HBRIDGEGetSDR", {{"handle", H16(recordHandle)}});
    for (Bytes& r : c.sdr) {
        if (faulted) break;
        // The handle is the record's first two bytes, lowest first: 34 12 matches 0x1234. A
        // detached cache holds no records, so the loop finds nothing and the call returns null.
        if (r.size() >= 2 && (r[0] | (r[1] << 8)) == recordHandle) {
            Log("HBRIDGEGetSDR", {{"handle", H16(recordHandle)}}, 0);
            // This pointer is not counted as a reply. It is valid until the cache is detached, and
            // passing it to HBRIDGEIFreeGeneric merely raises the unknown count.
            return r.data();  // owned by the cache
        }
    }
    Log("HBRIDGEGetSDR", {{"handle", H16(recordHandle)}}, 0xFFFF);
    return nullptr;
}

uint32_t HBRIDGEGetNumSDREntries(void) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    // A detached cache reports 0, the same as an empty one; the log line tells the two apart.
    uint32_t n = c.sdrAttached ? static_cast<uint32_t>(c.sdr.size()) : 0;
    Log("HBRIDGEGetNumSDREntries", {{"attached", c.sdrAttached ? "1" : "0"}, {"count", std::to_string(n)}}, 0);
    return n;
}

uint8_t* HBRIDGEGetSDRByIndex(uint16_t index) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    Args args{{"index", H16(index)}};
    // Valid indexes run from 0 to size - 1. The tests run in this order so that a rule is looked
    // up only for a record that exists.
    if (!c.sdrAttached || index >= c.sdr.size() || Faulted("HBRIDGEGetSDRByIndex", args)) {
        Log("HBRIDGEGetSDRByIndex", args, 0xFFFF);
        return nullptr;
    }
    Log("HBRIDGEGetSDRByIndex", args, 0);
    Bytes rec = c.sdr[index];
    // The record is padded with zeros, or cut, to the fixed length, so the caller can read that
    // many bytes whatever the model stored. Unlike the pointer from HBRIDGEGetSDR, this is a copy
    // that the caller must release.
    rec.resize(HBRIDGE_SDR_RECORD_LEN, 0);
    return TheReplies().Hand(rec);
}

uint32_t HBRIDGESELCacheAttach(void) {
    Txn t;
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    // A rule fails the load: its status, and the cache stays detached.
    if (auto f = TakeFault(t, "HBRIDGESELCacheAttach", {})) {
        // As in the SDR attach, a rule whose status is 0 is reported as 1, so the caller never
        // takes a forced failure for a loaded cache.
        const uint32_t status = FaultAnswer(*f).status != 0 ? FaultAnswer(*f).status : 1;
        Log("HBRIDGESELCacheAttach", {{"records", "0"}}, status);
        return status;
    }
    // The event log is copied once. Entries the model adds or clears later do not show in the
    // calls that read by index until the cache is detached and attached again.
    if (!c.selAttached) {
        c.sel = SelRecords(t);
        c.selAttached = true;
    }
    Log("HBRIDGESELCacheAttach", {{"records", std::to_string(c.sel.size())}}, 0);
    return 0;
}

// Needed before an attach can load fresh records. Detaching a cache that is not attached does no
// harm and also returns 0.
uint32_t HBRIDGESELCacheDetach(void) {
    Caches& c = TheCaches();
    {
        std::lock_guard<std::mutex> g(c.mu);
        c.sel.clear();
        c.selAttached = false;
    }
    Log("HBRIDGESELCacheDetach", {}, 0);
    return 0;
}

uint32_t HBRIDGEGetNumSELEntries(void) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    uint32_t n = c.selAttached ? static_cast<uint32_t>(c.sel.size()) : 0;
    Log("HBRIDGEGetNumSELEntries", {{"attached", c.selAttached ? "1" : "0"}, {"count", std::to_string(n)}}, 0);
    return n;
}

uint8_t* HBRIDGEGetSELEntryByIndex(uint16_t index) {
    Caches& c = TheCaches();
    std::lock_guard<std::mutex> g(c.mu);
    Args args{{"index", H16(index)}};
    // With 5 entries, index 5 returns null, as does a detached cache or a matching rule. All three
    // are logged as 0xFFFF.
    if (!c.selAttached || index >= c.sel.size() || Faulted("HBRIDGEGetSELEntryByIndex", args)) {
        Log("HBRIDGEGetSELEntryByIndex", args, 0xFFFF);
        return nullptr;
    }
    Log("HBRIDGEGetSELEntryByIndex", args, 0);
    Bytes rec = c.sel[index];
    // Brings the copy to the fixed record length, so a shorter stored entry ends in zeros.
    rec.resize(HBRIDGE_SEL_RECORD_LEN, 0);
    return TheReplies().Hand(rec);
}

HBRIDGEStatus HBRIDGESetSELTime(uint8_t, uint32_t seconds, uint32_t) {
    return Send("HBRIDGESetSELTime", {{"time", H32(seconds)}}, [&](Txn& t) {
        SetSelTime(t, seconds);
        return Ok();
    });
}

uint8_t* HBRIDGEGetSELTime(uint8_t, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetSELTime", {}, status, [](Txn& t) {
        uint32_t s = SelTime(t);
        // The time is sent as four bytes, lowest first: 0x5F000001 becomes 01 00 00 5f.
        return Ok(Bytes{static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 16),
                        static_cast<uint8_t>(s >> 24)});
    });
}

// Reports through two ways at once. The return value is 1 only when a rule withholds the reply,
// and *status is then 0. Other failures return 0 and put their code in *status, so a caller has to
// check both.
uint32_t HBRIDGEClearSEL(uint8_t operation, HBRIDGEStatus* status) {
    Txn t;
    Args args{{"operation", H8(operation)}};
    Answer a;
    uint32_t result = 0;
    if (auto f = TakeFault(t, "HBRIDGEClearSEL", args)) {
        if (f->kind == "noreply") result = 1;
        else a = FaultAnswer(*f);
    } else if (operation == 0xAA) {
        // This empties the model's log, not the copy made by HBRIDGESELCacheAttach, which keeps
        // its entries until it is detached.
        ClearSel(t);
    } else if (operation != 0x00) {
        // Operation 0x00 passes both tests, changes nothing and succeeds; values other than 0x00
        // and 0xAA are refused.
        a = Cc(cc::kInvalidField);
    }
    // The log shows a withheld reply as 0xFFFF, although the caller's *status says 0.
    Log("HBRIDGEClearSEL", args, result ? 0xFFFF : a.status);
    if (status) *status = result ? 0 : a.status;
    return result;
}

// ---- Channels -----------------------------------------------------------------

uint8_t* HBRIDGEGetChannelInfo(uint8_t, uint8_t channel, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetChannelInfo", {{"channel", H8(channel)}}, status,
                 [&](Txn& t) { return GetChannelInfo(t, channel); });
}

uint8_t* HBRIDGEGetChannelAccessInfo(uint8_t, uint8_t channel, uint8_t accessType, HBRIDGEStatus* status,
                                     uint32_t) {
    return Fetch("HBRIDGEGetChannelAccessInfo", {{"channel", H8(channel)}, {"access", H8(accessType)}}, status,
                 [&](Txn& t) { return GetChannelAccess(t, channel, accessType); });
}

HBRIDGEStatus HBRIDGESetChannelAccessInfo(uint8_t, uint8_t channel, uint8_t accessByte, uint8_t privilegeByte,
                                          uint32_t) {
    return Send("HBRIDGESetChannelAccessInfo",
                {{"channel", H8(channel)}, {"access", H8(accessByte)}, {"privilege", H8(privilegeByte)}},
                [&](Txn& t) { return SetChannelAccess(t, channel, accessByte, privilegeByte); });
}

uint8_t* HBRIDGESetChannelSecurityKeys(uint8_t channel, uint8_t operation, uint8_t keyId, const uint8_t* key,
                                       uint8_t keyLength, HBRIDGEStatus* status, uint32_t) {
    // The key travels masked in the log, and a read's reply is not logged.
    Args args{{"channel", H8(channel)}, {"operation", H8(operation)}, {"keyid", H8(keyId)},
              {"length", H8(keyLength)}, {"key", key ? kivsim::Masked() : ""}};
    // Key bytes are taken over for operation 1 alone. For other operations k stays empty, but the
    // model still receives the length the caller gave.
    Bytes k = (operation == 1 && key) ? Copy(key, keyLength) : Bytes{};
    return Fetch("HBRIDGESetChannelSecurityKeys", std::move(args), status,
                 [&](Txn& t) { return ChannelKeys(t, channel, operation, keyId, k, keyLength); }, false);
}

// ---- Configuration parameters --------------------------------------------------

static Args ParamArgs(uint8_t channel, uint8_t parameter, uint8_t set, uint8_t block, uint8_t len) {
    // The arguments shared by the LAN, serial and SOL reads. The block selector is recorded here
    // but not passed to the model by those calls.
    return {{"channel", H8(channel)}, {"param", H8(parameter)}, {"set", H8(set)}, {"block", H8(block)},
            {"length", H8(len)}};
}

static Args SetParamArgs(uint8_t channel, uint8_t parameter, const uint8_t* data, uint8_t len) {
    // The data is logged in full as hex. With null data the text is empty while the length still
    // shows what the caller claimed.
    return {{"channel", H8(channel)}, {"param", H8(parameter)}, {"length", H8(len)},
            {"data", Hex(Copy(data, len))}};
}

uint8_t* HBRIDGEGetLANConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter, uint8_t setSelector,
                                             uint8_t blockSelector, HBRIDGEStatus* status, uint8_t replyLength,
                                             uint32_t) {
    // The name "lan" selects the parameter group in the model; the serial and SOL calls below
    // differ from this one in that name alone.
    return Fetch("HBRIDGEGetLANConfigurationParameter",
                 ParamArgs(channel, parameter, setSelector, blockSelector, replyLength), status,
                 [&](Txn& t) { return GetConfigParam(t, "lan", channel, parameter, setSelector, replyLength); });
}

HBRIDGEStatus HBRIDGESetLANConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                  const uint8_t* data, uint8_t dataLength, uint32_t) {
    return Send("HBRIDGESetLANConfigurationParameter", SetParamArgs(channel, parameter, data, dataLength),
                [&](Txn& t) { return SetConfigParam(t, "lan", channel, parameter, Copy(data, dataLength)); });
}

uint8_t* HBRIDGEGetSerialConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                uint8_t setSelector, uint8_t blockSelector,
                                                HBRIDGEStatus* status, uint8_t replyLength, uint32_t) {
    return Fetch("HBRIDGEGetSerialConfigurationParameter",
                 ParamArgs(channel, parameter, setSelector, blockSelector, replyLength), status,
                 [&](Txn& t) { return GetConfigParam(t, "serial", channel, parameter, setSelector, replyLength); });
}

HBRIDGEStatus HBRIDGESetSerialConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                     const uint8_t* data, uint8_t dataLength, uint32_t) {
    return Send("HBRIDGESetSerialConfigurationParameter", SetParamArgs(channel, parameter, data, dataLength),
                [&](Txn& t) { return SetConfigParam(t, "serial", channel, parameter, Copy(data, dataLength)); });
}

uint8_t* HBRIDGEGetSOLConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter, uint8_t setSelector,
                                             uint8_t blockSelector, HBRIDGEStatus* status, uint8_t replyLength,
                                             uint32_t) {
    return Fetch("HBRIDGEGetSOLConfigurationParameter",
                 ParamArgs(channel, parameter, setSelector, blockSelector, replyLength), status,
                 [&](Txn& t) { return GetConfigParam(t, "sol", channel, parameter, setSelector, replyLength); });
}

HBRIDGEStatus HBRIDGESetSOLConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                  const uint8_t* data, uint8_t dataLength, uint32_t) {
    return Send("HBRIDGESetSOLConfigurationParameter", SetParamArgs(channel, parameter, data, dataLength),
                [&](Txn& t) { return SetConfigParam(t, "sol", channel, parameter, Copy(data, dataLength)); });
}

// The Kiv keeps no OEM serial-over-LAN parameters.
uint8_t* HBRIDGEGetOEMSOLConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                uint8_t setSelector, uint8_t blockSelector,
                                                HBRIDGEStatus* status, uint8_t replyLength, uint32_t) {
    // A fault rule is still looked up first, so a test can force a reply here although the model
    // has none.
    return Fetch("HBRIDGEGetOEMSOLConfigurationParameter",
                 ParamArgs(channel, parameter, setSelector, blockSelector, replyLength), status,
                 [](Txn&) { return Cc(cc::kParamNotSupported); });
}

HBRIDGEStatus HBRIDGESetOEMSOLConfigurationParameter(uint8_t, uint8_t channel, uint8_t parameter,
                                                     const uint8_t* data, uint8_t dataLength, uint32_t) {
    return Send("HBRIDGESetOEMSOLConfigurationParameter", SetParamArgs(channel, parameter, data, dataLength),
                [](Txn&) { return Cc(cc::kParamNotSupported); });
}

uint8_t* HBRIDGEGetPEFConfiguration(uint8_t, uint8_t parameter, uint8_t setSelector, uint8_t blockSelector,
                                    HBRIDGEStatus* status, uint8_t replyLength, uint32_t) {
    // PEF parameters belong to no channel, so none is logged or passed on. The block selector is
    // logged only.
    return Fetch("HBRIDGEGetPEFConfiguration",
                 {{"param", H8(parameter)}, {"set", H8(setSelector)}, {"block", H8(blockSelector)},
                  {"length", H8(replyLength)}},
                 status, [&](Txn& t) { return GetPefParam(t, parameter, setSelector, replyLength); });
}

HBRIDGEStatus HBRIDGESetPEFConfiguration(uint8_t, uint8_t parameter, const uint8_t* data, uint8_t dataLength,
                                         uint32_t) {
    return Send("HBRIDGESetPEFConfiguration",
                {{"param", H8(parameter)}, {"length", H8(dataLength)}, {"data", Hex(Copy(data, dataLength))}},
                [&](Txn& t) { return SetPefParam(t, parameter, Copy(data, dataLength)); });
}

uint8_t* HBRIDGEGetPEFCapabilities(uint8_t, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetPEFCapabilities", {}, status,
                 [](Txn& t) { return GetFixed(t, "pef.caps", HBRIDGE_PEF_CAPS_LEN); });
}

uint8_t* HBRIDGEGetSystemInfoParameter(uint8_t, uint8_t revisionOnly, uint8_t parameter, uint8_t setSelector,
                                       uint8_t blockSelector, uint8_t replyLength, HBRIDGEStatus* status,
                                       uint32_t) {
    return Fetch("HBRIDGEGetSystemInfoParameter",
                 {{"revonly", H8(revisionOnly)}, {"param", H8(parameter)}, {"set", H8(setSelector)},
                  {"block", H8(blockSelector)}, {"length", H8(replyLength)}},
                 status, [&](Txn& t) {
                     // Any revisionOnly value other than 0 counts as true. Unlike the LAN and PEF
                     // reads, this one also passes the block selector to the model.
                     return GetSysInfoParam(t, revisionOnly != 0, parameter, setSelector, blockSelector,
                                            replyLength);
                 });
}

// The length comes before the data pointer here, the other way round from the LAN, serial, SOL and
// PEF setters.
HBRIDGEStatus HBRIDGESetSystemInfoParameter(uint8_t, uint8_t parameter, uint8_t dataLength, const uint8_t* data,
                                            uint32_t) {
    return Send("HBRIDGESetSystemInfoParameter",
                {{"param", H8(parameter)}, {"length", H8(dataLength)}, {"data", Hex(Copy(data, dataLength))}},
                [&](Txn& t) { return SetSysInfoParam(t, parameter, Copy(data, dataLength)); });
}

// ---- Users and sessions ----------------------------------------------------------

uint8_t* HBRIDGEGetUserName(uint8_t, uint8_t userId, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetUserName", {{"user", H8(userId)}}, status,
                 [&](Txn& t) { return GetUserName(t, userId); });
}

HBRIDGEStatus HBRIDGESetUserName(uint8_t, uint8_t userId, const uint8_t* name16, uint32_t) {
    // Exactly 16 bytes are read, without looking for an end of string, so a shorter name must be
    // padded by the caller.
    Bytes name = Copy(name16, 16);
    // The null test sits inside the body so that a call without a name still looks up its fault
    // rule and is logged, with an empty name.
    return Send("HBRIDGESetUserName", {{"user", H8(userId)}, {"name", Hex(name)}},
                [&](Txn& t) { return name16 ? SetUserName(t, userId, name) : Cc(cc::kRequestLength); });
}

HBRIDGEStatus HBRIDGESetUserPassword(uint8_t, uint8_t userIdByte, uint8_t operation, uint8_t passwordLength,
                                     const uint8_t* password, uint32_t) {
    // The copy goes to the model alone. The log gets the length and a mask, or an empty text when
    // the pointer is null, so it still shows whether a password was passed.
    Bytes pw = Copy(password, passwordLength);
    return Send("HBRIDGESetUserPassword",
                {{"user", H8(userIdByte)}, {"operation", H8(operation)}, {"length", H8(passwordLength)},
                 {"password", password ? kivsim::Masked() : ""}},
                [&](Txn& t) { return SetUserPassword(t, userIdByte, operation, pw); });
}

uint8_t* HBRIDGEGetUserAccessInfo(uint8_t, uint8_t channel, uint8_t userId, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetUserAccessInfo", {{"channel", H8(channel)}, {"user", H8(userId)}}, status,
                 [&](Txn& t) { return GetUserAccess(t, channel, userId); });
}

HBRIDGEStatus HBRIDGESetUserAccessInfo(uint8_t, uint8_t requestByte1, uint8_t userId, uint8_t userLimits,
                                       uint32_t) {
    return Send("HBRIDGESetUserAccessInfo",
                {{"byte1", H8(requestByte1)}, {"user", H8(userId)}, {"limits", H8(userLimits)}},
                [&](Txn& t) { return SetUserAccess(t, requestByte1, userId, userLimits); });
}

uint8_t* HBRIDGEGetUserPayloadAccessData(uint8_t channel, uint8_t userId, HBRIDGEStatus* status, uint32_t) {
    return Fetch("HBRIDGEGetUserPayloadAccessData", {{"channel", H8(channel)}, {"user", H8(userId)}}, status,
                 [&](Txn& t) { return GetUserPayload(t, channel, userId); });
}

HBRIDGEStatus HBRIDGESetUserPayloadAccessData(uint8_t channel, uint8_t opUserId, const uint8_t* enables4,
                                              uint32_t) {
    // Four bytes are read when the pointer is not null; a null pointer reaches the model as an
    // empty list.
    Bytes en = Copy(enables4, 4);
    return Send("HBRIDGESetUserPayloadAccessData",
                {{"channel", H8(channel)}, {"opuser", H8(opUserId)}, {"enables", Hex(en)}},
                [&](Txn& t) { return SetUserPayload(t, channel, opUserId, en); });
}

uint8_t* HBRIDGEGetSessionInfo(uint8_t, uint8_t sessionIndex, uint8_t additionalLength, const uint8_t*,
                               HBRIDGEStatus* status, uint8_t replyLength, uint32_t) {
    // The additional request data is not used; the log keeps only the length the caller gave for
    // it.
    return Fetch("HBRIDGEGetSessionInfo",
                 {{"index", H8(sessionIndex)}, {"addlen", H8(additionalLength)}, {"length", H8(replyLength)}},
                 status, [&](Txn& t) { return GetSessionInfo(t, sessionIndex, replyLength); });
}

// ---- Alerts -----------------------------------------------------------------------

HBRIDGEStatus HBRIDGEAlertImmediate(uint8_t channel, uint8_t destinationSelector, uint8_t stringSelector,
                                    uint8_t* out, uint32_t) {
    return Send("HBRIDGEAlertImmediate",
                {{"channel", H8(channel)}, {"destination", H8(destinationSelector)},
                 {"string", H8(stringSelector)}},
                [&](Txn& t) {
                    // The output byte is cleared only when the model is asked. When a fault rule
                    // answers, it keeps the caller's value.
                    if (out) *out = 0;
                    return AlertImmediate(t, channel, destinationSelector, stringSelector);
                });
}

// ---- Extended configuration -----------------------------------------------------

static bool IanaOk(const uint8_t* iana3) {
    // A null pointer fails the test, so both callers answer it with an invalid field code instead
    // of reading through it.
    return iana3 && std::memcmp(iana3, kKivIana, 3) == 0;
}

uint8_t* HBRIDGEGetKIVExtendedConfigParameter(uint8_t, uint8_t responderAddress, uint8_t channel,
                                              uint8_t netFnLun, const uint8_t* iana3, uint8_t reservation,
                                              uint8_t token, uint8_t index, uint16_t offset, uint8_t bytesToRead,
                                              HBRIDGEStatus* status, uint32_t) {
    Args args{{"rsSA", H8(responderAddress)}, {"channel", H8(channel)}, {"netfn", H8(netFnLun)},
              {"iana", iana3 ? Hex(iana3, 3) : ""}, {"reservation", H8(reservation)}, {"token", H8(token)},
              {"index", H8(index)}, {"offset", H16(offset)}, {"count", H8(bytesToRead)}};
    // The steps of Fetch are spelled out here because three kinds of rule have to alter the
    // model's real reply, which Fetch would replace.
    Txn t;
    Answer a;
    auto fault = TakeFault(t, "HBRIDGEGetKIVExtendedConfigParameter", args);
    // These three kinds fall through to the model. The others answer at once, even for arguments
    // that the next test would refuse.
    if (fault && fault->kind != "short" && fault->kind != "long" && fault->kind != "zerohead") {
        a = FaultAnswer(*fault);
    } else if (netFnLun != 0xB8 || !IanaOk(iana3) || channel != 0) {
        // The byte 0xB8 is netfn 0x2E with LUN 0, since 0xB8 >> 2 is 0x2E. A call with another
        // netfn, LUN, IANA number or channel does not reach the record.
        a = Cc(cc::kInvalidField);
    } else {
        a = ExtCfgRead(t, token, index, offset, bytesToRead);
        if (a.data && fault) {
            // A malformed chunk: the count byte and the bytes disagree with the request.
            Bytes& d = *a.data;
            if (fault->kind == "zerohead") {
                // Clears the byte at offset 5 of the record, if this chunk holds it. Data starts
                // after the count byte, so a chunk of 16 from offset 0 has it at d[6], and a chunk
                // of 2 from offset 4 has it at d[2]. A chunk from offset 16 is left unchanged.
                if (offset <= 5 && offset + d[0] > 5) d[1 + 5 - offset] = 0;
            } else if (fault->kind == "short" && d[0] > 0) {
                // Byte and count go down together: a chunk of 16 becomes a consistent chunk of 15,
                // one less than was asked for. A count of 0 is left alone, as it could not go
                // lower.
                d.pop_back();
                d[0] = static_cast<uint8_t>(d[0] - 1);
            } else if (fault->kind == "long") {
                // The opposite case: a chunk of 16 becomes one of 17 that ends in a zero byte.
                d.push_back(0);
                d[0] = static_cast<uint8_t>(d[0] + 1);
            }
        }
    }
    if (a.status != 0) a.data.reset();
    // An empty reply (reply= with no bytes) is handed out as the other
    // fetches hand theirs: one zero byte, which reads as a count of 0.
    if (a.data) args.emplace_back("replycount", a.data->empty() ? H8(0) : H8((*a.data)[0]));
    // The log holds the reply's count byte but not its content.
    Log("HBRIDGEGetKIVExtendedConfigParameter", std::move(args), a.status);
    if (status) *status = a.status;
    return a.data ? TheReplies().Hand(*a.data) : nullptr;
}

HBRIDGEStatus HBRIDGESetKIVExtendedConfigParameter(uint8_t, uint8_t channel, uint8_t netFnLun,
                                                   uint8_t responderAddress, const uint8_t* iana3,
                                                   uint8_t reservation, uint8_t token, uint8_t index,
                                                   uint16_t offset, uint16_t frameLength, uint16_t* written,
                                                   uint8_t, const uint8_t* frame, uint32_t) {
    // One copy serves both the log text and the model. A null frame becomes an empty one here and
    // is refused in the body below.
    Bytes f = Copy(frame, frameLength);
    Args args{{"rsSA", H8(responderAddress)}, {"channel", H8(channel)}, {"netfn", H8(netFnLun)},
              {"iana", iana3 ? Hex(iana3, 3) : ""}, {"reservation", H8(reservation)}, {"token", H8(token)},
              {"index", H8(index)}, {"offset", H16(offset)}, {"length", H16(frameLength)},
              {"frame", ExtCfgFrameForLog(token, f)}};
    return Send("HBRIDGESetKIVExtendedConfigParameter", std::move(args), [&](Txn& t) {
        if (netFnLun != 0xB8 || !IanaOk(iana3) || channel != 0 || !frame) return Cc(cc::kInvalidField);
        Answer a = ExtCfgWrite(t, token, index, offset, f);
        // Set only when the model accepted the frame, and then to the full length, as there are no
        // partial writes. After a refusal or a forced answer the caller's value is unchanged, even
        // if that answer has status 0.
        if (written && a.status == 0) *written = frameLength;
        return a;
    });
}

}  // extern "C"
