// libinstlayer stand-in: the data manager's client calls over the model of
// area vantor_dm. Every call is logged (face instlayer, the OID in hex) and
// answered first by the fault rules, matched on "oid": noreply gives none,
// reply=HEX those bytes as the object, list or text, status=HEX that status
// (none for the calls that hand back a block). Readiness asks are counted
// in the model (kivctl vantor dm ready after N; kivctl vantor dm asks).
// Listeners get the model's events on a thread of their own.
#pragma GCC visibility push(default)
#include "instlayer.h"
#pragma GCC visibility pop

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dmmodel.hpp"
#include "faults.hpp"
#include "simstate.hpp"

namespace {

namespace dm = vantorsim::dm;
using kivsim::kiv::Args;

// Logged when the model is not ready, and returned when a listener function is registered twice.
constexpr s32 kRefused = SM_STATUS_UNSUCCESSFUL;
// A framed reply is padded up to the size its own words give, up to this.
constexpr size_t kMaxFramed = 16u << 20;

// Copies len bytes into a block of at least room bytes. calloc zeroes the rest, which pads short
// replies and ends texts, and at least one byte is asked for, so null means that memory ran out.
// The block belongs to the caller, who gives it back through SMILFreeGeneric.
void* ToHeap(const void* data, size_t len, size_t room) {
    room = std::max(room, len);
    void* p = std::calloc(room != 0 ? room : 1, 1);
    if (p != nullptr && len != 0) std::memcpy(p, data, len);
    return p;
}

// memcpy is used because the address need not be aligned for a u32; the bytes are read in the
// host's order.
u32 Get32(const void* p) {
    u32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string Hex(u32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

std::optional<kivsim::kiv::Fault> TakeFault(std::string_view op, const Args& args) {
    kivsim::kiv::Txn txn;
    return kivsim::kiv::TakeFault(txn, op, args);
}

// Says how the caller will read the block, and so how far FaultBlock must pad a reply that is too
// short: an object starts with its size in bytes, a list with its number of entries, and a text
// ends with a zero byte.
enum class Frame { Object, List, Text };

// The fault rule's answer for a call handing back a block: whether one
// applied, and the block (none for noreply and status=).
bool FaultBlock(std::string_view op, const Args& args, Frame frame, void*& out, s32& status) {
    const auto fault = TakeFault(op, args);
    if (!fault) return false;
    // These values stand as they are for noreply: no block, yet status 0.
    out = nullptr;
    status = 0;
    if (fault->kind == "reply") {
        const dm::Bytes& b = fault->bytes;
        size_t room = b.size();
        if (frame == Frame::Object) {
            // At least one full word is given, so a caller can read the leading size or count even
            // from an empty reply.
            room = std::max<size_t>(room, 4);
            const size_t size = b.size() >= 4 ? Get32(b.data()) : 0;
            // A reply of 4 bytes that gives its size as 32 gets a 32-byte block with 28 zero bytes
            // at the end, so a caller trusting the size stays inside it. A size above the limit is
            // ignored and the reply keeps its own length.
            if (size <= kMaxFramed) room = std::max(room, size);
        } else if (frame == Frame::List) {
            room = std::max<size_t>(room, 4);
            const size_t count = b.size() >= 4 ? Get32(b.data()) : 0;
            // The count word is followed by 4 bytes per entry: a reply holding just the count 3
            // gets 4 + 4 * 3 = 16 bytes, its entries reading as 0. Dividing the limit by 4 bounds
            // the product.
            if (count <= kMaxFramed / 4) room = std::max(room, 4 + 4 * count);
        } else {
            room = b.size() + 1;
        }
        out = ToHeap(b.data(), b.size(), room);
    } else if (fault->kind == "status") {
        status = static_cast<s32>(fault->value);
    } else if (fault->kind != "noreply") {
        status = fault->kind == "timeout" ? SM_STATUS_TIMEOUT : SM_STATUS_GENERIC_FAILURE;
    }
    return true;
}

// The block is the count, then the OIDs: 5 and 9 become the words 2, 5, 9. With no OIDs it is a
// single 0 word, so an empty list differs from null, which stands for a failed call.
void* ListBlock(const std::vector<uint32_t>& oids) {
    std::vector<u32> list{static_cast<u32>(oids.size())};
    list.insert(list.end(), oids.begin(), oids.end());
    return ToHeap(list.data(), list.size() * sizeof(u32), 0);
}

// One list call: the model's answer unless a rule speaks first.
template <typename Fn>
void* ListCall(const char* op, const u32* pOID, Args args, Fn answer) {
    if (pOID == nullptr) return nullptr;
    // The OID goes to the front, ahead of a type or status filter, and must be there before
    // FaultBlock matches the rules on it.
    args.emplace(args.begin(), "oid", Hex(*pOID));
    void* out = nullptr;
    s32 status = 0;
    {
        // One lock covers both the rule and the model, so another process can't change the state
        // between them. It is released before the request is logged.
        kivsim::StateLock lock;
        if (!FaultBlock(op, args, Frame::List, out, status)) {
            const dm::Model m = dm::Load();
            if (!m.ready) status = kRefused;
            else if (dm::Find(m, *pOID) == nullptr) status = SM_STATUS_NOT_FOUND;
            else out = ListBlock(answer(m, *pOID));
        }
    }
    kivsim::LogRequest("instlayer", op, args, status);
    return out;
}

// ---- event listeners ----

struct Listener {
    SMILEventListenerFN pfn = nullptr;
    // A copy of the model's events from the time of registration; later changes to the model don't
    // reach this listener.
    std::vector<dm::Event> events;
    // Guards stop. pfn and events are set before the thread starts and not changed afterwards, so
    // they are read without it.
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
};

void Deliver(Listener* l) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    // SIGINT and SIGTERM are left to the program's own threads, so its handlers don't run on this
    // one.
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
    for (const dm::Event& e : l->events) {
        {
            std::unique_lock<std::mutex> g(l->mu);
            // Each delay counts from the end of the previous callback, not from registration. The
            // condition is tested before sleeping, so a stop set earlier is noticed at once, and a
            // stop during the wait ends the delivery without sending the event.
            if (l->cv.wait_for(g, std::chrono::milliseconds(e.delay), [l] { return l->stop; })) return;
        }
        std::vector<unsigned char> buf(SMIL_EVENT_HEADER_SIZE + e.body.size());
        // The size in the header covers header and body together.
        DataEventHeader h{static_cast<u32>(buf.size()), e.type, e.flags, 0, e.time};
        std::memcpy(buf.data(), &h, sizeof h);
        if (!e.body.empty()) std::memcpy(buf.data() + SMIL_EVENT_HEADER_SIZE, e.body.data(), e.body.size());
        // Called without holding mu, so StopListener can set stop while the callback runs. The
        // buffer lives just for this call; a listener that needs the data later must copy it.
        l->pfn(reinterpret_cast<const DataEventHeader*>(buf.data()));
    }
}

// Returns after the thread has ended, waiting for a running callback to finish. It must be called
// from another thread than the listener's own, since a thread cannot join itself.
void StopListener(Listener& l) {
    {
        std::lock_guard<std::mutex> g(l.mu);
        l.stop = true;
    }
    l.cv.notify_all();
    if (l.thread.joinable()) l.thread.join();
}

struct Listeners {
    std::mutex mu;
    std::vector<std::unique_ptr<Listener>> all;
    // Threads still running at exit are ended here, because destroying a std::thread that is still
    // joinable terminates the program.
    ~Listeners() {
        for (auto& l : all) StopListener(*l);
    }
};

Listeners& TheListeners() {
    static Listeners l;
    return l;
}

}  // namespace

// Deliver copies the header by sizeof but puts the body at SMIL_EVENT_HEADER_SIZE; the two must
// agree or header and body would overlap or leave a gap.
static_assert(sizeof(DataEventHeader) == SMIL_EVENT_HEADER_SIZE);

extern "C" {

booln SMILIsDataManagerReady(void) {
    bool ready = false;
    u32 asks = 0;
    {
        kivsim::StateLock lock;
        dm::Model m = dm::Load();
        ready = dm::AskReady(m);
        asks = m.asks;
        // The model is asked first, so a call that a rule answers still goes through AskReady and
        // is saved with the model. A rule of any kind means not ready.
        if (TakeFault("SMILIsDataManagerReady", {})) ready = false;
        dm::Save(m);
    }
    kivsim::LogRequest("instlayer", "SMILIsDataManagerReady",
                       {{"ask", std::to_string(asks)}, {"ready", ready ? "1" : "0"}}, 0);
    return ready ? TRUE : FALSE;
}

// Takes back the blocks made by ToHeap, and so has to stay paired with calloc there; null is
// allowed.
void SMILFreeGeneric(void* pData) { std::free(pData); }

// The word at offset is itself an offset, counted from the start of the object, to a zero-ended
// text. The result is a copy the caller frees, or null when any part lies outside the object.
astring* SMILDOGetByOffsetUTF8Str(const void* pObj, u32 offset) {
    if (pObj == nullptr) return nullptr;
    const auto* obj = static_cast<const char*>(pObj);
    const u32 size = Get32(obj);
    // offset > size is tested before the subtraction, which would otherwise wrap around. In an
    // object of 64 bytes, offset 60 leaves the 4 bytes needed and 61 leaves 3 and is refused.
    if (size < SMIL_OBJ_HEADER_SIZE || offset > size || size - offset < 4) return nullptr;
    const u32 at = Get32(obj + offset);
    if (at >= size) return nullptr;
    // The search stops at the object's end, so a text without its zero byte gives null instead of
    // running into other memory.
    const void* nul = std::memchr(obj + at, '\0', size - at);
    if (nul == nullptr) return nullptr;
    return static_cast<astring*>(ToHeap(obj + at, static_cast<const char*>(nul) - (obj + at) + 1, 0));
}

const void* SMILDOGetObjBody(const void* pObj, u32 flags) {
    (void)flags;
    // This points into the caller's object and is no copy: it must not be freed and is valid as
    // long as the object is.
    return pObj == nullptr ? nullptr : static_cast<const char*>(pObj) + SMIL_OBJ_HEADER_SIZE;
}

astring* SMILDOGetObjTimeUTF8Str(u32 timeLow, u32 timeHigh) {
    // The halves are joined as 64 bits: high 1 and low 0 give 4294967296.
    const u64 t = (static_cast<u64>(timeHigh) << 32) | timeLow;
    const time_t secs = t > static_cast<u64>(INT32_MAX) * 1000 ? static_cast<time_t>(INT32_MAX) : static_cast<time_t>(t);
    tm parts{};
    char text[64] = {};
    // The text is in UTC, so it doesn't depend on the host's time zone; a value that can't be
    // formatted is given as a plain number.
    if (gmtime_r(&secs, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(t));
    return static_cast<astring*>(ToHeap(text, std::strlen(text) + 1, 0));
}

void* SMILGetObjByOID(const u32* pOID) {
    if (pOID == nullptr) return nullptr;
    const Args args{{"oid", Hex(*pOID)}};
    void* out = nullptr;
    s32 status = 0;
    {
        kivsim::StateLock lock;
        if (!FaultBlock("SMILGetObjByOID", args, Frame::Object, out, status)) {
            const dm::Model m = dm::Load();
            // OID 0 is not looked up and ends as not found.
            const dm::Object* o = (m.ready && *pOID != 0) ? dm::Find(m, *pOID) : nullptr;
            if (!m.ready) status = kRefused;
            else if (o == nullptr) status = SM_STATUS_NOT_FOUND;
            else {
                const dm::Bytes image = dm::Image(*o);
                out = ToHeap(image.data(), image.size(), 0);
            }
        }
    }
    kivsim::LogRequest("instlayer", "SMILGetObjByOID", args, status);
    return out;
}

astring* SMILDOGetCreatorAliasNameByOID(const u32* pOID) {
    if (pOID == nullptr) return nullptr;
    const Args args{{"oid", Hex(*pOID)}};
    void* out = nullptr;
    s32 status = 0;
    {
        kivsim::StateLock lock;
        if (!FaultBlock("SMILDOGetCreatorAliasNameByOID", args, Frame::Text, out, status)) {
            const dm::Model m = dm::Load();
            const dm::Object* o = m.ready ? dm::Find(m, *pOID) : nullptr;
            // A model that is not ready also ends here, as o is null then; the caller gets null in
            // both cases.
            if (o == nullptr) status = SM_STATUS_NOT_FOUND;
            else out = ToHeap(o->alias.c_str(), o->alias.size() + 1, 0);
        }
    }
    kivsim::LogRequest("instlayer", "SMILDOGetCreatorAliasNameByOID", args, status);
    return static_cast<astring*>(out);
}

void* SMILListParentOID(const u32* pOID) {
    return ListCall("SMILListParentOID", pOID, {}, [](const dm::Model& m, u32 oid) { return dm::Parents(m, oid); });
}

void* SMILListChildOID(const u32* pOID) {
    return ListCall("SMILListChildOID", pOID, {}, [](const dm::Model& m, u32 oid) { return dm::AllChildren(m, oid); });
}

void* SMILListParentOIDByType(const u32* pOID, u16 objType) {
    return ListCall("SMILListParentOIDByType", pOID, {{"type", Hex(objType)}},
                    [objType](const dm::Model& m, u32 oid) { return dm::Ancestors(m, oid, objType); });
}

void* SMILListChildOIDByType(const u32* pOID, u16 objType) {
    return ListCall("SMILListChildOIDByType", pOID, {{"type", Hex(objType)}},
                    [objType](const dm::Model& m, u32 oid) { return dm::Descendants(m, oid, objType); });
}

void* SMILListChildOIDByStatus(const u32* pOID, u16 objType, u32 statusFilter, u32 reserved) {
    (void)reserved;
    return ListCall("SMILListChildOIDByStatus", pOID, {{"type", Hex(objType)}, {"status", Hex(statusFilter)}},
                    [objType](const dm::Model& m, u32 oid) { return dm::Descendants(m, oid, objType); });
}

// No populator stands behind the stand-in: every request is refused unless
// a rule answers (reply=HEX: success with those bytes).
s32 SMILPassThruObjByReq(const void* pReq, u32 reqSize, void* pOut, u32 outSize, u32* pOutSize) {
    // Set before anything else, so a refused request reports a length of 0.
    if (pOutSize != nullptr) *pOutSize = 0;
    // The first word of the request is taken as its OID for the rules and the log; a missing or
    // shorter request counts as OID 0.
    const Args args{{"oid", Hex(pReq != nullptr && reqSize >= 4 ? Get32(pReq) : 0)}, {"size", Hex(reqSize)}};
    s32 status = SM_STATUS_BAD_PARAMETER;
    {
        kivsim::StateLock lock;
        if (const auto fault = TakeFault("SMILPassThruObjByReq", args)) {
            status = fault->kind == "status" ? static_cast<s32>(fault->value) : SM_STATUS_SUCCESS;
            if (fault->kind == "reply" && pOutSize != nullptr) {
                // No more than outSize bytes are copied, but the full length is reported: a
                // 20-byte reply into an 8-byte buffer copies 8 and sets *pOutSize to 20, which
                // tells the caller that it was cut.
                const size_t n = std::min<size_t>(fault->bytes.size(), pOut != nullptr ? outSize : 0);
                if (n != 0) std::memcpy(pOut, fault->bytes.data(), n);
                *pOutSize = static_cast<u32>(fault->bytes.size());
            }
        }
    }
    kivsim::LogRequest("instlayer", "SMILPassThruObjByReq", args, status);
    return status;
}

// Nothing in the model changes. Without a rule the result is a bad-parameter status; a status rule
// gives its own value and a rule of another kind gives success.
s32 SMILSetObjByReq(const void* pReq, u32 reqSize) {
    const Args args{{"oid", Hex(pReq != nullptr && reqSize >= 4 ? Get32(pReq) : 0)}, {"size", Hex(reqSize)}};
    s32 status = SM_STATUS_BAD_PARAMETER;
    {
        kivsim::StateLock lock;
        if (const auto fault = TakeFault("SMILSetObjByReq", args))
            status = fault->kind == "status" ? static_cast<s32>(fault->value) : SM_STATUS_SUCCESS;
    }
    kivsim::LogRequest("instlayer", "SMILSetObjByReq", args, status);
    return status;
}

s32 SMILAddEventListener(SMILEventListenerFN pfn) {
    if (pfn == nullptr) return SM_STATUS_BAD_PARAMETER;
    auto l = std::make_unique<Listener>();
    l->pfn = pfn;
    s32 status = 0;
    {
        // This lock is released before the listeners' mutex is taken, so the two are not held
        // together here.
        kivsim::StateLock lock;
        if (const auto fault = TakeFault("SMILAddEventListener", {}))
            status = fault->kind == "status" ? static_cast<s32>(fault->value) : SM_STATUS_GENERIC_FAILURE;
        else l->events = dm::Load().events;
    }
    Listeners& all = TheListeners();
    // Held until the new entry is in the list, so two threads adding the same function can't both
    // pass the duplicate test.
    std::lock_guard<std::mutex> g(all.mu);
    if (status == 0) {
        for (const auto& other : all.all)
            if (other->pfn == pfn) status = kRefused;
    }
    kivsim::LogRequest("instlayer", "SMILAddEventListener", {{"events", std::to_string(l->events.size())}}, status);
    if (status != 0) return status;
    Listener* raw = l.get();
    // The thread starts last because it reads pfn and events without a lock. It keeps the raw
    // address, which stays valid when the unique_ptr moves into the list, since the Listener
    // itself doesn't move.
    raw->thread = std::thread(Deliver, raw);
    all.all.push_back(std::move(l));
    return 0;
}

s32 SMILRemoveEventListener(SMILEventListenerFN pfn) {
    Listeners& all = TheListeners();
    std::unique_ptr<Listener> gone;
    {
        std::lock_guard<std::mutex> g(all.mu);
        const auto it = std::find_if(all.all.begin(), all.all.end(), [pfn](const auto& l) { return l->pfn == pfn; });
        if (it != all.all.end()) {
            // The listener is taken out of the list under the lock but stopped after it is
            // released. Joining with the lock held would hang if the running callback were adding
            // or removing a listener, as that needs the same lock. Once this call returns, the
            // removed registration delivers no more events.
            gone = std::move(*it);
            all.all.erase(it);
        }
    }
    const s32 status = gone != nullptr ? 0 : SM_STATUS_NOT_FOUND;
    if (gone != nullptr) StopListener(*gone);
    kivsim::LogRequest("instlayer", "SMILRemoveEventListener", {}, status);
    return status;
}

}  // extern "C"
