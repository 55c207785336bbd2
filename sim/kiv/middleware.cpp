/*
 * Carries command lines and files over single requests that each hold a piece. HandleMiddleware
 * picks Text, ReplyText or File by the first byte and holds the lock of the shared Sessions
 * meanwhile, so these take no lock themselves. Text opens a command, fills it and runs it once
 * complete; ReplyText then answers polls, hands out the reply and drops the command at its end.
 * File keeps an upload in memory until its end phase stores it. The two log functions tell which
 * parts of this traffic may be logged.
 */
#include "middleware.hpp"

#include <map>
#include <mutex>

#include "fwcmd.hpp"

namespace kivsim::kiv {

namespace {

enum : uint8_t { kOpText = 0, kOpReply = 1, kOpFile = 2, kOpQuery = 3 };
// These stand in the first byte of an answer whose completion code is 0. A request too short for
// its header gets completion code 0xC7 instead.
constexpr uint8_t kAccepted = 0x00, kInProgress = 0x7E, kRefused = 0x01;
// Text and reply requests hold op, count (2 bytes), offset (2) and id; file requests hold op, id,
// type with phase, count (2) and offset (2).
constexpr size_t kTextHeader = 6, kFileHeader = 7;
constexpr size_t kMaxText = 0xFFFF;

struct Command {
    size_t expected = 0;
    std::string text;
    size_t received = 0;
    bool done = false;
    std::string reply;
    // How many more polls get kInProgress after the command has run.
    unsigned busyPolls = 0;
};

struct Transfer {
    uint8_t type = 0;
    // The bytes uploaded so far, or the copy a download is served from.
    Bytes data;
};

// What the middleware holds between the messages of one exchange.
struct Sessions {
    std::mutex mu;
    std::map<uint8_t, Command> commands;
    std::map<uint8_t, Transfer> transfers;
    uint8_t next = 0;
    // Commands and transfers draw on one range of ids. 0 is passed over because Text takes it as a
    // request to open a command.
    uint8_t NewId() {
        do ++next;
        while (next == 0 || commands.count(next) || transfers.count(next));
        return next;
    }
};

Sessions& TheSessions() {
    static Sessions s;
    return s;
}

unsigned Le16(const Bytes& b, size_t at) { return at + 1 < b.size() ? b[at] | (b[at + 1] << 8) : 0; }
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

RawAnswer Reply(Bytes data) { return {0, std::move(data)}; }
RawAnswer Status(uint8_t s) { return {0, Bytes{s, 0, 0, 0, 0, 0, 0}}; }

std::string FileKey(uint8_t type) { return "file." + std::to_string(type); }

// The command runs to its end within this call; the delay only makes later polls look busy. The
// reply is cut to 65535 bytes because a poll gives its length in 16 bits.
void Run(Txn& t, Command& c) {
    FwReply r = RunFirmwareCommand(t, c.text);
    c.reply = r.text.size() > kMaxText ? r.text.substr(0, kMaxText) : r.text;
    c.done = true;
    c.busyPolls = t.area(AreaId::Middleware).GetOr("delay", {0})[0];
}

RawAnswer Text(Txn& t, Sessions& s, const Bytes& req) {
    if (req.size() < kTextHeader) return {0xC7, {}};
    const uint8_t id = req[5];
    if (id == 0) {  // open
        Command c;
        c.expected = Le16(req, 1);
        // The text gets its full length at once, so that a chunk can be written at its offset
        // whatever came before it.
        c.text.assign(c.expected, '\0');
        uint8_t newId = s.NewId();
        // No chunk follows an empty command, so it has to run here.
        if (c.expected == 0) Run(t, c);
        s.commands[newId] = std::move(c);
        return Reply({kAccepted, 0, 0, 0, 0, newId});
    }
    auto it = s.commands.find(id);
    if (it == s.commands.end()) return Status(kRefused);
    Command& c = it->second;
    const size_t n = Le16(req, 1), offset = Le16(req, 3);
    // A chunk must be as long as it says and end within the opened length, so the replace below
    // never grows the text. The done test keeps a command from running twice.
    if (req.size() != kTextHeader + n || offset + n > c.expected || c.done) return Status(kRefused);
    c.text.replace(offset, n, reinterpret_cast<const char*>(req.data() + kTextHeader), n);
    c.received += n;
    if (c.received >= c.expected) Run(t, c);
    return Status(kAccepted);
}

RawAnswer ReplyText(Sessions& s, const Bytes& req) {
    if (req.size() < kTextHeader) return {0xC7, {}};
    auto it = s.commands.find(req[5]);
    if (it == s.commands.end()) return Status(kRefused);
    Command& c = it->second;
    const size_t n = Le16(req, 1), offset = Le16(req, 3);
    if (n == 0 && offset == 0) {  // poll
        // With a delay of 2, the first two polls after the run get kInProgress and the third gets
        // the length.
        if (!c.done || c.busyPolls > 0) {
            if (c.done) --c.busyPolls;
            return Reply({kInProgress, 0, 0, 0, 0, 0});
        }
        Bytes r{kAccepted};
        Put16(r, static_cast<unsigned>(c.reply.size()));
        r.insert(r.end(), {0, 0, 0});
        return Reply(r);
    }
    if (!c.done || offset > c.reply.size()) return Status(kRefused);
    // The request's header is echoed, so bytes 1 and 2 still hold the count asked for when fewer
    // bytes follow.
    Bytes r(req.begin(), req.begin() + kTextHeader);
    r[0] = kAccepted;
    size_t take = std::min(n, c.reply.size() - offset);
    r.insert(r.end(), c.reply.begin() + offset, c.reply.begin() + offset + take);
    // The reply lives in the erased entry, so its bytes have to be copied out before this.
    if (offset + take >= c.reply.size()) s.commands.erase(it);  // all of it fetched
    return Reply(r);
}

RawAnswer File(Txn& t, Sessions& s, const Bytes& req) {
    if (req.size() < kFileHeader) return {0xC7, {}};
    // The third byte packs both: 0x2C is type 5, phase 4.
    const uint8_t id = req[1], type = req[2] >> 3, phase = req[2] & 7;
    const size_t n = Le16(req, 3), offset = Le16(req, 5);
    Area& a = t.area(AreaId::Middleware);
    if (phase == 0 || phase == 1) {
        Transfer tr;
        tr.type = type;
        if (phase == 0) {
            if (req.size() != kFileHeader + n) return Status(kRefused);
            tr.data.assign(req.begin() + kFileHeader, req.end());
        } else {
            // A download works on a copy, so a later upload of the same type does not change it. A
            // missing file gives an empty download, not a refusal.
            tr.data = a.GetOr(FileKey(type), {});
        }
        uint8_t newId = s.NewId();
        Bytes r{kAccepted, newId, 0};
        Put16(r, static_cast<unsigned>(tr.data.size()));
        r.insert(r.end(), {0, 0});
        s.transfers[newId] = std::move(tr);
        return Reply(r);
    }
    auto it = s.transfers.find(id);
    if (it == s.transfers.end() || it->second.type != type) return Status(kRefused);
    Transfer& tr = it->second;
    switch (phase) {
        case 4:  // upload chunk
            if (req.size() != kFileHeader + n || offset + n > kMaxText) return Status(kRefused);
            // A chunk beyond the present end leaves a gap of zeros.
            if (tr.data.size() < offset + n) tr.data.resize(offset + n);
            std::copy(req.begin() + kFileHeader, req.end(), tr.data.begin() + static_cast<long>(offset));
            return Status(kAccepted);
        case 6:  // upload end: the final offset is the file's length
            if (offset > tr.data.size()) return Status(kRefused);
            tr.data.resize(offset);
            // The stored file is replaced only here, so an upload that never ends leaves the old
            // one as it was.
            a.Set(FileKey(type), tr.data);
            s.transfers.erase(it);
            return Status(kAccepted);
        case 5: {  // download chunk
            if (offset > tr.data.size()) return Status(kRefused);
            Bytes r(req.begin(), req.begin() + kFileHeader);
            r[0] = kAccepted;
            size_t take = std::min(n, tr.data.size() - offset);
            r.insert(r.end(), tr.data.begin() + static_cast<long>(offset),
                     tr.data.begin() + static_cast<long>(offset + take));
            return Reply(r);
        }
        case 7:
            // Nothing is stored: this closes a download or gives up an upload.
            s.transfers.erase(it);
            return Status(kAccepted);
        default: return Status(kRefused);
    }
}

}  // namespace

RawAnswer HandleMiddleware(Txn& t, const Bytes& req) {
    if (req.empty()) return {0xC7, {}};
    const bool answers = t.area(AreaId::Middleware).GetOr("answers", {0})[0] != 0;
    // The query comes before the switch is tested, so it is answered even when the middleware is
    // off.
    if (req[0] == kOpQuery) return Reply({kAccepted, static_cast<uint8_t>(answers ? 1 : 0)});
    if (!answers) return {0xC1, {}};
    Sessions& s = TheSessions();
    std::lock_guard<std::mutex> g(s.mu);
    switch (req[0]) {
        case kOpText: return Text(t, s, req);
        case kOpReply: return ReplyText(s, req);
        case kOpFile: return File(t, s, req);
        default: return {0xCC, {}};
    }
}

Args MiddlewareLogArgs(const Bytes& req) {
    size_t header = req.empty() ? 0 : (req[0] == kOpFile ? kFileHeader : req[0] == kOpQuery ? req.size() : kTextHeader);
    header = std::min(header, req.size());
    std::string data = Hex(req.data(), header);
    // Two stars stand for each hidden byte, so the length stays visible: a text request with 4
    // bytes of text shows 12 hex digits and 8 stars.
    if (req.size() > header) data += std::string((req.size() - header) * 2, '*');
    Args args{{"data", data}};
    if (!req.empty()) args.emplace_back("op", Hex(req.data(), 1));
    if (!req.empty() && req[0] == kOpFile && req.size() > 2) {
        args.emplace_back("filetype", Hex(Bytes{static_cast<uint8_t>(req[2] >> 3)}));
        args.emplace_back("phase", Hex(Bytes{static_cast<uint8_t>(req[2] & 7)}));
    }
    return args;
}

bool MiddlewareReplyLoggable(const Bytes& req) {
    // Too short for the count or phase read below, and too short to be answered with text or file
    // bytes.
    if (req.size() < 3) return true;
    if (req[0] == kOpReply) return Le16(req, 1) == 0;      // a poll, not a fetch
    if (req[0] == kOpFile) return (req[2] & 7) != 5;        // not a download chunk
    return true;
}

}  // namespace kivsim::kiv
