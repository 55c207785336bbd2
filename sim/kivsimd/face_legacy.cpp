// kivsimd's legacy face: the older Kiv generations' message services.
//
//   --legacy-pipe PATH          the local controller service on a UNIX socket
//                               (the program's path: /var/run/kivsvc/.KivMessageHandlerService)
//   --legacy-tcp ADDR[:PORT]    the TCP message service with its CHAP-MD5 login
//                               (port 5869 when none is given; repeatable)
//   --legacy-xml-probe ADDR     a controller of the XML generation on ADDR:5869:
//                               answers the CHAP option with its banner
//
// Frames are decoded and built here with the simulation's own codec. Type 3
// reads and writes objects of area legacy; type 5 runs a text command
// (setoid writes the same store, scripted replies answer the rest). Every
// frame, login and probe goes to the request log (face legacy) in hex; the
// CHAP response is logged as ***.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "face.hpp"
#include "faults.hpp"
#include "legacy.hpp"
#include "legacy_cfg.hpp"
#include "legacy_files.hpp"
#include "listener.hpp"
#include "simstate.hpp"

namespace {

namespace kiv = kivsim::kiv;
using kiv::Bytes;

// Simulates a controller's message service on a UNIX socket and on TCP, plus a probe port that
// sends a banner. Option collects listeners, Start opens them and hands them to the acceptor, and
// ConnThread picks the routine for the connection's kind. A frame is read whole, decoded, matched
// against the fault rules, answered from the state inside a transaction, logged and then sent.
// Type 7 frames on the UNIX socket take their own path, which keeps a file transfer's progress for
// the connection. TCP serves one frame after a successful login; the UNIX socket serves many.
constexpr int kDefaultPort = 5869;
// Budget for one whole ReadExact call, so it also limits how long a connection may sit idle
// between messages.
constexpr int kIoTimeoutMs = 30000;
// The largest size a frame's 16-bit length field can express; ServePipe checks against it before
// allocating the buffer.
constexpr size_t kMaxFrame = 0xFFFF;
// First word of each message on the UNIX socket, sent low byte first: A6 15 08 99.
constexpr uint32_t kPipeSignature = 0x990815A6u;
constexpr const char* kXmlBanner = "KIVSIM XML SERVICE TAMB4_01";
constexpr const char* kChapName = "kivsim";

enum class Kind { Pipe, Tcp, XmlProbe };

struct Listener {
    Kind kind = Kind::Pipe;
    std::string spec;
    int fd = -1;
};

// Filled by Option while the command line is read, then walked by Start and Stop. An empty list
// means the face is off.
std::vector<Listener> g_listeners;
kivsimd::Acceptor g_acceptor;

// ---- byte plumbing --------------------------------------------------------

// Reads exactly n bytes; false at the end of the connection, on an error or
// after the wait.
bool ReadExact(int fd, uint8_t* out, size_t n, int timeoutMs = kIoTimeoutMs) {
    // The deadline is fixed once, before the loop, so a peer that trickles single bytes cannot
    // extend the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || g_acceptor.stopping) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 200 ms so that a stop request is noticed soon, even when the
        // peer sends nothing.
        int r = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 200)));
        // A slice without data returns to the top, where the deadline and the stop flag are
        // checked again.
        if (r <= 0) continue;
        ssize_t k = recv(fd, out + got, n - got, 0);
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into a false return instead of a SIGPIPE that would end the whole process.
bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n) {
        ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Waits until the peer closes (or kivsimd stops), reading and dropping.
void HoldUntilClosed(int fd) {
    while (!g_acceptor.stopping) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            uint8_t buf[512];
            // The data has to be read away: a close shows up as recv returning 0 only after the
            // pending bytes are consumed, and until then poll would return at once each time.
            if (recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }
}

std::string HexText(const Bytes& b) { return kivsim::HexBytes(b.data(), b.size()); }

// ---- the simulation's frame codec ------------------------------------------

uint8_t Checksum(const uint8_t* p, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    // The two's complement of the byte sum, so that a frame including its checksum adds up to 0
    // modulo 256. Bytes summing to 0x1F3 keep 0xF3 and give 0x0D, and 0xF3 + 0x0D = 0x100.
    return static_cast<uint8_t>(-static_cast<int>(sum & 0xFF));
}

// A decoded frame. The two flags record damage without stopping the frame: a bad one is marked in
// the log and still gets an answer.
struct Frame {
    uint8_t type = 0, flags = 0, id = 0;
    Bytes payload;
    bool lengthOk = false, checksumOk = false;
};

Frame DecodeFrame(const Bytes& raw) {
    Frame f;
    // Four header bytes and the checksum are the minimum. Anything shorter keeps type 0 and both
    // flags false, which Answer turns into the invalid-type status.
    if (raw.size() < 5) return f;
    f.type = raw[0] >> 4;
    f.flags = raw[0] & 0x0F;
    f.id = raw[3];
    // The announced length is low byte first and counts the entire frame, header and checksum
    // included.
    size_t announced = raw[1] | (raw[2] << 8);
    f.lengthOk = announced == raw.size();
    unsigned sum = 0;
    for (uint8_t b : raw) sum += b;
    f.checksumOk = (sum & 0xFF) == 0;
    // The payload is cut by the bytes received, not by the announced length, so a wrong length
    // field cannot reach outside the buffer.
    f.payload.assign(raw.begin() + 4, raw.end() - 1);
    return f;
}

// Layout: type in the high nibble, two length bytes, id, status, three zero bytes, data from
// offset 8, checksum last. An empty text is one NUL byte of data, so its frame is 10 bytes long.
Bytes EncodeAnswer(uint8_t type, uint8_t id, uint8_t status, const Bytes& data) {
    Bytes a(9 + data.size(), 0);
    a[0] = static_cast<uint8_t>((type & 0x0F) << 4);
    a[1] = static_cast<uint8_t>(a.size() & 0xFF);
    a[2] = static_cast<uint8_t>((a.size() >> 8) & 0xFF);
    a[3] = id;
    a[4] = status;
    std::copy(data.begin(), data.end(), a.begin() + 8);
    // Computed last, since it covers each byte before it, the length included.
    a.back() = Checksum(a.data(), a.size() - 1);
    return a;
}

Bytes TextData(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// What the Kiv answers to one frame: status and data.
std::pair<uint8_t, Bytes> Answer(kiv::Txn& t, const Frame& f) {
    constexpr uint8_t kInvalidType = 0xE5, kInvalidRequest = 0xEB, kNoObject = 0xF6;
    // The high bit of the first payload byte marks a read and the low seven bits are the group.
    // The index comes second and the object third, while the store calls take object before index.
    if (f.type == 3 && f.payload.size() >= 4 && (f.payload[0] & 0x80)) {
        auto v = kiv::LegacyGetObject(t, f.payload[0] & 0x7F, f.payload[2], f.payload[1]);
        // Object 0 goes to the configuration groups even if the plain store returned a value;
        // other objects go there only when the store has none.
        if (!v || f.payload[2] == 0) {
            // The configuration groups: a whole instance (object 0) or one column.
            auto r = kiv::LegacyCfgRead(t, f.payload[0] & 0x7F, f.payload[2], f.payload[1]);
            if (!r) return {kNoObject, TextData("")};
            return {r->status, TextData(r->text)};
        }
        return {0, TextData(*v)};
    }
    // Reached only by writes, as any read this long has returned above. Five bytes are three of
    // address, the value's NUL and the trailing 0, so an empty value still fits.
    if (f.type == 3 && f.payload.size() >= 5) {
        // group, index, object, the value, its NUL, one more 0
        auto nul = std::find(f.payload.begin() + 3, f.payload.end(), 0);
        if (nul == f.payload.end()) return {kInvalidRequest, {}};
        std::string value(f.payload.begin() + 3, nul);
        // The configuration groups get the first chance. A status from them is the final answer;
        // with none, the value goes to the plain object store below.
        if (auto st = kiv::LegacyCfgWrite(t, f.payload[0], f.payload[2], f.payload[1], value))
            return {*st, TextData("")};
        kiv::LegacySetObject(t, f.payload[0], f.payload[2], f.payload[1], std::string(f.payload.begin() + 3, nul));
        return {0, TextData("")};
    }
    if (f.type == 5 && !f.payload.empty()) {
        // A command without a NUL is accepted and runs to the end of the payload, unlike a written
        // value, which is refused without one.
        auto nul = std::find(f.payload.begin(), f.payload.end(), 0);
        kiv::LegacyReply r = kiv::LegacyRunCommand(t, std::string(f.payload.begin(), nul));
        return {r.status, TextData(r.text)};
    }
    return {kInvalidType, {}};
}

// The answer bytes for a frame, with the fault shapes of the frame itself.
Bytes BuildAnswer(kiv::Txn& t, const Frame& f, const std::optional<kiv::Fault>& fault) {
    // An answer's type is the request's plus one: 3 is answered by 4, and 5 by 6.
    uint8_t type = static_cast<uint8_t>(f.type + 1);
    uint8_t id = f.id;
    if (fault && fault->kind == "staleid") --id;
    if (fault && fault->kind == "wrongtype") ++type;
    // Returns before Answer is called, so a scripted reply leaves the store untouched even when
    // the frame is a write. The status fault below still carries out the request.
    if (fault && fault->kind == "reply") return EncodeAnswer(type, id, 0, fault->bytes);
    auto [status, data] = Answer(t, f);
    // The firmware's status byte in place of the real one, the data as usual.
    if (fault && fault->kind == "status") status = static_cast<uint8_t>(fault->value & 0xFF);
    Bytes a = EncodeAnswer(type, id, status, data);
    // Cut after encoding, so the length field keeps the full size: a 10-byte answer cut to 6 still
    // announces 10. A value at or above the real size changes nothing.
    if (fault && fault->kind == "short" && fault->value < a.size()) a.resize(fault->value);
    return a;
}

// Builds the fields that are both logged and matched by fault rules, which is why callers run it
// before TakeFault. A payload starting 83 01 02 gives obj 3.2.1.
kiv::Args FrameArgs(const Bytes& raw, const Frame& f) {
    kiv::Args args{{"frame", HexText(raw)}, {"type", std::to_string(f.type)}, {"id", std::to_string(f.id)}};
    // Object frames name their object (group.object.index), for fault rules.
    if (f.type == 3 && f.payload.size() >= 3)
        args.emplace_back("obj", std::to_string(f.payload[0] & 0x7F) + "." + std::to_string(f.payload[2]) + "." +
                                     std::to_string(f.payload[1]));
    if (!f.lengthOk) args.emplace_back("bad", "length");
    else if (!f.checksumOk) args.emplace_back("bad", "checksum");
    return args;
}

std::optional<kiv::Fault> TakeFault(std::string_view op, const kiv::Args& args = {}) {
    // A transaction of its own, over when this returns, so callers open the one for the answer
    // afterwards and the two do not nest.
    kiv::Txn t;
    return kiv::TakeFault(t, op, args);
}

// Writes an answer whole, or split in two writes 200 ms apart.
bool SendAnswer(int fd, const Bytes& bytes, bool split) {
    if (!split || bytes.size() < 2) return WriteAll(fd, bytes.data(), bytes.size());
    size_t half = bytes.size() / 2;
    if (!WriteAll(fd, bytes.data(), half)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return WriteAll(fd, bytes.data() + half, bytes.size() - half);
}

// ---- secrets in the request log ------------------------------------------------

// A frame that writes a secret and an answer that carries one are logged
// up to the value, which shows as ***.
std::string MaskedHex(const Bytes& raw, size_t keep) {
    // The min covers an answer that a fault has cut below the part to keep.
    return kivsim::HexBytes(raw.data(), std::min(keep, raw.size())) + kivsim::Masked();
}

// Rewrites args in place. It has to run after the answer has been added and before LogRequest, and
// it changes only the log text, not the bytes sent.
void MaskSecrets(kiv::Args& args, const Bytes& raw, const Frame& f) {
    bool frameSecret = false, answerSecret = false;
    size_t frameKeep = 0;
    if (f.type == 3 && f.payload.size() >= 3) {
        unsigned group = f.payload[0] & 0x7F, object = f.payload[2];
        // Keeps 7 bytes of a secret write: the four header bytes plus group, index and object, so
        // the log still shows which object was written.
        if (f.payload[0] & 0x80) answerSecret = kiv::LegacyCfgSecretRead(group, object);
        else if ((frameSecret = kiv::LegacyCfgSecretWrite(group, object))) frameKeep = 7;
    }
    if (f.type == 5 && !f.payload.empty()) {
        auto nul = std::find(f.payload.begin(), f.payload.end(), 0);
        std::string command(f.payload.begin(), nul);
        if (auto at = kiv::LegacyCfgSecretCommandValue(command)) {
            frameSecret = true;
            // The offset counts from the start of the command, which begins after the four header
            // bytes. A value at offset 10 of the command keeps 14 bytes of the frame.
            frameKeep = 4 + *at;
        }
        answerSecret = kiv::LegacyCfgSecretCommandAnswer(command);
    }
    for (auto& [k, v] : args) {
        if (k == "frame" && frameSecret) v = MaskedHex(raw, frameKeep);
        if (k == "answer" && answerSecret) {
            auto bytes = kiv::ParseHex(v);
            // Eight bytes keep the header and status readable. Text that does not parse as hex is
            // masked whole.
            v = bytes ? MaskedHex(*bytes, 8) : kivsim::Masked();
        }
    }
}

// ---- the local controller service --------------------------------------------

void PutWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Wraps data in the 12-byte head of signature, type and data length, each a 32-bit word with the
// low byte first.
Bytes PipeMessage(uint32_t type, const Bytes& data) {
    Bytes m(12 + data.size());
    PutWord(m.data(), kPipeSignature);
    PutWord(m.data() + 4, type);
    PutWord(m.data() + 8, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), m.begin() + 12);
    return m;
}

// ---- type-7 file transfers on the local service --------------------------------
//
// One transfer per connection, TFTP-style: a read request answers data
// block 1 of the stored file, each acknowledgement the next block; the
// acknowledgement of the last block (the first shorter than 2048 bytes) is
// answered with an acknowledgement, which ends the fetch. A write request
// is acknowledged as block 0, each data block with its number; the file is
// stored with its short last block, or when the connection ends. A block
// sent again is acknowledged twice, as a controller that saw both sendings.
// Logged as op tftp. Rules (op legacy.tftp; args packet = read|write|data|ack,
// block, name, length, id):
//   silent   no answer (the connection stays)
//   repeat   an acknowledgement answered with the same block again
//   ack=N    a data block acknowledged as block N

constexpr size_t kTftpBlock = 2048;

// Transfer state for one UNIX-socket connection. A fetch uses file; a write collects blocks until
// a short one arrives or the connection ends.
struct TftpSession {
    bool reading = false, writing = false;
    std::string name;
    Bytes file;                            // the file being fetched
    std::vector<Bytes> blocks;             // the blocks received, by number - 1
    // Highest data block number received in this write. A block at or below it counts as sent
    // again.
    unsigned highest = 0;
    bool stored = false;

    void StoreWritten() {
        // The stored flag keeps a finished write from being saved a second time, by a repeated
        // last block or by the destructor.
        if (!writing || stored) return;
        Bytes all;
        for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
        kiv::Txn t;
        kiv::LegacyStoreFile(t, name, all);
        stored = true;
    }
    // Covers a write whose last block never came: whichever way ServePipe returns, the blocks
    // received so far are saved.
    ~TftpSession() { StoreWritten(); }
};

// The four header bytes go low byte first, so op 3 with block 258 becomes 03 00 02 01. ServeTftp
// relies on those four bytes being present when it describes an answer in the log.
Bytes TftpPacket(uint16_t op, unsigned block, const uint8_t* data = nullptr, size_t n = 0) {
    Bytes p;
    p.reserve(4 + n);
    for (unsigned v : {op & 0xFFu, (op >> 8) & 0xFFu, block & 0xFFu, (block >> 8) & 0xFFu})
        p.push_back(static_cast<uint8_t>(v));
    if (n) p.insert(p.end(), data, data + n);
    return p;
}

Bytes TftpBlock(const TftpSession& s, unsigned block) {
    // Blocks count from 1. In a file of 5000 bytes, block 3 starts at 4096 and holds 904. A start
    // past the end is clamped to the file size and gives an empty block.
    size_t from = std::min(s.file.size(), static_cast<size_t>(block - 1) * kTftpBlock);
    size_t n = std::min(kTftpBlock, s.file.size() - from);
    return TftpPacket(3, block, s.file.data() + from, n);
}

// A type-7 frame: the packet with the request's id, no status byte.
Bytes TftpFrame(uint8_t id, const Bytes& packet) {
    // Five bytes of framing: four of header and the checksum. A full block makes 5 + 4 + 2048 =
    // 2057 bytes, so the length field reads 09 08.
    Bytes a(5 + packet.size());
    a[0] = 0x70;
    a[1] = static_cast<uint8_t>(a.size() & 0xFF);
    a[2] = static_cast<uint8_t>(a.size() >> 8);
    a[3] = id;
    std::copy(packet.begin(), packet.end(), a.begin() + 4);
    a.back() = Checksum(a.data(), a.size() - 1);
    return a;
}

// The answers to one type-7 frame (none, one, or an acknowledgement twice).
std::vector<Bytes> TftpAnswer(TftpSession& s, const Frame& f, kiv::Args& args) {
    const Bytes& p = f.payload;
    if (p.size() < 2) return {TftpPacket(5, 4)};
    unsigned op = p[0] | (p[1] << 8);
    unsigned block = p.size() >= 4 ? (p[2] | (p[3] << 8)) : 0;
    static const char* const kOps[] = {"?", "read", "write", "data", "ack"};
    args.emplace_back("packet", op < 5 ? kOps[op] : "?");
    if (op == 1 || op == 2) {
        auto nul = std::find(p.begin() + 2, p.end(), 0);
        s.name.assign(p.begin() + 2, nul);
        args.emplace_back("name", s.name);
    } else {
        args.emplace_back("block", std::to_string(block));
    }
    if (op == 3) args.emplace_back("length", std::to_string(p.size() - 4));
    // Asked only after the packet's fields are in args, because the rules match on them.
    auto fault = TakeFault("legacy.tftp", args);
    if (fault) args.emplace_back("fault", fault->kind);
    if (fault && fault->kind == "silent") return {};
    if (op == 1) {
        kiv::Txn t;
        auto file = kiv::LegacyReadFile(t, s.name);
        if (!file) return {TftpPacket(5, 1)};
        s.reading = true;
        // The session keeps a copy of the file, so later blocks come from the same contents even
        // if the stored file changes during the fetch.
        s.file = *file;
        return {TftpBlock(s, 1)};
    }
    if (op == 2) {
        // Resets everything an earlier write on this connection left behind. Without clearing
        // stored, the new file would never be saved.
        s.writing = true;
        s.blocks.clear();
        s.highest = 0;
        s.stored = false;
        return {TftpPacket(4, 0)};
    }
    if (op == 4 && s.reading) {
        if (fault && fault->kind == "repeat") return {TftpBlock(s, block)};
        // Strictly greater, so that a file of an exact multiple ends with an empty block. With
        // 4096 bytes, acknowledging block 2 sends empty block 3, and acknowledging 3 ends the
        // fetch. With 5000 bytes, block 3 is the short last one.
        bool last = static_cast<size_t>(block) * kTftpBlock > s.file.size();
        // Block 0xFFFF also ends the fetch, since the next number would not fit the 16-bit field.
        if (last || block >= 0xFFFF) return {TftpPacket(4, block)};
        return {TftpBlock(s, block + 1)};
    }
    if (op == 3 && s.writing && block >= 1) {
        // Blocks may arrive out of order: the list grows to the highest number seen, and a number
        // not yet received stays an empty entry.
        if (s.blocks.size() < block) s.blocks.resize(block);
        s.blocks[block - 1].assign(p.begin() + 4, p.end());
        // Compared before highest is raised; afterwards each block would look like a repeat.
        bool again = block <= s.highest;
        s.highest = std::max(s.highest, block);
        if (p.size() - 4 < kTftpBlock) {
            // The short block marks the end of the file, so entries with higher numbers are
            // dropped before it is stored.
            s.blocks.resize(block);
            s.StoreWritten();
        }
        // The fault changes only the number in the acknowledgement; the block has already been
        // kept under its real one.
        unsigned acked = fault && fault->kind == "ack" ? fault->value : block;
        if (again) return {TftpPacket(4, acked), TftpPacket(4, acked)};
        return {TftpPacket(4, acked)};
    }
    return {TftpPacket(5, 4)};
}

// Serves one type-7 frame; false when the connection is gone.
bool ServeTftp(int fd, const Frame& f, TftpSession& s) {
    kiv::Args args{{"id", std::to_string(f.id)}};
    if (!f.lengthOk) args.emplace_back("bad", "length");
    else if (!f.checksumOk) args.emplace_back("bad", "checksum");
    std::vector<Bytes> answers = TftpAnswer(s, f, args);
    std::string sent;
    for (const Bytes& a : answers) {
        unsigned op = a[0] | (a[1] << 8), block = a[2] | (a[3] << 8);
        if (!sent.empty()) sent += ' ';
        sent.append(op == 3 ? "data " : op == 4 ? "ack " : "error ").append(std::to_string(block));
    }
    args.emplace_back("answer", answers.empty() ? "none" : sent);
    // Logged before anything is sent, so the entry exists even if the peer has gone. A damaged
    // frame is marked bad here although it was answered like any other.
    kivsim::LogRequest("legacy", "tftp", args, !f.lengthOk || !f.checksumOk);
    for (const Bytes& a : answers) {
        Bytes m = PipeMessage(2, TftpFrame(f.id, a));
        if (!WriteAll(fd, m.data(), m.size())) return false;
    }
    return true;
}

// Serves messages until the peer closes, a read times out or a message is invalid. The transfer
// session lives outside the loop, because a file transfer spans many messages.
void ServePipe(int fd) {
    TftpSession tftp;
    for (;;) {
        uint8_t head[12];
        if (!ReadExact(fd, head, sizeof head)) return;
        uint32_t type = GetWord(head + 4), length = GetWord(head + 8);
        if (GetWord(head) != kPipeSignature) {
            kivsim::LogRequest("legacy", "pipe", {{"bad", "signature"}}, 1);
            return;
        }
        if (type == 0) {
            kivsim::LogRequest("legacy", "close", {}, 0);
            return;
        }
        // Only type 2 carries a frame. The length is checked here, before it is used to size the
        // buffer.
        if (type != 2 || length > kMaxFrame) {
            kivsim::LogRequest("legacy", "pipe", {{"bad", "message"}, {"type", std::to_string(type)}}, 1);
            return;
        }
        Bytes raw(length);
        if (length && !ReadExact(fd, raw.data(), length)) return;
        Frame f = DecodeFrame(raw);
        if (f.type == 7) {
            if (!ServeTftp(fd, f, tftp)) return;
            continue;
        }
        kiv::Args args = FrameArgs(raw, f);
        args.emplace_back("head", kivsim::HexBytes(head, sizeof head));
        auto fault = TakeFault("legacy.pipe", args);
        if (fault) args.emplace_back("fault", fault->kind);
        bool bad = !f.lengthOk || !f.checksumOk;
        if (fault && fault->kind == "drop") {
            kivsim::LogRequest("legacy", "pipe", args, bad);
            return;
        }
        if (fault && fault->kind == "silent") {
            kivsim::LogRequest("legacy", "pipe", args, bad);
            HoldUntilClosed(fd);
            return;
        }
        if (fault && fault->kind == "pipestatus") {
            kivsim::LogRequest("legacy", "pipe", args, bad);
            uint8_t word[4];
            PutWord(word, fault->value);
            Bytes m = PipeMessage(1, Bytes(word, word + 4));
            if (!WriteAll(fd, m.data(), m.size())) return;
            // The connection stays open after this error word, so the client can send its next
            // message. The drop and silent faults end it.
            continue;
        }
        Bytes answer;
        {
            kiv::Txn t;
            answer = BuildAnswer(t, f, fault);
        }
        args.emplace_back("answer", HexText(answer));
        MaskSecrets(args, raw, f);
        kivsim::LogRequest("legacy", "pipe", args, bad);
        if (!SendAnswer(fd, PipeMessage(2, answer), fault && fault->kind == "split")) return;
    }
}

// ---- the TCP message service and its login -----------------------------------

// The CHAP login; true when the user may go on.
bool Login(int fd) {
    uint8_t option[5];
    if (!ReadExact(fd, option, sizeof option)) return false;
    kiv::Args args{{"option", kivsim::HexBytes(option, sizeof option)}};
    auto fault = TakeFault("legacy.login", args);
    if (fault) args.emplace_back("fault", fault->kind);
    if (fault && (fault->kind == "drop" || fault->kind == "silent")) {
        kivsim::LogRequest("legacy", "login", args, 1);
        if (fault->kind == "silent") HoldUntilClosed(fd);
        return false;
    }
    // The challenge: code 1, identifier, length, value size, value, name.
    Bytes challenge;
    if (fault && fault->kind == "challenge") {
        challenge = fault->bytes;
    } else {
        uint8_t value[16], id = 0;
        RAND_bytes(value, sizeof value);
        RAND_bytes(&id, 1);
        // Five bytes of header and value size, 16 of value and 6 of name make 27, sent high byte
        // first as 00 1B, the opposite order to the frames.
        size_t len = 5 + sizeof value + std::strlen(kChapName);
        challenge = {1, id, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len & 0xFF), sizeof value};
        challenge.insert(challenge.end(), value, value + sizeof value);
        challenge.insert(challenge.end(), kChapName, kChapName + std::strlen(kChapName));
    }
    // The full challenge is kept apart from the bytes sent: a short fault cuts only the copy, and
    // the response is still checked against the whole.
    Bytes sent = challenge;
    if (fault && fault->kind == "short" && fault->value < sent.size()) sent.resize(fault->value);
    if (!WriteAll(fd, sent.data(), sent.size())) return false;
    args.emplace_back("challenge", HexText(sent));

    uint8_t head[4];
    if (!ReadExact(fd, head, sizeof head)) {
        args.emplace_back("result", "closed");
        kivsim::LogRequest("legacy", "login", args, 1);
        return false;
    }
    size_t len = (head[2] << 8) | head[3];
    // 21 is the smallest response: four header bytes, the value size and a 16-byte digest with an
    // empty user name. The upper bound limits the buffer allocated below.
    if (head[0] != 2 || len < 21 || len > 2048) {
        args.emplace_back("result", "malformed");
        kivsim::LogRequest("legacy", "login", args, 1);
        return false;
    }
    Bytes rest(len - 4);
    if (!ReadExact(fd, rest.data(), rest.size())) return false;
    // The user name follows the size byte and the 16 digest bytes. A length of 26 leaves 22 bytes
    // here, so the name has 5.
    std::string user(rest.begin() + 17, rest.end());
    args.emplace_back("user", user);
    args.emplace_back("response", kivsim::Masked());

    bool ok = false;
    uint8_t id = challenge.size() > 1 ? challenge[1] : 0;
    // A challenge taken from a fault rule may be of any shape. One that is too short or has
    // another code cannot be checked, so the login is refused.
    if (rest[0] == 16 && head[1] == id && challenge.size() >= 5 && challenge[0] == 1) {
        size_t vsize = challenge[4];
        kiv::Txn t;
        auto digest = kiv::LegacyUserDigest(t, user);
        // The value size may come from a fault rule, so it is checked against the challenge before
        // that many bytes are read.
        if (digest && 5 + vsize <= challenge.size()) {
            // CHAP hashes the identifier, the secret and the challenge value in that order. The
            // user's stored digest takes the place of the secret.
            Bytes in{id};
            in.insert(in.end(), digest->begin(), digest->end());
            in.insert(in.end(), challenge.begin() + 5, challenge.begin() + 5 + static_cast<long>(vsize));
            kiv::Md5Digest want = kiv::LegacyMd5(in.data(), in.size());
            ok = std::equal(want.begin(), want.end(), rest.begin() + 1);
        }
    }
    uint8_t result[4] = {static_cast<uint8_t>(ok ? 3 : 4), id, 0, 4};
    if (fault && fault->kind == "chapcode") result[0] = static_cast<uint8_t>(fault->value);
    if (fault && fault->kind == "chapid") result[1] = static_cast<uint8_t>(id + 1);
    args.emplace_back("result", ok ? "accepted" : "refused");
    kivsim::LogRequest("legacy", "login", args, ok ? 0 : 1);
    WriteAll(fd, result, sizeof result);
    // Both must hold: a fault that sends code 3 after a wrong response does not open the session,
    // and one that sends another code after a right response ends it.
    return ok && result[0] == 3;
}

// Handles one login and one frame, then returns. The first three bytes are read alone because they
// hold the length that tells how much follows.
void ServeTcp(int fd) {
    if (!Login(fd)) return;
    uint8_t head[3];
    if (!ReadExact(fd, head, sizeof head)) return;
    size_t len = head[1] | (head[2] << 8);
    Bytes raw(head, head + 3);
    // A length of 3 or less reads nothing more. The three bytes then decode as an empty frame and
    // are answered with the invalid-type status.
    if (len > 3) {
        raw.resize(len);
        if (!ReadExact(fd, raw.data() + 3, len - 3, 5000)) {
            // The buffer already has its announced size, so the logged frame shows zeros where no
            // bytes arrived.
            kivsim::LogRequest("legacy", "tcp", {{"frame", HexText(raw)}, {"bad", "length"}}, 1);
            return;
        }
    }
    Frame f = DecodeFrame(raw);
    kiv::Args args = FrameArgs(raw, f);
    auto fault = TakeFault("legacy.tcp", args);
    if (fault) args.emplace_back("fault", fault->kind);
    bool bad = !f.lengthOk || !f.checksumOk;
    if (fault && (fault->kind == "drop" || fault->kind == "silent")) {
        kivsim::LogRequest("legacy", "tcp", args, bad);
        if (fault->kind == "silent") HoldUntilClosed(fd);
        return;
    }
    Bytes answer;
    {
        kiv::Txn t;
        answer = BuildAnswer(t, f, fault);
    }
    args.emplace_back("answer", HexText(answer));
    MaskSecrets(args, raw, f);
    kivsim::LogRequest("legacy", "tcp", args, bad);
    SendAnswer(fd, answer, fault && fault->kind == "split");
}

void ServeXmlProbe(int fd) {
    uint8_t option[5];
    if (!ReadExact(fd, option, sizeof option, 5000)) return;
    kiv::Args args{{"option", kivsim::HexBytes(option, sizeof option)}};
    auto fault = TakeFault("legacy.probe", args);
    if (fault) args.emplace_back("fault", fault->kind);
    kivsim::LogRequest("legacy", "probe", args, 0);
    if (fault && fault->kind == "drop") return;
    if (fault && fault->kind == "silent") {
        HoldUntilClosed(fd);
        return;
    }
    Bytes banner(kXmlBanner, kXmlBanner + std::strlen(kXmlBanner));
    if (fault && fault->kind == "short" && fault->value < banner.size()) banner.resize(fault->value);
    // Applied after the cut, so a scripted reply goes out whole. The banner itself is sent without
    // a NUL.
    if (fault && fault->kind == "reply") banner = fault->bytes;
    WriteAll(fd, banner.data(), banner.size());
    // Leaves the closing to the peer, which can read the banner and hang up in its own time.
    HoldUntilClosed(fd);
}

// ---- listeners -----------------------------------------------------------------

void ConnThread(Kind kind, int fd) {
    if (kind != Kind::Pipe) kivsimd::SetNoDelay(fd);
    if (kind == Kind::Pipe) ServePipe(fd);
    else if (kind == Kind::Tcp) ServeTcp(fd);
    else ServeXmlProbe(fd);
}

bool OpenUnix(Listener& l) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Refuses a path that would fill sun_path completely; the zeroed structure then always leaves
    // a terminating NUL after the copy.
    if (l.spec.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, l.spec.data(), l.spec.size());
    struct stat st{};
    // Only a socket left by an earlier run is replaced.
    if (lstat(l.spec.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        // bind fails on a path that already exists, so the old socket has to go first. Any other
        // kind of file is left alone and the open fails.
        unlink(l.spec.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return false;
    }
    chmod(l.spec.c_str(), 0600);
    l.fd = fd;
    return true;
}

// "ADDR[:PORT]" on a loopback address.
bool OpenTcp(Listener& l) {
    std::string host = l.spec;
    int port = kDefaultPort;
    // Only the TCP service takes a port from its option; the XML probe passes its text on
    // unchanged and uses 5869. ADDR:6000 becomes host ADDR and port 6000.
    if (auto c = host.rfind(':'); c != std::string::npos && l.kind == Kind::Tcp) {
        port = std::atoi(host.c_str() + c + 1);
        host.resize(c);
        if (port < 0 || port > 65535) return false;
    }
    int bound = 0;
    l.fd = kivsimd::ListenLoopback(host, port, 16, false, &bound);
    if (l.fd < 0) return false;
    // Reports the port actually bound, which differs from the requested one when that was 0.
    KivsimReportPort(l.kind == Kind::Tcp ? "legacy-tcp" : "legacy-xml-probe", bound);
    return true;
}

// Only records the listener; no socket is opened until Start. Each accepted option adds an entry,
// which is what makes an option repeatable.
int Option(std::string_view key, std::string_view value) {
    Kind kind;
    if (key == "legacy-pipe") kind = Kind::Pipe;
    else if (key == "legacy-tcp") kind = Kind::Tcp;
    else if (key == "legacy-xml-probe") kind = Kind::XmlProbe;
    else return 0;
    if (value.empty()) return -1;
    Listener l;
    l.kind = kind;
    l.spec = std::string(value);
    g_listeners.push_back(std::move(l));
    return 1;
}

bool Enabled() { return !g_listeners.empty(); }

int Start() {
    for (Listener& l : g_listeners) {
        bool ok = l.kind == Kind::Pipe ? OpenUnix(l) : OpenTcp(l);
        if (!ok) {
            std::fprintf(stderr, "kivsimd: cannot listen on %s\n", l.spec.c_str());
            return 1;
        }
    }
    // A second loop, so that connections are accepted only once each listener is open. A failure
    // above returns with no acceptor started.
    for (Listener& l : g_listeners)
        g_acceptor.Run(l.fd, [kind = l.kind](int fd, long) { ConnThread(kind, fd); });
    return 0;
}

void Stop() {
    // Accepting ends first, so no new client arrives while the socket paths are removed and the
    // open connections are dropped.
    g_acceptor.StopAccepting();
    for (Listener& l : g_listeners)
        if (l.kind == Kind::Pipe) unlink(l.spec.c_str());
    g_acceptor.DropConnections();
}

const KivsimFace kLegacyFace{
    "legacy",
    "  --legacy-pipe PATH          the local controller service on a UNIX socket\n"
    "  --legacy-tcp ADDR[:PORT]    the TCP message service with CHAP login (loopback; port 5869; repeatable)\n"
    "  --legacy-xml-probe ADDR     an XML-generation controller's banner on ADDR:5869 (loopback)\n",
    Option, Enabled, Start, Stop};
// Passes the table's address during static initialisation. The table has static storage, so the
// pointer stays valid while the program runs.
KivsimFaceRegistrar g_registrar(&kLegacyFace);

}  // namespace
